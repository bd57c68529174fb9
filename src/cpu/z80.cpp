// The processor record, reset, interrupt acceptance and the execution loop
// with the main opcode group.
#include <cstdio>

#include "cpu/z80_internal.h"

Z80State z80;
ProcessorHooks processorHooks;
int32_t processorM1Wait;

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
  s.cyclesLeft -= processorM1Wait;  // the acknowledge is an M1 cycle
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

// An operand byte at the program counter, which steps on and may pass FFFFh
// (the memory map shows page 0 again there); the next opcode fetch wraps it.
inline uint8_t FetchByte(uint32_t& pc) { return MemoryReadWide(pc++); }
// The opcode at the program counter, wrapped to 64 KB.
inline uint32_t FetchOpcode(uint32_t& pc) {
  pc &= 0xFFFF;
  return MemoryReadIndex(pc++);
}

// Every instruction ends with its own fetch and jump through the opcode
// table (threaded dispatch): the host's branch predictor learns each
// instruction's likely successors, where one shared switch jump mispredicts.
// Each instruction charges its own cycles first, as a constant; the fetch
// charges the M1 wait, a constant of the loop. The slice ends when no cycle
// was left before the wait: one subtraction and one test of its result; the
// slice end gives the wait back, as the next instruction has not begun.
#define NEXT_INSTRUCTION                  \
  do {                                    \
    cycles -= m1Wait;                     \
    if (cycles <= -m1Wait) goto sliceEnd; \
    goto* opcodeLabels[FetchOpcode(pc)];  \
  } while (0)

