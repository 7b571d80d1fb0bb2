// libkxxfer1.so: the transfer library's exports by name.
#include "kxxfer1.h"

int InitXferDlgDLL() { return 0; }

// The block comes without a size, so the caller must supply all kBlockSize bytes; null gives
// XFER_ERR_BLOCK.
int ConvertBatchDoc(void* block) { return xfer::ConvertBlock(static_cast<const uint8_t*>(block)); }

int DeInitXferDlgDLL() { return 0; }

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitXferDlgDLL)
  PELQUIN_EXPORT(2, ConvertBatchDoc)
  PELQUIN_EXPORT(3, DeInitXferDlgDLL)
PELQUIN_EXPORTS_END
