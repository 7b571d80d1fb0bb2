// The modem reply matcher on any replies: the input gives a table of up to
// ten texts, then the bytes the modem sends, read in pieces of any size.
// A match names an entry of the table, and no entry's place runs past its
// text, whatever the bytes.
#include "modemcall.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static CModemCallHandler handler;
  MODEMMATCHENTRY table[11];
  std::memset(table, 0, sizeof table);
  size_t at = 0;
  const int entries = 1 + data[at++] % 10;
  for (int e = 0; e < entries; ++e) {
    size_t len = at < size ? data[at++] % (sizeof table[e].text) : 0;
    if (len > size - at) len = size - at;
    std::memcpy(table[e].text, data + at, len);
    at += len;
    table[e].length = len ? uint16_t(len) : MC_NOTEXT;
  }
  const unsigned long flags = (at < size && (data[at++] & 1)) ? MCF_SKIPBLANKS : 0;
  while (at < size) {
    size_t piece = 1 + data[at++] % 59;
    if (piece > size - at) piece = size - at;
    const int r = handler.MatchResponse(flags, reinterpret_cast<const char*>(data + at), int(piece), table);
    if (r != MCR_NOMATCH && (r < 0 || r >= entries)) __builtin_trap();
    for (int e = 0; e < entries; ++e)
      if (table[e].length != MC_NOTEXT && table[e].position >= table[e].length) __builtin_trap();
    at += piece;
  }
  return 0;
}
