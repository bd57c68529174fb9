// The host picture, host colours and the per-mode line renderers.
#pragma once
#include <cstdint>

extern int screenWidth;
extern int screenHeight;
extern uint16_t* frameBuffer;  // screenWidth x screenHeight host pixels

// Renders display line 0-255 of the current mode into frameBuffer.
using LineRenderer = void (*)(int line);
extern LineRenderer lineRenderers[14];

void InstallRenderers();
void BuildHostColourTables();
void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
void RenderYjk(int line);
void RenderYjkAttributes(int line);
