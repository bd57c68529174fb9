// The processor record, reset, interrupt acceptance and the execution loop
// with the main opcode group.
#include <cstdio>

#include "cpu/z80_internal.h"

Z80State z80;
ProcessorHooks processorHooks;

void ProcessorReset(Z80State& s) {
  s.af.word = s.bc.word = s.de.word = s.hl.word = s.ix.word = s.iy.word = s.pc.word = 0;
  s.altAf.word = s.altBc.word = s.altDe.word = s.altHl.word = 0;
  s.sp.word = 0xF000;
  s.interruptState = 0;
  s.regI = 0;
  s.cyclesLeft = s.sliceLength;
  s.pendingInterrupt = RequestNone;
}

void ProcessorInterrupt(Z80State& s, uint16_t request) {
  if (!(s.interruptState & Iff1Bit)) return;  // the line stays pending
  if (s.interruptState & HaltedBit) {
    s.interruptState &= static_cast<uint8_t>(~HaltedBit);
    ++s.pc.word;  // resume after the HALT
  }
  Push(s, s.pc.word);
  if (s.clearPendingOnAccept && request == s.pendingInterrupt) s.pendingInterrupt = RequestNone;
  s.interruptState &= 0xD6;  // IFF1, IFF2 and EI pending cleared
  if (s.interruptState & InterruptMode2Bit) {
    s.pc.word = Read16(static_cast<uint16_t>(s.regI << 8 | (request & 0xFF)));
  } else if (s.interruptState & InterruptMode1Bit) {
    s.pc.word = 0x0038;
  } else if ((request & 0xFFC7) == 0x00C7) {
    s.pc.word = request & 0x38;  // one of the eight RST opcodes
  }
}

namespace {

// Conditions NZ, Z, NC, C, PO, PE, P, M selected by bits 3-5 of the opcode.
inline bool Condition(const Z80State& s, int cc) {
  static constexpr uint8_t masks[4] = {FlagZ, FlagC, FlagPV, FlagS};
  const bool set = s.af.low & masks[cc >> 1];
  return (cc & 1) ? set : !set;
}

inline void JumpRelative(Z80State& s) {
  const int8_t e = static_cast<int8_t>(Fetch(s));
  s.pc.word = static_cast<uint16_t>(s.pc.word + e);
}

inline uint16_t SliceEnd(Z80State& s) {
  return processorHooks.sliceEnd ? processorHooks.sliceEnd(s) : VdpScanline(s);
}

}  // namespace

