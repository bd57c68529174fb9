// The scanline handler: two calls per scan line (line start, retrace start)
// drive the frame, the interrupts, the blink, the renderers and the once per
// frame work at line 192.
#include "devices/ppi.h"
#include "support/machine_config.h"
#include "video/command_engine.h"
#include "video/renderer.h"
#include "video/vdp.h"

VdpTimingState vdpTiming;

namespace {

constexpr uint8_t StatusF = 0x80;   // S#0 frame flag
constexpr uint8_t StatusFh = 0x01;  // S#1 line-interrupt flag
constexpr uint8_t StatusVr = 0x40;  // S#2 vertical retrace
constexpr uint8_t StatusHr = 0x20;  // S#2 horizontal retrace
constexpr uint8_t SourceFrame = 0x01;
constexpr uint8_t SourceLine = 0x02;

// The lines and lengths the handler goes by, decided by R#9 (PAL, 212
// lines) and the screen mode (the text modes' shorter visible part). Worked
// out whenever those change, not at every call.
struct LineTiming {
  int lastLine;          // the frame's last line: 261, or 312 in PAL
  int visible;           // cycles from the line start to the retrace start
  int lineInterruptEnd;  // the line that clears the line interrupt; none is raised after it
  int displayEnd;        // the last line of the active display
  int frameInterrupt;    // the line whose retrace raises the frame interrupt
};

constexpr LineTiming LineTimingOf(uint8_t r9, uint8_t mode) {
  const bool pal = r9 & 0x02, lines212 = r9 & 0x80;
  LineTiming t{};
  t.lastLine = pal ? 312 : 261;
  t.visible = mode == 0 || mode == 13 ? 160 : 170;
  t.lineInterruptEnd = pal ? 256 : lines212 ? 245 : 235;
  t.displayEnd = lines212 ? 212 : 192;
  t.frameInterrupt = pal ? (lines212 ? 254 : 244) : (lines212 ? 230 : 220);
  return t;
}

// The values of the reset registers, for a handler called before any reset.
LineTiming lineTiming = LineTimingOf(0, 0);

void Blink() {
  VdpTimingState& t = vdpTiming;
  if (t.blinkCounter != 0) {
    --t.blinkCounter;
    return;
  }
  t.blinkPhase ^= 1;
  const uint8_t periods = vdp.registers[13];
  if (periods == 0) {
    vdp.blinkForeground = vdp.foregroundColour;
    vdp.blinkBackground = vdp.backgroundColour;
    return;
  }
  t.blinkCounter = static_cast<uint8_t>(10 * (t.blinkPhase == 0 ? periods >> 4 : periods & 0x0F));
  if (t.blinkCounter == 0) return;
  if (t.blinkPhase == 0) {
    vdp.blinkForeground = vdp.registers[12] >> 4;
    vdp.blinkBackground = vdp.registers[12] & 0x0F;
  } else {
    vdp.blinkForeground = vdp.foregroundColour;
    vdp.blinkBackground = vdp.backgroundColour;
  }
}

// Out of line: the instruction counter of the benchmarks splits the count
// between drawn and skipped frames at its entry.
[[gnu::noinline]] void FrameStart() {
  vdp.status[2] &= ~StatusVr;
  vdpTiming.displayActive = true;
  if (vdpTiming.updateCountdown == 0) {
    vdpTiming.updateCountdown = machineConfig.framesPerUpdate - 1;
    if (vdpHooks.frameFinished) vdpHooks.frameFinished();
  } else {
    --vdpTiming.updateCountdown;
  }
  Blink();
}

void LineInterrupt() {
  const int limit = lineTiming.lineInterruptEnd;
  const int line = vdp.scanLine;
  if (line == limit) {
    vdp.interruptSources &= ~SourceLine;
    vdp.status[1] &= ~StatusFh;
  } else if (line < limit) {
    const bool enabled = vdp.registers[0] & 0x10;
    if (((line + vdp.registers[23] - vdp.registers[19]) & 0xFF) == 2) {
      vdp.status[1] |= StatusFh;
      if (enabled) vdp.interruptSources |= SourceLine;
    } else if (!enabled) {
      vdp.status[1] &= ~StatusFh;
    }
  }
}

void RenderLine(int line) {
  const uint8_t mode = vdp.screenMode;
  if ((vdp.registers[25] & 0x08) && (mode == 7 || mode == 8)) {
    if (vdp.registers[25] & 0x10)
      RenderYjkAttributes(line);
    else
      RenderYjk(line);
  } else if (LineRenderer render = lineRenderers[mode]) {
    render(line);
  }
}

uint16_t Finish() { return vdp.interruptSources ? RequestMaskable : RequestNone; }

}  // namespace

