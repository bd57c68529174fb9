#include "devices/kanji.h"

uint8_t* kanjiRom;
uint32_t kanjiAddress;
uint8_t kanjiCounter;

uint8_t KanjiRead() {
  const uint8_t result = kanjiRom ? kanjiRom[(kanjiAddress + kanjiCounter) & 0x1FFFF] : 0xFF;
  kanjiCounter = (kanjiCounter + 1) & 31;
  return result;
}
