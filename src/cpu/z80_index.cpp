// The DD and FD groups (IX and IY) and their indexed bit group DD CB / FD CB.

#include "cpu/z80_internal.h"
#include "support/log.h"

namespace {

// The same with H and L replaced by the index register's halves.
inline uint8_t& IndexedRegister(Z80State& s, RegisterPair& x, int index) {
  if (index == 4) return x.high;
  if (index == 5) return x.low;
  return Register(s, index);
}

inline uint16_t PrefixAddress(const Z80State& s, int length) { return static_cast<uint16_t>(s.pc.word - length); }

void ExecuteIndexBitGroup(Z80State& s, RegisterPair& x, bool isIx) {
  const uint8_t d = Fetch(s);
  const uint16_t address = static_cast<uint16_t>(x.word + static_cast<int8_t>(d));
  const int op = Fetch(s);
  s.cyclesLeft -= IndexBitCycleTable[op];
  const int y = (op >> 3) & 7;
  if (op >= 0x40 && op < 0x80) {
    TestBit(s, y, MemoryRead(address));
    return;
  }
  if ((op & 7) != 6) {
    if (s.reportBadOpcodes)
      Log(LogChannel::Processor, LogLevel::Info,
          isIx ? "[Z80 %lX] Unrecognized instruction: DD CB %02X %02X at PC=%04X\n"
               : "[Z80 %lX] Unrecognized instruction: FD CB %02X %02X at PC=%04X\n",
          static_cast<unsigned long>(s.instanceTag), static_cast<unsigned>(d), static_cast<unsigned>(op),
          static_cast<unsigned>(PrefixAddress(s, 4)));
    return;
  }
  const uint8_t v = MemoryRead(address);
  switch (op >> 6) {
    case 0: MemoryWrite(address, ShiftOperation(s, y, v)); break;
    case 2: MemoryWrite(address, static_cast<uint8_t>(v & ~(1 << y))); break;
    default: MemoryWrite(address, static_cast<uint8_t>(v | 1 << y)); break;
  }
}

}  // namespace

int ExecuteIndexGroup(Z80State& s, RegisterPair& x) {
  const int op = Fetch(s);
  s.cyclesLeft -= IndexCycleTable[op] + processorM1Wait;  // the second opcode byte is an M1 cycle too
  switch (op) {
    case 0x09: x.word = Add16(s, x.word, s.bc.word); break;
    case 0x19: x.word = Add16(s, x.word, s.de.word); break;
    case 0x29: x.word = Add16(s, x.word, x.word); break;
    case 0x39: x.word = Add16(s, x.word, s.sp.word); break;
    case 0x21: x.word = Fetch16(s); break;
    case 0x22: Write16(Fetch16(s), x.word); break;
    case 0x2A: x.word = Read16(Fetch16(s)); break;
    case 0x23: ++x.word; break;
    case 0x2B: --x.word; break;
    case 0x24: x.high = Increment8(s, x.high); break;
    case 0x25: x.high = Decrement8(s, x.high); break;
    case 0x26: x.high = Fetch(s); break;
    case 0x2C: x.low = Increment8(s, x.low); break;
    case 0x2D: x.low = Decrement8(s, x.low); break;
    case 0x2E: x.low = Fetch(s); break;
    case 0x34: {
      const uint16_t address = FetchIndexed(s, x.word);
      MemoryWrite(address, Increment8(s, MemoryRead(address)));
      break;
    }
    case 0x35: {
      const uint16_t address = FetchIndexed(s, x.word);
      MemoryWrite(address, Decrement8(s, MemoryRead(address)));
      break;
    }
    case 0x36: {  // the displacement comes before n
      const uint16_t address = FetchIndexed(s, x.word);
      MemoryWrite(address, Fetch(s));
      break;
    }
    case 0xE1: x.word = Pop(s); break;
    case 0xE5: Push(s, x.word); break;
    case 0xE3: {  // EX (SP),IX
      const uint8_t low = MemoryRead(s.sp.word);
      MemoryWrite(s.sp.word, x.low);
      const uint16_t high = static_cast<uint16_t>(s.sp.word + 1);
      const uint8_t value = MemoryRead(high);
      MemoryWrite(high, x.high);
      x.word = static_cast<uint16_t>(low | value << 8);
      break;
    }
    case 0xE9: s.pc.word = x.word; break;
    case 0xF9: s.sp.word = x.word; break;
    case 0xCB: ExecuteIndexBitGroup(s, x, &x == &s.ix); break;
    case 0xDD:
    case 0xFD:  // the second prefix starts a new instruction: its M1 wait comes with its own fetch
      --s.pc.word;
      s.cyclesLeft += processorM1Wait;
      break;
    case 0xED:
      if (s.reportBadOpcodes) {
        if (&x == &s.ix)
          Log(LogChannel::Processor, LogLevel::Info, "[Z80 %lX] Unrecognized instruction: DD %02X at PC=%04X\n",
              static_cast<unsigned long>(s.instanceTag), 0xEDu, static_cast<unsigned>(PrefixAddress(s, 2)));
        else
          Log(LogChannel::Processor, LogLevel::Info, "Unrecognized instruction: FD %02X at PC=%04X\n", 0xEDu,
              static_cast<unsigned>(PrefixAddress(s, 2)));
      }
      break;
    default:
      if (op >= 0x40 && op < 0x80 && op != 0x76) {
        const int dst = (op >> 3) & 7, src = op & 7;
        if (dst == 6) {
          const uint16_t address = FetchIndexed(s, x.word);
          MemoryWrite(address, Register(s, src));
        } else if (src == 6) {
          Register(s, dst) = MemoryRead(FetchIndexed(s, x.word));
        } else if (dst == 4 || dst == 5 || src == 4 || src == 5) {
          IndexedRegister(s, x, dst) = IndexedRegister(s, x, src);
        } else {
          return op;
        }
      } else if (op >= 0x80 && op < 0xC0) {
        const int src = op & 7;
        if (src == 6)
          Alu8(s, (op >> 3) & 7, MemoryRead(FetchIndexed(s, x.word)));
        else if (src == 4 || src == 5)
          Alu8(s, (op >> 3) & 7, IndexedRegister(s, x, src));
        else
          return op;
      } else {
        return op;  // names no index register: runs as the main-group opcode
      }
      break;
  }
  return -1;
}
