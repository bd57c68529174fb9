// The cartridges' part of a state file: for each slot its type, its four
// windows as the mapper set them (SRAM marks too), the NEO segments, the
// Konami SCC's switch and the battery SRAM's bytes.
#include <cstring>

#include "cartridge/cartridge.h"
#include "cartridge/mapper_table.h"
#include "memory/memory.h"
#include "support/state_stream.h"

namespace {

struct StagedCartridge {
  bool present;
  uint32_t banks[4];
  uint16_t neoSegments[6];
  bool sccEnabled;
  uint8_t sccPlusMode;
  uint8_t sccPlusBanks[4];
  uint8_t sram[32768];
  uint8_t fmPacEnable[2];
};
// The SCC-I's RAM, staged apart: only that cartridge has it.
uint8_t stagedSccPlusRam[16 * 8192];
StagedCartridge staged[2];
bool stagedPresent;

// A cartridge whose registers switch anything: banked, or the FM-PAC.
bool Banked(int c) { return cartridgeRom[c] && (cartridgeBlockMask[c] != 0 || MapperTypeOf(c) == MapperFmPac); }

}  // namespace

void SaveCartridgeState(StateWriter& out) {
  for (int c = 0; c < 2; ++c) {
    const CartridgeExtras& extras = cartridgeExtras[c];
    out.PutBool(Banked(c));
    if (!Banked(c)) continue;
    out.Put8(MapperTypeOf(c));
    for (uint32_t bank : cartridgeBanks[c]) out.Put32(bank);
    for (uint16_t segment : extras.neoSegments) out.Put16(segment);
    out.PutBool(extras.sccEnabled);
    out.Put8(extras.sccPlusMode);
    out.PutBytes(extras.sccPlusBanks, 4);
    out.PutBytes(extras.fmPacEnable, 2);
    out.Put32(extras.sram ? extras.sramBytes : 0);
    if (extras.sram) out.PutBytes(extras.sram, extras.sramBytes);
    if (MapperTypeOf(c) == MapperSccPlus) out.PutBytes(cartridgeRom[c], sizeof stagedSccPlusRam);
  }
}

// The file must describe the cartridges this machine holds: the same slots
// banked, the same types and SRAM sizes; every window inside the image.
void ReadCartridgeState(StateReader& in) {
  stagedPresent = false;
  for (int c = 0; c < 2; ++c) {
    StagedCartridge& s = staged[c];
    s.present = in.GetBool();
    if (s.present != Banked(c)) return in.Fail("the cartridges differ from the running machine's");
    if (!s.present) continue;
    if (in.Get8() != MapperTypeOf(c)) return in.Fail("a cartridge's mapper type differs from the running machine's");
    // The FM-PAC's 16 KB image shows both its blocks without a mask.
    const uint32_t mask = MapperTypeOf(c) == MapperFmPac && cartridgeBlockMask[c] == 0 ? 1 : cartridgeBlockMask[c];
    for (uint32_t& bank : s.banks) {
      bank = in.Get32();
      // An SRAM mark names one of the 8 KB blocks the type's SRAM shows.
      const uint32_t sramBlocks = MapperRowOf(MapperTypeOf(c)).sramShownBytes / PageSize;
      const bool sramMark = (bank & SramWindowMark) && (bank & ~SramWindowMark) < sramBlocks;
      const bool gameMaster2 = MapperTypeOf(c) == MapperGameMaster2 && bank == 0xFF;
      if (!sramMark && !gameMaster2 && bank > mask) return in.Fail("a cartridge bank lies outside its image");
    }
    for (uint16_t& segment : s.neoSegments)
      if ((segment = in.Get16()) > 0xFFF) return in.Fail("a NEO segment number is over 12 bits");
    s.sccEnabled = in.GetBool();
    s.sccPlusMode = in.Get8();
    in.GetBytes(s.sccPlusBanks, 4);
    in.GetBytes(s.fmPacEnable, 2);
    const uint32_t sramBytes = in.Get32();
    const CartridgeExtras& extras = cartridgeExtras[c];
    if (sramBytes != (extras.sram ? extras.sramBytes : 0)) return in.Fail("a cartridge's SRAM size differs");
    in.GetBytes(s.sram, sramBytes);
    if (MapperTypeOf(c) == MapperSccPlus) in.GetBytes(stagedSccPlusRam, sizeof stagedSccPlusRam);
  }
  stagedPresent = in.Ok();
}

void ApplyCartridgeState() {
  if (!stagedPresent) return;
  for (int c = 0; c < 2; ++c) {
    const StagedCartridge& s = staged[c];
    if (!s.present) continue;
    CartridgeExtras& extras = cartridgeExtras[c];
    std::memcpy(cartridgeBanks[c], s.banks, sizeof s.banks);
    std::memcpy(extras.neoSegments, s.neoSegments, sizeof s.neoSegments);
    extras.sccEnabled = s.sccEnabled;
    extras.sccPlusMode = s.sccPlusMode;
    std::memcpy(extras.sccPlusBanks, s.sccPlusBanks, 4);
    std::memcpy(extras.fmPacEnable, s.fmPacEnable, 2);
    if (MapperTypeOf(c) == MapperSccPlus) std::memcpy(cartridgeRom[c], stagedSccPlusRam, sizeof stagedSccPlusRam);
    if (extras.sram) {
      // A small SRAM is shown repeated through its 8 KB.
      const uint32_t shown = MapperRowOf(MapperTypeOf(c)).sramShownBytes;
      for (uint32_t at = 0; at < shown; at += extras.sramBytes) std::memcpy(extras.sram + at, s.sram, extras.sramBytes);
      extras.sramDirty = true;
    }
  }
  RebuildCartridgeWindows();
}

void ResetCartridgeState() {
  // The base blocks brought back the four windows' banks: the NEO segment
  // registers follow them, so that the next write to one changes only its
  // own bank.
  for (int c = 0; c < 2; ++c) {
    if (!Banked(c)) continue;
    uint16_t* segments = cartridgeExtras[c].neoSegments;
    if (MapperTypeOf(c) == MapperNeo8)
      for (int w = 0; w < 4; ++w) segments[w + 2] = static_cast<uint16_t>(cartridgeBanks[c][w] & 0xFFF);
    else if (MapperTypeOf(c) == MapperNeo16)
      for (int k = 1; k < 3; ++k) segments[k] = static_cast<uint16_t>((cartridgeBanks[c][2 * k - 2] / 2) & 0xFFF);
  }
  RebuildCartridgeWindows();
}