namespace {

// The loop, built once for each M1 wait so that the wait is a constant
// folded into every instruction's charge.
template <int32_t m1Wait>
uint16_t RunLoop(Z80State& s) {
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
  // The program counter lives in a local between slice ends, so that the
  // compiler keeps it in a register; s.pc is written back whenever code
  // outside this loop may look at it (prefix groups, ports, slice end).
  uint32_t pc;  // below 0x10004: wrapped at each opcode fetch
  // The cycles left in the slice live in a local as well; s.cyclesLeft is
  // written back before every memory write (a cartridge's sound chip behind
  // it asks the processor's cycle), and both are exchanged with s around
  // ports and the prefix groups.
  int32_t cycles;
  // Operand fetches through the local program counter.
#define FETCH() FetchByte(pc)
#define FETCH16() (pc = static_cast<uint16_t>(pc + 2), Read16(static_cast<uint16_t>(pc - 2)))
#define WRITE(address, value) (s.cyclesLeft = cycles, MemoryWrite(address, value))
#define PUSH(value) (s.cyclesLeft = cycles, Push(s, value))
#define STORE_STATE() (s.pc.word = static_cast<uint16_t>(pc), s.cyclesLeft = cycles)
#define LOAD_STATE() (pc = s.pc.word, cycles = s.cyclesLeft)
  // JR cc,e and DJNZ; JP cc,nn; CALL cc,nn; RET cc, with the extra cycles
  // of a taken relative jump, call or return.
#define JUMP_RELATIVE_IF(condition)                                                 \
  do {                                                                              \
    if (condition) {                                                                \
      cycles -= 5;                                                                  \
      pc = static_cast<uint16_t>(pc + 1 + static_cast<int8_t>(MemoryReadWide(pc))); \
    } else {                                                                        \
      pc = (pc + 1) & 0xFFFF;                                                       \
    }                                                                               \
    NEXT_INSTRUCTION;                                                               \
  } while (0)
#define JUMP_IF(condition)    \
  do {                        \
    if (condition)            \
      pc = FETCH16();         \
    else                      \
      pc = (pc + 2) & 0xFFFF; \
    NEXT_INSTRUCTION;         \
  } while (0)
#define CALL_IF(condition)               \
  do {                                   \
    if (condition) {                     \
      cycles -= 7;                       \
      const uint16_t target = FETCH16(); \
      PUSH(static_cast<uint16_t>(pc));   \
      pc = target;                       \
    } else {                             \
      pc = (pc + 2) & 0xFFFF;            \
    }                                    \
    NEXT_INSTRUCTION;                    \
  } while (0)
  // RST p: all eight cost the same.
#define RESTART(target)              \
  do {                               \
    cycles -= MainCycleTable[0xC7];  \
    PUSH(static_cast<uint16_t>(pc)); \
    pc = target;                     \
    NEXT_INSTRUCTION;                \
  } while (0)
  // DD and FD: an opcode that names no index register runs as in the main
  // group, charged its own cost plus 4 for the prefix (the group charged
  // the opcode's M1 wait).
#define INDEX_PREFIX(index)                       \
  do {                                            \
    STORE_STATE();                                \
    const int next = ExecuteIndexGroup(s, index); \
    LOAD_STATE();                                 \
    if (next < 0) NEXT_INSTRUCTION;               \
    cycles -= 4;                                  \
    goto* opcodeLabels[next];                     \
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
    cycles -= m1Wait;
    goto* opcodeLabels[FetchOpcode(pc)];
    // clang-format off
      // INC r, DEC r, LD r,n
      op04: cycles -= MainCycleTable[0x04]; s.bc.high = Increment8(s, s.bc.high); NEXT_INSTRUCTION;
      op05: cycles -= MainCycleTable[0x05]; s.bc.high = Decrement8(s, s.bc.high); NEXT_INSTRUCTION;
      op06: cycles -= MainCycleTable[0x06]; s.bc.high = FETCH(); NEXT_INSTRUCTION;
      op0C: cycles -= MainCycleTable[0x0C]; s.bc.low = Increment8(s, s.bc.low); NEXT_INSTRUCTION;
      op0D: cycles -= MainCycleTable[0x0D]; s.bc.low = Decrement8(s, s.bc.low); NEXT_INSTRUCTION;
      op0E: cycles -= MainCycleTable[0x0E]; s.bc.low = FETCH(); NEXT_INSTRUCTION;
      op14: cycles -= MainCycleTable[0x14]; s.de.high = Increment8(s, s.de.high); NEXT_INSTRUCTION;
      op15: cycles -= MainCycleTable[0x15]; s.de.high = Decrement8(s, s.de.high); NEXT_INSTRUCTION;
      op16: cycles -= MainCycleTable[0x16]; s.de.high = FETCH(); NEXT_INSTRUCTION;
      op1C: cycles -= MainCycleTable[0x1C]; s.de.low = Increment8(s, s.de.low); NEXT_INSTRUCTION;
      op1D: cycles -= MainCycleTable[0x1D]; s.de.low = Decrement8(s, s.de.low); NEXT_INSTRUCTION;
      op1E: cycles -= MainCycleTable[0x1E]; s.de.low = FETCH(); NEXT_INSTRUCTION;
      op24: cycles -= MainCycleTable[0x24]; s.hl.high = Increment8(s, s.hl.high); NEXT_INSTRUCTION;
      op25: cycles -= MainCycleTable[0x25]; s.hl.high = Decrement8(s, s.hl.high); NEXT_INSTRUCTION;
      op26: cycles -= MainCycleTable[0x26]; s.hl.high = FETCH(); NEXT_INSTRUCTION;
      op2C: cycles -= MainCycleTable[0x2C]; s.hl.low = Increment8(s, s.hl.low); NEXT_INSTRUCTION;
      op2D: cycles -= MainCycleTable[0x2D]; s.hl.low = Decrement8(s, s.hl.low); NEXT_INSTRUCTION;
      op2E: cycles -= MainCycleTable[0x2E]; s.hl.low = FETCH(); NEXT_INSTRUCTION;
      op3C: cycles -= MainCycleTable[0x3C]; s.af.high = Increment8(s, s.af.high); NEXT_INSTRUCTION;
      op3D: cycles -= MainCycleTable[0x3D]; s.af.high = Decrement8(s, s.af.high); NEXT_INSTRUCTION;
      op3E: cycles -= MainCycleTable[0x3E]; s.af.high = FETCH(); NEXT_INSTRUCTION;
      // LD r,r', LD r,(HL), LD (HL),r
      op40: cycles -= MainCycleTable[0x40]; NEXT_INSTRUCTION;  // LD r,r
      op41: cycles -= MainCycleTable[0x41]; s.bc.high = s.bc.low; NEXT_INSTRUCTION;
      op42: cycles -= MainCycleTable[0x42]; s.bc.high = s.de.high; NEXT_INSTRUCTION;
      op43: cycles -= MainCycleTable[0x43]; s.bc.high = s.de.low; NEXT_INSTRUCTION;
      op44: cycles -= MainCycleTable[0x44]; s.bc.high = s.hl.high; NEXT_INSTRUCTION;
      op45: cycles -= MainCycleTable[0x45]; s.bc.high = s.hl.low; NEXT_INSTRUCTION;
      op46: cycles -= MainCycleTable[0x46]; s.bc.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op47: cycles -= MainCycleTable[0x47]; s.bc.high = s.af.high; NEXT_INSTRUCTION;
      op48: cycles -= MainCycleTable[0x48]; s.bc.low = s.bc.high; NEXT_INSTRUCTION;
      op49: cycles -= MainCycleTable[0x49]; NEXT_INSTRUCTION;  // LD r,r
      op4A: cycles -= MainCycleTable[0x4A]; s.bc.low = s.de.high; NEXT_INSTRUCTION;
      op4B: cycles -= MainCycleTable[0x4B]; s.bc.low = s.de.low; NEXT_INSTRUCTION;
      op4C: cycles -= MainCycleTable[0x4C]; s.bc.low = s.hl.high; NEXT_INSTRUCTION;
      op4D: cycles -= MainCycleTable[0x4D]; s.bc.low = s.hl.low; NEXT_INSTRUCTION;
      op4E: cycles -= MainCycleTable[0x4E]; s.bc.low = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op4F: cycles -= MainCycleTable[0x4F]; s.bc.low = s.af.high; NEXT_INSTRUCTION;
      op50: cycles -= MainCycleTable[0x50]; s.de.high = s.bc.high; NEXT_INSTRUCTION;
      op51: cycles -= MainCycleTable[0x51]; s.de.high = s.bc.low; NEXT_INSTRUCTION;
      op52: cycles -= MainCycleTable[0x52]; NEXT_INSTRUCTION;  // LD r,r
      op53: cycles -= MainCycleTable[0x53]; s.de.high = s.de.low; NEXT_INSTRUCTION;
      op54: cycles -= MainCycleTable[0x54]; s.de.high = s.hl.high; NEXT_INSTRUCTION;
      op55: cycles -= MainCycleTable[0x55]; s.de.high = s.hl.low; NEXT_INSTRUCTION;
      op56: cycles -= MainCycleTable[0x56]; s.de.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op57: cycles -= MainCycleTable[0x57]; s.de.high = s.af.high; NEXT_INSTRUCTION;
      op58: cycles -= MainCycleTable[0x58]; s.de.low = s.bc.high; NEXT_INSTRUCTION;
      op59: cycles -= MainCycleTable[0x59]; s.de.low = s.bc.low; NEXT_INSTRUCTION;
      op5A: cycles -= MainCycleTable[0x5A]; s.de.low = s.de.high; NEXT_INSTRUCTION;
      op5B: cycles -= MainCycleTable[0x5B]; NEXT_INSTRUCTION;  // LD r,r
      op5C: cycles -= MainCycleTable[0x5C]; s.de.low = s.hl.high; NEXT_INSTRUCTION;
      op5D: cycles -= MainCycleTable[0x5D]; s.de.low = s.hl.low; NEXT_INSTRUCTION;
      op5E: cycles -= MainCycleTable[0x5E]; s.de.low = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op5F: cycles -= MainCycleTable[0x5F]; s.de.low = s.af.high; NEXT_INSTRUCTION;
      op60: cycles -= MainCycleTable[0x60]; s.hl.high = s.bc.high; NEXT_INSTRUCTION;
      op61: cycles -= MainCycleTable[0x61]; s.hl.high = s.bc.low; NEXT_INSTRUCTION;
      op62: cycles -= MainCycleTable[0x62]; s.hl.high = s.de.high; NEXT_INSTRUCTION;
      op63: cycles -= MainCycleTable[0x63]; s.hl.high = s.de.low; NEXT_INSTRUCTION;
      op64: cycles -= MainCycleTable[0x64]; NEXT_INSTRUCTION;  // LD r,r
      op65: cycles -= MainCycleTable[0x65]; s.hl.high = s.hl.low; NEXT_INSTRUCTION;
      op66: cycles -= MainCycleTable[0x66]; s.hl.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op67: cycles -= MainCycleTable[0x67]; s.hl.high = s.af.high; NEXT_INSTRUCTION;
      op68: cycles -= MainCycleTable[0x68]; s.hl.low = s.bc.high; NEXT_INSTRUCTION;
      op69: cycles -= MainCycleTable[0x69]; s.hl.low = s.bc.low; NEXT_INSTRUCTION;
      op6A: cycles -= MainCycleTable[0x6A]; s.hl.low = s.de.high; NEXT_INSTRUCTION;
      op6B: cycles -= MainCycleTable[0x6B]; s.hl.low = s.de.low; NEXT_INSTRUCTION;
      op6C: cycles -= MainCycleTable[0x6C]; s.hl.low = s.hl.high; NEXT_INSTRUCTION;
      op6D: cycles -= MainCycleTable[0x6D]; NEXT_INSTRUCTION;  // LD r,r
      op6E: cycles -= MainCycleTable[0x6E]; s.hl.low = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op6F: cycles -= MainCycleTable[0x6F]; s.hl.low = s.af.high; NEXT_INSTRUCTION;
      op70: cycles -= MainCycleTable[0x70]; WRITE(s.hl.word, s.bc.high); NEXT_INSTRUCTION;
      op71: cycles -= MainCycleTable[0x71]; WRITE(s.hl.word, s.bc.low); NEXT_INSTRUCTION;
      op72: cycles -= MainCycleTable[0x72]; WRITE(s.hl.word, s.de.high); NEXT_INSTRUCTION;
      op73: cycles -= MainCycleTable[0x73]; WRITE(s.hl.word, s.de.low); NEXT_INSTRUCTION;
      op74: cycles -= MainCycleTable[0x74]; WRITE(s.hl.word, s.hl.high); NEXT_INSTRUCTION;
      op75: cycles -= MainCycleTable[0x75]; WRITE(s.hl.word, s.hl.low); NEXT_INSTRUCTION;
      op77: cycles -= MainCycleTable[0x77]; WRITE(s.hl.word, s.af.high); NEXT_INSTRUCTION;
      op78: cycles -= MainCycleTable[0x78]; s.af.high = s.bc.high; NEXT_INSTRUCTION;
      op79: cycles -= MainCycleTable[0x79]; s.af.high = s.bc.low; NEXT_INSTRUCTION;
      op7A: cycles -= MainCycleTable[0x7A]; s.af.high = s.de.high; NEXT_INSTRUCTION;
      op7B: cycles -= MainCycleTable[0x7B]; s.af.high = s.de.low; NEXT_INSTRUCTION;
      op7C: cycles -= MainCycleTable[0x7C]; s.af.high = s.hl.high; NEXT_INSTRUCTION;
      op7D: cycles -= MainCycleTable[0x7D]; s.af.high = s.hl.low; NEXT_INSTRUCTION;
      op7E: cycles -= MainCycleTable[0x7E]; s.af.high = MemoryRead(s.hl.word); NEXT_INSTRUCTION;
      op7F: cycles -= MainCycleTable[0x7F]; NEXT_INSTRUCTION;  // LD r,r
      // arithmetic and logic on A: registers, (HL), then immediates
      op80: cycles -= MainCycleTable[0x80]; Add8(s, s.bc.high, 0); NEXT_INSTRUCTION;
      op81: cycles -= MainCycleTable[0x81]; Add8(s, s.bc.low, 0); NEXT_INSTRUCTION;
      op82: cycles -= MainCycleTable[0x82]; Add8(s, s.de.high, 0); NEXT_INSTRUCTION;
      op83: cycles -= MainCycleTable[0x83]; Add8(s, s.de.low, 0); NEXT_INSTRUCTION;
      op84: cycles -= MainCycleTable[0x84]; Add8(s, s.hl.high, 0); NEXT_INSTRUCTION;
      op85: cycles -= MainCycleTable[0x85]; Add8(s, s.hl.low, 0); NEXT_INSTRUCTION;
      op86: cycles -= MainCycleTable[0x86]; Add8(s, MemoryRead(s.hl.word), 0); NEXT_INSTRUCTION;
      op87: cycles -= MainCycleTable[0x87]; Add8(s, s.af.high, 0); NEXT_INSTRUCTION;
      op88: cycles -= MainCycleTable[0x88]; Add8(s, s.bc.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op89: cycles -= MainCycleTable[0x89]; Add8(s, s.bc.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8A: cycles -= MainCycleTable[0x8A]; Add8(s, s.de.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8B: cycles -= MainCycleTable[0x8B]; Add8(s, s.de.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8C: cycles -= MainCycleTable[0x8C]; Add8(s, s.hl.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8D: cycles -= MainCycleTable[0x8D]; Add8(s, s.hl.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op8E: cycles -= MainCycleTable[0x8E]; Add8(s, MemoryRead(s.hl.word), s.af.low & FlagC); NEXT_INSTRUCTION;
      op8F: cycles -= MainCycleTable[0x8F]; Add8(s, s.af.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op90: cycles -= MainCycleTable[0x90]; s.af.high = Subtract8(s, s.bc.high, 0); NEXT_INSTRUCTION;
      op91: cycles -= MainCycleTable[0x91]; s.af.high = Subtract8(s, s.bc.low, 0); NEXT_INSTRUCTION;
      op92: cycles -= MainCycleTable[0x92]; s.af.high = Subtract8(s, s.de.high, 0); NEXT_INSTRUCTION;
      op93: cycles -= MainCycleTable[0x93]; s.af.high = Subtract8(s, s.de.low, 0); NEXT_INSTRUCTION;
      op94: cycles -= MainCycleTable[0x94]; s.af.high = Subtract8(s, s.hl.high, 0); NEXT_INSTRUCTION;
      op95: cycles -= MainCycleTable[0x95]; s.af.high = Subtract8(s, s.hl.low, 0); NEXT_INSTRUCTION;
      op96: cycles -= MainCycleTable[0x96]; s.af.high = Subtract8(s, MemoryRead(s.hl.word), 0); NEXT_INSTRUCTION;
      op97: cycles -= MainCycleTable[0x97]; s.af.high = Subtract8(s, s.af.high, 0); NEXT_INSTRUCTION;
      op98: cycles -= MainCycleTable[0x98]; s.af.high = Subtract8(s, s.bc.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op99: cycles -= MainCycleTable[0x99]; s.af.high = Subtract8(s, s.bc.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9A: cycles -= MainCycleTable[0x9A]; s.af.high = Subtract8(s, s.de.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9B: cycles -= MainCycleTable[0x9B]; s.af.high = Subtract8(s, s.de.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9C: cycles -= MainCycleTable[0x9C]; s.af.high = Subtract8(s, s.hl.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9D: cycles -= MainCycleTable[0x9D]; s.af.high = Subtract8(s, s.hl.low, s.af.low & FlagC); NEXT_INSTRUCTION;
      op9E: cycles -= MainCycleTable[0x9E]; s.af.high = Subtract8(s, MemoryRead(s.hl.word), s.af.low & FlagC); NEXT_INSTRUCTION;
      op9F: cycles -= MainCycleTable[0x9F]; s.af.high = Subtract8(s, s.af.high, s.af.low & FlagC); NEXT_INSTRUCTION;
      opA0: cycles -= MainCycleTable[0xA0]; And8(s, s.bc.high); NEXT_INSTRUCTION;
      opA1: cycles -= MainCycleTable[0xA1]; And8(s, s.bc.low); NEXT_INSTRUCTION;
      opA2: cycles -= MainCycleTable[0xA2]; And8(s, s.de.high); NEXT_INSTRUCTION;
      opA3: cycles -= MainCycleTable[0xA3]; And8(s, s.de.low); NEXT_INSTRUCTION;
      opA4: cycles -= MainCycleTable[0xA4]; And8(s, s.hl.high); NEXT_INSTRUCTION;
      opA5: cycles -= MainCycleTable[0xA5]; And8(s, s.hl.low); NEXT_INSTRUCTION;
      opA6: cycles -= MainCycleTable[0xA6]; And8(s, MemoryRead(s.hl.word)); NEXT_INSTRUCTION;
      opA7: cycles -= MainCycleTable[0xA7]; And8(s, s.af.high); NEXT_INSTRUCTION;
      opA8: cycles -= MainCycleTable[0xA8]; Xor8(s, s.bc.high); NEXT_INSTRUCTION;
      opA9: cycles -= MainCycleTable[0xA9]; Xor8(s, s.bc.low); NEXT_INSTRUCTION;
      opAA: cycles -= MainCycleTable[0xAA]; Xor8(s, s.de.high); NEXT_INSTRUCTION;
      opAB: cycles -= MainCycleTable[0xAB]; Xor8(s, s.de.low); NEXT_INSTRUCTION;
      opAC: cycles -= MainCycleTable[0xAC]; Xor8(s, s.hl.high); NEXT_INSTRUCTION;
      opAD: cycles -= MainCycleTable[0xAD]; Xor8(s, s.hl.low); NEXT_INSTRUCTION;
      opAE: cycles -= MainCycleTable[0xAE]; Xor8(s, MemoryRead(s.hl.word)); NEXT_INSTRUCTION;
      opAF: cycles -= MainCycleTable[0xAF]; Xor8(s, s.af.high); NEXT_INSTRUCTION;
      opB0: cycles -= MainCycleTable[0xB0]; Or8(s, s.bc.high); NEXT_INSTRUCTION;
      opB1: cycles -= MainCycleTable[0xB1]; Or8(s, s.bc.low); NEXT_INSTRUCTION;
      opB2: cycles -= MainCycleTable[0xB2]; Or8(s, s.de.high); NEXT_INSTRUCTION;
      opB3: cycles -= MainCycleTable[0xB3]; Or8(s, s.de.low); NEXT_INSTRUCTION;
      opB4: cycles -= MainCycleTable[0xB4]; Or8(s, s.hl.high); NEXT_INSTRUCTION;
      opB5: cycles -= MainCycleTable[0xB5]; Or8(s, s.hl.low); NEXT_INSTRUCTION;
      opB6: cycles -= MainCycleTable[0xB6]; Or8(s, MemoryRead(s.hl.word)); NEXT_INSTRUCTION;
      opB7: cycles -= MainCycleTable[0xB7]; Or8(s, s.af.high); NEXT_INSTRUCTION;
      opB8: cycles -= MainCycleTable[0xB8]; Subtract8(s, s.bc.high, 0); NEXT_INSTRUCTION;
      opB9: cycles -= MainCycleTable[0xB9]; Subtract8(s, s.bc.low, 0); NEXT_INSTRUCTION;
      opBA: cycles -= MainCycleTable[0xBA]; Subtract8(s, s.de.high, 0); NEXT_INSTRUCTION;
      opBB: cycles -= MainCycleTable[0xBB]; Subtract8(s, s.de.low, 0); NEXT_INSTRUCTION;
      opBC: cycles -= MainCycleTable[0xBC]; Subtract8(s, s.hl.high, 0); NEXT_INSTRUCTION;
      opBD: cycles -= MainCycleTable[0xBD]; Subtract8(s, s.hl.low, 0); NEXT_INSTRUCTION;
      opBE: cycles -= MainCycleTable[0xBE]; Subtract8(s, MemoryRead(s.hl.word), 0); NEXT_INSTRUCTION;
      opBF: cycles -= MainCycleTable[0xBF]; Subtract8(s, s.af.high, 0); NEXT_INSTRUCTION;
      opC6: cycles -= MainCycleTable[0xC6]; Add8(s, FETCH(), 0); NEXT_INSTRUCTION;
      opCE: cycles -= MainCycleTable[0xCE]; Add8(s, FETCH(), s.af.low & FlagC); NEXT_INSTRUCTION;
      opD6: cycles -= MainCycleTable[0xD6]; s.af.high = Subtract8(s, FETCH(), 0); NEXT_INSTRUCTION;
      opDE: cycles -= MainCycleTable[0xDE]; s.af.high = Subtract8(s, FETCH(), s.af.low & FlagC); NEXT_INSTRUCTION;
      opE6: cycles -= MainCycleTable[0xE6]; And8(s, FETCH()); NEXT_INSTRUCTION;
      opEE: cycles -= MainCycleTable[0xEE]; Xor8(s, FETCH()); NEXT_INSTRUCTION;
      opF6: cycles -= MainCycleTable[0xF6]; Or8(s, FETCH()); NEXT_INSTRUCTION;
      opFE: cycles -= MainCycleTable[0xFE]; Subtract8(s, FETCH(), 0); NEXT_INSTRUCTION;
      // the irregular rest
      op00: cycles -= MainCycleTable[0x00]; NEXT_INSTRUCTION;  // NOP
      op01: cycles -= MainCycleTable[0x01]; s.bc.word = FETCH16(); NEXT_INSTRUCTION;
      op11: cycles -= MainCycleTable[0x11]; s.de.word = FETCH16(); NEXT_INSTRUCTION;
      op21: cycles -= MainCycleTable[0x21]; s.hl.word = FETCH16(); NEXT_INSTRUCTION;
      op31: cycles -= MainCycleTable[0x31]; s.sp.word = FETCH16(); NEXT_INSTRUCTION;
      op02: cycles -= MainCycleTable[0x02]; WRITE(s.bc.word, s.af.high); NEXT_INSTRUCTION;
      op12: cycles -= MainCycleTable[0x12]; WRITE(s.de.word, s.af.high); NEXT_INSTRUCTION;
      op0A: cycles -= MainCycleTable[0x0A]; s.af.high = MemoryRead(s.bc.word); NEXT_INSTRUCTION;
      op1A: cycles -= MainCycleTable[0x1A]; s.af.high = MemoryRead(s.de.word); NEXT_INSTRUCTION;
      op22: cycles -= MainCycleTable[0x22]; { const uint16_t address = FETCH16(); WRITE(address, s.hl.low); WRITE(static_cast<uint16_t>(address + 1), s.hl.high); }; NEXT_INSTRUCTION;
      op2A: cycles -= MainCycleTable[0x2A]; s.hl.word = Read16(FETCH16()); NEXT_INSTRUCTION;
      op32: cycles -= MainCycleTable[0x32]; WRITE(FETCH16(), s.af.high); NEXT_INSTRUCTION;
      op3A: cycles -= MainCycleTable[0x3A]; s.af.high = MemoryRead(FETCH16()); NEXT_INSTRUCTION;
      op03: cycles -= MainCycleTable[0x03]; ++s.bc.word; NEXT_INSTRUCTION;
      op13: cycles -= MainCycleTable[0x13]; ++s.de.word; NEXT_INSTRUCTION;
      op23: cycles -= MainCycleTable[0x23]; ++s.hl.word; NEXT_INSTRUCTION;
      op33: cycles -= MainCycleTable[0x33]; ++s.sp.word; NEXT_INSTRUCTION;
      op0B: cycles -= MainCycleTable[0x0B]; --s.bc.word; NEXT_INSTRUCTION;
      op1B: cycles -= MainCycleTable[0x1B]; --s.de.word; NEXT_INSTRUCTION;
      op2B: cycles -= MainCycleTable[0x2B]; --s.hl.word; NEXT_INSTRUCTION;
      op3B: cycles -= MainCycleTable[0x3B]; --s.sp.word; NEXT_INSTRUCTION;
      op09: cycles -= MainCycleTable[0x09]; s.hl.word = Add16(s, s.hl.word, s.bc.word); NEXT_INSTRUCTION;
      op19: cycles -= MainCycleTable[0x19]; s.hl.word = Add16(s, s.hl.word, s.de.word); NEXT_INSTRUCTION;
      op29: cycles -= MainCycleTable[0x29]; s.hl.word = Add16(s, s.hl.word, s.hl.word); NEXT_INSTRUCTION;
      op39: cycles -= MainCycleTable[0x39]; s.hl.word = Add16(s, s.hl.word, s.sp.word); NEXT_INSTRUCTION;
      op34: cycles -= MainCycleTable[0x34]; WRITE(s.hl.word, Increment8(s, MemoryRead(s.hl.word))); NEXT_INSTRUCTION;
      op35: cycles -= MainCycleTable[0x35]; WRITE(s.hl.word, Decrement8(s, MemoryRead(s.hl.word))); NEXT_INSTRUCTION;
      op36: cycles -= MainCycleTable[0x36]; WRITE(s.hl.word, FETCH()); NEXT_INSTRUCTION;
      op07: cycles -= MainCycleTable[0x07]; {  // RLCA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a << 1 | a >> 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | a >> 7);
        NEXT_INSTRUCTION;
      }
      op0F: cycles -= MainCycleTable[0x0F]; {  // RRCA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a >> 1 | a << 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (a & 1));
        NEXT_INSTRUCTION;
      }
      op17: cycles -= MainCycleTable[0x17]; {  // RLA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a << 1 | (s.af.low & FlagC));
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | a >> 7);
        NEXT_INSTRUCTION;
      }
      op1F: cycles -= MainCycleTable[0x1F]; {  // RRA
        const uint8_t a = s.af.high;
        s.af.high = static_cast<uint8_t>(a >> 1 | (s.af.low & FlagC) << 7);
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (a & 1));
        NEXT_INSTRUCTION;
      }
      op27: cycles -= MainCycleTable[0x27];  // DAA
        s.af.word = DecimalAdjustTable[s.af.high | (s.af.low & FlagC) << 8 |
                                       (s.af.low & FlagH) << 5 | (s.af.low & FlagN) << 9];
        NEXT_INSTRUCTION;
      op2F: cycles -= MainCycleTable[0x2F];  // CPL
        s.af.high = static_cast<uint8_t>(~s.af.high);
        s.af.low |= FlagH | FlagN;
        NEXT_INSTRUCTION;
      op37: cycles -= MainCycleTable[0x37]; s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | FlagC); NEXT_INSTRUCTION;  // SCF
      op3F: cycles -= MainCycleTable[0x3F];  // CCF
        s.af.low = static_cast<uint8_t>((s.af.low & 0xEC) | (s.af.low & FlagC) << 4 |
                                        (~s.af.low & FlagC));
        NEXT_INSTRUCTION;
      op08: cycles -= MainCycleTable[0x08]; {  // EX AF,AF'
        const uint16_t t = s.af.word;
        s.af.word = s.altAf.word;
        s.altAf.word = t;
        NEXT_INSTRUCTION;
      }
      opD9: cycles -= MainCycleTable[0xD9]; {  // EXX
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
      opEB: cycles -= MainCycleTable[0xEB]; {  // EX DE,HL
        const uint16_t t = s.de.word;
        s.de.word = s.hl.word;
        s.hl.word = t;
        NEXT_INSTRUCTION;
      }
      opE3: cycles -= MainCycleTable[0xE3]; {  // EX (SP),HL
        const uint8_t low = MemoryRead(s.sp.word);
        WRITE(s.sp.word, s.hl.low);
        const uint16_t high = static_cast<uint16_t>(s.sp.word + 1);
        const uint8_t value = MemoryRead(high);
        WRITE(high, s.hl.high);
        s.hl.word = static_cast<uint16_t>(low | value << 8);
        NEXT_INSTRUCTION;
      }
      op10: cycles -= MainCycleTable[0x10]; JUMP_RELATIVE_IF(--s.bc.high);  // DJNZ e
      op18: cycles -= MainCycleTable[0x18]; pc = static_cast<uint16_t>(pc + 1 + static_cast<int8_t>(MemoryReadWide(pc))); NEXT_INSTRUCTION;
      // Conditional jumps, calls and returns: one label per condition, each
      // testing its flag directly.
      op20: cycles -= MainCycleTable[0x20]; JUMP_RELATIVE_IF(!(s.af.low & FlagZ));
      op28: cycles -= MainCycleTable[0x28]; JUMP_RELATIVE_IF(s.af.low & FlagZ);
      op30: cycles -= MainCycleTable[0x30]; JUMP_RELATIVE_IF(!(s.af.low & FlagC));
      op38: cycles -= MainCycleTable[0x38]; JUMP_RELATIVE_IF(s.af.low & FlagC);
      opC3: cycles -= MainCycleTable[0xC3]; pc = FETCH16(); NEXT_INSTRUCTION;
      opC2: cycles -= MainCycleTable[0xC2]; JUMP_IF(!(s.af.low & FlagZ));
      opCA: cycles -= MainCycleTable[0xCA]; JUMP_IF(s.af.low & FlagZ);
      opD2: cycles -= MainCycleTable[0xD2]; JUMP_IF(!(s.af.low & FlagC));
      opDA: cycles -= MainCycleTable[0xDA]; JUMP_IF(s.af.low & FlagC);
      opE2: cycles -= MainCycleTable[0xE2]; JUMP_IF(!(s.af.low & FlagPV));
      opEA: cycles -= MainCycleTable[0xEA]; JUMP_IF(s.af.low & FlagPV);
      opF2: cycles -= MainCycleTable[0xF2]; JUMP_IF(!(s.af.low & FlagS));
      opFA: cycles -= MainCycleTable[0xFA]; JUMP_IF(s.af.low & FlagS);
      opE9: cycles -= MainCycleTable[0xE9]; pc = s.hl.word; NEXT_INSTRUCTION;
      opCD: cycles -= MainCycleTable[0xCD]; {
        const uint16_t target = FETCH16();
        PUSH(static_cast<uint16_t>(pc));
        pc = target;
        NEXT_INSTRUCTION;
      }
      opC4: cycles -= MainCycleTable[0xC4]; CALL_IF(!(s.af.low & FlagZ));
      opCC: cycles -= MainCycleTable[0xCC]; CALL_IF(s.af.low & FlagZ);
      opD4: cycles -= MainCycleTable[0xD4]; CALL_IF(!(s.af.low & FlagC));
      opDC: cycles -= MainCycleTable[0xDC]; CALL_IF(s.af.low & FlagC);
      opE4: cycles -= MainCycleTable[0xE4]; CALL_IF(!(s.af.low & FlagPV));
      opEC: cycles -= MainCycleTable[0xEC]; CALL_IF(s.af.low & FlagPV);
      opF4: cycles -= MainCycleTable[0xF4]; CALL_IF(!(s.af.low & FlagS));
      opFC: cycles -= MainCycleTable[0xFC]; CALL_IF(s.af.low & FlagS);
      opC9: cycles -= MainCycleTable[0xC9]; pc = Pop(s); NEXT_INSTRUCTION;
      opC0: cycles -= MainCycleTable[0xC0]; RETURN_IF(!(s.af.low & FlagZ));
      opC8: cycles -= MainCycleTable[0xC8]; RETURN_IF(s.af.low & FlagZ);
      opD0: cycles -= MainCycleTable[0xD0]; RETURN_IF(!(s.af.low & FlagC));
      opD8: cycles -= MainCycleTable[0xD8]; RETURN_IF(s.af.low & FlagC);
      opE0: cycles -= MainCycleTable[0xE0]; RETURN_IF(!(s.af.low & FlagPV));
      opE8: cycles -= MainCycleTable[0xE8]; RETURN_IF(s.af.low & FlagPV);
      opF0: cycles -= MainCycleTable[0xF0]; RETURN_IF(!(s.af.low & FlagS));
      opF8: cycles -= MainCycleTable[0xF8]; RETURN_IF(s.af.low & FlagS);
      opC7: RESTART(0x00);  // RST p
      opCF: RESTART(0x08);
      opD7: RESTART(0x10);
      opDF: RESTART(0x18);
      opE7: RESTART(0x20);
      opEF: RESTART(0x28);
      opF7: RESTART(0x30);
      opFF: RESTART(0x38);
      opC1: cycles -= MainCycleTable[0xC1]; s.bc.word = Pop(s); NEXT_INSTRUCTION;
      opD1: cycles -= MainCycleTable[0xD1]; s.de.word = Pop(s); NEXT_INSTRUCTION;
      opE1: cycles -= MainCycleTable[0xE1]; s.hl.word = Pop(s); NEXT_INSTRUCTION;
      opF1: cycles -= MainCycleTable[0xF1]; s.af.word = Pop(s); NEXT_INSTRUCTION;
      opC5: cycles -= MainCycleTable[0xC5]; PUSH(s.bc.word); NEXT_INSTRUCTION;
      opD5: cycles -= MainCycleTable[0xD5]; PUSH(s.de.word); NEXT_INSTRUCTION;
      opE5: cycles -= MainCycleTable[0xE5]; PUSH(s.hl.word); NEXT_INSTRUCTION;
      opF5: cycles -= MainCycleTable[0xF5]; PUSH(s.af.word); NEXT_INSTRUCTION;
      opF9: cycles -= MainCycleTable[0xF9]; s.sp.word = s.hl.word; NEXT_INSTRUCTION;
      opD3: cycles -= MainCycleTable[0xD3]; {
        const uint8_t port = FETCH();
        STORE_STATE();
        OutPort(port, s.af.high);
        LOAD_STATE();
        NEXT_INSTRUCTION;
      }
      opDB: cycles -= MainCycleTable[0xDB]; {
        const uint8_t port = FETCH();
        STORE_STATE();
        s.af.high = InPort(port);
        LOAD_STATE();
        NEXT_INSTRUCTION;
      }
      op76: cycles -= MainCycleTable[0x76];  // HALT: the rest of the slice is skipped
        pc = (pc - 1) & 0xFFFF;
        s.interruptState |= HaltedBit;
        s.eiSavedCycles = 0;
        cycles = 0;
        NEXT_INSTRUCTION;
      opF3: cycles -= MainCycleTable[0xF3];  // DI
        if (s.interruptState & EiPendingBit) cycles += s.eiSavedCycles - 1;
        s.interruptState &= static_cast<uint8_t>(~(Iff1Bit | Iff2Bit | EiPendingBit));
        NEXT_INSTRUCTION;
      opFB: cycles -= MainCycleTable[0xFB];  // EI: interrupts open after the next instruction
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
      opDD: INDEX_PREFIX(s.ix);
      opFD: INDEX_PREFIX(s.iy);
    // clang-format on

  sliceEnd:
    cycles += m1Wait;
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

}  // namespace

uint16_t ProcessorRun(Z80State& s) { return processorM1Wait ? RunLoop<1>(s) : RunLoop<0>(s); }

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
#undef RESTART
#undef INDEX_PREFIX
