#include "video/renderer.h"

// Placeholder until the renderers land.
int screenWidth;
int screenHeight;
uint16_t* frameBuffer;
LineRenderer lineRenderers[14];

void InstallRenderers() {
  screenWidth = 320;
  screenHeight = 240;
}
void BuildHostColourTables() {}
void SetPaletteEntry(int, uint8_t, uint8_t, uint8_t) {}
void RenderYjk(int) {}
void RenderYjkAttributes(int) {}
