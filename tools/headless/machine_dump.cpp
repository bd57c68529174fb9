#include "machine_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cpu/z80.h"
#include "headless_host.h"
#include "machine/config.h"
#include "memory/memory.h"
#include "video/vdp.h"

namespace {

void HexBytes(FILE* file, const char* name, const uint8_t* bytes, size_t count) {
  std::fprintf(file, "%s ", name);
  for (size_t i = 0; i < count; ++i) std::fprintf(file, "%02X", bytes[i]);
  std::fputc('\n', file);
}

}  // namespace

bool WriteMachineDump(const char* fileName) {
  FILE* file = std::fopen(fileName, "w");
  if (!file) return HeadlessOptionError("cannot write the machine dump '%s': %s", fileName, std::strerror(errno));
  std::fprintf(file, "model %d\n", machineConfig.model);
  std::fprintf(file, "pc %04X\n", z80.pc.word);
  std::fprintf(file, "interruptState %02X\n", z80.interruptState);
  std::fprintf(file, "screenMode %d\n", vdp.screenMode);
  HexBytes(file, "registers", vdp.registers, sizeof vdp.registers);
  HexBytes(file, "status", vdp.status, sizeof vdp.status);
  std::fprintf(file, "nameTable %05X\ncolourTable %05X\npatternTable %05X\n", vdp.nameTable, vdp.colourTable,
               vdp.patternTable);
  std::fprintf(file, "spriteAttributes %05X\nspritePatterns %05X\n", vdp.spriteAttributes, vdp.spritePatterns);
  HexBytes(file, "primarySlot", primarySlot, sizeof primarySlot);
  HexBytes(file, "secondarySlot", secondarySlot, sizeof secondarySlot);
  HexBytes(file, "ramSegments", ramSegments, sizeof ramSegments);
  static uint8_t memory[0x10000];
  for (uint32_t address = 0; address < 0x10000; ++address) memory[address] = MemoryRead(static_cast<uint16_t>(address));
  HexBytes(file, "memory", memory, sizeof memory);
  if (vdp.vram) HexBytes(file, "vram", vdp.vram, vdp.vramSize);
  const bool ok = std::fclose(file) == 0;
  if (!ok) return HeadlessOptionError("cannot write the machine dump '%s'", fileName);
  return true;
}
