// 64-bit arithmetic on (low, high) pairs.  The work is done on unsigned
// 64-bit values so that wrapping is defined; the pairs are read as signed.
#include "compat.h"

#include <cmath>

namespace {

uint64_t Join(DWORD low, DWORD high) { return (uint64_t(high) << 32) | low; }

void Split(uint64_t v, DWORD* low, DWORD* high) {
  if (low) *low = DWORD(v);
  if (high) *high = DWORD(v >> 32);
}

}  // namespace

double Int64ToDouble(DWORD low, DWORD high) { return double(int64_t(Join(low, high))); }

BOOL Int64FromDouble(double value, DWORD* low, DWORD* high) {
  // -2^63 is representable; 2^63 is not.
  if (std::isnan(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0) {
    Split(0, low, high);
    return 0;
  }
  Split(uint64_t(int64_t(value)), low, high);
  return 1;
}

void Int64Add(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high) {
  Split(Join(aLow, aHigh) + Join(bLow, bHigh), low, high);
}

void Int64Sub(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high) {
  Split(Join(aLow, aHigh) - Join(bLow, bHigh), low, high);
}

void Int64Mul(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high) {
  Split(Join(aLow, aHigh) * Join(bLow, bHigh), low, high);
}

BOOL Int64Div(DWORD aLow, DWORD aHigh, DWORD bLow, DWORD bHigh, DWORD* low, DWORD* high) {
  uint64_t a = Join(aLow, aHigh), b = Join(bLow, bHigh);
  if (b == 0) {
    Split(0, low, high);
    return 0;
  }
  bool negA = int64_t(a) < 0, negB = int64_t(b) < 0;
  uint64_t ua = negA ? 0 - a : a, ub = negB ? 0 - b : b;
  uint64_t q = ua / ub;  // magnitude division truncates toward zero
  Split(negA != negB ? 0 - q : q, low, high);
  return 1;
}
