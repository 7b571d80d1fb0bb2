// Directory search filling the Win32-shaped find record over the DOS search.
#include "compat.h"

namespace {
// Everything but volume labels.
constexpr UINT kSearchAttributes = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH;
// Also the answer for null arguments and for any failure of the DOS search, so callers cannot tell
// these from an empty result.
constexpr DWORD kNoMatch = 2;
}  // namespace

DWORD Win16FindFirstFile(WORD* handleFlag, LPCSTR pattern, WIN16_FIND_DATA* fd) {
  if (handleFlag) *handleFlag = 0;
  if (!pattern || !fd) return kNoMatch;
  // Callers build DOS-style patterns ("%s\\*.cvr"): a backslash separates
  // folders here as it did there.
  std::string pat = pattern;
  for (char& c : pat)
    if (c == '\\') c = '/';
  DOSFINDDATA dos{};
  if (DosFindFirst(pat.c_str(), kSearchAttributes, &dos) != 0) return kNoMatch;
  // The conversion's answer is ignored: a file with an impossible date is still a match, with zero
  // times.
  FindDataFromDos(&dos, fd);
  if (handleFlag) *handleFlag = 1;
  return 0;
}

DWORD Win16FindNextFile(WORD handleFlag, WIN16_FIND_DATA* fd) {
  if (handleFlag == 0 || !fd) return kNoMatch;
  DOSFINDDATA dos{};
  // The search position travels in the record's DOS state bytes, so the caller must pass back the
  // record the previous call filled. When nothing more matches, it is left unchanged.
  FindDataToDos(fd, &dos);
  if (DosFindNext(&dos) != 0) return kNoMatch;
  FindDataFromDos(&dos, fd);
  return 0;
}

DWORD Win16FindClose(WORD) { return 0; }

CFindFile::CFindFile() : m_hFind(0), m_nResult(0) {}

CFindFile::CFindFile(LPCSTR pattern, WIN16_FIND_DATA* fd) : m_hFind(0), m_nResult(0) { FindFirst(pattern, fd); }

CFindFile::~CFindFile() {
  if (m_hFind) Win16FindClose(m_hFind);
}

DWORD CFindFile::FindFirst(LPCSTR pattern, WIN16_FIND_DATA* fd) {
  if (m_hFind) {
    DWORD r = Win16FindClose(m_hFind);
    if (r != 0) return r;
    m_hFind = 0;
  }
  m_nResult = WORD(Win16FindFirstFile(&m_hFind, pattern, fd));
  return m_nResult;
}

DWORD CFindFile::FindNext(WIN16_FIND_DATA* fd) {
  if (!m_hFind) return 1;
  // Once a search has failed, the stored result is returned and fd is not touched.
  if (m_nResult == 0) m_nResult = WORD(Win16FindNextFile(m_hFind, fd));
  return m_nResult;
}
