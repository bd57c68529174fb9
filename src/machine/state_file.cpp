#include "machine/state_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cartridge/cartridge.h"
#include "cpu/z80.h"
#include "machine/config.h"
#include "machine/machine.h"
#include "media/dos_kernel.h"
#include "memory/memory.h"
#include "ports/ports.h"
#include "sound/msx_audio.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound.h"
#include "support/log.h"
#include "support/state_stream.h"
#include "video/command_engine.h"
#include "video/renderer.h"
#include "video/vdp.h"
#include "video/vdp_state.h"

namespace {

// Everything the base blocks leave out, one part per row. Each part saves and
// reads itself beside its own code; reading only checks and stages, and the
// parts are applied once the whole file has been read. Each part has its own
// version: a new field bumps it, and the part's reader goes on reading the
// older versions (StateReader::Version). A file that lacks a part leaves it
// as `reset` makes it (null: the part keeps what it has, as through a reset
// of the machine).
struct StatePart {
  char tag[5];
  uint16_t version;  // written, and the newest read
  void (*save)(StateWriter& out);
  void (*read)(StateReader& in);
  void (*apply)();
  void (*reset)();
};
// The picture, the clock chip and the sound clock keep what they have: the
// next frame is drawn over the picture, the clock runs on as it does through
// a reset, and the sound clock only counts samples.
// clang-format off
constexpr StatePart StateParts[] = {
    {"VDPT", 1, SaveVdpTimingState,     ReadVdpTimingState,     ApplyVdpTimingState,     ResetVdpTimingState},
    {"CMDE", 1, SaveCommandEngineState, ReadCommandEngineState, ApplyCommandEngineState, ResetCommandEngineState},
    {"PICT", 1, SavePictureState,       ReadPictureState,       ApplyPictureState,       nullptr},
    {"KEYS", 1, SaveKeyboardState,      ReadKeyboardState,      ApplyKeyboardState,      ResetKeyboardState},
    {"RTC ", 1, SaveClockState,         ReadClockState,         ApplyClockState,         nullptr},
    {"PSG ", 1, SavePsgState,           ReadPsgState,           ApplyPsgState,           ResetPsgState},
    {"SCC ", 1, SaveSccState,           ReadSccState,           ApplySccState,           ResetSccState},
    {"OPLL", 1, SaveOpllState,          ReadOpllState,          ApplyOpllState,          ResetOpllState},
    {"MSXA", 1, SaveMsxAudioState,      ReadMsxAudioState,      ApplyMsxAudioState,      ResetMsxAudioState},
    {"CLCK", 1, SaveSoundClockState,    ReadSoundClockState,    ApplySoundClockState,    nullptr},
    {"DOSK", 2, SaveDosKernelState,     ReadDosKernelState,     ApplyDosKernelState,     DosKernelReset},
    {"CART", 1, SaveCartridgeState,     ReadCartridgeState,     ApplyCartridgeState,     ResetCartridgeState},
};
// clang-format on
constexpr size_t PartCount = sizeof StateParts / sizeof StateParts[0];

// The extension's header: tag, version, part count, payload length and the
// CRC-32 of the payload. In version 1 each part in the payload is its tag,
// its length and its bytes, every part of the table in its order. From
// version 2 on each part is its tag, its own version, its length and its
// bytes, in any order: a reader skips the parts it does not know and resets
// those the file lacks. Later writers keep this framing and change parts.
constexpr uint8_t ExtensionTag[4] = {'V', 'X', 'E', 'X'};
constexpr size_t ExtensionHeaderSize = 16;
constexpr uint16_t FirstExtensionVersion = 1;
constexpr uint16_t StateExtensionVersion = 2;
constexpr size_t PartHeaderSize = 10;  // tag, version, length

// What the last read found of each part, and the names of the parts it
// skipped and reset, for the message after a load.
bool partInFile[PartCount];
char skippedParts[160];
char missingParts[160];

char refusal[160];
const char* saveFailure = "";

bool Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(refusal, sizeof refusal, format, args);
  va_end(args);
  return false;
}

