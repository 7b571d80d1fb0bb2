// libkxocr1.so: the OCR library's exports by name.
#include "kxocr1.h"

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitOCR)
  PELQUIN_EXPORT(2, ConvertAFile)
  PELQUIN_EXPORT(3, DeInitOCR)
PELQUIN_EXPORTS_END
