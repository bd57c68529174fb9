#include "wav_capture.h"

#include <cstdint>
#include <cstdio>

#include "headless_host.h"
#include "sound/sound.h"
#include "sound/sound_ring.h"

namespace {

constexpr int CaptureRate = 22000;
constexpr uint32_t ChunkFrames = 1024;

FILE* wavFile;
const char* wavName;
uint32_t dataBytes;
constexpr uint32_t MaxDataBytes = 0xFFFFFFFFu - 36;
bool writeFailed;
uint8_t chunk[4 * ChunkFrames];

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteHeader() {
  const uint32_t rate = soundSampleRate > 0 ? static_cast<uint32_t>(soundSampleRate) : CaptureRate;
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
                        2,   0,   0,   0,   0, 0, 0, 0, 0,   0,   4,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  Put32(header + 4, 36 + dataBytes);
  Put32(header + 24, rate);
  Put32(header + 28, rate * 4);
  Put32(header + 40, dataBytes);
  return std::fseek(wavFile, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, wavFile) == sizeof header;
}

}  // namespace

bool WavCaptureOpen(const char* fileName) {
  wavFile = std::fopen(fileName, "wb");
  if (!wavFile) {
    HeadlessOptionError("cannot write the sound capture '%s'", fileName);
    return false;
  }
  wavName = fileName;
  dataBytes = 0;
  writeFailed = !WriteHeader();
  soundCaptureDrain = WavCaptureDrain;
  return true;
}

void WavCaptureDrain() {
  if (!wavFile) return;
  for (;;) {
    const uint32_t waiting = SoundRingFill();
    if (waiting == 0) return;
    const uint32_t count = waiting > ChunkFrames ? ChunkFrames : waiting;
    SoundRingRead(chunk, count);
    if (writeFailed) continue;  // keep the ring flowing; the file is lost anyway
    // A WAV file counts its bytes in 32 bits: stop, and report the capture as
    // failed, rather than write a header whose sizes have wrapped.
    if (dataBytes > MaxDataBytes - 4u * count) {
      writeFailed = true;
      continue;
    }
    if (std::fwrite(chunk, 4, count, wavFile) != count) writeFailed = true;
    dataBytes += 4u * count;
  }
}

bool WavCaptureClose() {
  if (!wavFile) return true;
  WavCaptureDrain();
  soundCaptureDrain = nullptr;
  bool ok = !writeFailed && WriteHeader();
  ok = std::fclose(wavFile) == 0 && ok;
  wavFile = nullptr;
  if (!ok) HeadlessOptionError("writing the sound capture '%s' failed", wavName);
  return ok;
}
