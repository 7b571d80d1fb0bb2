// CString over std::string, with the string-resource helpers.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "afx.h"

// A string class that keeps its text in one std::string, and loads and formats text from string
// resources. Pointer arguments whose value lies in the resource id range are taken as ids and go
// through LoadString, and a null pointer counts as empty text or as nothing to do. Positions and
// lengths out of range are clamped or ignored, not reported. Callers may write into the text
// directly through GetBuffer and must then call ReleaseBuffer to set the length again. The
// resource forms of the formatters load their pattern first and share one routine with the plain
// forms.
CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign((size_t)nRepeat, ch);
}

// A pointer small enough to be a resource id is not read as text but loaded as that string; if the
// load fails the string stays empty.
CString::CString(LPCSTR lpsz) {
  if (lpsz && IS_INTRESOURCE(lpsz)) LoadString((UINT)(uintptr_t)lpsz);
  else if (lpsz) m_str = lpsz;
}

CString::CString(LPCSTR lpch, int nLength) {
  if (lpch && nLength > 0) m_str.assign(lpch, (size_t)nLength);
}

// An index outside the text gives 0, so a loop may read one past the end as a terminator.
char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || (size_t)nIndex >= m_str.size()) return 0;
  return m_str[(size_t)nIndex];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex >= 0 && (size_t)nIndex < m_str.size()) m_str[(size_t)nIndex] = ch;
}

// The result has length 1 even when ch is 0.
CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

CString& CString::operator=(LPCSTR lpsz) {
  if (!lpsz) m_str.clear();
  else if (IS_INTRESOURCE(lpsz)) LoadString((UINT)(uintptr_t)lpsz);
  else m_str.assign(lpsz);  // assign copes with lpsz pointing into m_str
  return *this;
}

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}
CString& CString::operator+=(char ch) {
  m_str += ch;
  return *this;
}
CString& CString::operator+=(LPCSTR lpsz) {
  if (lpsz) m_str.append(lpsz);
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, char ch) { return CString(a.m_str + ch); }
CString operator+(char ch, const CString& a) { return CString(ch + a.m_str); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.m_str + (b ? b : "")); }
CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.m_str); }

// A null pointer compares like an empty string. The comparison works on C strings, so it stops at
// a zero character inside the text; the operators below inherit both rules.
int CString::Compare(LPCSTR lpsz) const { return std::strcmp(m_str.c_str(), lpsz ? lpsz : ""); }
int CString::CompareNoCase(LPCSTR lpsz) const { return strcasecmp(m_str.c_str(), lpsz ? lpsz : ""); }

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
// With the plain pointer on the left the operands are swapped and the test is turned round: a < b
// is asked as b.Compare(a) > 0.
bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

// A negative start is moved to 0 without shortening the count, so Mid(-2, 3) of "abcdef" is "abc".
// A count running past the end is cut by substr, and a start at or beyond the end gives an empty
// string.
CString CString::Mid(int nFirst, int nCount) const {
  if (nFirst < 0) nFirst = 0;
  if (nCount <= 0 || (size_t)nFirst >= m_str.size()) return CString();
  return CString(m_str.substr((size_t)nFirst, (size_t)nCount));
}
// The full length as count is more than enough from any start, as the surplus is cut off.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }
CString CString::Left(int nCount) const { return Mid(0, nCount); }
CString CString::Right(int nCount) const {
  if (nCount <= 0) return CString();
  if (nCount >= GetLength()) return *this;
  return CString(m_str.substr(m_str.size() - (size_t)nCount));
}

// Takes the leading run of characters found in the set: "123abc" with the set "0123456789" gives
// "123". A null set gives an empty string here, but the whole text in SpanExcluding.
CString CString::SpanIncluding(LPCSTR lpszCharSet) const {
  if (!lpszCharSet) return CString();
  return Left((int)std::strspn(m_str.c_str(), lpszCharSet));
}
CString CString::SpanExcluding(LPCSTR lpszCharSet) const {
  if (!lpszCharSet) return *this;
  return Left((int)std::strcspn(m_str.c_str(), lpszCharSet));
}

void CString::MakeUpper() {
  // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
  // char above 127 can have.
  for (char& c : m_str) c = (char)std::toupper((unsigned char)c);
}
void CString::MakeLower() {
  for (char& c : m_str) c = (char)std::tolower((unsigned char)c);
}
void CString::MakeReverse() { std::reverse(m_str.begin(), m_str.end()); }
// Counts the leading white space first and erases it in one step; a text of nothing but white
// space ends up empty.
void CString::TrimLeft() {
  size_t i = 0;
  while (i < m_str.size() && std::isspace((unsigned char)m_str[i])) ++i;
  m_str.erase(0, i);
}
void CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && std::isspace((unsigned char)m_str[n - 1])) --n;
  m_str.resize(n);
}

