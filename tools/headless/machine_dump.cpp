#include "machine_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cartridge/cartridge.h"
#include "cpu/z80.h"
#include "devices/ppi.h"
#include "headless_host.h"
#include "machine/config.h"
#include "memory/memory.h"
#include "sound/adpcm.h"
#include "sound/msx_audio.h"
#include "sound/opll.h"
#include "sound/psg.h"
#include "sound/scc.h"
#include "sound/sound.h"
#include "video/command_engine.h"
#include "video/vdp.h"

namespace {

void HexBytes(FILE* file, const char* name, const uint8_t* bytes, size_t count) {
  std::fprintf(file, "%s ", name);
  for (size_t i = 0; i < count; ++i) std::fprintf(file, "%02X", bytes[i]);
  std::fputc('\n', file);
}

void ProcessorLines(FILE* file) {
  const Z80State& s = z80;
  const struct {
    const char* name;
    uint16_t value;
  } pairs[] = {{"af", s.af.word},       {"bc", s.bc.word},       {"de", s.de.word},      {"hl", s.hl.word},
               {"ix", s.ix.word},       {"iy", s.iy.word},       {"sp", s.sp.word},      {"altAf", s.altAf.word},
               {"altBc", s.altBc.word}, {"altDe", s.altDe.word}, {"altHl", s.altHl.word}};
  for (const auto& pair : pairs) std::fprintf(file, "%s %04X\n", pair.name, pair.value);
  std::fprintf(file, "i %02X\nr %02X\n", s.regI, s.regR);
  std::fprintf(file, "sliceLength %d\ncyclesLeft %d\neiSavedCycles %d\npendingInterrupt %04X\n", s.sliceLength,
               s.cyclesLeft, s.eiSavedCycles, s.pendingInterrupt);
}

void CommandEngineLines(FILE* file) {
  const CommandState& c = commandState;
  std::fprintf(file, "commandRunning %d\ncommand %X\nlogicOp %X\ncommandColour %02X\ncommandBudget %d\n",
               c.activeStep != nullptr, c.command, c.logicOp, c.colour, c.budget);
  std::fprintf(file, "commandSource %d %d\ncommandDestination %d %d\ncommandSize %d %d\ncommandAt %d %d %d\n", c.sx,
               c.sy, c.dx, c.dy, c.nx, c.ny, c.curSx, c.curDx, c.countX);
}

void SoundLines(FILE* file) {
  if (psgSynth) HexBytes(file, "psgRegisters", psgSynth->registers, 16);
  if (sccSynth) {
    const SccSynth& s = *sccSynth;
    HexBytes(file, "sccWaveforms", reinterpret_cast<const uint8_t*>(s.waveform), sizeof s.waveform);
    std::fprintf(file, "sccPeriods %03X %03X %03X %03X %03X\n", s.period[0], s.period[1], s.period[2], s.period[3],
                 s.period[4]);
    std::fprintf(file, "sccVolumes %X %X %X %X %X\n", s.volume[0], s.volume[1], s.volume[2], s.volume[3], s.volume[4]);
    std::fprintf(file, "sccEnable %02X\nsccDeformation %02X\n", s.channelEnable, s.deformation);
  }
  if (opllSynth) HexBytes(file, "opllRegisters", opllSynth->registers, sizeof opllSynth->registers);
  if (msxAudioSynth) {
    const MsxAudioSynth& s = *msxAudioSynth;
    std::fprintf(file, "msxAudioAddress %02X\nmsxAudioStatus %02X\nmsxAudioMask %02X\nmsxAudioMode %02X\n",
                 s.addressLatch, s.statusByte, s.statusMask, s.modeByte);
    std::fprintf(file, "msxAudioRhythm %02X\nmsxAudioChannels", s.rhythmBits);
    for (const AudioChannel& ch : s.channels) std::fprintf(file, " %04X%s", ch.blockFnum, ch.keyIsOn ? "+" : "");
    std::fputc('\n', file);
    if (s.adpcmUnit) HexBytes(file, "adpcmRegisters", s.adpcmUnit->adpcmRegs, sizeof s.adpcmUnit->adpcmRegs);
  }
}

}  // namespace

bool WriteMachineDump(const char* fileName) {
  FILE* file = std::fopen(fileName, "w");
  if (!file) return HeadlessOptionError("cannot write the machine dump '%s': %s", fileName, std::strerror(errno));
  std::fprintf(file, "model %d\n", machineConfig.model);
  std::fprintf(file, "pc %04X\n", z80.pc.word);
  std::fprintf(file, "interruptState %02X\n", z80.interruptState);
  ProcessorLines(file);
  std::fprintf(file, "screenMode %d\n", vdp.screenMode);
  HexBytes(file, "registers", vdp.registers, sizeof vdp.registers);
  HexBytes(file, "status", vdp.status, sizeof vdp.status);
  std::fprintf(file, "nameTable %05X\ncolourTable %05X\npatternTable %05X\n", vdp.nameTable, vdp.colourTable,
               vdp.patternTable);
  std::fprintf(file, "spriteAttributes %05X\nspritePatterns %05X\n", vdp.spriteAttributes, vdp.spritePatterns);
  HexBytes(file, "primarySlot", primarySlot, sizeof primarySlot);
  HexBytes(file, "secondarySlot", secondarySlot, sizeof secondarySlot);
  HexBytes(file, "ramSegments", ramSegments, sizeof ramSegments);
  std::fprintf(file, "cartridgeBanks");
  for (const auto& banks : cartridgeBanks)
    for (uint32_t bank : banks) std::fprintf(file, " %X", bank);
  std::fputc('\n', file);
  HexBytes(file, "keyboardRows", keyboardMatrix, sizeof keyboardMatrix);
  CommandEngineLines(file);
  SoundLines(file);
  static uint8_t memory[0x10000];
  for (uint32_t address = 0; address < 0x10000; ++address) memory[address] = MemoryRead(static_cast<uint16_t>(address));
  HexBytes(file, "memory", memory, sizeof memory);
  if (vdp.vram) HexBytes(file, "vram", vdp.vram, vdp.vramSize);
  const bool ok = std::fclose(file) == 0;
  if (!ok) return HeadlessOptionError("cannot write the machine dump '%s'", fileName);
  return true;
}
