#include "sound/sound_ring.h"

#include <bit>
#include <cstring>

SoundRing soundRing;

namespace {

inline void StoreFrame(uint8_t* out, uint32_t frame) {
  out[0] = static_cast<uint8_t>(frame);
  out[1] = static_cast<uint8_t>(frame >> 8);
  out[2] = static_cast<uint8_t>(frame >> 16);
  out[3] = static_cast<uint8_t>(frame >> 24);
}

uint32_t Limited(uint32_t primeFrames) { return primeFrames < SoundRingFrames / 2 ? primeFrames : SoundRingFrames / 2; }

}  // namespace

void SoundRingSetPrimeFrames(uint32_t primeFrames) {
  soundRing.primeFrames.store(Limited(primeFrames), std::memory_order_relaxed);
}

void SoundRingClear(uint32_t primeFrames) {
  soundRing.written.store(0, std::memory_order_relaxed);
  soundRing.taken.store(0, std::memory_order_relaxed);
  soundRing.underruns.store(0, std::memory_order_relaxed);
  soundRing.dropped = 0;
  soundRing.primeFrames.store(Limited(primeFrames), std::memory_order_relaxed);
  soundRing.primed = primeFrames == 0;
  soundRing.lastFrame = 0;
}

uint32_t SoundRingFill() {
  return soundRing.written.load(std::memory_order_acquire) - soundRing.taken.load(std::memory_order_acquire);
}

bool SoundRingPush(uint32_t frame) {
  const uint32_t written = soundRing.written.load(std::memory_order_relaxed);
  if (written - soundRing.taken.load(std::memory_order_acquire) >= SoundRingFrames) {
    ++soundRing.dropped;
    return false;
  }
  soundRing.frames[written & (SoundRingFrames - 1)] = frame;
  soundRing.written.store(written + 1, std::memory_order_release);
  return true;
}

namespace {

// Room for `count` frames from the producer's position, the frames beyond it
// counted as dropped; `store` fills one stretch of ring slots from frame
// `done` of the block on.
template <typename Store>
void PushFrames(uint32_t count, Store store) {
  const uint32_t written = soundRing.written.load(std::memory_order_relaxed);
  const uint32_t room = SoundRingFrames - (written - soundRing.taken.load(std::memory_order_acquire));
  const uint32_t pushed = count < room ? count : room;
  const uint32_t at = written & (SoundRingFrames - 1);
  const uint32_t first = pushed < SoundRingFrames - at ? pushed : SoundRingFrames - at;
  store(soundRing.frames + at, 0, first);
  store(soundRing.frames, first, pushed - first);
  soundRing.dropped += count - pushed;
  soundRing.written.store(written + pushed, std::memory_order_release);
}

}  // namespace

void SoundRingPushBlock(const uint32_t* frames, uint32_t count) {
  PushFrames(count, [frames](uint32_t* to, uint32_t done, uint32_t n) {
    std::memcpy(to, frames + done, n * sizeof(uint32_t));
  });
}

void SoundRingPushSilence(uint32_t count) {
  PushFrames(count, [](uint32_t* to, uint32_t, uint32_t n) { std::memset(to, 0, n * sizeof(uint32_t)); });
}

uint32_t SoundRingRead(uint8_t* stream, uint32_t count) {
  const uint32_t taken = soundRing.taken.load(std::memory_order_relaxed);
  const uint32_t fill = soundRing.written.load(std::memory_order_acquire) - taken;
  if (count > fill) count = fill;
  if constexpr (std::endian::native == std::endian::little) {
    // The frames are already 16-bit little-endian stereo in memory.
    const uint32_t at = taken & (SoundRingFrames - 1);
    const uint32_t first = count < SoundRingFrames - at ? count : SoundRingFrames - at;
    std::memcpy(stream, soundRing.frames + at, 4 * first);
    std::memcpy(stream + 4 * first, soundRing.frames, 4 * (count - first));
    if (count) soundRing.lastFrame = soundRing.frames[(taken + count - 1) & (SoundRingFrames - 1)];
  } else {
    for (uint32_t i = 0; i < count; ++i, stream += 4) {
      soundRing.lastFrame = soundRing.frames[(taken + i) & (SoundRingFrames - 1)];
      StoreFrame(stream, soundRing.lastFrame);
    }
  }
  soundRing.taken.store(taken + count, std::memory_order_release);
  return count;
}

void SoundRingDeviceRead(uint8_t* stream, uint32_t count) {
  uint32_t got = 0;
  const uint32_t primeFrames = soundRing.primeFrames.load(std::memory_order_relaxed);
  if (!soundRing.primed && SoundRingFill() >= primeFrames) soundRing.primed = true;
  if (soundRing.primed) {
    got = SoundRingRead(stream, count);
    if (got < count) {
      soundRing.underruns.fetch_add(1, std::memory_order_relaxed);
      soundRing.primed = primeFrames == 0;
    }
  }
  for (uint32_t i = got; i < count; ++i) StoreFrame(stream + 4 * i, soundRing.lastFrame);
}
