// Step routines of the commands that run over time: the block fills and
// copies, the processor transfers, LINE and SRCH.
//
// The looping commands charge each step before doing it and pause, keeping
// their counters, once the budget is spent; the paused step is charged again
// when they resume. The transfers do one step per run, charged after it, and
// wait for the processor while TR is set.
#include "video/command_access.h"

namespace {

enum class Block { Lmmv, Lmmm, Hmmv, Hmmm, Ymmm };
enum class Transfer { Lmcm, Lmmc, Hmmc };

constexpr CostRow BlockCost(Block k) {
  switch (k) {
    case Block::Lmmv: return CostLmmv;
    case Block::Lmmm: return CostLmmm;
    case Block::Hmmv: return CostHmmv;
    case Block::Hmmm: return CostHmmm;
    default: return CostYmmm;
  }
}

// Completion of a block command; `sourceOut` says the copy stopped because its
// source line went above line 0.
template <bool Copy>
void FinishBlock(bool rowsDone, bool sourceOut) {
  CommandState& s = commandState;
  if (rowsDone) {
    s.dy += s.stepY;
    if constexpr (Copy) s.sy += s.stepY;
  }
  if (sourceOut) s.dy += s.stepY;
  SetRegisterPair(38, s.dy);
  SetRegisterPair(42, s.ny);
  if constexpr (Copy) SetRegisterPair(34, s.sy);
  CommandFinish();
}

// The counters live in locals while the step runs: a store into VRAM may
// alias anything, and would have the record read again after every byte.
// The step cost is read once: no register changes while a step runs.
template <Block K>
void BlockStep() {
  constexpr bool copy = K == Block::Lmmm || K == Block::Hmmm || K == Block::Ymmm;
  constexpr bool twoX = K == Block::Lmmm || K == Block::Hmmm;
  CommandState& s = commandState;
  const CommandGeometry& g = CurrentGeometry();
  const int32_t cost = StepCost(BlockCost(K));
  uint8_t* const vram = vdp.vram;
  const uint32_t vramMask = vdp.vramSize - 1;
  const int yMask = g.yMask, xMask = g.xMask, rowShift = g.rowShift, byteShift = g.byteShift, width = g.width;
  const int sx = s.sx, dx = s.dx, nx = s.nx, stepX = s.stepX, stepY = s.stepY;
  const uint8_t colour = s.colour, logicOp = s.logicOp;
  int32_t budget = s.budget;
  int curSx = s.curSx, curDx = s.curDx, countX = s.countX, ny = s.ny, sy = s.sy, dy = s.dy;
  const auto byteAt = [&](int x, int y) -> uint8_t& {
    return vram[((static_cast<uint32_t>(y & yMask) << rowShift) + (static_cast<uint32_t>(x & xMask) >> byteShift)) &
                vramMask];
  };
  const auto save = [&] {
    s.budget = budget;
    s.curSx = curSx;
    s.curDx = curDx;
    s.countX = countX;
    s.ny = ny;
    s.sy = sy;
    s.dy = dy;
  };
  for (;;) {
    budget -= cost;
    if (budget <= 0) {
      save();
      return;
    }

    if constexpr (K == Block::Lmmv) {
      WritePixel(g, curDx, dy, colour, logicOp);
    } else if constexpr (K == Block::Lmmm) {
      WritePixel(g, curDx, dy, ReadPixel(g, curSx, sy), logicOp);
    } else if constexpr (K == Block::Hmmv) {
      byteAt(curDx, dy) = colour;
    } else if constexpr (K == Block::Hmmm) {
      byteAt(curDx, dy) = byteAt(curSx, sy);
    } else {
      byteAt(curDx, dy) = byteAt(curDx, sy);
    }

    // YMMM ignores the count and runs each row to the screen edge.
    bool rowEnds = true;
    if (K == Block::Ymmm || --countX != 0) {
      curDx += stepX;
      rowEnds = (curDx & width) != 0;
      if constexpr (twoX) {
        curSx += stepX;
        rowEnds = rowEnds || (curSx & width) != 0;
      }
    }
    if (!rowEnds) continue;

    ny = (ny - 1) & 0x3FF;
    if (ny == 0) {
      save();
      FinishBlock<copy>(true, false);
      return;
    }
    dy += stepY;
    if constexpr (copy) {
      sy += stepY;
      if (sy == -1) {
        save();
        FinishBlock<copy>(false, true);
        return;
      }
    }
    if (dy == -1) {
      save();
      FinishBlock<copy>(false, false);
      return;
    }
    curSx = sx;
    curDx = dx;
    countX = nx;
  }
}

template <Transfer K>
void TransferStep() {
  CommandState& s = commandState;
  if (vdp.status[2] & StatusTR) return;  // waiting for the processor
  const CommandGeometry& g = CurrentGeometry();
  uint8_t* r = vdp.registers;
  if constexpr (K == Transfer::Lmcm) {
    vdp.status[7] = ReadPixel(g, s.curSx, s.sy);
    r[44] = vdp.status[7];
  } else if constexpr (K == Transfer::Lmmc) {
    r[44] &= g.colourMask;
    vdp.status[7] = r[44];
    WritePixel(g, s.curDx, s.dy, r[44], s.logicOp);
  } else {
    VramAt(PixelByte(g, s.curDx, s.dy)) = r[44];
  }
  --s.countX;
  vdp.status[2] |= StatusTR;
  s.budget -= StepCost(K == Transfer::Hmmc ? CostHmmv : CostLmmv);

  int& x = K == Transfer::Lmcm ? s.curSx : s.curDx;
  int& line = K == Transfer::Lmcm ? s.sy : s.dy;
  if (s.countX != 0) {
    x += s.stepX;
    if ((x & s.rowWidth) == 0) return;
  }
  const int rowsLeft = (s.ny - 1) & 0x3FF;
  if (rowsLeft != 0) {
    line += s.stepY;
    if (line != -1) {
      x = K == Transfer::Lmcm ? s.sx : s.dx;
      s.countX = s.nx;
      s.ny = rowsLeft;
      return;
    }
  }
  if (rowsLeft == 0) line += s.stepY;
  SetRegisterPair(42, rowsLeft);
  SetRegisterPair(K == Transfer::Lmcm ? 34 : 38, line);
  CommandFinish();
}

void SearchStep() {
  CommandState& s = commandState;
  const CommandGeometry& g = CurrentGeometry();
  const bool stopOnDifferent = s.countX != 0;  // EQ
  bool found = false;
  for (;;) {
    s.budget -= StepCost(CostSrch);
    if (s.budget <= 0) return;  // sx holds where to go on
    const bool equal = ReadPixel(g, s.sx, s.sy) == s.colour;
    if (equal != stopOnDifferent) {
      found = true;
      break;
    }
    s.sx += s.stepX;
    if (s.sx & g.width) break;
  }
  if (found)
    vdp.status[2] |= StatusBD;
  else
    vdp.status[2] &= static_cast<uint8_t>(~StatusBD);
  vdp.status[8] = static_cast<uint8_t>(s.sx & 0xFF);
  vdp.status[9] = static_cast<uint8_t>(0xFE | ((s.sx >> 8) & 1));
  CommandFinish();
}

// dx, dy: the pen; curSx: the error term; curDx: pixels drawn.
void LineStep() {
  CommandState& s = commandState;
  const CommandGeometry& g = CurrentGeometry();
  const bool longSideY = vdp.registers[45] & 0x01;
  for (;;) {
    s.budget -= StepCost(CostLine);
    if (s.budget <= 0) return;
    WritePixel(g, s.dx, s.dy, s.colour, s.logicOp);
    if (longSideY)
      s.dy += s.stepY;
    else
      s.dx += s.stepX;
    s.curSx -= s.ny;
    if (s.curSx < 0) {
      if (longSideY)
        s.dx += s.stepX;
      else
        s.dy += s.stepY;
      s.curSx += s.nx;
    }
    s.curSx &= 0x3FF;
    ++s.curDx;
    if (s.curDx > s.nx || (s.dx & g.width) != 0) break;
  }
  SetRegisterPair(38, s.dy);
  CommandFinish();
}

}  // namespace

const CommandStep CommandSteps[10] = {
    SearchStep,                    // 6 SRCH
    LineStep,                      // 7 LINE
    BlockStep<Block::Lmmv>,        // 8 LMMV
    BlockStep<Block::Lmmm>,        // 9 LMMM
    TransferStep<Transfer::Lmcm>,  // 10 LMCM
    TransferStep<Transfer::Lmmc>,  // 11 LMMC
    BlockStep<Block::Hmmv>,        // 12 HMMV
    BlockStep<Block::Hmmm>,        // 13 HMMM
    BlockStep<Block::Ymmm>,        // 14 YMMM
    TransferStep<Transfer::Hmmc>,  // 15 HMMC
};
