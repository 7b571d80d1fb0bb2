// String helpers with their Windows meanings.  Null pointers are taken as
// empty texts rather than crashing.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kernel/kernel_internal.h"

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) src = "";
  memmove(dst, src, strlen(src) + 1);
  return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size) {
  if (!dst || size <= 0) return dst;
  if (!src) src = "";
  size_t n = strnlen(src, size_t(size - 1));
  memmove(dst, src, n);
  dst[n] = 0;
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) return dst;
  memmove(dst + strlen(dst), src, strlen(src) + 1);
  return dst;
}

int lstrlen(LPCSTR s) { return s ? int(strlen(s)) : 0; }

int lstrcmp(LPCSTR a, LPCSTR b) {
  int c = strcmp(a ? a : "", b ? b : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  int c = strcasecmp(a ? a : "", b ? b : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {

constexpr size_t kMaxOut = 1024;  // Windows writes at most 1024 bytes

void Append(char* buf, size_t* len, const char* s, size_t n) {
  size_t room = kMaxOut - 1 - *len;
  if (n > room) n = room;
  memcpy(buf + *len, s, n);
  *len += n;
}

}  // namespace

// The Windows conversions are taken one by one: each argument is fetched by
// its Windows type (a "long" is 32 bits, as a LONG or DWORD argument is) and
// formatted alone, so no conversion reads an argument of another size.
int wvsprintf(LPSTR buf, LPCSTR fmt, va_list args) {
  if (!buf) return 0;
  size_t len = 0;
  if (!fmt) fmt = "";
  for (const char* p = fmt; *p && len < kMaxOut - 1;) {
    if (*p != '%') {
      Append(buf, &len, p, 1);
      ++p;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      Append(buf, &len, "%", 1);
      ++p;
      continue;
    }
    std::string spec = "%";
    while (*p && strchr("-#0 +", *p)) spec += *p++;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) spec += *p++, ++digits;
    if (*p == '.') {
      spec += *p++;
      digits = 0;
      while (*p >= '0' && *p <= '9' && digits < 4) spec += *p++, ++digits;
    }
    while (*p == 'l' || *p == 'L' || *p == 'h') ++p;  // Windows sizes: all 32 bits
    char conv = *p;
    char piece[kMaxOut];
    int n = -1;
    switch (conv) {
      case 'd':
      case 'i':
        n = snprintf(piece, sizeof piece, (spec + "d").c_str(), va_arg(args, int));
        break;
      case 'u':
      case 'x':
      case 'X':
        n = snprintf(piece, sizeof piece, (spec + conv).c_str(), va_arg(args, unsigned));
        break;
      case 'c':
        n = snprintf(piece, sizeof piece, (spec + "c").c_str(), va_arg(args, int));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        n = snprintf(piece, sizeof piece, (spec + "s").c_str(), s ? s : "(null)");
        break;
      }
      default:
        break;
    }
    if (n < 0) {  // not a Windows conversion: the text is kept as it stands
      size_t k = size_t((conv ? p + 1 : p) - start);
      Append(buf, &len, start, k);
      p = conv ? p + 1 : p;
      continue;
    }
    Append(buf, &len, piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
    ++p;
  }
  buf[len] = 0;
  return int(len);
}

int wsprintf(LPSTR buf, LPCSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = wvsprintf(buf, fmt, args);
  va_end(args);
  return n;
}

// A pointer whose high bits are zero carries one character, as Windows
// allowed; only ASCII letters change, so UTF-8 texts pass unharmed.
LPSTR AnsiUpper(LPSTR s) {
  if (IS_INTRESOURCE(s)) {
    unsigned c = unsigned((uintptr_t)s & 0xFF);
    if (c >= 'a' && c <= 'z') c -= 32;
    return (LPSTR)(uintptr_t)c;
  }
  for (char* p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
  return s;
}

LPSTR AnsiLower(LPSTR s) {
  if (IS_INTRESOURCE(s)) {
    unsigned c = unsigned((uintptr_t)s & 0xFF);
    if (c >= 'A' && c <= 'Z') c += 32;
    return (LPSTR)(uintptr_t)c;
  }
  for (char* p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p + 32);
  return s;
}

void Yield() {}