void VdpRederiveLineTiming() { lineTiming = LineTimingOf(vdp.registers[9], vdp.screenMode); }

void VdpTimingReset() {
  vdpTiming.displayActive = false;
  vdpTiming.updateCountdown = 1;
  vdpTiming.blinkCounter = 0;
  vdpTiming.blinkPhase = 0;
  vdpTiming.autofireCounter = 0;
}

namespace {

// The retrace start, out of line: the line start, the other half of the
// calls, then needs no stack frame. Its name starts with Vdp so that
// `make bench-arm` counts it with the VDP.
[[gnu::noinline]] uint16_t VdpRetraceStart(Z80State& state) {
  const int line = vdp.scanLine;
  const int lastLine = lineTiming.lastLine;
  state.sliceLength = machineConfig.cyclesPerLine - lineTiming.visible;
  if (line >= lastLine) {
    const int frameCycles = 228 * (lastLine + 1);
    if (machineConfig.cyclesPerFrame > frameCycles) state.sliceLength += machineConfig.cyclesPerFrame - frameCycles;
  }
  // The display ends after line 192 or 212; the frame interrupt comes on a
  // later line, so never on the line the display ends.
  if (vdpTiming.displayActive) {
    if (line == lineTiming.displayEnd) vdpTiming.displayActive = false;
  } else if (line == lineTiming.frameInterrupt) {
    vdp.status[0] |= StatusF;
    vdp.status[2] |= StatusVr;
    if (vdp.registers[1] & 0x20) vdp.interruptSources |= SourceFrame;
  }
  CommandTick();
  if (vdpTiming.updateCountdown == 0 && vdpTiming.displayActive && line <= 255) RenderLine(line);

  if (line == 192) {
    if (!(vdp.registers[8] & 0x02) && vdp.screenMode >= 1 && vdp.screenMode <= 12) CheckSpriteCollision();
    // The frame's count goes on before a quit, so that a state saved at the
    // end of a run holds the frame as a longer run goes on with it.
    const bool quit = vdpHooks.pollInput && vdpHooks.pollInput();
    vdpTiming.autofireCounter = (vdpTiming.autofireCounter + 1) & 7;
    if (vdpTiming.autofireCounter > 3 && machineConfig.autoFire) keyboardMatrix[8] |= 0x01;
    if (quit) return RequestQuit;
  }
  return Finish();
}

}  // namespace

uint16_t VdpScanlineUndriven(Z80State& state) {
  vdp.status[2] ^= StatusHr;
  if (vdp.status[2] & StatusHr) return VdpRetraceStart(state);

  // Line start.
  state.sliceLength = lineTiming.visible;
  if (vdp.scanLine >= lineTiming.lastLine) {
    vdp.scanLine = 0;
    FrameStart();
  } else {
    ++vdp.scanLine;
  }
  LineInterrupt();
  return Finish();
}

