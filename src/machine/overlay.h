// Drawing of the panels laid over the composed screen (the menu, the
// on-screen keyboard): filled rectangles and text in the message font,
// both clipped to the screen.
#pragma once
#include <cstdint>
#include <string_view>

void OverlayFill(uint8_t* pixels, int pitch, int left, int top, int width, int height, uint16_t colour);
// Eight pixels a character; a character that would cross the right edge
// ends the text, rows below the screen are left out.
void OverlayText(uint8_t* pixels, int pitch, int left, int top, std::string_view text, uint16_t colour);
