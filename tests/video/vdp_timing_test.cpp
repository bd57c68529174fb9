// The scanline handler: frame layout, interrupts, blink, rendering cadence,
// once-per-frame work, autofire and quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/user_input.h"
#include "ports/ports.h"
#include "support/host.h"
#include "vdp_fixture.h"
#include "video/renderer.h"

namespace {

// What the handler called, in order: 'S' show, 'P' poll, 'R' render, with
// the line number.
struct Event {
  char what;
  int line;
};
std::vector<Event> events;

int OpenNothing() { return 1; }
void Nothing() {}
void Show() { events.push_back({'S', vdp.scanLine}); }
void Poll() { events.push_back({'P', vdp.scanLine}); }
uint16_t Grey(uint8_t r, uint8_t, uint8_t) { return r; }
int NoAudio(int, int*, AudioCallbackFunction) { return 0; }
void NoPause(int) {}
const HostInterface recordingHost = {OpenNothing, Nothing, Show,    Poll,    Grey,
                                     NoAudio,     NoPause, Nothing, Nothing, Nothing};
void Render(int line) { events.push_back({'R', line}); }

class VdpTiming : public VdpTest {
 protected:
  void SetUp() override {
    VdpTest::SetUp();
    SetHost(&recordingHost);
    for (int mode = 0; mode < 14; ++mode) {
      savedRenderers[mode] = lineRenderers[mode];
      lineRenderers[mode] = Render;
    }
    events.clear();
    quitRequested = 0;
    PortsReset(true);
    ResetUserInput();
    z80.pendingInterrupt = RequestNone;
  }
  void TearDown() override {
    for (int mode = 0; mode < 14; ++mode) lineRenderers[mode] = savedRenderers[mode];
    quitRequested = 0;
    VdpTest::TearDown();
  }
  // One call; true when it was a line start.
  bool Step() {
    last = VdpScanline(z80);
    return !(vdp.status[2] & 0x20);
  }
  // Runs until the next call of the given kind on `line`, that call included.
  void RunTo(int line, bool lineStart) {
    for (int guard = 0; guard < 2000; ++guard) {
      if (Step() == lineStart && vdp.scanLine == line) return;
    }
    FAIL() << "line " << line << " never reached";
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      RunTo(0, true);
    }
  }
  int Count(char what) const {
    int n = 0;
    for (const Event& e : events) n += e.what == what;
    return n;
  }
  LineRenderer savedRenderers[14];
  uint16_t last = 0;
};

TEST_F(VdpTiming, LinesSplitIntoVisiblePartAndRetraceAndFramesLastTheirCycles) {
  const struct {
    uint8_t r0, r1, r9;
    int cyclesPerFrame;
    int lines, first, frameCycles;
  } cases[] = {
      {0x00, 0x10, 0x00, 59736, 262, 160, 59736},  // TEXT 1
      {0x04, 0x10, 0x00, 59736, 262, 160, 59736},  // TEXT 2
      {0x00, 0x00, 0x00, 59736, 262, 170, 59736},  // GRAPHIC 1
      {0x0E, 0x00, 0x82, 59736, 313, 170, 71364},  // GRAPHIC 7, PAL, 212 lines
      {0x00, 0x00, 0x00, 60000, 262, 170, 60000},  // longer frame: the last line is stretched
      {0x00, 0x00, 0x02, 80000, 313, 170, 80000},
  };
  for (const auto& c : cases) {
    SetUpVdp(ModelMsx2, 8);
    machineConfig.cyclesPerFrame = c.cyclesPerFrame;
    VdpWriteRegister(0, c.r0);
    VdpWriteRegister(1, c.r1);
    VdpWriteRegister(9, c.r9);
    RunFrames(1);
    EXPECT_EQ(z80.sliceLength, c.first);
    int cycles = z80.sliceLength, calls = 1;
    while (true) {
      Step();
      if (!(vdp.status[2] & 0x20) && vdp.scanLine == 0) break;
      cycles += z80.sliceLength;
      ++calls;
    }
    EXPECT_EQ(calls, 2 * c.lines) << "R#9 " << int(c.r9);
    EXPECT_EQ(cycles, c.frameCycles) << "R#9 " << int(c.r9);
  }
}

