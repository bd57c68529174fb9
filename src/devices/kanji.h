// The kanji ROM behind ports 0xD8-0xD9.
#pragma once
#include <cstdint>

extern uint8_t* kanjiRom;      // 131072 bytes, or null
extern uint32_t kanjiAddress;  // 17 bits
extern uint8_t kanjiCounter;   // 0-31

// The next byte of the selected glyph (0xFF without a ROM); the counter steps on.
uint8_t KanjiRead();