uint16_t ProcessorRun(Z80State& s) {
  for (;;) {
    do {
      int op = Fetch(s);
      s.cyclesLeft -= MainCycleTable[op];
    dispatch:
      switch (op) {
      // INC r, DEC r, LD r,n
      case 0x04: s.bc.high = Increment8(s, s.bc.high); break;
      case 0x05: s.bc.high = Decrement8(s, s.bc.high); break;
      case 0x06: s.bc.high = Fetch(s); break;
      case 0x0C: s.bc.low = Increment8(s, s.bc.low); break;
      case 0x0D: s.bc.low = Decrement8(s, s.bc.low); break;
      case 0x0E: s.bc.low = Fetch(s); break;
      case 0x14: s.de.high = Increment8(s, s.de.high); break;
      case 0x15: s.de.high = Decrement8(s, s.de.high); break;
      case 0x16: s.de.high = Fetch(s); break;
      case 0x1C: s.de.low = Increment8(s, s.de.low); break;
      case 0x1D: s.de.low = Decrement8(s, s.de.low); break;
      case 0x1E: s.de.low = Fetch(s); break;
      case 0x24: s.hl.high = Increment8(s, s.hl.high); break;
      case 0x25: s.hl.high = Decrement8(s, s.hl.high); break;
      case 0x26: s.hl.high = Fetch(s); break;
      case 0x2C: s.hl.low = Increment8(s, s.hl.low); break;
      case 0x2D: s.hl.low = Decrement8(s, s.hl.low); break;
      case 0x2E: s.hl.low = Fetch(s); break;
      case 0x3C: s.af.high = Increment8(s, s.af.high); break;
      case 0x3D: s.af.high = Decrement8(s, s.af.high); break;
      case 0x3E: s.af.high = Fetch(s); break;
      // LD r,r', LD r,(HL), LD (HL),r
      case 0x40: break;  // LD r,r
      case 0x41: s.bc.high = s.bc.low; break;
      case 0x42: s.bc.high = s.de.high; break;
      case 0x43: s.bc.high = s.de.low; break;
      case 0x44: s.bc.high = s.hl.high; break;
      case 0x45: s.bc.high = s.hl.low; break;
      case 0x46: s.bc.high = MemoryRead(s.hl.word); break;
      case 0x47: s.bc.high = s.af.high; break;
      case 0x48: s.bc.low = s.bc.high; break;
      case 0x49: break;  // LD r,r
      case 0x4A: s.bc.low = s.de.high; break;
      case 0x4B: s.bc.low = s.de.low; break;
      case 0x4C: s.bc.low = s.hl.high; break;
      case 0x4D: s.bc.low = s.hl.low; break;
      case 0x4E: s.bc.low = MemoryRead(s.hl.word); break;
      case 0x4F: s.bc.low = s.af.high; break;
      case 0x50: s.de.high = s.bc.high; break;
      case 0x51: s.de.high = s.bc.low; break;
      case 0x52: break;  // LD r,r
      case 0x53: s.de.high = s.de.low; break;
      case 0x54: s.de.high = s.hl.high; break;
      case 0x55: s.de.high = s.hl.low; break;
      case 0x56: s.de.high = MemoryRead(s.hl.word); break;
      case 0x57: s.de.high = s.af.high; break;
      case 0x58: s.de.low = s.bc.high; break;
      case 0x59: s.de.low = s.bc.low; break;
      case 0x5A: s.de.low = s.de.high; break;
      case 0x5B: break;  // LD r,r
      case 0x5C: s.de.low = s.hl.high; break;
      case 0x5D: s.de.low = s.hl.low; break;
      case 0x5E: s.de.low = MemoryRead(s.hl.word); break;
      case 0x5F: s.de.low = s.af.high; break;
      case 0x60: s.hl.high = s.bc.high; break;
      case 0x61: s.hl.high = s.bc.low; break;
      case 0x62: s.hl.high = s.de.high; break;
      case 0x63: s.hl.high = s.de.low; break;
      case 0x64: break;  // LD r,r
      case 0x65: s.hl.high = s.hl.low; break;
      case 0x66: s.hl.high = MemoryRead(s.hl.word); break;
      case 0x67: s.hl.high = s.af.high; break;
      case 0x68: s.hl.low = s.bc.high; break;
      case 0x69: s.hl.low = s.bc.low; break;
      case 0x6A: s.hl.low = s.de.high; break;
      case 0x6B: s.hl.low = s.de.low; break;
      case 0x6C: s.hl.low = s.hl.high; break;
      case 0x6D: break;  // LD r,r
      case 0x6E: s.hl.low = MemoryRead(s.hl.word); break;
      case 0x6F: s.hl.low = s.af.high; break;
      case 0x70: MemoryWrite(s.hl.word, s.bc.high); break;
      case 0x71: MemoryWrite(s.hl.word, s.bc.low); break;
      case 0x72: MemoryWrite(s.hl.word, s.de.high); break;
      case 0x73: MemoryWrite(s.hl.word, s.de.low); break;
      case 0x74: MemoryWrite(s.hl.word, s.hl.high); break;
      case 0x75: MemoryWrite(s.hl.word, s.hl.low); break;
      case 0x77: MemoryWrite(s.hl.word, s.af.high); break;
      case 0x78: s.af.high = s.bc.high; break;
      case 0x79: s.af.high = s.bc.low; break;
      case 0x7A: s.af.high = s.de.high; break;
      case 0x7B: s.af.high = s.de.low; break;
      case 0x7C: s.af.high = s.hl.high; break;
      case 0x7D: s.af.high = s.hl.low; break;
      case 0x7E: s.af.high = MemoryRead(s.hl.word); break;
      case 0x7F: break;  // LD r,r
      // arithmetic and logic on A: registers, (HL), then immediates
      case 0x80: Add8(s, s.bc.high, 0); break;
      case 0x81: Add8(s, s.bc.low, 0); break;
      case 0x82: Add8(s, s.de.high, 0); break;
      case 0x83: Add8(s, s.de.low, 0); break;
      case 0x84: Add8(s, s.hl.high, 0); break;
      case 0x85: Add8(s, s.hl.low, 0); break;
      case 0x86: Add8(s, MemoryRead(s.hl.word), 0); break;
      case 0x87: Add8(s, s.af.high, 0); break;
      case 0x88: Add8(s, s.bc.high, s.af.low & FlagC); break;
      case 0x89: Add8(s, s.bc.low, s.af.low & FlagC); break;
      case 0x8A: Add8(s, s.de.high, s.af.low & FlagC); break;
      case 0x8B: Add8(s, s.de.low, s.af.low & FlagC); break;
      case 0x8C: Add8(s, s.hl.high, s.af.low & FlagC); break;
      case 0x8D: Add8(s, s.hl.low, s.af.low & FlagC); break;
      case 0x8E: Add8(s, MemoryRead(s.hl.word), s.af.low & FlagC); break;
      case 0x8F: Add8(s, s.af.high, s.af.low & FlagC); break;
      case 0x90: s.af.high = Subtract8(s, s.bc.high, 0); break;
      case 0x91: s.af.high = Subtract8(s, s.bc.low, 0); break;
      case 0x92: s.af.high = Subtract8(s, s.de.high, 0); break;
      case 0x93: s.af.high = Subtract8(s, s.de.low, 0); break;
      case 0x94: s.af.high = Subtract8(s, s.hl.high, 0); break;
      case 0x95: s.af.high = Subtract8(s, s.hl.low, 0); break;
      case 0x96: s.af.high = Subtract8(s, MemoryRead(s.hl.word), 0); break;
      case 0x97: s.af.high = Subtract8(s, s.af.high, 0); break;
      case 0x98: s.af.high = Subtract8(s, s.bc.high, s.af.low & FlagC); break;
      case 0x99: s.af.high = Subtract8(s, s.bc.low, s.af.low & FlagC); break;
      case 0x9A: s.af.high = Subtract8(s, s.de.high, s.af.low & FlagC); break;
      case 0x9B: s.af.high = Subtract8(s, s.de.low, s.af.low & FlagC); break;
      case 0x9C: s.af.high = Subtract8(s, s.hl.high, s.af.low & FlagC); break;
      case 0x9D: s.af.high = Subtract8(s, s.hl.low, s.af.low & FlagC); break;
      case 0x9E: s.af.high = Subtract8(s, MemoryRead(s.hl.word), s.af.low & FlagC); break;
      case 0x9F: s.af.high = Subtract8(s, s.af.high, s.af.low & FlagC); break;
      case 0xA0: And8(s, s.bc.high); break;
      case 0xA1: And8(s, s.bc.low); break;
      case 0xA2: And8(s, s.de.high); break;
      case 0xA3: And8(s, s.de.low); break;
      case 0xA4: And8(s, s.hl.high); break;
      case 0xA5: And8(s, s.hl.low); break;
      case 0xA6: And8(s, MemoryRead(s.hl.word)); break;
      case 0xA7: And8(s, s.af.high); break;
      case 0xA8: Xor8(s, s.bc.high); break;
      case 0xA9: Xor8(s, s.bc.low); break;
      case 0xAA: Xor8(s, s.de.high); break;
      case 0xAB: Xor8(s, s.de.low); break;
      case 0xAC: Xor8(s, s.hl.high); break;
      case 0xAD: Xor8(s, s.hl.low); break;
      case 0xAE: Xor8(s, MemoryRead(s.hl.word)); break;
      case 0xAF: Xor8(s, s.af.high); break;
      case 0xB0: Or8(s, s.bc.high); break;
      case 0xB1: Or8(s, s.bc.low); break;
      case 0xB2: Or8(s, s.de.high); break;
      case 0xB3: Or8(s, s.de.low); break;
      case 0xB4: Or8(s, s.hl.high); break;
      case 0xB5: Or8(s, s.hl.low); break;
      case 0xB6: Or8(s, MemoryRead(s.hl.word)); break;
      case 0xB7: Or8(s, s.af.high); break;
      case 0xB8: Subtract8(s, s.bc.high, 0); break;
      case 0xB9: Subtract8(s, s.bc.low, 0); break;
      case 0xBA: Subtract8(s, s.de.high, 0); break;
      case 0xBB: Subtract8(s, s.de.low, 0); break;
      case 0xBC: Subtract8(s, s.hl.high, 0); break;
      case 0xBD: Subtract8(s, s.hl.low, 0); break;
      case 0xBE: Subtract8(s, MemoryRead(s.hl.word), 0); break;
      case 0xBF: Subtract8(s, s.af.high, 0); break;
      case 0xC6: Add8(s, Fetch(s), 0); break;
      case 0xCE: Add8(s, Fetch(s), s.af.low & FlagC); break;
      case 0xD6: s.af.high = Subtract8(s, Fetch(s), 0); break;
      case 0xDE: s.af.high = Subtract8(s, Fetch(s), s.af.low & FlagC); break;
      case 0xE6: And8(s, Fetch(s)); break;
      case 0xEE: Xor8(s, Fetch(s)); break;
      case 0xF6: Or8(s, Fetch(s)); break;
      case 0xFE: Subtract8(s, Fetch(s), 0); break;
      // the irregular rest
      case 0x00: break;  // NOP
      case 0x01: s.bc.word = Fetch16(s); break;
      case 0x11: s.de.word = Fetch16(s); break;
      case 0x21: s.hl.word = Fetch16(s); break;
      case 0x31: s.sp.word = Fetch16(s); break;
      case 0x02: MemoryWrite(s.bc.word, s.af.high); break;
      case 0x12: MemoryWrite(s.de.word, s.af.high); break;
      case 0x0A: s.af.high = MemoryRead(s.bc.word); break;
      case 0x1A: s.af.high = MemoryRead(s.de.word); break;
      case 0x22: Write16(Fetch16(s), s.hl.word); break;
      case 0x2A: s.hl.word = Read16(Fetch16(s)); break;
      case 0x32: MemoryWrite(Fetch16(s), s.af.high); break;
      case 0x3A: s.af.high = MemoryRead(Fetch16(s)); break;
      case 0x03: ++s.bc.word; break;
      case 0x13: ++s.de.word; break;
      case 0x23: ++s.hl.word; break;
      case 0x33: ++s.sp.word; break;
      case 0x0B: --s.bc.word; break;
      case 0x1B: --s.de.word; break;
      case 0x2B: --s.hl.word; break;
      case 0x3B: --s.sp.word; break;
      case 0x09: s.hl.word = Add16(s, s.hl.word, s.bc.word); break;
      case 0x19: s.hl.word = Add16(s, s.hl.word, s.de.word); break;
      case 0x29: s.hl.word = Add16(s, s.hl.word, s.hl.word); break;
      case 0x39: s.hl.word = Add16(s, s.hl.word, s.sp.word); break;
      case 0x34: MemoryWrite(s.hl.word, Increment8(s, MemoryRead(s.hl.word))); break;
      case 0x35: MemoryWrite(s.hl.word, Decrement8(s, MemoryRead(s.hl.word))); break;
      case 0x36: MemoryWrite(s.hl.word, Fetch(s)); break;
      case 0x07: {  // RLCA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a << 1 | a >> 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | a >> 7);
        break;
      }
      case 0x0F: {  // RRCA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a >> 1 | a << 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (a & 1));
        break;
      }
      case 0x17: {  // RLA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a << 1 | (s.af.low & FlagC));
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | a >> 7);
        break;
      }
      case 0x1F: {  // RRA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a >> 1 | (s.af.low & FlagC) << 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (a & 1));
        break;
      }
      case 0x27:  // DAA
        s.af.word = DecimalAdjustTable[s.af.high | (s.af.low & FlagC) << 8 |
                                       (s.af.low & FlagH) << 5 | (s.af.low & FlagN) << 9];
        break;
      case 0x2F:  // CPL
        s.af.high = static_cast<uint8_t>(~s.af.high);
        s.af.low |= FlagH | FlagN;
        break;
      case 0x37: s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | FlagC); break;  // SCF
      case 0x3F:  // CCF
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (s.af.low & FlagC) << 4 |
                                        (~s.af.low & FlagC));
        break;
      case 0x08: {  // EX AF,AF'
        const uint16_t t = s.af.word;
        s.af.word = s.altAf.word;
        s.altAf.word = t;
        break;
      }
      case 0xD9: {  // EXX
        uint16_t t = s.bc.word;
        s.bc.word = s.altBc.word;
        s.altBc.word = t;
        t = s.de.word;
        s.de.word = s.altDe.word;
        s.altDe.word = t;
        t = s.hl.word;
        s.hl.word = s.altHl.word;
        s.altHl.word = t;
        break;
      }
      case 0xEB: {  // EX DE,HL
        const uint16_t t = s.de.word;
        s.de.word = s.hl.word;
        s.hl.word = t;
        break;
      }
      case 0xE3: {  // EX (SP),HL
        const uint8_t low = MemoryRead(s.sp.word);
        MemoryWrite(s.sp.word, s.hl.low);
        const uint16_t high = static_cast<uint16_t>(s.sp.word + 1);
        const uint8_t value = MemoryRead(high);
        MemoryWrite(high, s.hl.high);
        s.hl.word = static_cast<uint16_t>(low | value << 8);
        break;
      }
      case 0x10:  // DJNZ e
        if (--s.bc.high) {
          s.cyclesLeft -= 5;
          JumpRelative(s);
        } else {
          ++s.pc.word;
        }
        break;
      case 0x18: JumpRelative(s); break;
      case 0x20: case 0x28: case 0x30: case 0x38:  // JR cc,e
        if (Condition(s, (op >> 3) & 3)) {
          s.cyclesLeft -= 5;
          JumpRelative(s);
        } else {
          ++s.pc.word;
        }
        break;
      case 0xC3: s.pc.word = Fetch16(s); break;
      case 0xC2: case 0xCA: case 0xD2: case 0xDA:
      case 0xE2: case 0xEA: case 0xF2: case 0xFA:  // JP cc,nn
        if (Condition(s, (op >> 3) & 7))
          s.pc.word = Fetch16(s);
        else
          s.pc.word += 2;
        break;
      case 0xE9: s.pc.word = s.hl.word; break;
      case 0xCD: {
        const uint16_t target = Fetch16(s);
        Push(s, s.pc.word);
        s.pc.word = target;
        break;
      }
      case 0xC4: case 0xCC: case 0xD4: case 0xDC:
      case 0xE4: case 0xEC: case 0xF4: case 0xFC:  // CALL cc,nn
        if (Condition(s, (op >> 3) & 7)) {
          s.cyclesLeft -= 7;
          const uint16_t target = Fetch16(s);
          Push(s, s.pc.word);
          s.pc.word = target;
        } else {
          s.pc.word += 2;
        }
        break;
      case 0xC9: s.pc.word = Pop(s); break;
      case 0xC0: case 0xC8: case 0xD0: case 0xD8:
      case 0xE0: case 0xE8: case 0xF0: case 0xF8:  // RET cc
        if (Condition(s, (op >> 3) & 7)) {
          s.cyclesLeft -= 6;
          s.pc.word = Pop(s);
        }
        break;
      case 0xC7: case 0xCF: case 0xD7: case 0xDF:
      case 0xE7: case 0xEF: case 0xF7: case 0xFF:  // RST p
        Push(s, s.pc.word);
        s.pc.word = static_cast<uint16_t>(op & 0x38);
        break;
      case 0xC1: s.bc.word = Pop(s); break;
      case 0xD1: s.de.word = Pop(s); break;
      case 0xE1: s.hl.word = Pop(s); break;
      case 0xF1: s.af.word = Pop(s); break;
      case 0xC5: Push(s, s.bc.word); break;
      case 0xD5: Push(s, s.de.word); break;
      case 0xE5: Push(s, s.hl.word); break;
      case 0xF5: Push(s, s.af.word); break;
      case 0xF9: s.sp.word = s.hl.word; break;
      case 0xD3: OutPort(Fetch(s), s.af.high); break;
      case 0xDB: s.af.high = InPort(Fetch(s)); break;
      case 0x76:  // HALT: the rest of the slice is skipped
        --s.pc.word;
        s.interruptState |= HaltedBit;
        s.eiSavedCycles = 0;
        s.cyclesLeft = 0;
        break;
      case 0xF3:  // DI
        if (s.interruptState & EiPendingBit) s.cyclesLeft += s.eiSavedCycles - 1;
        s.interruptState &= static_cast<uint8_t>(~(Iff1Bit | Iff2Bit | EiPendingBit));
        break;
      case 0xFB:  // EI: interrupts open after the next instruction
        if (!(s.interruptState & (Iff1Bit | EiPendingBit))) {
          s.eiSavedCycles = s.cyclesLeft;
          s.interruptState |= EiPendingBit | Iff2Bit;
          s.cyclesLeft = 1;
        }
        break;
      case 0xCB: ExecuteCbGroup(s); break;
      case 0xED: ExecuteEdGroup(s); break;
      case 0xDD:
      case 0xFD:
        // An opcode that names no index register runs as in the main group,
        // charged its main cost plus 4 for the prefix.
        op = ExecuteIndexGroup(s, op == 0xDD ? s.ix : s.iy);
        if (op >= 0) {
          s.cyclesLeft -= MainCycleTable[op] + 4;
          goto dispatch;
        }
        break;
      }
    } while (s.cyclesLeft > 0);

    // Slice end.
    uint16_t request;
    if (s.interruptState & EiPendingBit) {
      s.interruptState = static_cast<uint8_t>((s.interruptState & ~EiPendingBit) | Iff1Bit);
      s.cyclesLeft += s.eiSavedCycles - 1;
      if (s.cyclesLeft > 0) {
        request = s.pendingInterrupt;
        goto accept;
      }
    }
    request = SliceEnd(s);
    s.cyclesLeft += s.sliceLength;
    if (request == RequestNone) request = s.pendingInterrupt;
  accept:
    if (request == RequestQuit) return s.pc.word;
    if (request != RequestNone) ProcessorInterrupt(s, request);
  }
}