TEST_F(VdpTiming, FrameInterruptComesAfterTheDisplayEndsAtTheLineOfTheTiming) {
  const struct {
    uint8_t r9;
    int displayEnd, frameLine;
  } cases[] = {{0x00, 192, 220}, {0x80, 212, 230}, {0x02, 192, 244}, {0x82, 212, 254}};
  for (const auto& c : cases) {
    SetUpVdp(ModelMsx2, 8);
    VdpWriteRegister(1, 0x20);  // IE0
    VdpWriteRegister(9, c.r9);
    RunFrames(1);
    VdpReadStatus();  // the reset frame's flag
    RunTo(c.displayEnd - 1, false);
    EXPECT_TRUE(vdpTiming.displayActive);
    RunTo(c.displayEnd, false);
    EXPECT_FALSE(vdpTiming.displayActive);
    RunTo(c.frameLine, true);
    EXPECT_EQ(vdp.status[0] & 0x80, 0) << "R#9 " << int(c.r9);
    EXPECT_EQ(last, RequestNone);
    Step();
    EXPECT_EQ(vdp.status[0] & 0x80, 0x80);
    EXPECT_EQ(vdp.status[2] & 0x40, 0x40);
    EXPECT_EQ(vdp.interruptSources, 0x01);
    EXPECT_EQ(last, RequestMaskable);
    EXPECT_EQ(z80.pendingInterrupt, RequestMaskable);
    VdpReadStatus();  // S#0 acknowledges
    Step();
    EXPECT_EQ(last, RequestNone);
    RunFrames(1);
    EXPECT_EQ(vdp.status[2] & 0x40, 0) << "VR ends with the frame";
  }
  // Without IE0 only the flags are raised.
  SetUpVdp(ModelMsx2, 8);
  RunFrames(1);
  RunTo(220, false);
  EXPECT_EQ(vdp.status[0] & 0x80, 0x80);
  EXPECT_EQ(vdp.interruptSources, 0);
}

TEST_F(VdpTiming, LineInterruptMatchesRegisterNineteenPlusTwoWithinTheWindow) {
  const struct {
    uint8_t r0, r9, r19, r23;
    int raisedAt;  // -1: never
  } cases[] = {
      {0x10, 0x00, 100, 0, 102}, {0x10, 0x00, 100, 10, 92}, {0x10, 0x00, 0, 0, 2},
      {0x10, 0x00, 233, 0, -1},  // the match would be at the window end
      {0x10, 0x00, 232, 0, 234}, {0x10, 0x80, 242, 0, 244}, {0x10, 0x80, 243, 0, -1},
      {0x10, 0x02, 253, 0, 255}, {0x10, 0x02, 254, 0, 0},  // line 256 is the window end, line 0 matches
  };
  for (const auto& c : cases) {
    SetUpVdp(ModelMsx2, 8);
    VdpWriteRegister(0, c.r0);
    VdpWriteRegister(9, c.r9);
    VdpWriteRegister(19, c.r19);
    VdpWriteRegister(23, c.r23);
    RunFrames(1);
    int raisedAt = -1;
    for (int calls = 0; calls < 2 * 313 && raisedAt < 0; ++calls) {
      Step();
      if (vdp.interruptSources & 0x02) raisedAt = vdp.scanLine;
      if (vdp.scanLine == 0 && calls > 2) break;
    }
    EXPECT_EQ(raisedAt, c.raisedAt) << "R#19 " << int(c.r19) << " R#23 " << int(c.r23) << " R#9 " << int(c.r9);
    if (raisedAt >= 0) {
      EXPECT_EQ(vdp.status[1] & 1, 1);
      EXPECT_EQ(last, RequestMaskable);
    }
  }
}