// Offsets of the blocks in the file.
constexpr size_t Z80Offset = StateHeaderSize;                  // 76 bytes
constexpr size_t PpiOffset = Z80Offset + sizeof(Z80State);     // 10 bytes and 2 zero
constexpr size_t RegistersOffset = PpiOffset + 12;             // 64
constexpr size_t StatusOffset = RegistersOffset + 64;          // 16
constexpr size_t PaletteOffset = StatusOffset + 16;            // 16 x 4
constexpr size_t PsgOffset = PaletteOffset + 64;               // 84
constexpr size_t OpllOffset = PsgOffset + PsgShadowSize;       // 156
constexpr size_t ReservedOffset = OpllOffset + OpllPortsSize;  // 304, unused
constexpr size_t MachineOffset = ReservedOffset + 304;         // 40 entries, 864 reserved
constexpr size_t RamOffset = MachineOffset + 1024;
static_assert(RamOffset == StateFixedSize);
static_assert(sizeof(PpiState) == 10);

constexpr int MachineEntries = 40;

// A Game Master 2 entry for window 3 holds 0xFF while SRAM is shown there;
// bit 8, above the byte that loaders take, tells that it is the SRAM's second
// 8 KB, so that a resumed game reads and writes the bank it was using.
constexpr uint32_t SramSecondHalf = 0x100;
constexpr uint32_t SramHalfSize = 8192;
bool sramSecondHalf[2];  // as loaded, for the memory map

