// The cartridge loader with its mapper guess, and bank writes on what it
// loaded. Input: mapper type byte (-rom N for every type and one past them:
// guess), image size in 8 KB blocks less a few bytes (odd sizes are
// padded), a count of bank writes with 3 bytes each (address, value), then
// the image's bytes, which also fill its last 16 KB (so that headers at the
// start and at the end are both reached). The SRAM types read back and
// write the save file beside the image.
#include <cstdint>
#include <string>
#include <vector>

#include "cartridge/cartridge.h"
#include "fuzz_machine.h"
#include "memory/memory.h"
#include "ports/ports.h"

namespace {

struct BankWrite {
  uint16_t address;
  uint8_t value;
};
std::vector<BankWrite> writes;

// At the first frame, with slot 1 in pages 1 and 2: the writes, then a read
// of every page so that a bank switched out of range shows.
void WriteBanks(long frame) {
  if (frame != 1) return;
  const uint8_t slots = primarySlotRegister;
  PortWrite(0xA8, static_cast<uint8_t>((slots & 0xC3) | 0x14));
  volatile uint8_t sink = 0;
  for (const BankWrite& write : writes) {
    MemoryWrite(write.address, write.value);
    for (uint32_t address = 0x4000; address < 0xC000; address += 0x800) sink = sink + MemoryRead(address);
  }
  PortWrite(0xA8, slots);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetUp();
  FuzzReader input{data, size};
  const int mapperType = input.Byte() % (MapperTypeCount + 1);
  const uint8_t sizeByte = input.Byte();
  const size_t blocks = 1 + sizeByte % 64;
  const size_t shortBy = (sizeByte & 0xC0) == 0xC0 ? sizeByte % 5 * 1000 : 0;  // odd sizes, padded
  writes.clear();
  for (int count = input.Byte() % 32; count > 0; --count) {
    const uint16_t address = static_cast<uint16_t>(0x4000 + input.Word() % 0x8000);
    writes.push_back({address, input.Byte()});
  }
  const std::vector<uint8_t> body = input.Rest();
  std::vector<uint8_t> image(blocks * 8192 - shortBy, 0xFF);
  for (size_t i = 0; i < body.size() && i < image.size(); ++i) image[i] = body[i];
  if (image.size() > 16384)
    for (size_t i = 0; i < body.size() && i < 16384; ++i) image[image.size() - 16384 + i] = body[i];
  WriteFuzzFile("CART.ROM", image);
  RunHeadless({"--frames", "3", "-rom", std::to_string(mapperType), "CART.ROM"}, WriteBanks);
  return 0;
}
