// The clock chip: four blocks of 13 registers, block 0 the local time,
// blocks 1-3 the battery-backed clock memory.
#pragma once
#include <cstdint>

constexpr int CmosSize = 52;

// The clock memory, loaded from CMOS.ROM at start-up and written back at
// shut-down when cmosDirty is set.
extern uint8_t cmos[CmosSize];
extern bool cmosDirty;

// The selected register and mode register 13.
extern uint8_t rtcRegister;
extern uint8_t rtcMode;
uint8_t RtcRead(int reg);
void RtcWrite(int reg, uint8_t value);
// The clock runs in emulated time: it starts at a local time and counts the
// processor's cycles from there, so two runs that start at the same time
// read the same time at the same instruction.
//
// Fixes the start for deterministic runs and starts the clock there; the text
// is YYYY-MM-DDTHH:MM:SS with a year 1980-2079. False when it is not a valid time.
bool RtcFixTime(const char* text);
// Starts at the host's local time from now on (and now).
void RtcFollowHostTime();
// Starts the clock again at its start time (the fixed one, or the host's
// local time now): machine start-up calls it.
void RtcStart();
// Emulated time passing: `cycles` processor cycles. Inline, as every slice
// end adds its length.
extern uint64_t rtcElapsedCycles;  // counted since the start
inline void RtcAdvance(uint32_t cycles) { rtcElapsedCycles += cycles; }

// Where the running clock stands: its start (seconds of local time since
// 1970) and the processor cycles counted since. A state file carries it, so
// that a resumed run reads the times the saved one would have read.
struct RtcPosition {
  int64_t startSeconds;
  uint64_t elapsedCycles;
};
RtcPosition RtcGetPosition();
void RtcSetPosition(const RtcPosition& position);

// The clock chip's part of a state file (rtc_state.cpp): its clock memory and
// where its time stands.
class StateWriter;
class StateReader;
void SaveClockState(StateWriter& out);
void ReadClockState(StateReader& in);
void ApplyClockState();