uint32_t ReadWord(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void WriteWord(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t Sum(uint16_t sum, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
  return sum;
}

size_t RamBytes() { return static_cast<size_t>(machineConfig.ramPages) * SegmentSize; }
size_t VramBytes() { return static_cast<size_t>(machineConfig.vramPages) * SegmentSize; }

// The variables of the machine state block, in entry order.
void FillMachineEntries(uint32_t entries[MachineEntries]) {
  std::memset(entries, 0, MachineEntries * sizeof(uint32_t));
  entries[0] = vdp.readAhead;
  entries[1] = vdp.paletteLatch;
  entries[2] = vdp.controlLatch;
  entries[3] = vdp.accessAddress;
  entries[4] = vdp.controlLatchEmpty;
  entries[5] = vdp.paletteLatchEmpty;
  entries[6] = vdp.accessIsWrite;
  entries[7] = vdp.interruptSources;
  entries[8] = static_cast<uint32_t>(vdp.scanLine);
  entries[9] = rtcRegister;
  entries[10] = rtcMode;
  entries[11] = kanjiAddress;
  entries[12] = kanjiCounter;
  entries[13] = ppiPortCOutput;
  entries[14] = primarySlotRegister;
  entries[15] = subslotRegister;
  for (int p = 0; p < 4; ++p) {
    entries[16 + 6 * p] = primarySlot[p];
    entries[17 + 6 * p] = secondarySlot[p];
    entries[18 + 6 * p] = pageWritable[p] ? 1 : 0;
    entries[19 + 6 * p] = ramSegments[p];
    entries[20 + 6 * p] = cartridgeBanks[0][p];
    entries[21 + 6 * p] = cartridgeBanks[1][p];
  }
  for (int c = 0; c < 2; ++c)
    if (sram && cartridgeBanks[c][3] == 0xFF && slotMap[c + 1][0][5] == sram + SramHalfSize)
      entries[20 + 6 * 3 + c] |= SramSecondHalf;
}

// Puts the entries back, bringing every value inside what the machine holds.
void ApplyMachineEntries(const uint32_t entries[MachineEntries]) {
  vdp.readAhead = static_cast<uint8_t>(entries[0]);
  vdp.paletteLatch = static_cast<uint8_t>(entries[1]);
  vdp.controlLatch = static_cast<uint8_t>(entries[2]);
  vdp.accessAddress = static_cast<uint16_t>(entries[3] & 0x3FFF);
  vdp.controlLatchEmpty = static_cast<uint8_t>(entries[4]);
  vdp.paletteLatchEmpty = static_cast<uint8_t>(entries[5]);
  vdp.accessIsWrite = static_cast<uint8_t>(entries[6]);
  vdp.interruptSources = static_cast<uint8_t>(entries[7] & 3);
  const int lastLine = (vdp.registers[9] & 0x02) ? 312 : 261;
  const int32_t line = static_cast<int32_t>(entries[8]);
  vdp.scanLine = line >= 0 && line <= lastLine ? line : 0;
  rtcRegister = static_cast<uint8_t>(entries[9] & 0x0F);
  rtcMode = static_cast<uint8_t>(entries[10]);
  kanjiAddress = entries[11] & 0x1FFFF;
  kanjiCounter = static_cast<uint8_t>(entries[12] & 31);
  ppiPortCOutput = static_cast<uint8_t>(entries[13]);
  primarySlotRegister = static_cast<uint8_t>(entries[14]);
  subslotRegister = static_cast<uint8_t>(entries[15]);
  for (int p = 0; p < 4; ++p) {
    primarySlot[p] = static_cast<uint8_t>(entries[16 + 6 * p] & 3);
    secondarySlot[p] = static_cast<uint8_t>(entries[17 + 6 * p] & 3);
    ramSegments[p] = static_cast<uint8_t>(entries[19 + 6 * p]) & ramSegmentMask;
    cartridgeBanks[0][p] = entries[20 + 6 * p];
    cartridgeBanks[1][p] = entries[21 + 6 * p];
  }
  // A Game Master 2 marks its SRAM window 0xFF, with the second half in bit 8.
  for (int c = 0; c < 2; ++c) {
    uint32_t& window3 = cartridgeBanks[c][3];
    const bool gameMaster2 = (c == 0 ? machineConfig.mapperTypeA : machineConfig.mapperTypeB) == 6;
    sramSecondHalf[c] = gameMaster2 && (window3 & 0xFF) == 0xFF && (window3 & SramSecondHalf);
    if (gameMaster2 && (window3 & 0xFF) == 0xFF) window3 = 0xFF;
  }
}

// Points the RAM slot and the cartridge windows at what the loaded registers
// select, then rebuilds what the processor sees.
void RederiveMemoryMap() {
  for (int p = 0; p < 4; ++p) {
    uint8_t* base = ramData + ramSegments[p] * SegmentSize;
    slotMap[3][2][2 * p] = base;
    slotMap[3][2][2 * p + 1] = base + PageSize;
  }
  for (int c = 0; c < 2; ++c) {
    const uint32_t mask = cartridgeRom[c] ? cartridgeBlockMask[c] : 0;
    for (int w = 0; w < 4; ++w) {
      uint32_t& bank = cartridgeBanks[c][w];
      // A Game Master 2 shows its SRAM in the last window.
      const bool sramWindow =
          w == 3 && bank == 0xFF && sram && (c == 0 ? machineConfig.mapperTypeA : machineConfig.mapperTypeB) == 6;
      if (sramWindow) {
        slotMap[c + 1][0][w + 2] = sram + (sramSecondHalf[c] ? SramHalfSize : 0);
        continue;
      }
      bank &= mask;
      if (mask != 0) slotMap[c + 1][0][w + 2] = cartridgeRom[c] + bank * PageSize;
    }
  }
  for (int p = 0; p < 4; ++p) RefreshPage(p);
}

// The processor's cycle counters stay within one slice, the longest that the
// scanline handler sets, so that no file can overflow them or hold the
// machine inside one slice.
void BringProcessorInside() {
  const int32_t longest = machineConfig.cyclesPerLine + machineConfig.cyclesPerFrame;
  z80.sliceLength = std::clamp(z80.sliceLength, 1, longest);
  z80.cyclesLeft = std::clamp(z80.cyclesLeft, -longest, longest);
  z80.eiSavedCycles = std::clamp(z80.eiSavedCycles, -longest, longest);
}

// States are saved at the end of a processor slice, once the scanline
// handler has returned and before the processor loop grants the next slice
// and takes a pending interrupt (files of earlier versions: inside the
// scanline handler's input poll, which differs only in work the loader
// repeats here). The start-up load finishes that slice end as the loop
// would have, so the resumed run goes on exactly.
void FinishSliceEnd() {
  if (z80.cyclesLeft > 0) return;  // saved inside a slice
  VdpUpdateInterruptLine();
  z80.cyclesLeft += z80.sliceLength;
  if (z80.pendingInterrupt != RequestNone) ProcessorInterrupt(z80, z80.pendingInterrupt);
}

void RederiveVdp() {
  // The masks the register writes apply; R#15 and R#16 index arrays.
  static const struct {
    int reg;
    uint8_t mask;
  } masks[] = {{6, 0x3F}, {10, 0x07}, {11, 0x03}, {15, 0x0F}, {16, 0x0F}, {17, 0xBF}};
  for (const auto& m : masks) vdp.registers[m.reg] &= m.mask;
  vdp.registers[14] &= static_cast<uint8_t>(machineConfig.vramPages - 1);

  for (int i = 0; i < 16; ++i) {
    vdp.palette[i] &= 0x00FFFFFF;
    const uint32_t rgb = vdp.palette[i];
    SetPaletteEntry(i, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  }
  VdpRecomputeTables();
  vdp.accessPage = vdp.registers[14] * SegmentSize;
  vdp.foregroundColour = vdp.blinkForeground = vdp.registers[7] >> 4;
  vdp.backgroundColour = vdp.blinkBackground = vdp.registers[7] & 0x0F;
  // The base blocks do not hold a running command, so none runs after the
  // load unless the extension brings it back.
  commandState.activeStep = nullptr;
  vdp.status[2] &= static_cast<uint8_t>(~StatusCE);
}

// The header keeps each page count in one byte, its low byte: 256 pages,
// the most the machine takes, are written as 0 (no machine has 0 pages).
bool PageCountsFitHeader() { return machineConfig.ramPages <= 256 && machineConfig.vramPages <= 256; }
unsigned PagesOfHeaderByte(uint8_t byte) { return byte == 0 ? 256u : byte; }

}  // namespace

uint16_t StateRomChecksum() {
  uint16_t sum = 0;
  for (int c = 0; c < 2; ++c)
    if (cartridgeRom[c]) sum = Sum(sum, cartridgeRom[c], (cartridgeBlockMask[c] + 1) * PageSize);
  for (int page = 0; page < 4; ++page) sum = Sum(sum, slotMap[0][0][page], PageSize);
  for (int page = 0; page < 2; ++page) sum = Sum(sum, slotMap[3][1][page], PageSize);
  return sum;
}

size_t StateFileSize() { return StateFixedSize + RamBytes() + VramBytes(); }

const char* StateRefusal() { return refusal; }

namespace {

// Where each base block starts, for the reason of a truncated file.
struct BlockStart {
  size_t offset;
  const char* name;
};
const BlockStart BaseBlocks[] = {
    {0, "header"},
    {Z80Offset, "1 (processor)"},
    {PpiOffset, "2 (PPI)"},
    {RegistersOffset, "3 (VDP registers)"},
    {StatusOffset, "4 (VDP status)"},
    {PaletteOffset, "5 (palette)"},
    {PsgOffset, "6 (PSG ports)"},
    {OpllOffset, "7 (OPLL ports)"},
    {ReservedOffset, "8 (reserved)"},
    {MachineOffset, "9 (machine)"},
    {RamOffset, "10 (RAM)"},
};

const char* TruncatedBlock(size_t got) {
  if (got >= RamOffset + RamBytes()) return "11 (VRAM)";
  const char* name = BaseBlocks[0].name;
  for (const BlockStart& block : BaseBlocks)
    if (got >= block.offset) name = block.name;
  return name;
}

// A tag as it can be printed: anything but a printable character becomes '?'.
void PrintableTag(const uint8_t* tag, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = tag[i] >= 0x20 && tag[i] < 0x7F ? static_cast<char>(tag[i]) : '?';
  out[4] = '\0';
}

// Adds a name to a comma-separated list, as far as it has room.
void AddName(char* list, size_t size, const char* name) {
  const size_t used = std::strlen(list);
  std::snprintf(list + used, size - used, "%s%s", used ? ", " : "", name);
}

// Checks and stages one part of the given version.
bool ReadPart(const StatePart& part, const uint8_t* bytes, size_t size, uint16_t version) {
  if (version == 0) return Refuse("damaged extension part %s: version 0", part.tag);
  if (version > part.version)
    return Refuse("extension part %s is of version %u, newer than this program reads (%u)", part.tag, version,
                  part.version);
  StateReader in(bytes, size, version);
  part.read(in);
  if (!in.Ok()) return Refuse("damaged extension part %s: %s", part.tag, in.Reason());
  if (in.Left() != 0) return Refuse("damaged extension part %s: %zu bytes too many", part.tag, in.Left());
  partInFile[&part - StateParts] = true;
  return true;
}

// Version 1: every part of the table, in its order, each of version 1.
bool ReadFirstVersionParts(const uint8_t* payload, size_t length, uint16_t parts) {
  if (parts != PartCount) return Refuse("the extension holds %u parts, not %zu", parts, PartCount);
  size_t at = 0;
  for (const StatePart& part : StateParts) {
    if (length - at < 8 || ReadWord(payload + at + 4) > length - at - 8)
      return Refuse("the extension's part %s is truncated", part.tag);
    if (std::memcmp(payload + at, part.tag, 4) != 0) {
      char tag[5];
      PrintableTag(payload + at, tag);
      return Refuse("unknown extension part '%s' where %s belongs", tag, part.tag);
    }
    const uint32_t size = ReadWord(payload + at + 4);
    if (!ReadPart(part, payload + at + 8, size, 1)) return false;
    at += 8 + size;
  }
  if (at != length) return Refuse("damaged extension: %zu bytes after the last part", length - at);
  return true;
}

// Version 2 and later framing: parts by tag, each with its own version.
bool ReadVersionedParts(const uint8_t* payload, size_t length, uint16_t parts) {
  size_t at = 0, count = 0;
  while (at < length) {
    if (length - at < PartHeaderSize) return Refuse("the extension ends inside a part's header");
    const uint8_t* header = payload + at;
    char tag[5];
    PrintableTag(header, tag);
    const uint16_t version = static_cast<uint16_t>(header[4] | header[5] << 8);
    const uint32_t size = ReadWord(header + 6);
    if (size > length - at - PartHeaderSize) return Refuse("the extension's part %s is truncated", tag);
    const StatePart* part = nullptr;
    for (const StatePart& row : StateParts)
      if (std::memcmp(header, row.tag, 4) == 0) part = &row;
    if (!part) {
      char quoted[8];
      std::snprintf(quoted, sizeof quoted, "'%s'", tag);
      AddName(skippedParts, sizeof skippedParts, quoted);
    } else if (partInFile[part - StateParts]) {
      return Refuse("the extension holds part %s twice", part->tag);
    } else if (!ReadPart(*part, header + PartHeaderSize, size, version)) {
      return false;
    }
    at += PartHeaderSize + size;
    ++count;
  }
  if (count != parts) return Refuse("the extension holds %zu parts, not the %u its header says", count, parts);
  for (size_t i = 0; i < PartCount; ++i) {
    if (partInFile[i]) continue;
    char name[5];
    std::memcpy(name, StateParts[i].tag, sizeof name);
    for (int k = 3; k > 0 && name[k] == ' '; --k) name[k] = '\0';
    AddName(missingParts, sizeof missingParts, name);
  }
  return true;
}

// Reads and checks the extension into the parts' staging copies.
bool ReadExtension(const uint8_t* bytes, size_t count) {
  if (count < ExtensionHeaderSize) return Refuse("the extension is truncated (%zu bytes)", count);
  if (std::memcmp(bytes, ExtensionTag, sizeof ExtensionTag) != 0) return Refuse("unknown data after the last block");
  StateReader header(bytes + 4, ExtensionHeaderSize - 4);
  const uint16_t version = header.Get16();
  const uint16_t parts = header.Get16();
  const uint32_t length = header.Get32();
  const uint32_t crc = header.Get32();
  if (version < FirstExtensionVersion || version > StateExtensionVersion)
    return Refuse("unknown extension version %u (this program reads %u to %u)", version, FirstExtensionVersion,
                  StateExtensionVersion);
  if (length > count - ExtensionHeaderSize)
    return Refuse("the extension is truncated (%zu of %u bytes)", count - ExtensionHeaderSize, length);
  const uint8_t* payload = bytes + ExtensionHeaderSize;
  if (Crc32(payload, length) != crc) return Refuse("bad checksum in the extension");
  if (version == FirstExtensionVersion) return ReadFirstVersionParts(payload, length, parts);
  return ReadVersionedParts(payload, length, parts);
}

// Reads the whole file and checks every block before any live state
// changes; then puts it into the machine.
bool ReadStateFile(const char* fileName, StateReading reading) {
  refusal[0] = '\0';
  skippedParts[0] = missingParts[0] = '\0';
  std::fill(std::begin(partInFile), std::end(partInFile), false);
  FILE* file = std::fopen(fileName, "rb");
  if (!file) return Refuse("%s", std::strerror(errno));
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
  const bool readError = std::ferror(file);
  std::fclose(file);
  if (readError) return Refuse("the file cannot be read");

  if (data.size() < StateHeaderSize || std::memcmp(data.data(), StateMagic, 4) != 0) return Refuse("not a state file");
  if (data[4] != StateMagic[4]) return Refuse("unknown version %u", data[4]);
  const uint16_t checksum = static_cast<uint16_t>(data[7] | data[8] << 8);
  if (checksum != StateRomChecksum()) return Refuse("made with other ROMs");
  const unsigned ramPages = PagesOfHeaderByte(data[5]), vramPages = PagesOfHeaderByte(data[6]);
  if (!PageCountsFitHeader() || ramPages != static_cast<unsigned>(machineConfig.ramPages) ||
      vramPages != static_cast<unsigned>(machineConfig.vramPages))
    return Refuse("made with other memory sizes (%u RAM and %u VRAM pages; this machine has %d and %d)", ramPages,
                  vramPages, machineConfig.ramPages, machineConfig.vramPages);
  if (data.size() < StateFileSize())
    return Refuse("truncated at block %s (%zu of %zu bytes)", TruncatedBlock(data.size()), data.size(),
                  StateFileSize());
  // A base-only reader ignores everything after the last block.
  const bool extended = reading == StateReading::Whole && data.size() > StateFileSize();
  if (extended && !ReadExtension(data.data() + StateFileSize(), data.size() - StateFileSize())) return false;

  const uint8_t* p = data.data();
  std::memcpy(&z80, p + Z80Offset, sizeof(Z80State));
  std::memcpy(&ppi, p + PpiOffset, sizeof(PpiState));
  std::memcpy(vdp.registers, p + RegistersOffset, 64);
  std::memcpy(vdp.status, p + StatusOffset, 16);
  for (int i = 0; i < 16; ++i) vdp.palette[i] = ReadWord(p + PaletteOffset + 4 * i);
  std::memcpy(psgShadow, p + PsgOffset, PsgShadowSize);
  std::memcpy(opllPorts, p + OpllOffset, OpllPortsSize);
  uint32_t entries[MachineEntries];
  for (int i = 0; i < MachineEntries; ++i) entries[i] = ReadWord(p + MachineOffset + 4 * i);
  std::memcpy(ramData, p + RamOffset, RamBytes());
  std::memcpy(vdp.vram, p + RamOffset + RamBytes(), VramBytes());

  ApplyMachineEntries(entries);
  BringProcessorInside();
  RederiveMemoryMap();
  RederiveVdp();
  if (extended)
    for (size_t i = 0; i < PartCount; ++i) {
      if (partInFile[i])
        StateParts[i].apply();
      else if (StateParts[i].reset)
        StateParts[i].reset();
    }
  RestoreInterruptInputs();
  return true;
}

void WriteExtension(std::vector<uint8_t>& data) {
  std::vector<uint8_t> payload;
  StateWriter out(payload);
  for (const StatePart& part : StateParts) {
    out.PutBytes(part.tag, 4);
    out.Put16(part.version);
    const size_t lengthAt = out.Size();
    out.Put32(0);
    part.save(out);
    const uint32_t length = static_cast<uint32_t>(out.Size() - lengthAt - 4);
    WriteWord(payload.data() + lengthAt, length);
  }
  StateWriter header(data);
  header.PutBytes(ExtensionTag, sizeof ExtensionTag);
  header.Put16(StateExtensionVersion);
  header.Put16(static_cast<uint16_t>(PartCount));
  header.Put32(static_cast<uint32_t>(payload.size()));
  header.Put32(Crc32(payload.data(), payload.size()));
  header.PutBytes(payload.data(), payload.size());
}

}  // namespace

bool LoadState(const char* fileName, StateReading reading) {
  if (!ReadStateFile(fileName, reading)) return false;
  FinishSliceEnd();
  return true;
}

void ReportStateLoadNotes(const char* fileName) {
  if (skippedParts[0])
    Log(LogChannel::State, LogLevel::Info, "State file %s: parts this program does not know, skipped: %s\n", fileName,
        skippedParts);
  if (missingParts[0])
    Log(LogChannel::State, LogLevel::Info, "State file %s: parts not in the file, left at their reset state: %s\n",
        fileName, missingParts);
}

bool LoadStateBetweenSlices(const char* fileName) {
  if (!ReadStateFile(fileName, StateReading::Whole)) return false;
  VdpUpdateInterruptLine();
  return true;
}

std::string StateFileHeaderProblem(const char* fileName) {
  FILE* file = std::fopen(fileName, "rb");
  if (!file) return errno == ENOENT ? std::string() : std::strerror(errno);
  uint8_t header[StateHeaderSize];
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got < sizeof header || std::memcmp(header, StateMagic, 4) != 0) return "not a state file";
  if (header[4] != StateMagic[4]) return "unknown version " + std::to_string(header[4]);
  return {};
}

const char* StateSaveFailure() { return saveFailure; }

bool SaveState(const char* fileName) {
  saveFailure = "the machine is not running";
  // A file whose page counts the header cannot hold could never be loaded.
  if (!fileName || !ramData || !vdp.vram) return false;
  if (!PageCountsFitHeader()) {
    saveFailure = "the memory sizes do not fit a state file";
    return false;
  }
  std::vector<uint8_t> data(StateFileSize(), 0);
  uint8_t* p = data.data();
  std::memcpy(p, StateMagic, sizeof StateMagic);
  p[5] = static_cast<uint8_t>(machineConfig.ramPages);
  p[6] = static_cast<uint8_t>(machineConfig.vramPages);
  const uint16_t checksum = StateRomChecksum();
  p[7] = static_cast<uint8_t>(checksum);
  p[8] = static_cast<uint8_t>(checksum >> 8);
  std::memcpy(p + Z80Offset, &z80, sizeof(Z80State));
  std::memcpy(p + PpiOffset, &ppi, sizeof(PpiState));
  std::memcpy(p + RegistersOffset, vdp.registers, 64);
  std::memcpy(p + StatusOffset, vdp.status, 16);
  for (int i = 0; i < 16; ++i) WriteWord(p + PaletteOffset + 4 * i, vdp.palette[i]);
  std::memcpy(p + PsgOffset, psgShadow, PsgShadowSize);
  std::memcpy(p + OpllOffset, opllPorts, OpllPortsSize);
  uint32_t entries[MachineEntries];
  FillMachineEntries(entries);
  for (int i = 0; i < MachineEntries; ++i) WriteWord(p + MachineOffset + 4 * i, entries[i]);
  std::memcpy(p + RamOffset, ramData, RamBytes());
  std::memcpy(p + RamOffset + RamBytes(), vdp.vram, VramBytes());
  WriteExtension(data);
  if (WriteFileAtomically(fileName, data.data(), data.size())) return true;
  saveFailure = LastWriteFailure();
  return false;
}
