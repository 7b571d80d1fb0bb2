// Little-endian and big-endian fields of file records, read and written at
// fixed offsets of a byte buffer; never through a compiler's struct layout.
#pragma once

#include "win/bytes.h"

namespace imaging {

inline uint16_t GetLE16(const uint8_t* p) { return le::Get16(p); }
inline uint32_t GetLE32(const uint8_t* p) { return le::Get32(p); }
inline uint16_t GetBE16(const uint8_t* p) { return le::GetBE16(p); }
inline uint32_t GetBE32(const uint8_t* p) { return le::GetBE32(p); }
inline void PutLE16(uint8_t* p, uint16_t v) { le::Put16(p, v); }
inline void PutLE32(uint8_t* p, uint32_t v) { le::Put32(p, v); }

}  // namespace imaging
