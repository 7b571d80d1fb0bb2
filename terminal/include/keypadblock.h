// The block the terminal hands the keypad library.
#pragma once

#include <cstdint>

// The keypad library's block: "DoKeyPadModal"(window, block) leaves the
// number to dial in `number` ("" when nothing is to be dialled) and the ten
// last numbers in `lastNumbers`; the rest is what the dial will use.
struct KEYPADBLOCK {
  char number[81];
  int16_t timeout;
  int16_t attempts;
  int16_t redialWait;
  char dialMethod;
  char lastNumbers[10][80];
};
