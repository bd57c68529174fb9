// The window's size: how many host pixels each MSX pixel takes, and the
// scaled copy of the picture.
#pragma once
#include <cstdint>

constexpr int MaxWindowScale = 4;

// The scale of the window: `requested` (1-4) when given, else the largest
// that fits a desktop of desktopWidth x desktopHeight with a tenth of its height
// left for the window's frame and the desktop's panels; 1 on a screen of
// 320 x 240 or less, or one of unknown size (0).
int ChooseWindowScale(int requested, int desktopWidth, int desktopHeight);

// The largest scale (1-4) at which a width x height picture fits an area.
int LargestScaleThatFits(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// Copies a width x height picture of 16-bit pixels into a screen of `pitch`
// bytes per row, each pixel as scale x scale pixels, the top left corner at
// (left, top) of the screen.
void CopyScaled(const uint16_t* picture, int width, int height, uint8_t* pixels, int pitch, int scale, int left,
                int top);
