// The samples between the emulation thread, which renders them in emulated
// time, and the audio device's thread, which plays them: a single-producer,
// single-consumer ring without a lock.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint32_t SoundRingFrames = 1u << 15;  // a power of two, about 1.5 s at 22000 Hz

struct SoundRing {
  uint32_t frames[SoundRingFrames];   // one stereo frame each: left in the low half, right in the high half
  std::atomic<uint32_t> written;      // frames pushed since the clear; only the producer stores it
  std::atomic<uint32_t> taken;        // frames read since the clear; only the consumer stores it
  std::atomic<uint32_t> underruns;    // device reads that found too few frames
  uint32_t dropped;                   // producer only: frames lost to a full ring
  std::atomic<uint32_t> primeFrames;  // the device starts (and restarts after an underrun) at this fill
  bool primed;                        // consumer only
  uint32_t lastFrame;                 // consumer only: what a starved device holds
};

extern SoundRing soundRing;

// Empties the ring and sets the device's start fill; only while no device
// reads it.
void SoundRingClear(uint32_t primeFrames);
// Changes the start fill while a device may read the ring.
void SoundRingSetPrimeFrames(uint32_t primeFrames);
// Frames waiting to be read; either thread.
uint32_t SoundRingFill();
// Producer: false when the ring is full and the frame was dropped.
bool SoundRingPush(uint32_t frame);
// Producer: pushes `count` frames as SoundRingPush would one by one, with
// one update of the fill for all of them; frames beyond a full ring are
// dropped.
void SoundRingPushBlock(const uint32_t* frames, uint32_t count);
// Producer: pushes `count` silent frames (0) the same way.
void SoundRingPushSilence(uint32_t count);
// Consumer: copies up to `count` frames as 16-bit little-endian stereo and
// returns how many.
uint32_t SoundRingRead(uint8_t* stream, uint32_t count);
// The device's read: `count` frames, always. Until the ring holds its start
// fill the device plays the last frame it had; a read that finds too few
// frames plays what there is, holds the last one for the rest (no click),
// counts an underrun and waits for the start fill again.
void SoundRingDeviceRead(uint8_t* stream, uint32_t count);
