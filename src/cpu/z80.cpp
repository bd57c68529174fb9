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

// Every instruction ends with its own fetch and jump through the opcode
// table (threaded dispatch): the host's branch predictor learns each
// instruction's likely successors, where one shared switch jump mispredicts.
#define NEXT_INSTRUCTION            \
  do {                              \
    if (cycles <= 0) goto sliceEnd; \
    op = FETCH();                   \
    cycles -= MainCycleTable[op];   \
    goto* opcodeLabels[op];         \
  } while (0)

uint16_t ProcessorRun(Z80State& s) {
  static const void* const opcodeLabels[256] = {
      &&op00, &&op01, &&op02, &&op03, &&op04, &&op05, &&op06, &&op07, &&op08, &&op09, &&op0A, &&op0B, &&op0C, &&op0D,
      &&op0E, &&op0F, &&op10, &&op11, &&op12, &&op13, &&op14, &&op15, &&op16, &&op17, &&op18, &&op19, &&op1A, &&op1B,
      &&op1C, &&op1D, &&op1E, &&op1F, &&op20, &&op21, &&op22, &&op23, &&op24, &&op25, &&op26, &&op27, &&op28, &&op29,
      &&op2A, &&op2B, &&op2C, &&op2D, &&op2E, &&op2F, &&op30, &&op31, &&op32, &&op33, &&op34, &&op35, &&op36, &&op37,
      &&op38, &&op39, &&op3A, &&op3B, &&op3C, &&op3D, &&op3E, &&op3F, &&op40, &&op41, &&op42, &&op43, &&op44, &&op45,
      &&op46, &&op47, &&op48, &&op49, &&op4A, &&op4B, &&op4C, &&op4D, &&op4E, &&op4F, &&op50, &&op51, &&op52, &&op53,
      &&op54, &&op55, &&op56, &&op57, &&op58, &&op59, &&op5A, &&op5B, &&op5C, &&op5D, &&op5E, &&op5F, &&op60, &&op61,
      &&op62, &&op63, &&op64, &&op65, &&op66, &&op67, &&op68, &&op69, &&op6A, &&op6B, &&op6C, &&op6D, &&op6E, &&op6F,
      &&op70, &&op71, &&op72, &&op73, &&op74, &&op75, &&op76, &&op77, &&op78, &&op79, &&op7A, &&op7B, &&op7C, &&op7D,
      &&op7E, &&op7F, &&op80, &&op81, &&op82, &&op83, &&op84, &&op85, &&op86, &&op87, &&op88, &&op89, &&op8A, &&op8B,
      &&op8C, &&op8D, &&op8E, &&op8F, &&op90, &&op91, &&op92, &&op93, &&op94, &&op95, &&op96, &&op97, &&op98, &&op99,
      &&op9A, &&op9B, &&op9C, &&op9D, &&op9E, &&op9F, &&opA0, &&opA1, &&opA2, &&opA3, &&opA4, &&opA5, &&opA6, &&opA7,
      &&opA8, &&opA9, &&opAA, &&opAB, &&opAC, &&opAD, &&opAE, &&opAF, &&opB0, &&opB1, &&opB2, &&opB3, &&opB4, &&opB5,
      &&opB6, &&opB7, &&opB8, &&opB9, &&opBA, &&opBB, &&opBC, &&opBD, &&opBE, &&opBF, &&opC0, &&opC1, &&opC2, &&opC3,
      &&opC4, &&opC5, &&opC6, &&opC7, &&opC8, &&opC9, &&opCA, &&opCB, &&opCC, &&opCD, &&opCE, &&opCF, &&opD0, &&opD1,
      &&opD2, &&opD3, &&opD4, &&opD5, &&opD6, &&opD7, &&opD8, &&opD9, &&opDA, &&opDB, &&opDC, &&opDD, &&opDE, &&opDF,
      &&opE0, &&opE1, &&opE2, &&opE3, &&opE4, &&opE5, &&opE6, &&opE7, &&opE8, &&opE9, &&opEA, &&opEB, &&opEC, &&opED,
      &&opEE, &&opEF, &&opF0, &&opF1, &&opF2, &&opF3, &&opF4, &&opF5, &&opF6, &&opF7, &&opF8, &&opF9, &&opFA, &&opFB,
      &&opFC, &&opFD, &&opFE, &&opFF,
  };
  int op;
  // The program counter lives in a local between slice ends, so that the
  // compiler keeps it in a register; s.pc is written back whenever code
  // outside this loop may look at it (prefix groups, ports, slice end).
  uint16_t pc;
  // The cycles left in the slice live in a local as well; s.cyclesLeft is
  // written back before every memory write (a cartridge's sound chip behind
  // it asks the processor's cycle), and both are exchanged with s around
  // ports and the prefix groups.
  int32_t cycles;
  // Operand fetches through the local program counter.
#define FETCH() MemoryRead(pc++)
#define FETCH16() (pc = static_cast<uint16_t>(pc + 2), Read16(static_cast<uint16_t>(pc - 2)))
#define WRITE(address, value) (s.cyclesLeft = cycles, MemoryWrite(address, value))
#define PUSH(value) (s.cyclesLeft = cycles, Push(s, value))
#define STORE_STATE() (s.pc.word = pc, s.cyclesLeft = cycles)
#define LOAD_STATE() (pc = s.pc.word, cycles = s.cyclesLeft)
  // JR cc,e; JP cc,nn; CALL cc,nn; RET cc, with the extra cycles of a taken
  // relative jump, call or return.
#define JUMP_RELATIVE_IF(condition)                                             \
  do {                                                                          \
    if (condition) {                                                            \
      cycles -= 5;                                                              \
      pc = static_cast<uint16_t>(pc + 1 + static_cast<int8_t>(MemoryRead(pc))); \
    } else {                                                                    \
      ++pc;                                                                     \
    }                                                                           \
    NEXT_INSTRUCTION;                                                           \
  } while (0)
#define JUMP_IF(condition) \
  do {                     \
    if (condition)         \
      pc = FETCH16();      \
    else                   \
      pc += 2;             \
    NEXT_INSTRUCTION;      \
  } while (0)
#define CALL_IF(condition)               \
  do {                                   \
    if (condition) {                     \
      cycles -= 7;                       \
      const uint16_t target = FETCH16(); \
      PUSH(pc);                          \
      pc = target;                       \
    } else {                             \
      pc += 2;                           \
    }                                    \
    NEXT_INSTRUCTION;                    \
  } while (0)
#define RETURN_IF(condition) \
  do {                       \
    if (condition) {         \
      cycles -= 6;           \
      pc = Pop(s);           \
    }                        \
    NEXT_INSTRUCTION;        \
  } while (0)
  for (;;) {
    LOAD_STATE();
    op = FETCH();
    cycles -= MainCycleTable[op];
    goto* opcodeLabels[op];
    // clang-format off
      // INC r, DEC r, LD r,n
      op04: s.bc.high = Increment8(s, s.bc.high); NEXT_INSTRUCTION;
      op05: s.bc.high = Decrement8(s, s.bc.high); NEXT_INSTRUCTION;
      op06: s.bc.high = FETCH(); NEXT_INSTRUCTION;
      op0C: s.bc.low = Increment8(s, s.bc.low); NEXT_INSTRUCTION;
      op0D: s.bc.low = Decrement8(s, s.bc.low); NEXT_INSTRUCTION;
      op0E: s.bc.low = FETCH(); NEXT_INSTRUCTION;
      op14: s.de.high = Increment8(s, s.de.high); NEXT_INSTRUCTION;
      op15: s.de.high = Decrement8(s, s.de.high); NEXT_INSTRUCTION;
      op16: s.de.high = FETCH(); NEXT_INSTRUCTION;
      op1C: s.de.low = Increment8(s, s.de.low); NEXT_INSTRUCTION;
      op1D: s.de.low = Decrement8(s, s.de.low); NEXT_INSTRUCTION;
      op1E: s.de.low = FETCH(); NEXT_INSTRUCTION;
      op24: s.hl.high = Increment8(s, s.hl.high); NEXT_INSTRUCTION;
      op25: s.hl.high = Decrement8(s, s.hl.high); NEXT_INSTRUCTION;
      op26: s.hl.high = FETCH(); NEXT_INSTRUCTION;
      op2C: s.hl.low = Increment8(s, s.hl.low); NEXT_INSTRUCTION;
      op2D: s.hl.low = Decrement8(s, s.hl.low); NEXT_INSTRUCTION;
      op2E: s.hl.low = FETCH(); NEXT_INSTRUCTION;
      op3C: s.af.high = Increment8(s, s.af.high); NEXT_INSTRUCTION;
      op3D: s.af.high = Decrement8(s, s.af.high); NEXT_INSTRUCTION;
      op3E: s.af.high = FETCH(); NEXT_INSTRUCTION;
      // LD r,r', LD r,(HL), LD (HL),r
      op40: NEXT_INSTRUCTION;  // LD r,r
      op41: s.bc.high = s.bc.low; NEXT_INSTRUCTION;
      op42: s.bc.high = s.de.high; NEXT_INSTRUCTION;
      op43: s.bc.high = s.de.low; NEXT_INSTRUCTION;
      op44: s.bc.high = s.hl.high; NEXT_INSTRUCTION;
      op45: s.bc.high = s.hl.low; NEXT_INSTRUCTION;
      op46: s.bc.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op47: s.bc.high = s.af.high; NEXT_INSTRUCTION;
      op48: s.bc.low = s.bc.high; NEXT_INSTRUCTION;
      op49: NEXT_INSTRUCTION;  // LD r,r
      op4A: s.bc.low = s.de.high; NEXT_INSTRUCTION;
      op4B: s.bc.low = s.de.low; NEXT_INSTRUCTION;
      op4C: s.bc.low = s.hl.high; NEXT_INSTRUCTION;
      op4D: s.bc.low = s.hl.low; NEXT_INSTRUCTION;
      op4E: s.bc.low = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op4F: s.bc.low = s.af.high; NEXT_INSTRUCTION;
      op50: s.de.high = s.bc.high; NEXT_INSTRUCTION;
      op51: s.de.high = s.bc.low; NEXT_INSTRUCTION;
      op52: NEXT_INSTRUCTION;  // LD r,r
      op53: s.de.high = s.de.low; NEXT_INSTRUCTION;
      op54: s.de.high = s.hl.high; NEXT_INSTRUCTION;
      op55: s.de.high = s.hl.low; NEXT_INSTRUCTION;
      op56: s.de.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op57: s.de.high = s.af.high; NEXT_INSTRUCTION;
      op58: s.de.low = s.bc.high; NEXT_INSTRUCTION;
      op59: s.de.low = s.bc.low; NEXT_INSTRUCTION;
      op5A: s.de.low = s.de.high; NEXT_INSTRUCTION;
      op5B: NEXT_INSTRUCTION;  // LD r,r
      op5C: s.de.low = s.hl.high; NEXT_INSTRUCTION;
      op5D: s.de.low = s.hl.low; NEXT_INSTRUCTION;
      op5E: s.de.low = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op5F: s.de.low = s.af.high; NEXT_INSTRUCTION;
      op60: s.hl.high = s.bc.high; NEXT_INSTRUCTION;
      op61: s.hl.high = s.bc.low; NEXT_INSTRUCTION;
      op62: s.hl.high = s.de.high; NEXT_INSTRUCTION;
      op63: s.hl.high = s.de.low; NEXT_INSTRUCTION;
      op64: NEXT_INSTRUCTION;  // LD r,r
      op65: s.hl.high = s.hl.low; NEXT_INSTRUCTION;
      op66: s.hl.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op67: s.hl.high = s.af.high; NEXT_INSTRUCTION;
      op68: s.hl.low = s.bc.high; NEXT_INSTRUCTION;
      op69: s.hl.low = s.bc.low; NEXT_INSTRUCTION;
      op6A: s.hl.low = s.de.high; NEXT_INSTRUCTION;
      op6B: s.hl.low = s.de.low; NEXT_INSTRUCTION;
      op6C: s.hl.low = s.hl.high; NEXT_INSTRUCTION;
      op6D: NEXT_INSTRUCTION;  // LD r,r
      op6E: s.hl.low = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op6F: s.hl.low = s.af.high; NEXT_INSTRUCTION;
      op70: WRITE(s.hl.word, s.bc.high); NEXT_INSTRUCTION;
      op71: WRITE(s.hl.word, s.bc.low); NEXT_INSTRUCTION;
      op72: WRITE(s.hl.word, s.de.high); NEXT_INSTRUCTION;
      op73: WRITE(s.hl.word, s.de.low); NEXT_INSTRUCTION;
      op74: WRITE(s.hl.word, s.hl.high); NEXT_INSTRUCTION;
      op75: WRITE(s.hl.word, s.hl.low); NEXT_INSTRUCTION;
      op77: WRITE(s.hl.word, s.af.high); NEXT_INSTRUCTION;
      op78: s.af.high = s.bc.high; NEXT_INSTRUCTION;
      op79: s.af.high = s.bc.low; NEXT_INSTRUCTION;
      op7A: s.af.high = s.de.high; NEXT_INSTRUCTION;
      op7B: s.af.high = s.de.low; NEXT_INSTRUCTION;
      op7C: s.af.high = s.hl.high; NEXT_INSTRUCTION;
      op7D: s.af.high = s.hl.low; NEXT_INSTRUCTION;
      op7E: s.af.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op7F: NEXT_INSTRUCTION;  // LD r,r
      // arithmetic and logic on A: registers, (HL), then immediates
      op80: Add8(s, s.bc.high, 0); NEXT_INSTRUCTION;
      op81: Add8(s, s.bc.low, 0); NEXT_INSTRUCTION;
      op82: Add8(s, s.de.high, 0); NEXT_INSTRUCTION;
      op83: Add8(s, s.de.low, 0); NEXT_INSTRUCTION;
      op84: Add8(s, s.hl.high, 0); NEXT_INSTRUCTION;
      op85: Add8(s, s.hl.low, 0); NEXT_INSTRUCTION;
      op86: Add8(s, MemoryRead(s.hl.word), 0); NEXT_INSTRUCTION;
      op87: Add8(s, s.af.high, 0); NEXT_INSTRUCTION;
      op88: Add8(s, s.bc.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op89: Add8(s, s.bc.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8A: Add8(s, s.de.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8B: Add8(s, s.de.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8C: Add8(s, s.hl.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8D: Add8(s, s.hl.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8E: Add8(s, MemoryRead(s.hl.word), s.af.low & FlagC); NEXT_INSTRUCTION;
      op8F: Add8(s, s.af.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op90: s.af.high = Subtract8(s, s.bc.high, 0); NEXT_INSTRUCTION;
      op91: s.af.high = Subtract8(s, s.bc.low, 0); NEXT_INSTRUCTION;
      op92: s.af.high = Subtract8(s, s.de.high, 0); NEXT_INSTRUCTION;
      op93: s.af.high = Subtract8(s, s.de.low, 0); NEXT_INSTRUCTION;
      op94: s.af.high = Subtract8(s, s.hl.high, 0); NEXT_INSTRUCTION;
      op95: s.af.high = Subtract8(s, s.hl.low, 0); NEXT_INSTRUCTION;
      op96: s.af.high = Subtract8(s, MemoryRead(s.hl.word), 0); NEXT_INSTRUCTION;
      op97: s.af.high = Subtract8(s, s.af.high, 0); NEXT_INSTRUCTION;
      op98: s.af.high = Subtract8(s, s.bc.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op99: s.af.high = Subtract8(s, s.bc.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9A: s.af.high = Subtract8(s, s.de.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9B: s.af.high = Subtract8(s, s.de.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9C: s.af.high = Subtract8(s, s.hl.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9D: s.af.high = Subtract8(s, s.hl.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9E: s.af.high = Subtract8(s, MemoryRead(s.hl.word), s.af.low & FlagC); NEXT_INSTRUCTION;
      op9F: s.af.high = Subtract8(s, s.af.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      opA0: And8(s, s.bc.high); NEXT_INSTRUCTION;
      opA1: And8(s, s.bc.low); NEXT_INSTRUCTION;
      opA2: And8(s, s.de.high); NEXT_INSTRUCTION;
      opA3: And8(s, s.de.low); NEXT_INSTRUCTION;
      opA4: And8(s, s.hl.high); NEXT_INSTRUCTION;
      opA5: And8(s, s.hl.low); NEXT_INSTRUCTION;
      opA6: And8(s, MemoryRead(s.hl.word)); NEXT_INSTRUCTION;
      opA7: And8(s, s.af.high); NEXT_INSTRUCTION;
      opA8: Xor8(s, s.bc.high); NEXT_INSTRUCTION;
      opA9: Xor8(s, s.bc.low); NEXT_INSTRUCTION;
      opAA: Xor8(s, s.de.high); NEXT_INSTRUCTION;
      opAB: Xor8(s, s.de.low); NEXT_INSTRUCTION;
      opAC: Xor8(s, s.hl.high); NEXT_INSTRUCTION;
      opAD: Xor8(s, s.hl.low); NEXT_INSTRUCTION;
      opAE: Xor8(s, MemoryRead(s.hl.word)); NEXT_INSTRUCTION;
      opAF: Xor8(s, s.af.high); NEXT_INSTRUCTION;
      opB0: Or8(s, s.bc.high); NEXT_INSTRUCTION;
      opB1: Or8(s, s.bc.low); NEXT_INSTRUCTION;
      opB2: Or8(s, s.de.high); NEXT_INSTRUCTION;
      opB3: Or8(s, s.de.low); NEXT_INSTRUCTION;
      opB4: Or8(s, s.hl.high); NEXT_INSTRUCTION;
      opB5: Or8(s, s.hl.low); NEXT_INSTRUCTION;
      opB6: Or8(s, MemoryRead(s.hl.word)); NEXT_INSTRUCTION;
      opB7: Or8(s, s.af.high); NEXT_INSTRUCTION;
      opB8: Subtract8(s, s.bc.high, 0); NEXT_INSTRUCTION;
      opB9: Subtract8(s, s.bc.low, 0); NEXT_INSTRUCTION;
      opBA: Subtract8(s, s.de.high, 0); NEXT_INSTRUCTION;
      opBB: Subtract8(s, s.de.low, 0); NEXT_INSTRUCTION;
      opBC: Subtract8(s, s.hl.high, 0); NEXT_INSTRUCTION;
      opBD: Subtract8(s, s.hl.low, 0); NEXT_INSTRUCTION;
      opBE: Subtract8(s, MemoryRead(s.hl.word), 0); NEXT_INSTRUCTION;
      opBF: Subtract8(s, s.af.high, 0); NEXT_INSTRUCTION;
      opC6: Add8(s, FETCH(), 0); NEXT_INSTRUCTION;
      opCE: Add8(s, FETCH(), s.af.low & FlagC); NEXT_INSTRUCTION;
      opD6: s.af.high = Subtract8(s, FETCH(), 0); NEXT_INSTRUCTION;
      opDE: s.af.high = Subtract8(s, FETCH(), s.af.low & FlagC); NEXT_INSTRUCTION;
      opE6: And8(s, FETCH()); NEXT_INSTRUCTION;
      opEE: Xor8(s, FETCH()); NEXT_INSTRUCTION;
      opF6: Or8(s, FETCH()); NEXT_INSTRUCTION;
      opFE: Subtract8(s, FETCH(), 0); NEXT_INSTRUCTION;
      // the irregular rest
      op00: NEXT_INSTRUCTION;  // NOP
      op01: s.bc.word = FETCH16(); NEXT_INSTRUCTION;
      op11: s.de.word = FETCH16(); NEXT_INSTRUCTION;
      op21: s.hl.word = FETCH16(); NEXT_INSTRUCTION;
      op31: s.sp.word = FETCH16(); NEXT_INSTRUCTION;
      op02: WRITE(s.bc.word, s.af.high); NEXT_INSTRUCTION;
      op12: WRITE(s.de.word, s.af.high); NEXT_INSTRUCTION;
      op0A: s.af.high = MemoryRead(s.bc.word); NEXT_INSTRUCTION;
      op1A: s.af.high = MemoryRead(s.de.word); NEXT_INSTRUCTION;
      op22: { const uint16_t address = FETCH16(); WRITE(address, s.hl.low); WRITE(static_cast<uint16_t>(address + 1), s.hl.high); }; NEXT_INSTRUCTION;
      op2A: s.hl.word = Read16(FETCH16()); NEXT_INSTRUCTION;
      op32: WRITE(FETCH16(), s.af.high); NEXT_INSTRUCTION;
      op3A: s.af.high = MemoryRead(FETCH16()); NEXT_INSTRUCTION;
      op03: ++s.bc.word; NEXT_INSTRUCTION;
      op13: ++s.de.word; NEXT_INSTRUCTION;
      op23: ++s.hl.word; NEXT_INSTRUCTION;
      op33: ++s.sp.word; NEXT_INSTRUCTION;
      op0B: --s.bc.word; NEXT_INSTRUCTION;
      op1B: --s.de.word; NEXT_INSTRUCTION;
      op2B: --s.hl.word; NEXT_INSTRUCTION;
      op3B: --s.sp.word; NEXT_INSTRUCTION;
      op09: s.hl.word = Add16(s, s.hl.word, s.bc.word); NEXT_INSTRUCTION;
      op19: s.hl.word = Add16(s, s.hl.word, s.de.word); NEXT_INSTRUCTION;
      op29: s.hl.word = Add16(s, s.hl.word, s.hl.word); NEXT_INSTRUCTION;
      op39: s.hl.word = Add16(s, s.hl.word, s.sp.word); NEXT_INSTRUCTION;
      op34: WRITE(s.hl.word, Increment8(s, MemoryRead(s.hl.word))); NEXT_INSTRUCTION;
      op35: WRITE(s.hl.word, Decrement8(s, MemoryRead(s.hl.word))); NEXT_INSTRUCTION;
      op36: WRITE(s.hl.word, FETCH()); NEXT_INSTRUCTION;
      op07: {  // RLCA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a << 1 | a >> 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | a >> 7);
        NEXT_INSTRUCTION;
      }
      op0F: {  // RRCA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a >> 1 | a << 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (a & 1));
        NEXT_INSTRUCTION;
      }
      op17: {  // RLA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a << 1 | (s.af.low & FlagC));
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | a >> 7);
        NEXT_INSTRUCTION;
      }
      op1F: {  // RRA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a >> 1 | (s.af.low & FlagC) << 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (a & 1));
        NEXT_INSTRUCTION;
      }
      op27:  // DAA
        s.af.word = DecimalAdjustTable[s.af.high | (s.af.low & FlagC) << 8 |
                                       (s.af.low & FlagH) << 5 | (s.af.low & FlagN) << 9];
        NEXT_INSTRUCTION;
      op2F:  // CPL
        s.af.high = static_cast<uint8_t>(~s.af.high);
        s.af.low |= FlagH | FlagN;
        NEXT_INSTRUCTION;
      op37: s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | FlagC); NEXT_INSTRUCTION;  // SCF
      op3F:  // CCF
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (s.af.low & FlagC) << 4 |
                                        (~s.af.low & FlagC));
        NEXT_INSTRUCTION;
      op08: {  // EX AF,AF'
        const uint16_t t = s.af.word;
        s.af.word = s.altAf.word;
        s.altAf.word = t;
        NEXT_INSTRUCTION;
      }
      opD9: {  // EXX
        uint16_t t = s.bc.word;
        s.bc.word = s.altBc.word;
        s.altBc.word = t;
        t = s.de.word;
        s.de.word = s.altDe.word;
        s.altDe.word = t;
        t = s.hl.word;
        s.hl.word = s.altHl.word;
        s.altHl.word = t;
        NEXT_INSTRUCTION;
      }
      opEB: {  // EX DE,HL
        const uint16_t t = s.de.word;
        s.de.word = s.hl.word;
        s.hl.word = t;
        NEXT_INSTRUCTION;
      }
      opE3: {  // EX (SP),HL
        const uint8_t low = MemoryRead(s.sp.word);
        WRITE(s.sp.word, s.hl.low);
        const uint16_t high = static_cast<uint16_t>(s.sp.word + 1);
        const uint8_t value = MemoryRead(high);
        WRITE(high, s.hl.high);
        s.hl.word = static_cast<uint16_t>(low | value << 8);
        NEXT_INSTRUCTION;
      }
      op10:  // DJNZ e
        if (--s.bc.high) {
          cycles -= 5;
          pc = static_cast<uint16_t>(pc + 1 + static_cast<int8_t>(MemoryRead(pc)));
        } else {
          ++pc;
        }
        NEXT_INSTRUCTION;
      op18: pc = static_cast<uint16_t>(pc + 1 + static_cast<int8_t>(MemoryRead(pc))); NEXT_INSTRUCTION;
      // Conditional jumps, calls and returns: one label per condition, each
      // testing its flag directly.
      op20: JUMP_RELATIVE_IF(!(s.af.low & FlagZ));
      op28: JUMP_RELATIVE_IF(s.af.low & FlagZ);
      op30: JUMP_RELATIVE_IF(!(s.af.low & FlagC));
      op38: JUMP_RELATIVE_IF(s.af.low & FlagC);
      opC3: pc = FETCH16(); NEXT_INSTRUCTION;
      opC2: JUMP_IF(!(s.af.low & FlagZ));
      opCA: JUMP_IF(s.af.low & FlagZ);
      opD2: JUMP_IF(!(s.af.low & FlagC));
      opDA: JUMP_IF(s.af.low & FlagC);
      opE2: JUMP_IF(!(s.af.low & FlagPV));
      opEA: JUMP_IF(s.af.low & FlagPV);
      opF2: JUMP_IF(!(s.af.low & FlagS));
      opFA: JUMP_IF(s.af.low & FlagS);
      opE9: pc = s.hl.word; NEXT_INSTRUCTION;
      opCD: {
        const uint16_t target = FETCH16();
        PUSH(pc);
        pc = target;
        NEXT_INSTRUCTION;
      }
      opC4: CALL_IF(!(s.af.low & FlagZ));
      opCC: CALL_IF(s.af.low & FlagZ);
      opD4: CALL_IF(!(s.af.low & FlagC));
      opDC: CALL_IF(s.af.low & FlagC);
      opE4: CALL_IF(!(s.af.low & FlagPV));
      opEC: CALL_IF(s.af.low & FlagPV);
      opF4: CALL_IF(!(s.af.low & FlagS));
      opFC: CALL_IF(s.af.low & FlagS);
      opC9: pc = Pop(s); NEXT_INSTRUCTION;
      opC0: RETURN_IF(!(s.af.low & FlagZ));
      opC8: RETURN_IF(s.af.low & FlagZ);
      opD0: RETURN_IF(!(s.af.low & FlagC));
      opD8: RETURN_IF(s.af.low & FlagC);
      opE0: RETURN_IF(!(s.af.low & FlagPV));
      opE8: RETURN_IF(s.af.low & FlagPV);
      opF0: RETURN_IF(!(s.af.low & FlagS));
      opF8: RETURN_IF(s.af.low & FlagS);
      opC7: opCF: opD7: opDF:
      opE7: opEF: opF7: opFF:  // RST p
        PUSH(pc);
        pc = static_cast<uint16_t>(op & 0x38);
        NEXT_INSTRUCTION;
      opC1: s.bc.word = Pop(s); NEXT_INSTRUCTION;
      opD1: s.de.word = Pop(s); NEXT_INSTRUCTION;
      opE1: s.hl.word = Pop(s); NEXT_INSTRUCTION;
      opF1: s.af.word = Pop(s); NEXT_INSTRUCTION;
      opC5: PUSH(s.bc.word); NEXT_INSTRUCTION;
      opD5: PUSH(s.de.word); NEXT_INSTRUCTION;
      opE5: PUSH(s.hl.word); NEXT_INSTRUCTION;
      opF5: PUSH(s.af.word); NEXT_INSTRUCTION;
      opF9: s.sp.word = s.hl.word; NEXT_INSTRUCTION;
      opD3: {
        const uint8_t port = FETCH();
        STORE_STATE();
        OutPort(port, s.af.high);
        LOAD_STATE();
        NEXT_INSTRUCTION;
      }
      opDB: {
        const uint8_t port = FETCH();
        STORE_STATE();
        s.af.high = InPort(port);
        LOAD_STATE();
        NEXT_INSTRUCTION;
      }
      op76:  // HALT: the rest of the slice is skipped
        --pc;
        s.interruptState |= HaltedBit;
        s.eiSavedCycles = 0;
        cycles = 0;
        NEXT_INSTRUCTION;
      opF3:  // DI
        if (s.interruptState & EiPendingBit) cycles += s.eiSavedCycles - 1;
        s.interruptState &= static_cast<uint8_t>(~(Iff1Bit | Iff2Bit | EiPendingBit));
        NEXT_INSTRUCTION;
      opFB:  // EI: interrupts open after the next instruction
        if (!(s.interruptState & (Iff1Bit | EiPendingBit))) {
          s.eiSavedCycles = cycles;
          s.interruptState |= EiPendingBit | Iff2Bit;
          cycles = 1;
        }
        NEXT_INSTRUCTION;
      opCB:
        STORE_STATE();
        ExecuteCbGroup(s);
        LOAD_STATE();
        NEXT_INSTRUCTION;
      opED:
        STORE_STATE();
        ExecuteEdGroup(s);
        LOAD_STATE();
        NEXT_INSTRUCTION;
      opDD:
      opFD:
        // An opcode that names no index register runs as in the main group,
        // charged its main cost plus 4 for the prefix.
        STORE_STATE();
        op = ExecuteIndexGroup(s, op == 0xDD ? s.ix : s.iy);
        LOAD_STATE();
        if (op >= 0) {
          cycles -= MainCycleTable[op] + 4;
          goto* opcodeLabels[op];
        }
        NEXT_INSTRUCTION;
    // clang-format on

  sliceEnd:
    // Slice end.
    STORE_STATE();
    uint16_t request;
    if (s.interruptState & EiPendingBit) {
      s.interruptState = static_cast<uint8_t>((s.interruptState & ~EiPendingBit) | Iff1Bit);
      s.cyclesLeft += s.eiSavedCycles - 1;
      if (s.cyclesLeft > 0) {
        request = s.pendingInterrupt;
        goto accept;
      }
    }
    request = processorHooks.sliceEnd(s);
    s.cyclesLeft += s.sliceLength;
    if (request == RequestNone) request = s.pendingInterrupt;
  accept:
    if (request == RequestQuit) return s.pc.word;
    if (request != RequestNone) ProcessorInterrupt(s, request);
  }
}

#undef NEXT_INSTRUCTION
#undef FETCH
#undef FETCH16
#undef WRITE
#undef PUSH
#undef STORE_STATE
#undef LOAD_STATE
#undef JUMP_RELATIVE_IF
#undef JUMP_IF
#undef CALL_IF
#undef RETURN_IF