namespace {

// One sprite pattern row as a 16-bit value, leftmost pixel in the top bit
// (8-pixel sprites fill only the low byte).
uint32_t SpriteRow(uint8_t pattern, int row, int size) {
  if (size == 8) return VramAt(vdp.spritePatterns + pattern * 8u + row);
  const uint32_t base = vdp.spritePatterns + (pattern & 0xFCu) * 8u;
  return (uint32_t{VramAt(base + row)} << 8) | VramAt(base + 16 + row);
}

// The rows of a sprite pattern, read from VRAM once per check: sprites often
// share patterns, and a blank pattern cannot collide with anything.
struct PatternRows {
  uint32_t check;  // the check that read them
  bool blank;
  uint32_t row[16];
};
PatternRows patternRows[256];  // by pattern number (16 x 16: a multiple of 4)
uint32_t collisionCheck = 0;

void StartCollisionCheck() {
  if (++collisionCheck != 0) return;
  for (PatternRows& rows : patternRows) rows.check = 0;
  collisionCheck = 1;
}

const PatternRows& RowsOf(uint8_t pattern, int size) {
  const uint8_t key = size == 16 ? pattern & 0xFC : pattern;
  PatternRows& rows = patternRows[key];
  if (rows.check != collisionCheck) {
    rows.check = collisionCheck;
    uint32_t any = 0;
    for (int n = 0; n < size; ++n) any |= rows.row[n] = SpriteRow(key, n, size);
    rows.blank = any == 0;
  }
  return rows;
}

bool Near(int delta, int size) { return delta < size || delta > 256 - size; }

// A sprite's Y, X and pattern bytes, read once for all its pairs.
struct SpritePlace {
  int y, x;
  uint8_t pattern;
};

// Whether two near sprites (their places pass Near) have a set pixel in the
// same place.
bool PatternsOverlap(const SpritePlace& i, const SpritePlace& j, const PatternRows& rowsI, const PatternRows& rowsJ,
                     int size) {
  const int dy = (i.y - j.y) & 0xFF, dx = (i.x - j.x) & 0xFF;
  const int d = dy < size ? dy : 256 - dy;
  int rowI = dy < size ? 0 : d;
  int rowJ = dy < size ? d : 0;
  const bool iIsRight = dx < size;
  const int shift = iIsRight ? dx : 256 - dx;
  for (int n = 0; n < size - d; ++n, ++rowI, ++rowJ) {
    const uint32_t left = iIsRight ? rowsJ.row[rowJ] : rowsI.row[rowI];
    const uint32_t right = iIsRight ? rowsI.row[rowI] : rowsJ.row[rowJ];
    if (left & (right >> shift)) return true;
  }
  return false;
}

}  // namespace

void CheckSpriteCollision() {
  vdp.status[0] = (vdp.status[0] & 0x9F) | 0x1F;
  int count = 0;
  while (count < 32 && VramAt(vdp.spriteAttributes + 4u * count) != 0xD0) ++count;
  const int size = vdp.registers[1] & 0x02 ? 16 : 8;
  const bool transparentSolid = vdp.registers[8] & 0x20;

  SpritePlace taking[32];
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t a = vdp.spriteAttributes + 4u * i;
    if ((VramAt(a + 3) & 0x0F) != 0 || transparentSolid) taking[taken++] = {VramAt(a), VramAt(a + 1), VramAt(a + 2)};
  }

  StartCollisionCheck();
  for (int p = 0; p < taken; ++p) {
    const SpritePlace& i = taking[p];
    for (int q = p + 1; q < taken; ++q) {
      const SpritePlace& j = taking[q];
      if (!Near((i.y - j.y) & 0xFF, size) || !Near((i.x - j.x) & 0xFF, size)) continue;
      const PatternRows& rowsI = RowsOf(i.pattern, size);
      if (rowsI.blank) break;  // sprite p collides with none
      const PatternRows& rowsJ = RowsOf(j.pattern, size);
      if (!rowsJ.blank && PatternsOverlap(i, j, rowsI, rowsJ, size)) {
        vdp.status[0] |= 0x3F;
        return;
      }
    }
  }
}