int CString::Find(char ch) const {
  size_t p = m_str.find(ch);
  return p == std::string::npos ? -1 : (int)p;
}
int CString::Find(LPCSTR lpszSub) const {
  if (!lpszSub) return -1;
  size_t p = m_str.find(lpszSub);
  return p == std::string::npos ? -1 : (int)p;
}
int CString::ReverseFind(char ch) const {
  size_t p = m_str.rfind(ch);
  return p == std::string::npos ? -1 : (int)p;
}
// An empty set is treated like a null one and finds nothing.
int CString::FindOneOf(LPCSTR lpszCharSet) const {
  if (!lpszCharSet || !*lpszCharSet) return -1;
  size_t p = m_str.find_first_of(lpszCharSet);
  return p == std::string::npos ? -1 : (int)p;
}

// The pointer stays valid until the string next changes its size. A smaller or zero request leaves
// the text as it is, so the buffer has room for at least the current length.
LPSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > 0 && (size_t)nMinBufLength > m_str.size()) {
    // Room beyond the text is zero-filled, so a caller's text that stops
    // short still ends where ReleaseBuffer looks for the end.
    m_str.resize((size_t)nMinBufLength, '\0');
  }
  return m_str.data();
}

// A negative length means the text ends at its first zero character; otherwise the length is taken
// as given but can't grow the string.
void CString::ReleaseBuffer(int nNewLength) {
  size_t n;
  if (nNewLength < 0) n = ::strnlen(m_str.c_str(), m_str.size());
  else n = std::min(m_str.size(), (size_t)nNewLength);
  m_str.resize(n);
}

// Unlike GetBuffer this also shortens the text, so the length is exactly the one asked for, with
// new characters set to zero.
LPSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  m_str.resize((size_t)nNewLength, '\0');
  return m_str.data();
}

// Returns FALSE and leaves the string empty when nothing was loaded.
BOOL CString::LoadString(UINT nID) {
  std::vector<char> buf(256);
  for (;;) {
    int n = ::LoadString(AfxGetResourceHandle(), nID, buf.data(), (int)buf.size());
    if (n <= 0) {
      m_str.clear();
      return FALSE;
    }
    // A result that fills the buffer may have been cut, so 254 characters are accepted from 256
    // bytes but 255 lead to another try. The sizes run 256, 1024, 4096, 16384 and 65536, and the
    // last is accepted as it is.
    if ((size_t)n < buf.size() - 1 || buf.size() >= 65536) {
      m_str.assign(buf.data(), (size_t)n);
      return TRUE;
    }
    buf.resize(buf.size() * 4);  // it may have been cut: try a larger buffer
  }
}

// Formats twice, once to measure and once to write. A null format or a formatting error leaves the
// string empty.
void CString::FormatV(LPCSTR lpszFormat, va_list argList) {
  if (!lpszFormat) {
    m_str.clear();
    return;
  }
  va_list copy;
  // The measuring call uses up its argument list, so it works on a copy and argList is still fresh
  // for the second call.
  va_copy(copy, argList);
  int n = std::vsnprintf(nullptr, 0, lpszFormat, copy);
  va_end(copy);
  if (n < 0) {
    m_str.clear();
    return;
  }
  // The text is built apart from m_str, because an argument may point into this very string.
  std::string out((size_t)n, '\0');
  std::vsnprintf(out.data(), (size_t)n + 1, lpszFormat, argList);
  m_str = std::move(out);
}

void CString::Format(LPCSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatV(lpszFormat, args);
  va_end(args);
}

void CString::Format(UINT nFormatID, ...) {
  CString fmt;
  fmt.LoadString(nFormatID);
  va_list args;
  va_start(args, nFormatID);
  FormatV(fmt, args);
  va_end(args);
}

// Replaces %1 to %9 by the strings given. With two strings, "%1 of %2" is filled in, while a "%3"
// stays in the text as it is; a null entry removes its marker.
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString) {
  std::string out;
  for (LPCSTR p = lpszFormat ? lpszFormat : ""; *p; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      if (i < nString && rglpsz) {
        if (rglpsz[i]) out += rglpsz[i];
        ++p;
        continue;
      }
    }
    out += *p;
  }
  // The target is assigned last, so the format and the arguments may point into rString.
  rString = CString(out);
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
  CString fmt;
  fmt.LoadString(nIDS);
  AfxFormatStrings(rString, fmt, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
  CString fmt;
  fmt.LoadString(nIDS);
  LPCSTR args[2] = {lpsz1, lpsz2};
  AfxFormatStrings(rString, fmt, args, 2);
}
