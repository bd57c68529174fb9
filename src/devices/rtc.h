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
// Fixes the clock's local time for deterministic runs; the text is
// YYYY-MM-DDTHH:MM:SS with a year 1980-2079. False when it is not a valid time.
bool RtcFixTime(const char* text);
// Back to the host's local time.
void RtcFollowHostTime();

// The clock chip's part of a state file (rtc_state.cpp): its clock memory.
// The time itself is the host's (or the fixed time) and is not saved.
class StateWriter;
class StateReader;
void SaveClockState(StateWriter& out);
void ReadClockState(StateReader& in);
void ApplyClockState();
