#include "wav_capture.h"

#include <cstdint>
#include <cstdio>

#include "headless_host.h"
#include "machine/config.h"
#include "sound/sound.h"
#include "video/vdp.h"

namespace {

constexpr int CaptureRate = 22000;
constexpr int ChunkFrames = 1024;

FILE* wavFile;
const char* wavName;
uint64_t sampleRemainder;  // in units of 1 / SoundChipClock samples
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

// Processor cycles of one frame, as the scanline timing runs it: 262 scan
// lines, or 313 with PAL timing (VDP R#9 bit 1), of the configured line
// length, stretched at the last line to the configured frame length when
// that is longer.
uint64_t FrameCycles() {
  const uint64_t lines = (vdp.registers[9] & 0x02) ? 313 : 262;
  const uint64_t shortest = 228 * lines;
  const uint64_t wanted = static_cast<uint64_t>(machineConfig.cyclesPerFrame);
  return lines * static_cast<uint64_t>(machineConfig.cyclesPerLine) + (wanted > shortest ? wanted - shortest : 0);
}

}  // namespace

bool WavCaptureOpen(const char* fileName) {
  wavFile = std::fopen(fileName, "wb");
  if (!wavFile) {
    HeadlessOptionError("cannot write the sound capture '%s'", fileName);
    return false;
  }
  wavName = fileName;
  sampleRemainder = 0;
  dataBytes = 0;
  writeFailed = !WriteHeader();
  return true;
}

void WavCaptureFrame() {
  if (!wavFile || soundSampleRate <= 0) return;
  // The processor runs at the chip clock.
  sampleRemainder += static_cast<uint64_t>(soundSampleRate) * FrameCycles();
  uint64_t frames = sampleRemainder / SoundChipClock;
  sampleRemainder %= SoundChipClock;
  while (frames > 0 && !writeFailed) {
    const int count = frames > ChunkFrames ? ChunkFrames : static_cast<int>(frames);
    // A WAV file counts its bytes in 32 bits: stop, and report the capture as
    // failed, rather than write a header whose sizes have wrapped.
    if (dataBytes > MaxDataBytes - 4u * static_cast<uint32_t>(count)) {
      writeFailed = true;
      break;
    }
    SoundRenderFrames(chunk, count);
    if (std::fwrite(chunk, 4, static_cast<size_t>(count), wavFile) != static_cast<size_t>(count)) writeFailed = true;
    dataBytes += 4u * static_cast<uint32_t>(count);
    frames -= static_cast<uint64_t>(count);
  }
}

bool WavCaptureClose() {
  if (!wavFile) return true;
  bool ok = !writeFailed && WriteHeader();
  ok = std::fclose(wavFile) == 0 && ok;
  wavFile = nullptr;
  if (!ok) HeadlessOptionError("writing the sound capture '%s' failed", wavName);
  return ok;
}