TEST_F(VdpTiming, LineFlagWithoutEnableFollowsTheMatchAndTheWindowEndDropsAPendingOne) {
  VdpWriteRegister(19, 50);
  RunFrames(1);
  RunTo(52, true);
  EXPECT_EQ(vdp.status[1] & 1, 1);
  EXPECT_EQ(vdp.interruptSources, 0);
  RunTo(53, true);
  EXPECT_EQ(vdp.status[1] & 1, 0);

  // With IE1 the flag and the interrupt stay until the window end.
  VdpWriteRegister(0, 0x10);
  RunFrames(1);
  RunTo(53, true);
  EXPECT_EQ(vdp.interruptSources, 0x02);
  RunTo(234, true);
  EXPECT_EQ(vdp.interruptSources, 0x02);
  RunTo(235, true);
  EXPECT_EQ(vdp.interruptSources, 0);
  EXPECT_EQ(vdp.status[1] & 1, 0);
}

TEST_F(VdpTiming, RenderedEverySecondFrameAndShownAtTheNextFrameStart) {
  VdpWriteRegister(9, 0x80);  // 212 lines
  RunTo(1, true);             // the first call after reset is a line start
  RunFrames(4);
  std::string cadence;
  std::vector<int> rendered;
  int polls = 0;
  for (const Event& e : events) {
    if (e.what == 'S') cadence += 'S';
    if (e.what == 'P') ++polls;
    if (e.what == 'R') {
      if (rendered.empty() || e.line == 0) cadence += 'R';
      rendered.push_back(e.line);
    }
  }
  // Frames: the reset frame (nothing), then show at every second frame start.
  EXPECT_EQ(polls, 4);
  EXPECT_EQ(cadence, "RSRS");
  ASSERT_EQ(rendered.size(), 2u * 212);
  for (int i = 0; i < 212; ++i) ASSERT_EQ(rendered[i], i);
  // Lines 192-211 are rendered after the once-per-frame work of line 192.
  size_t poll = 0, render192 = 0, render193 = 0;
  for (size_t i = 0; i < events.size() && !render193; ++i) {
    if (events[i].what == 'P' && !poll) poll = i;
    if (events[i].what == 'R' && events[i].line == 192) render192 = i;
    if (events[i].what == 'R' && events[i].line == 193) render193 = i;
  }
  EXPECT_LT(render192, poll);
  EXPECT_LT(poll, render193);
}

TEST_F(VdpTiming, FramesPerUpdateOfOneRendersEveryFrame) {
  machineConfig.framesPerUpdate = 1;
  RunFrames(4);
  EXPECT_EQ(Count('S'), 3);
  EXPECT_EQ(Count('R'), 3 * 192);
}

TEST_F(VdpTiming, YjkModesSkipTheModeRenderer) {
  VdpWriteRegister(1, 0x00);
  VdpWriteRegister(0, 0x0E);  // GRAPHIC 7
  VdpWriteRegister(25, 0x08);
  RunFrames(3);
  EXPECT_EQ(Count('R'), 0);
  VdpWriteRegister(25, 0x18);
  RunFrames(2);
  EXPECT_EQ(Count('R'), 0);
  VdpWriteRegister(0, 0x06);  // GRAPHIC 4: YJK does not apply
  RunFrames(2);
  EXPECT_EQ(Count('R'), 192);
}

