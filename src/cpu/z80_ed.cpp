// The ED group: 16-bit arithmetic and loads, port I/O on C, interrupt
// control, RRD/RLD, the block instructions, the BIOS trap and re-prefixing.

#include "cpu/z80_internal.h"
#include "support/log.h"

namespace {

// BC, DE, HL, SP selected by bits 4-5 of the opcode.
inline uint16_t& Pair(Z80State& s, int op) {
  switch ((op >> 4) & 3) {
    case 0: return s.bc.word;
    case 1: return s.de.word;
    case 2: return s.hl.word;
    default: return s.sp.word;
  }
}

// One step of LDI (step +1) or LDD (step -1).
inline void LoadStep(Z80State& s, int step) {
  MemoryWrite(s.de.word, MemoryRead(s.hl.word));
  s.hl.word = static_cast<uint16_t>(s.hl.word + step);
  s.de.word = static_cast<uint16_t>(s.de.word + step);
  --s.bc.word;
  s.af.low = static_cast<uint8_t>((s.af.low & (FlagS | FlagZ | FlagY | FlagX | FlagC)) | (s.bc.word ? FlagPV : 0));
}

// One step of CPI or CPD; returns true when A equals the byte read.
inline bool CompareStep(Z80State& s, int step) {
  const int a = s.af.high, v = MemoryRead(s.hl.word);
  s.hl.word = static_cast<uint16_t>(s.hl.word + step);
  --s.bc.word;
  const int r = a - v;
  s.af.low = static_cast<uint8_t>(SignZeroTable[r & 0xFF] | ((a ^ v ^ r) & FlagH) | (s.bc.word ? FlagPV : 0) | FlagN |
                                  (s.af.low & FlagC));
  return r == 0;
}

inline void InputStep(Z80State& s, int step) {
  MemoryWrite(s.hl.word, InPort(s.bc.low));
  s.hl.word = static_cast<uint16_t>(s.hl.word + step);
  --s.bc.high;
  s.af.low = static_cast<uint8_t>(FlagN | (s.bc.high ? 0 : FlagZ));
}

inline void OutputStep(Z80State& s, int step) {
  const uint8_t v = MemoryRead(s.hl.word);
  s.hl.word = static_cast<uint16_t>(s.hl.word + step);
  OutPort(s.bc.low, v);
  --s.bc.high;
  s.af.low = static_cast<uint8_t>(FlagN | (s.bc.high ? 0 : FlagZ) | (v + s.hl.low > 255 ? FlagH | FlagC : 0));
}

// The repeating forms: each iteration costs 21; when finished the last one
// costs 16; when the slice runs out first the instruction pauses and runs
// again at the next fetch. The paused flags are those of the last step.
// Every iteration after the first fetches ED and its opcode again: two M1
// waits (the first iteration's came with the fetches that started it).
template <typename Step>
inline void Repeat(Z80State& s, Step step) {
  s.cyclesLeft += 2 * processorM1Wait;
  do {
    s.cyclesLeft -= 21 + 2 * processorM1Wait;
    if (step()) {
      s.cyclesLeft += 5;
      return;
    }
  } while (s.cyclesLeft > 0);
  s.pc.word -= 2;
}

void LoadIncrementRepeat(Z80State& s) {
  Repeat(s, [&] {
    LoadStep(s, 1);
    return s.bc.word == 0;
  });
}
void LoadDecrementRepeat(Z80State& s) {
  Repeat(s, [&] {
    LoadStep(s, -1);
    return s.bc.word == 0;
  });
}
void CompareRepeat(Z80State& s, int step) {
  Repeat(s, [&] { return CompareStep(s, step) || s.bc.word == 0; });
}
void InputRepeat(Z80State& s, int step) {
  Repeat(s, [&] {
    InputStep(s, step);
    return s.bc.high == 0;
  });
}
void OutputRepeat(Z80State& s, int step) {
  Repeat(s, [&] {
    OutputStep(s, step);
    return s.bc.high == 0;
  });
}

}  // namespace

