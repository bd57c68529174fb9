// The mapper support routines that MSX-DOS 2 publishes through the extended
// BIOS (0FFCAh with D = 4): segments of the RAM mapper allocated and freed,
// read, written and called across, and the segment of each page set and
// read, on the emulated RAM mapper.
#include <cstring>

#include "media/dos_kernel.h"
#include "media/dos_kernel_internal.h"
#include "memory/memory.h"
#include "support/state_stream.h"

namespace {

constexpr uint16_t Extbio = 0xFFCA;

struct MapperState {
  bool installed = false;
  uint8_t oldHook[5] = {};
  uint8_t owner[256] = {};  // 0 free, 1 user, 2 system
};
MapperState mapper;

unsigned TotalSegments() { return static_cast<unsigned>(ramSegmentMask) + 1; }

unsigned FreeSegments() {
  unsigned free = 0;
  for (unsigned s = 0; s < TotalSegments(); ++s) free += mapper.owner[s] == 0;
  return free;
}

// The slot id of the RAM mapper: the RAM slot page 3 shows.
uint8_t MapperSlot() {
  const unsigned primary = primarySlotRegister >> 6 & 3;
  if (primary != 3) return static_cast<uint8_t>(primary);
  return static_cast<uint8_t>(0x80 | (subslotRegister >> 6 & 3) << 2 | 3);
}

void Word(uint16_t address, unsigned value) {
  MemoryWrite(address, static_cast<uint8_t>(value));
  MemoryWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

uint16_t Pop(Z80State& state) {
  const uint16_t value = static_cast<uint16_t>(MemoryRead(state.sp.word) | MemoryRead(state.sp.word + 1) << 8);
  state.sp.word = static_cast<uint16_t>(state.sp.word + 2);
  return value;
}

void Push(Z80State& state, uint16_t value) {
  state.sp.word = static_cast<uint16_t>(state.sp.word - 2);
  Word(state.sp.word, value);
}

void SetCarry(Z80State& state, bool carry) {
  state.af.low = static_cast<uint8_t>(carry ? state.af.low | FlagC : state.af.low & ~FlagC);
}

void WriteVariables() {
  const uint8_t table[9] = {MapperSlot(),
                            static_cast<uint8_t>(TotalSegments()),
                            static_cast<uint8_t>(FreeSegments()),
                            static_cast<uint8_t>(TotalSegments() - FreeSegments()),
                            0,
                            0,
                            0,
                            0,
                            0};
  WriteMemory(KernelMapperVariables, table, sizeof table);
}

// Switches the page of `address` to `segment` and calls address, with the
// page's old segment and the way back on the stack.
void CallInSegment(Z80State& state, uint8_t segment, uint16_t address) {
  const int page = address >> 14;
  Push(state, static_cast<uint16_t>(page << 8 | ramSegments[page]));
  Push(state, KernelSegmentReturn);
  SetRamSegment(page, segment);
  state.pc.word = address;
}

}  // namespace

void MapperInstall() {
  if (!mapper.installed) {
    for (int i = 0; i < 5; ++i) mapper.oldHook[i] = MemoryRead(static_cast<uint16_t>(Extbio + i));
    WriteMemory(KernelOldExtbio, mapper.oldHook, 5);
  }
  mapper.installed = true;
  std::memset(mapper.owner, 0, sizeof mapper.owner);
  // The four segments the pages show belong to the system.
  for (int page = 0; page < 4; ++page) mapper.owner[ramSegments[page] & ramSegmentMask] = 2;
  WriteVariables();
  MemoryWrite(Extbio, 0xC3);
  Word(Extbio + 1, KernelExtbio);
}

void MapperUninstall() {
  if (!mapper.installed) return;
  WriteMemory(Extbio, mapper.oldHook, 5);
  mapper.installed = false;
}

void MapperTrap(Z80State& state, uint16_t address) {
  if (address == KernelExtbio) {
    if (state.de.high == 4 && state.de.low == 2) {
      state.af.high = static_cast<uint8_t>(TotalSegments());
      state.bc.high = MapperSlot();
      state.bc.low = static_cast<uint8_t>(FreeSegments());
      state.hl.word = KernelMapperTable;
      return;
    }
    if (state.de.high == 4 && state.de.low == 1) {
      WriteVariables();
      state.af.high = MapperSlot();
      state.hl.word = KernelMapperVariables;
      return;
    }
    state.pc.word = KernelOldExtbio;  // every other call goes on to the hook as it was
    return;
  }
  if (address == KernelSegmentReturn) {
    const uint16_t saved = Pop(state);
    SetRamSegment(saved >> 8 & 3, static_cast<uint8_t>(saved));
    return;
  }
  const int routine = (address - KernelMapperTable) / 3;
  const uint8_t a = state.af.high;
  switch (routine) {
    case 0: {  // ALL_SEG: A = 0 user, 1 system
      for (unsigned s = 0; s < TotalSegments(); ++s)
        if (mapper.owner[s] == 0) {
          mapper.owner[s] = a ? 2 : 1;
          state.af.high = static_cast<uint8_t>(s);
          state.bc.high = MapperSlot();
          WriteVariables();
          return SetCarry(state, false);
        }
      return SetCarry(state, true);
    }
    case 1:  // FRE_SEG
      if (a >= TotalSegments() || mapper.owner[a] == 0) return SetCarry(state, true);
      mapper.owner[a] = 0;
      WriteVariables();
      return SetCarry(state, false);
    case 2:  // RD_SEG: A = segment, HL = address in it
      state.af.high = ramData[(a & ramSegmentMask) * SegmentSize + (state.hl.word & 0x3FFF)];
      return;
    case 3:  // WR_SEG
      ramData[(a & ramSegmentMask) * SegmentSize + (state.hl.word & 0x3FFF)] = state.de.low;
      return;
    case 4:  // CAL_SEG: IYh = segment, IX = address
      return CallInSegment(state, state.iy.high, state.ix.word);
    case 5: {  // CALLS: the segment and address follow the call
      uint16_t back = Pop(state);
      const uint8_t segment = MemoryRead(back);
      const uint16_t target = static_cast<uint16_t>(MemoryRead(back + 1) | MemoryRead(back + 2) << 8);
      Push(state, static_cast<uint16_t>(back + 3));
      return CallInSegment(state, segment, target);
    }
    case 6: return SetRamSegment(state.hl.high >> 6, a);              // PUT_PH
    case 7: state.af.high = ramSegments[state.hl.high >> 6]; return;  // GET_PH
    default:
      if (routine % 2 == 0)
        SetRamSegment((routine - 8) / 2, a);  // PUT_Pn
      else
        state.af.high = ramSegments[(routine - 8) / 2];  // GET_Pn
      return;
  }
}

namespace {
MapperState stagedMapper;
}  // namespace

void MapperReset() { mapper = MapperState{}; }

void SaveMapperState(StateWriter& out) {
  out.PutBool(mapper.installed);
  out.PutBytes(mapper.oldHook, sizeof mapper.oldHook);
  out.PutBytes(mapper.owner, sizeof mapper.owner);
}

bool ReadMapperState(StateReader& in) {
  stagedMapper.installed = in.GetBool();
  in.GetBytes(stagedMapper.oldHook, sizeof stagedMapper.oldHook);
  in.GetBytes(stagedMapper.owner, sizeof stagedMapper.owner);
  for (uint8_t owner : stagedMapper.owner)
    if (owner > 2) in.Fail("a mapper segment's owner is out of range");
  return in.Ok();
}

void ApplyMapperState() { mapper = stagedMapper; }
