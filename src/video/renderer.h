// The host picture, host colours and the per-mode line renderers.
#pragma once
#include <cstdint>

extern int screenWidth;
extern int screenHeight;
extern uint16_t* frameBuffer;  // screenWidth x screenHeight host pixels
extern int topBorder;          // host row of display line 0

// Renders display line 0-255 of the current mode into frameBuffer.
using LineRenderer = void (*)(int line);
extern LineRenderer lineRenderers[14];  // by screen mode; entry 9 is empty

// Host colours: 16-bit host pixels, one per 32-bit word.
extern uint32_t hostColourZero;       // host colour of palette entry 0
extern uint32_t hostPalette[16];      // entry 0 is the per-line backdrop rule
extern uint32_t hostPalette256[256];  // GGGRRRBB colours of mode 8 and YJK
extern const uint8_t Screen8SpriteColours[16];

// Sprite line of sprite mode 2: byte spriteLineLeft + x is the colour of
// display pixel x; the bytes around it take sprite pixels off the screen.
constexpr int spriteLineLength = 304;
constexpr int spriteLineLeft = 32;

void InstallRenderers();
void BuildHostColourTables();
void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);

// Prepares host row of display line `line` (borders, backdrop colour) and
// returns its first display pixel, or nullptr below the host picture.
uint16_t* LineStart(int line, uint16_t border);
// Sprite mode 1 over a rendered line; y is the scrolled line.
void DrawSpritesMode1(int y, uint16_t* pixels);
// Sprite mode 2 into a colour line; returns the number of sprites on it and,
// when span is given, the display pixels [first, end) that sprite pixels
// may cover (empty when none).
struct SpriteSpan {
  int first = 0, end = 0;
};
int BuildSpriteLine(int line, uint8_t* buffer, SpriteSpan* span = nullptr);

void RenderText1(int line);
void RenderText2(int line);
void RenderGraphic1(int line);
void RenderGraphic2(int line);
void RenderMulticolour(int line);
void RenderGraphic3(int line);
void RenderGraphic4(int line);
void RenderGraphic5(int line);
void RenderGraphic6(int line);
void RenderGraphic7(int line);
void RenderYjk(int line);
void RenderYjkAttributes(int line);