void ExecuteEdGroup(Z80State& s) {
  const int op = Fetch(s);
  s.cyclesLeft -= EdCycleTable[op] + processorM1Wait;  // the second opcode byte is an M1 cycle too
  switch (op) {
    case 0x40:
    case 0x48:
    case 0x50:
    case 0x58:
    case 0x60:
    case 0x68:
    case 0x78: {
      const uint8_t v = InPort(s.bc.low);  // IN r,(C)
      Register(s, (op >> 3) & 7) = v;
      s.af.low = static_cast<uint8_t>(SignZeroParityTable[v] | (s.af.low & FlagC));
      break;
    }
    case 0x70:  // IN (C): flags only
      s.af.low = static_cast<uint8_t>(SignZeroParityTable[InPort(s.bc.low)] | (s.af.low & FlagC));
      break;
    case 0x41:
    case 0x49:
    case 0x51:
    case 0x59:
    case 0x61:
    case 0x69:
    case 0x79: OutPort(s.bc.low, Register(s, (op >> 3) & 7)); break;
    case 0x42:
    case 0x52:
    case 0x62:
    case 0x72: s.hl.word = SubtractWithCarry16(s, s.hl.word, Pair(s, op)); break;
    case 0x4A:
    case 0x5A:
    case 0x6A:
    case 0x7A: s.hl.word = AddWithCarry16(s, s.hl.word, Pair(s, op)); break;
    case 0x43:
    case 0x53:
    case 0x63:
    case 0x73: Write16(Fetch16(s), Pair(s, op)); break;
    case 0x4B:
    case 0x5B:
    case 0x6B:
    case 0x7B: {
      const uint16_t address = Fetch16(s);
      Pair(s, op) = Read16(address);
      break;
    }
    case 0x44: {  // NEG
      const uint8_t a = s.af.high;
      s.af.high = 0;
      s.af.high = Subtract8(s, a, 0);
      break;
    }
    case 0x45:  // RETN
      s.interruptState =
          static_cast<uint8_t>((s.interruptState & ~Iff1Bit) | ((s.interruptState & Iff2Bit) ? Iff1Bit : 0));
      s.pc.word = Pop(s);
      break;
    case 0x4D: s.pc.word = Pop(s); break;  // RETI
    case 0x46: s.interruptState &= static_cast<uint8_t>(~(InterruptMode1Bit | InterruptMode2Bit)); break;
    case 0x56:
      s.interruptState = static_cast<uint8_t>((s.interruptState & ~InterruptMode2Bit) | InterruptMode1Bit);
      break;
    case 0x5E:
      s.interruptState = static_cast<uint8_t>((s.interruptState & ~InterruptMode1Bit) | InterruptMode2Bit);
      break;
    case 0x47: s.regI = s.af.high; break;
    case 0x4F: break;  // LD R,A: R is not written
    case 0x57:
    case 0x5F:
      if (op == 0x57) {
        s.af.high = s.regI;
      } else {
        // R is no refresh counter; mixing in the cycle count gives a value
        // that changes from one read to the next.
        ++s.regR;
        s.af.high = static_cast<uint8_t>(s.regR - s.cyclesLeft);
      }
      s.af.low =
          static_cast<uint8_t>(SignZeroTable[s.af.high] | (s.interruptState & Iff2Bit) >> 1 | (s.af.low & FlagC));
      break;
    case 0x67: {  // RRD
      const uint8_t v = MemoryRead(s.hl.word);
      MemoryWrite(s.hl.word, static_cast<uint8_t>(s.af.high << 4 | v >> 4));
      s.af.high = static_cast<uint8_t>((s.af.high & 0xF0) | (v & 0x0F));
      s.af.low = static_cast<uint8_t>(SignZeroParityTable[s.af.high] | (s.af.low & FlagC));
      break;
    }
    case 0x6F: {  // RLD
      const uint8_t v = MemoryRead(s.hl.word);
      MemoryWrite(s.hl.word, static_cast<uint8_t>(v << 4 | (s.af.high & 0x0F)));
      s.af.high = static_cast<uint8_t>((s.af.high & 0xF0) | v >> 4);
      s.af.low = static_cast<uint8_t>(SignZeroParityTable[s.af.high] | (s.af.low & FlagC));
      break;
    }
    case 0xA0: LoadStep(s, 1); break;
    case 0xA8: LoadStep(s, -1); break;
    case 0xA1: CompareStep(s, 1); break;
    case 0xA9: CompareStep(s, -1); break;
    case 0xA2: InputStep(s, 1); break;
    case 0xAA: InputStep(s, -1); break;
    case 0xA3: OutputStep(s, 1); break;
    case 0xAB: OutputStep(s, -1); break;
    case 0xB0: LoadIncrementRepeat(s); break;
    case 0xB8: LoadDecrementRepeat(s); break;
    case 0xB1: CompareRepeat(s, 1); break;
    case 0xB9: CompareRepeat(s, -1); break;
    case 0xB2: InputRepeat(s, 1); break;
    case 0xBA: InputRepeat(s, -1); break;
    case 0xB3: OutputRepeat(s, 1); break;
    case 0xBB: OutputRepeat(s, -1); break;
    case 0xED:  // the second ED starts a new instruction: its M1 wait comes with its own fetch
      --s.pc.word;
      s.cyclesLeft += processorM1Wait;
      break;
    case 0xFE:  // BIOS trap; pc points after the two bytes
      processorHooks.trap(s);
      break;
    default:
      if (s.reportBadOpcodes)
        Log(LogChannel::Processor, LogLevel::Info, "[Z80 %lX] Unrecognized instruction: ED %02X at PC=%04X\n",
            static_cast<unsigned long>(s.instanceTag), static_cast<unsigned>(op),
            static_cast<unsigned>(static_cast<uint16_t>(s.pc.word - 2)));
      break;
  }
}
