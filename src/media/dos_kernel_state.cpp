// The disk kernel's part of a state file: its own variables, the open
// handles and environment, the command interpreter's queue and the mapper's
// segments, so that a DOS program resumed from a state ends and goes on as
// the saved one would have.
#include "media/dos_kernel.h"
#include "media/dos_kernel_internal.h"
#include "support/state_stream.h"

namespace {

DosKernelState stagedKernel;

}  // namespace

void PutStateString(StateWriter& out, const std::string& text) {
  out.Put32(static_cast<uint32_t>(text.size()));
  out.PutBytes(text.data(), text.size());
}

bool GetStateString(StateReader& in, std::string& text, unsigned limit) {
  const unsigned length = in.GetInRange(0, limit, "a text's length");
  if (!in.Ok() || in.Left() < length) {
    in.Fail("a text runs past the part");
    return false;
  }
  text.resize(length);
  in.GetBytes(text.data(), length);
  return in.Ok();
}

void SaveDosKernelState(StateWriter& out) {
  const DosKernelState& k = dosKernel;
  out.Put16(k.dma);
  out.Put32(k.currentDrive);
  for (unsigned dir : k.currentDir) out.Put16(static_cast<uint16_t>(dir));
  out.PutBool(k.verify);
  out.PutBool(k.searching);
  out.Put32(k.searchDrive);
  out.Put32(k.searchIndex);
  out.PutBytes(k.searchPattern, sizeof k.searchPattern);
  out.PutBool(k.booted);
  out.Put16(k.biosSp);
  out.Put8(k.biosPrimary);
  out.Put8(k.biosSubslot);
  out.Put32(k.biosStackLength);
  out.PutBytes(k.biosStack, k.biosStackLength);
  SaveShellState(out);
  SaveDos2State(out);
  SaveMapperState(out);
  // Since version 2: a console line being typed or not yet read whole, and
  // the DOS 2 functions' newer records.
  PutStateString(out, k.consoleLine);
  out.PutBool(k.consoleEnded);
  out.Put16(k.consoleAt);
  out.Put16(k.consoleCount);
  SaveDos2Additions(out);
}

void ReadDosKernelState(StateReader& in) {
  DosKernelState& k = stagedKernel;
  k = DosKernelState{};
  k.dma = in.Get16();
  k.currentDrive = static_cast<uint8_t>(in.GetInRange(0, 1, "current drive"));
  for (unsigned& dir : k.currentDir) dir = in.Get16();
  k.verify = in.GetBool();
  k.searching = in.GetBool();
  k.searchDrive = static_cast<uint8_t>(in.GetInRange(0, 1, "search drive"));
  k.searchIndex = in.GetInRange(0, 0x100000, "search position");
  in.GetBytes(k.searchPattern, sizeof k.searchPattern);
  k.booted = in.GetBool();
  k.biosSp = in.Get16();
  k.biosPrimary = in.Get8();
  k.biosSubslot = in.Get8();
  k.biosStackLength = in.GetInRange(0, sizeof k.biosStack, "the BIOS's stack");
  in.GetBytes(k.biosStack, k.biosStackLength);
  if (in.Ok()) ReadShellState(in);
  if (in.Ok()) ReadDos2State(in);
  if (in.Ok()) ReadMapperState(in);
  // A version 1 part ends here: no console line.
  if (in.Ok() && in.Left() > 0) {
    GetStateString(in, k.consoleLine, 256);
    k.consoleEnded = in.GetBool();
    k.consoleAt = in.Get16();
    k.consoleCount = in.Get16();
    if (in.Ok()) ReadDos2Additions(in);
  }
}

void ApplyDosKernelState() {
  dosKernel = stagedKernel;
  ApplyShellState();
  ApplyDos2State();
  ApplyMapperState();
}