TEST_F(VdpTiming, BlinkAlternatesTheColoursOfRegisterTwelveAndSeven) {
  const struct {
    uint8_t r13;
    std::string pattern;  // per frame: 'b' blink colours, 'n' normal colours
  } cases[] = {
      {0x00, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
      {0x11, "nnnnnnnnnnnbbbbbbbbbbbnnnnnnnnnnnbbbbbbb"},  // the first phase is the normal one
      {0x21, "nnnnnnnnnnnbbbbbbbbbbbbbbbbbbbbbnnnnnnnn"},
      // A zero period leaves the colours as they are: at first the reset's
      // colours, then the blink colours for good.
      {0x20, "?bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
  };
  for (const auto& c : cases) {
    SetUpVdp(ModelMsx2, 8);
    VdpWriteRegister(7, 0xF4);
    VdpWriteRegister(12, 0x1A);
    VdpWriteRegister(13, c.r13);
    RunTo(1, true);
    std::string pattern;
    for (int frame = 0; frame < 40; ++frame) {
      RunFrames(1);
      const bool blink = vdp.blinkForeground == 1 && vdp.blinkBackground == 0x0A;
      const bool normal = vdp.blinkForeground == 15 && vdp.blinkBackground == 4;
      pattern += blink ? 'b' : normal ? 'n' : '?';
    }
    EXPECT_EQ(pattern, c.pattern) << "R#13 " << std::hex << int(c.r13);
  }
}

TEST_F(VdpTiming, AutofireReleasesSpaceForFourFramesOfEight) {
  machineConfig.autoFire = 1;
  std::string pattern;
  hostKeyboard[8] = 0xFE;  // SPACE held: the input poll copies it every frame
  for (int frame = 0; frame < 16; ++frame) {
    RunTo(192, false);
    pattern += keyboardMatrix[8] & 1 ? 'r' : 'p';
  }
  EXPECT_EQ(pattern, "ppprrrrpppprrrrp");
  machineConfig.autoFire = 0;
  RunFrames(1);
  for (int frame = 0; frame < 8; ++frame) RunTo(192, false);
  EXPECT_EQ(keyboardMatrix[8], 0xFE);
}

TEST_F(VdpTiming, QuitRequestEndsTheLoopAtLine192AndKeepsTheInterruptState) {
  RunTo(100, true);
  quitRequested = 1;
  RunTo(192, true);
  EXPECT_NE(last, RequestQuit);
  z80.pendingInterrupt = 0x1234;
  Step();
  EXPECT_EQ(last, RequestQuit);
  EXPECT_EQ(vdp.scanLine, 192);
  EXPECT_EQ(z80.pendingInterrupt, 0x1234);
  EXPECT_EQ(Count('P'), 1);
}

// Sprite attribute table at 0x1B00, patterns at 0x3800, GRAPHIC 1.
class SpriteCollision : public VdpTest {
 protected:
  void SetUp() override {
    VdpTest::SetUp();
    VdpWriteRegister(1, 0x00);
    VdpWriteRegister(5, 0x36);
    VdpWriteRegister(6, 0x07);
  }
  void Sprite(int n, uint8_t y, uint8_t x, uint8_t pattern, uint8_t colour) {
    uint8_t* a = &vram[0x1B00 + 4 * n];
    a[0] = y, a[1] = x, a[2] = pattern, a[3] = colour;
  }
  void End(int n) { vram[0x1B00 + 4 * n] = 0xD0; }
  void PatternRow(uint8_t pattern, int row, uint8_t bits) { vram[0x3800 + pattern * 8 + row] = bits; }
  bool Collides() {
    vdp.status[0] = 0x80;
    CheckSpriteCollision();
    EXPECT_EQ(vdp.status[0] & 0xDF, 0x9F) << "fifth-sprite number 31, F kept";
    return vdp.status[0] & 0x20;
  }
};

TEST_F(SpriteCollision, OverlappingSetPixelsOfVisibleSpritesCollide) {
  PatternRow(0, 0, 0x80);  // one pixel, top left
  PatternRow(1, 3, 0x01);  // one pixel, row 3 right
  const struct {
    uint8_t y0, x0, p0, c0, y1, x1, p1, c1;
    uint8_t r8;
    bool collides;
  } cases[] = {
      {50, 50, 0, 15, 50, 50, 0, 15, 0x00, true},    // same place
      {50, 50, 0, 0, 50, 50, 0, 0, 0x00, false},     // both transparent
      {50, 50, 0, 0, 50, 50, 0, 0, 0x20, true},      // TP makes colour 0 count
      {50, 50, 0, 15, 50, 50, 0, 0, 0x00, false},    // one transparent
      {50, 50, 0, 15, 50, 51, 0, 15, 0x00, false},   // one pixel apart
      {53, 57, 0, 15, 50, 50, 1, 15, 0x00, true},    // first sprite below and right
      {50, 50, 1, 15, 53, 57, 0, 15, 0x00, true},    // the other way round
      {54, 57, 0, 15, 50, 50, 1, 15, 0x00, false},   // one row lower: the pixels miss
      {1, 253, 0, 15, 254, 246, 1, 15, 0x00, true},  // wrap around 256
  };
  for (const auto& c : cases) {
    Sprite(0, c.y0, c.x0, c.p0, c.c0);
    Sprite(1, c.y1, c.x1, c.p1, c.c1);
    End(2);
    VdpWriteRegister(8, c.r8);
    EXPECT_EQ(Collides(), c.collides) << int(c.y0) << "," << int(c.x0) << " / " << int(c.y1) << "," << int(c.x1);
  }
}

TEST_F(SpriteCollision, SixteenPixelSpritesUseFourPatternQuarters) {
  VdpWriteRegister(1, 0x02);
  vram[0x3800 + 4 * 8 + 16 + 15] = 0x01;  // pattern 4: bottom right pixel
  vram[0x3800 + 8 * 8 + 0] = 0x80;        // pattern 8: top left pixel
  Sprite(0, 100, 100, 6, 1);              // 6 AND 0xFC = 4
  Sprite(1, 115, 115, 8, 1);
  End(2);
  EXPECT_TRUE(Collides());
  Sprite(1, 116, 115, 8, 1);
  EXPECT_FALSE(Collides());
}

TEST_F(SpriteCollision, EndMarkerAndThirtyTwoSpritesBoundTheTable) {
  PatternRow(0, 0, 0xFF);
  Sprite(0, 208, 10, 0, 15);
  Sprite(1, 10, 10, 0, 15);
  Sprite(2, 10, 10, 0, 15);
  EXPECT_FALSE(Collides()) << "208 first: no sprite";
  Sprite(0, 10, 10, 0, 15);
  End(1);
  EXPECT_FALSE(Collides());
  // 33 sprites without an end marker: sprite 32 is never looked at.
  for (int n = 0; n < 32; ++n) Sprite(n, static_cast<uint8_t>(n * 7), static_cast<uint8_t>(n * 8), 0, 15);
  Sprite(32, 0, 0, 0, 15);
  EXPECT_FALSE(Collides());
  Sprite(31, 0, 0, 0, 15);
  EXPECT_TRUE(Collides());
}

// A blank pattern collides with nothing, but must not hide the sprites after
// it; and each check reads the patterns as VRAM holds them then.
TEST_F(SpriteCollision, BlankPatternsAndPatternChangesBetweenChecks) {
  PatternRow(1, 2, 0x10);
  Sprite(0, 50, 50, 0, 15);  // pattern 0 is blank
  Sprite(1, 50, 50, 0, 15);
  Sprite(2, 50, 50, 1, 15);
  Sprite(3, 50, 50, 1, 15);
  End(4);
  EXPECT_TRUE(Collides()) << "sprites 2 and 3";
  Sprite(3, 50, 50, 0, 15);
  EXPECT_FALSE(Collides()) << "one set pixel left";
  PatternRow(0, 2, 0x10);
  EXPECT_TRUE(Collides()) << "pattern 0 written since the last check";
  PatternRow(0, 2, 0x00);
  PatternRow(1, 2, 0x00);
  EXPECT_FALSE(Collides());
}

TEST_F(SpriteCollision, ScanlineChecksOnlyInSpriteModesWithSpritesOn) {
  SetHost(&recordingHost);
  PatternRow(0, 0, 0x80);
  const struct {
    uint8_t r0, r1, r8;
    bool checked;
  } cases[] = {
      {0x00, 0x00, 0x00, true},   // GRAPHIC 1
      {0x00, 0x00, 0x02, false},  // sprites off
      {0x00, 0x10, 0x00, false},  // TEXT 1
      {0x06, 0x00, 0x00, true},   // GRAPHIC 4
      {0x04, 0x10, 0x00, false},  // TEXT 2
  };
  for (const auto& c : cases) {
    VdpWriteRegister(0, c.r0);
    VdpWriteRegister(1, c.r1);
    VdpWriteRegister(8, c.r8);
    uint8_t* table = &vram[vdp.spriteAttributes];
    const uint8_t sprites[9] = {50, 50, 0, 15, 50, 50, 0, 15, 0xD0};
    std::copy(sprites, sprites + 9, table);
    vdp.status[0] = 0x00;
    for (int calls = 0; calls < 2 * 262; ++calls) VdpScanline(z80);
    EXPECT_EQ(vdp.status[0] & 0x7F, c.checked ? 0x3F : 0x00)
        << std::hex << int(c.r0) << " " << int(c.r1) << " " << int(c.r8);
  }
}

}  // namespace
