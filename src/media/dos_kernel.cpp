// The disk kernel's traps: the boot of drive A, the way back to the BIOS, and
// the function call dispatch with the console and system functions.
#include "media/dos_kernel.h"

#include <cstring>

#include "devices/ppi.h"
#include "devices/rtc.h"
#include "media/bios_traps.h"
#include "media/disk.h"
#include "media/dos_files.h"
#include "media/dos_kernel_internal.h"
#include "memory/memory.h"
#include "support/calendar.h"
#include "support/log.h"

DosKernelState dosKernel;

namespace {

// The documented disk work area that programs read.
constexpr uint16_t RamSlots = 0xF341;     // RAMAD0-RAMAD3: the RAM slot of each page
constexpr uint16_t DriveTotal = 0xF347;   // drives on line
constexpr uint16_t MasterSlot = 0xF348;   // the disk ROM's slot
constexpr uint16_t DpbPointers = 0xF355;  // one DPB address per drive
constexpr uint16_t PrimaryRead = 0xF365, PrimaryWrite = 0xF368, PrimaryCall = 0xF36B;
constexpr uint16_t KernelJump = 0xF37D;
constexpr uint16_t DmaAddress = 0xF23D;
constexpr uint16_t ErrorHandler = 0xF323;  // where a boot program puts its disk error routine's address
constexpr uint16_t Himem = 0xFC4A;
// The hooks through which the BIOS's PHYDIO (0144h) and FORMAT (0147h)
// reach the disk ROM.
constexpr uint16_t HookPhydio = 0xFFA7, HookFormat = 0xFFAC;
constexpr uint16_t RomPhydio = 0x4010, RomFormat = 0x401C;
constexpr uint16_t StackTop = 0xF380;  // the BIOS's stack lies below its work area
constexpr uint8_t DiskRomSlot = 0x87;  // slot 3-1
constexpr int DpbSize = 21;

void Word(uint16_t address, unsigned value) {
  MemoryWrite(address, static_cast<uint8_t>(value));
  MemoryWrite(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

void Jump(uint16_t address, uint16_t target) {
  MemoryWrite(address, 0xC3);
  Word(static_cast<uint16_t>(address + 1), target);
}

void Push(Z80State& state, uint16_t value) {
  state.sp.word = static_cast<uint16_t>(state.sp.word - 2);
  Word(state.sp.word, value);
}

// The slot id (as RAMAD0 holds it) of what page 3 shows.
uint8_t PageThreeSlot() {
  const unsigned primary = primarySlotRegister >> 6 & 3;
  if (primary != 3) return static_cast<uint8_t>(primary);
  return static_cast<uint8_t>(0x80 | (subslotRegister >> 6 & 3) << 2 | 3);
}

// Pages 0 and 2 show what page 3 shows (the RAM); page 1 keeps the disk ROM.
void RamAroundTheRom() {
  const unsigned primary = primarySlotRegister >> 6 & 3;
  if (primary == 3) {
    const unsigned sub = subslotRegister >> 6 & 3;
    SetSubslotRegister(static_cast<uint8_t>((subslotRegister & 0x0C) | sub * 0x51));
  }
  PpiPortWrite(0, static_cast<uint8_t>((primarySlotRegister & 0x0C) | primary * 0x51));
}

// The drive's parameter block as MSX-DOS 1 keeps it: drive, then the 18
// bytes GETDPB gives, then the FAT's address (none here).
void WriteDpb(int drive) {
  const uint16_t at = static_cast<uint16_t>(KernelDpbs + drive * DpbSize);
  uint8_t dpb[DpbSize] = {};
  dpb[0] = static_cast<uint8_t>(drive);
  FatVolume volume;
  if (MountDrive(drive, volume) == DosError::None) {
    dpb[1] = volume.media;
    dpb[2] = 0x00;
    dpb[3] = 0x02;
    dpb[4] = 15;
    dpb[5] = 4;
    dpb[6] = static_cast<uint8_t>(volume.sectorsPerCluster - 1);
    unsigned shift = 1;
    while ((1u << (shift - 1)) < volume.sectorsPerCluster) ++shift;
    dpb[7] = static_cast<uint8_t>(shift);
    dpb[8] = static_cast<uint8_t>(volume.firstFatSector);
    dpb[9] = static_cast<uint8_t>(volume.firstFatSector >> 8);
    dpb[10] = static_cast<uint8_t>(volume.fatCount);
    dpb[11] = static_cast<uint8_t>(volume.rootEntries > 255 ? 255 : volume.rootEntries);
    dpb[12] = static_cast<uint8_t>(volume.firstDataSector);
    dpb[13] = static_cast<uint8_t>(volume.firstDataSector >> 8);
    dpb[14] = static_cast<uint8_t>(volume.clusterCount + 1);
    dpb[15] = static_cast<uint8_t>((volume.clusterCount + 1) >> 8);
    dpb[16] = static_cast<uint8_t>(volume.sectorsPerFat);
    dpb[17] = static_cast<uint8_t>(volume.firstRootSector);
    dpb[18] = static_cast<uint8_t>(volume.firstRootSector >> 8);
  }
  WriteMemory(at, dpb, DpbSize);
}

// The work area and page 0 of the environment a boot program finds.
void SetUpWorkArea() {
  const uint8_t ram = PageThreeSlot();
  for (int page = 0; page < 4; ++page) MemoryWrite(static_cast<uint16_t>(RamSlots + page), ram);
  MemoryWrite(DriveTotal, DriveCount);
  MemoryWrite(MasterSlot, DiskRomSlot);
  for (int drive = 0; drive < 8; ++drive)
    Word(static_cast<uint16_t>(DpbPointers + 2 * drive), drive < DriveCount ? KernelDpbs + drive * DpbSize : 0);
  for (int drive = 0; drive < DriveCount; ++drive) WriteDpb(drive);
  Jump(PrimaryRead, KernelRdprim);
  Jump(PrimaryWrite, KernelWrprim);
  Jump(PrimaryCall, KernelClprim);
  Jump(KernelJump, KernelEntry);
  Word(DmaAddress, dosKernel.dma);
  const unsigned himem = MemoryRead(Himem) | MemoryRead(Himem + 1) << 8;
  if (himem > KernelBase) Word(Himem, KernelBase);
}

// A hook that calls `target` in the disk ROM's slot (RST 30h, slot, address, RET).
void SlotHook(uint16_t hook, uint16_t target) {
  MemoryWrite(hook, 0xF7);
  MemoryWrite(static_cast<uint16_t>(hook + 1), DiskRomSlot);
  Word(static_cast<uint16_t>(hook + 2), target);
  MemoryWrite(static_cast<uint16_t>(hook + 4), 0xC9);
}

}  // namespace

void AllPagesRam() {
  const unsigned primary = primarySlotRegister >> 6 & 3;
  if (primary == 3) SetSubslotRegister(static_cast<uint8_t>((subslotRegister >> 6 & 3) * 0x55));
  PpiPortWrite(0, static_cast<uint8_t>(primary * 0x55));
}

void SetUpPageZero() {
  Jump(0x0000, KernelWarm);
  Jump(0x0005, KernelEntry);
  Jump(0x000C, KernelRdslt);
  Jump(0x0014, KernelWrslt);
  Jump(0x001C, KernelCalslt);
  Jump(0x0024, KernelEnaslt);
  Jump(0x0030, KernelCallf);
  Jump(0x0038, KernelIrq);
  Jump(0x009C, KernelChsns);
  Jump(0x009F, KernelChget);
  Jump(0x00A2, KernelChput);
}

namespace {

// Boots drive A as a disk ROM does once its kernel is up: the boot sector
// again at 0C000h, RAM in pages 0, 2 and 3 (the kernel's ROM stays in page
// 1, so a loader fills at most 0100h-3FFFh), and the boot program called at 0C01Eh
// with carry set, HL the address of the disk error routine's pointer, DE a
// routine that brings back the ROMs, and its return going back to the BIOS.
void Boot(Z80State& state) {
  uint8_t sector[DiskSectorSize];
  if (!ReadDiskSector(0, sector, 0)) return;  // RET to the BIOS
  if (sector[0] != 0xEB && sector[0] != 0xE9) {
    if (ShellWanted()) {
      SetUpWorkArea();
      ShellStart(state);
    }
    return;
  }

  dosKernel.booted = true;
  dosKernel.biosSp = state.sp.word;
  dosKernel.biosPrimary = primarySlotRegister;
  dosKernel.biosSubslot = subslotRegister;
  const unsigned above = state.sp.word < StackTop ? StackTop - state.sp.word : 0;
  dosKernel.biosStackLength = above < sizeof dosKernel.biosStack ? above : 0;
  ReadMemory(state.sp.word, dosKernel.biosStack, dosKernel.biosStackLength);

  dosKernel.dma = 0x0080;
  dosKernel.currentDrive = 0;
  dosKernel.searching = false;
  Dos2Reset();
  WriteMemory(0xC000, sector, DiskSectorSize);
  SetUpWorkArea();
  RamAroundTheRom();
  SetUpPageZero();
  MapperInstall();
  state.sp.word = KernelBase;
  Push(state, KernelAbort);
  state.af.high = 0;
  state.af.low = FlagC;
  state.hl.word = ErrorHandler;
  state.de.word = KernelRoms;
  state.pc.word = 0xC01E;
}

// Back to the BIOS as the boot found it: its slots and the stack it had;
// the command interpreter instead when drive A holds programs for it.
void Abort(Z80State& state, uint8_t code = 0) {
  if (ShellRunning()) {
    // The program's abort routine runs first, with the error codes in A and
    // B; its return ends the program.
    if (const uint16_t routine = Dos2TakeAbortRoutine()) {
      Push(state, KernelWarm);
      state.af.high = code;
      state.bc.high = 0;
      state.pc.word = routine;
      return;
    }
    return ShellProgramEnded(state);
  }
  if (!dosKernel.booted) return;
  if (ShellWanted()) {
    dosKernel.booted = false;
    return ShellStart(state);
  }
  dosKernel.booted = false;
  MapperUninstall();
  SetSubslotRegister(dosKernel.biosSubslot);
  PpiPortWrite(0, dosKernel.biosPrimary);
  WriteMemory(dosKernel.biosSp, dosKernel.biosStack, dosKernel.biosStackLength);
  state.sp.word = dosKernel.biosSp;
}

// The BIOS in page 0 and the disk ROM in page 1.
void Roms() {
  SetSubslotRegister(static_cast<uint8_t>((subslotRegister & 0xF3) | (DiskRomSlot >> 2 & 3) << 2));
  PpiPortWrite(0, static_cast<uint8_t>((primarySlotRegister & 0xF0) | 0x0C));
}

void Version(Z80State& state) {
  state.hl.word = 0x0022;
  state.bc.high = 0;
  state.af.high = 0x22;
}

void GetDate(Z80State& state) {
  const DosTime t = DosClock();
  state.hl.word = static_cast<uint16_t>(t.year);
  state.de.high = static_cast<uint8_t>(t.month);
  state.de.low = static_cast<uint8_t>(t.day);
  // Day of the week (0 = Sunday).
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = t.month < 3 ? t.year - 1 : t.year;
  const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  state.af.high = static_cast<uint8_t>((y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + t.day) % 7);
}

// 2Bh: HL year, D month, E day; 2Dh: H hour, L minute, D second. The clock
// chip then counts on from there; A = 0FFh for a date or time that is none.
void SetClock(Z80State& state, uint8_t function) {
  DosTime t = DosClock();
  if (function == 0x2B) {
    t.year = state.hl.word;
    t.month = state.de.high;
    t.day = state.de.low;
  } else {
    t.hour = state.hl.high;
    t.minute = state.hl.low;
    t.second = state.de.high;
  }
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  const bool dateOk = t.year >= 1980 && t.year <= 2079 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                      t.day <= days[t.month - 1] - (t.month == 2 && !leap);
  const bool timeOk = t.hour < 24 && t.minute < 60 && t.second < 60;
  if (!dateOk || !timeOk) {
    NoteFailure(function, function == 0x2B ? DosError::InvalidDate : DosError::InvalidTime);
    return ReturnByte(state, 0xFF);
  }
  RtcSetPosition({DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second, 0});
  ReturnByte(state, 0);
}

void GetTime(Z80State& state) {
  const DosTime t = DosClock();
  state.hl.high = static_cast<uint8_t>(t.hour);
  state.hl.low = static_cast<uint8_t>(t.minute);
  state.de.high = static_cast<uint8_t>(t.second);
  state.de.low = 0;
}

}  // namespace

void ReadMemory(uint16_t address, uint8_t* out, unsigned length) {
  for (unsigned i = 0; i < length; ++i) out[i] = MemoryRead(static_cast<uint16_t>(address + i));
}

void WriteMemory(uint16_t address, const uint8_t* data, unsigned length) {
  for (unsigned i = 0; i < length; ++i) MemoryWrite(static_cast<uint16_t>(address + i), data[i]);
}

unsigned RoomBelowTop(uint16_t address, unsigned length) {
  const unsigned room = 0x10000u - address;
  return length < room ? length : room;
}

void NoteFailure(uint8_t function, DosError error) {
  Log(LogChannel::Media, LogLevel::Trace, "DOS function %02Xh failed: %s\n", function, DosErrorName(error));
}

void DosKernelReset() {
  dosKernel = DosKernelState{};
  ShellReset();
  Dos2Reset();
  MapperReset();
}

// Selects slot id `slot` (as RAMAD0 holds one) in the page of `address`; only
// slot 3 is expanded.
void SelectSlot(uint8_t slot, uint16_t address) {
  const int shift = (address >> 14) * 2;
  const unsigned primary = slot & 3;
  if ((slot & 0x80) && primary == 3) {
    // The secondary register of slot 3 is written with slot 3 in page 3.
    SetSubslotRegister(static_cast<uint8_t>((subslotRegister & ~(3 << shift)) | ((slot >> 2) & 3) << shift));
  }
  PpiPortWrite(0, static_cast<uint8_t>((primarySlotRegister & ~(3 << shift)) | primary << shift));
}

void DosKernelEntry(Z80State& state) { DosFunctionCall(state); }

// ENASLT: A the slot id, H the page.
void DosKernelEnaslt(Z80State& state) { SelectSlot(state.af.high, state.hl.word); }

// CALLF: the slot id and the address follow the call (RST 30h's form); the
// page's slots come back when the routine returns.
void DosKernelCallf(Z80State& state) {
  const uint16_t back = static_cast<uint16_t>(MemoryRead(state.sp.word) | MemoryRead(state.sp.word + 1) << 8);
  const uint8_t slot = MemoryRead(back);
  const uint16_t target = static_cast<uint16_t>(MemoryRead(back + 1) | MemoryRead(back + 2) << 8);
  Word(state.sp.word, static_cast<uint16_t>(back + 3));
  Push(state, static_cast<uint16_t>(primarySlotRegister << 8 | subslotRegister));
  Push(state, KernelCallfReturn);
  SelectSlot(slot, target);
  state.pc.word = target;
}

void DosKernelCallfReturn(Z80State& state) {
  const uint16_t saved = static_cast<uint16_t>(MemoryRead(state.sp.word) | MemoryRead(state.sp.word + 1) << 8);
  state.sp.word = static_cast<uint16_t>(state.sp.word + 2);
  SetSubslotRegister(static_cast<uint8_t>(saved));
  PpiPortWrite(0, static_cast<uint8_t>(saved >> 8));
}
// At start-up, before the boot program's first call: the work area and the
// hooks of PHYDIO and FORMAT are in place, as a disk ROM's start-up leaves
// them, so a boot program that reads sectors through the BIOS finds them.
void DosKernelStart(Z80State&) {
  SetUpWorkArea();
  SlotHook(HookPhydio, RomPhydio);
  SlotHook(HookFormat, RomFormat);
}

namespace {

// The longest line a console read takes, as a DOS line buffer holds.
constexpr size_t ConsoleLineLength = 254;

// Hands the reader the bytes of the ended line that fit, and keeps the rest
// for its next reads; A = 0, HL = bytes given.
void GiveConsoleLine(Z80State& state) {
  const size_t count =
      dosKernel.consoleLine.size() < dosKernel.consoleCount ? dosKernel.consoleLine.size() : dosKernel.consoleCount;
  const unsigned room = RoomBelowTop(dosKernel.consoleAt, static_cast<unsigned>(count));
  WriteMemory(dosKernel.consoleAt, reinterpret_cast<const uint8_t*>(dosKernel.consoleLine.data()), room);
  dosKernel.consoleLine.erase(0, room);
  if (dosKernel.consoleLine.empty()) dosKernel.consoleEnded = false;
  state.de.word = dosKernel.consoleAt;
  state.hl.word = static_cast<uint16_t>(room);
  state.af.high = 0;
}

void Echo(Z80State& state, const char* text) {
  WriteMemory(KernelConsoleEcho, reinterpret_cast<const uint8_t*>(text), static_cast<unsigned>(std::strlen(text) + 1));
  state.de.word = KernelConsoleEcho;
}

}  // namespace

void ConsoleRead(Z80State& state) {
  dosKernel.consoleAt = state.de.word;
  dosKernel.consoleCount = state.hl.word;
  if (dosKernel.consoleEnded || state.hl.word == 0) return GiveConsoleLine(state);
  dosKernel.consoleLine.clear();
  state.pc.word = KernelConsoleRead;
}

// A key of the line: RETURN ends it (CR LF, as the reader gets it), BS takes
// a character back, other control keys are left out.
void DosKernelConsoleKey(Z80State& state) {
  std::string& line = dosKernel.consoleLine;
  const uint8_t key = state.af.high;
  if (key == 13) {
    line += "\r\n";
    dosKernel.consoleEnded = true;
    return Echo(state, "\r\n");
  }
  if (key == 8) {
    if (line.empty()) return Echo(state, "");
    line.pop_back();
    return Echo(state, "\b \b");
  }
  if (key < 32 || line.size() >= ConsoleLineLength) return Echo(state, "");
  line.push_back(static_cast<char>(key));
  const char shown[2] = {static_cast<char>(key), 0};
  Echo(state, shown);
}

// The line's end: given to the reader, whose RET follows; else the next key
// (this call's own return dropped).
void DosKernelConsoleNext(Z80State& state) {
  if (dosKernel.consoleEnded) return GiveConsoleLine(state);
  state.sp.word = static_cast<uint16_t>(state.sp.word + 2);
  state.pc.word = KernelConsoleRead;
}

void DosKernelBoot(Z80State& state) { Boot(state); }
void DosKernelAbort(Z80State& state) { Abort(state); }
void DosKernelRoms(Z80State&) { Roms(); }
void DosKernelShellStep(Z80State& state) { ShellStep(state); }
void DosKernelExtbio(Z80State& state) { MapperTrap(state, KernelExtbio); }
void DosKernelSegmentReturn(Z80State& state) { MapperTrap(state, KernelSegmentReturn); }
void DosMapperRoutine(Z80State& state, int routine) {
  MapperTrap(state, static_cast<uint16_t>(KernelMapperTable + 3 * routine));
}

void DosFunctionCall(Z80State& state) {
  const uint8_t function = state.bc.low;
  // Console work is the processor's: the block's routines run with the
  // caller's registers and return to the caller.
  auto handBack = [&state](uint16_t routine) { state.pc.word = routine; };
  switch (function) {
    case 0x00: return Abort(state);                 // the program ends
    case 0x62: return Abort(state, state.bc.high);  // with an error code in B
    case 0x01: return handBack(KernelConin);
    case 0x02: return handBack(KernelConout);
    case 0x03: return ReturnByte(state, 0x1A);  // no auxiliary device: end of file
    case 0x04: return;
    case 0x05: return handBack(KernelPrint);
    case 0x06: return handBack(KernelDirect);
    case 0x07:
    case 0x08: return handBack(KernelRawin);
    case 0x09: return handBack(KernelString);
    case 0x0A: return handBack(KernelLine);
    case 0x0B: return handBack(KernelStatus);
    case 0x0C: return Version(state);
    case 0x0D:
      dosKernel.dma = 0x0080;
      dosKernel.currentDrive = 0;
      return ReturnByte(state, 0);
    case 0x0E:
      if (state.de.low < DriveCount) dosKernel.currentDrive = state.de.low;
      return ReturnByte(state, DriveCount);
    case 0x18: {
      unsigned vector = 0;
      for (int drive = 0; drive < DriveCount; ++drive) vector |= DiskPresent(drive) << drive;
      state.hl.word = static_cast<uint16_t>(vector);
      state.af.high = static_cast<uint8_t>(vector);
      return;
    }
    case 0x19: return ReturnByte(state, dosKernel.currentDrive);
    case 0x1A: dosKernel.dma = state.de.word; return;
    case 0x1B: return AllocationInfo(state);
    case 0x2A: return GetDate(state);
    case 0x2C: return GetTime(state);
    case 0x2B:
    case 0x2D: return SetClock(state, function);
    case 0x2E: dosKernel.verify = state.de.low != 0; return;
    case 0x2F: return AbsoluteSectors(state, false);
    case 0x30: return AbsoluteSectors(state, true);
    default:
      if (FcbFunction(state, function) || Dos2Function(state, function)) return;
      NoteFailure(function, DosError::UnknownFunction);
      return ReturnByte(state, static_cast<uint8_t>(DosError::UnknownFunction));
  }
}
