// CFile over POSIX descriptors, CTime and CArchive.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "afx.h"

// Wraps a POSIX descriptor as a file object and turns errno values into file exceptions. Open
// stores the descriptor in m_hFile once its checks, lock and truncation have succeeded; reading,
// writing and seeking work on it, and Close or Abort set it back to hFileNull. Read, Write, Seek
// and the length calls report failure by throwing, while Open and both GetStatus forms return
// FALSE. The archive operators lay numbers out low byte first and put a length before a string, so
// values must be read back in the order and types they were written.
IMPLEMENT_DYNAMIC(CFile, CObject)

int CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    // Open's non-blocking flock fails with this when another open holds a conflicting lock.
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return diskFull;
    default: return generic;
  }
}

// Keeps both the mapped cause and the raw errno. Callers count on it not returning: Read, for one,
// would go on to add a negative count to its total.
void CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName) {
  AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) {
  CFileException e;
  // Open stores no descriptor when it fails, so throwing from the constructor, after which no
  // destructor runs, leaks nothing.
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, lpszFileName);
}

CFile::~CFile() {
  // Abort rather than Close, because Close can throw and a destructor must not. With
  // m_bCloseOnDelete false the descriptor stays open.
  if (m_hFile != (UINT)hFileNull && m_bCloseOnDelete) Abort();
}

// Share modes are kept with flock: an exclusive open takes the lock alone,
// every other open shares it, so an exclusive open and any other open of the
// same file exclude each other (within this program too).  The finer deny
// modes share with one another.
BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // Takes the error as an argument because a later call, such as close, may overwrite errno.
  auto fail = [&](int err) {
    if (pError) {
      pError->m_cause = CFileException::ErrnoToException(err);
      pError->m_lOsError = err;
      pError->m_strFileName = lpszFileName ? lpszFileName : "";
    }
    return FALSE;
  };
  // A file already open here is given up first, even if the new open then fails.
  if (m_hFile != (UINT)hFileNull) Abort();
  if (!lpszFileName || !*lpszFileName) return fail(ENOENT);
  int flags = O_CLOEXEC;
  // The low two bits choose the access; the one value of the four without a case is refused.
  switch (nOpenFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: return fail(EINVAL);
  }
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  // Truncation waits until the share lock is held, so a refused open cannot
  // empty a file another open is using.
  bool truncate = (flags & O_TRUNC) != 0;
  flags &= ~O_TRUNC;
  // The process umask reduces 0666 for a newly created file.
  int fd = ::open(lpszFileName, flags, 0666);
  if (fd < 0) return fail(errno);
  struct stat st;
  // POSIX lets a directory be opened for reading, so that case has to be caught by hand.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(EISDIR);
  }
  int lock = (nOpenFlags & 0x70) == shareExclusive ? LOCK_EX : LOCK_SH;
  // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to this open and
  // goes when its descriptor is closed.
  if (flock(fd, lock | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err == EWOULDBLOCK ? EWOULDBLOCK : err);
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  // The members change only now, after the last step that can fail.
  m_hFile = (UINT)fd;
  m_bCloseOnDelete = true;
  m_strFileName = lpszFileName;
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (m_hFile == (UINT)hFileNull || !lpBuf) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
  // A single read may deliver less than asked, so the loop goes on to the full count or end of
  // file. With 4 bytes left and 10 wanted, it gets 4, then 0, and returns 4.
  size_t done = 0;
  while (done < nCount) {
    ssize_t n = ::read((int)m_hFile, (char*)lpBuf + done, nCount - done);
    if (n < 0) {
      // A signal arrived before any data moved; the same request is simply repeated.
      if (errno == EINTR) continue;
      CFileException::ThrowErrno(errno, m_strFileName.c_str());
    }
    if (n == 0) break;
    done += (size_t)n;
  }
  return (UINT)done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (m_hFile == (UINT)hFileNull || !lpBuf) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
  size_t done = 0;
  while (done < nCount) {
    ssize_t n = ::write((int)m_hFile, (const char*)lpBuf + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowErrno(errno, m_strFileName.c_str());
    }
    // Without this a write that makes no progress would loop for ever; it is reported as a full
    // disk.
    if (n == 0) CFileException::ThrowErrno(ENOSPC, m_strFileName.c_str());
    done += (size_t)n;
  }
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  if (m_hFile == (UINT)hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
  int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
  if (whence < 0) CFileException::ThrowErrno(EINVAL, m_strFileName.c_str());
  off_t cur = lseek((int)m_hFile, 0, SEEK_CUR);
  off_t r = lseek((int)m_hFile, lOff, whence);
  if (r < 0) CFileException::ThrowErrno(errno, m_strFileName.c_str());
  if (r > LONG_MAX) {  // beyond what the position can report: stay where we were
    lseek((int)m_hFile, cur, SEEK_SET);
    CFileException::ThrowErrno(EOVERFLOW, m_strFileName.c_str());
  }
  return (LONG)r;
}

DWORD CFile::GetPosition() const {
  if (m_hFile == (UINT)hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
  off_t r = lseek((int)m_hFile, 0, SEEK_CUR);
  if (r < 0) CFileException::ThrowErrno(errno, m_strFileName.c_str());
  return (DWORD)r;
}

DWORD CFile::GetLength() const {
  if (m_hFile == (UINT)hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
  struct stat st;
  if (fstat((int)m_hFile, &st) != 0) CFileException::ThrowErrno(errno, m_strFileName.c_str());
  return (DWORD)st.st_size;
}

void CFile::SetLength(DWORD dwNewLen) {
  if (m_hFile == (UINT)hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
  // Growing the file fills the new part with zeros. The file position stays where it was, even if
  // that is now past the end.
  if (ftruncate((int)m_hFile, (off_t)dwNewLen) != 0) CFileException::ThrowErrno(errno, m_strFileName.c_str());
}

void CFile::Flush() {
  if (m_hFile == (UINT)hFileNull) return;
  // EINVAL and EROFS mean the descriptor has nothing that can be synced, such as a pipe, so they
  // don't count as failures.
  if (fsync((int)m_hFile) != 0 && errno != EINVAL && errno != EROFS)
    CFileException::ThrowErrno(errno, m_strFileName.c_str());
}

void CFile::Close() {
  if (m_hFile == (UINT)hFileNull) return;
  int fd = (int)m_hFile;
  // Cleared before the close, so that if the close fails and throws, the destructor won't close
  // the same number again, which might by then belong to another file.
  m_hFile = (UINT)hFileNull;
  m_bCloseOnDelete = false;
  if (::close(fd) != 0) CFileException::ThrowErrno(errno, m_strFileName.c_str());
}

void CFile::Abort() {
  // Does the work of Close but ignores the result, which lets the destructor and Open use it
  // without an exception.
  if (m_hFile == (UINT)hFileNull) return;
  ::close((int)m_hFile);
  m_hFile = (UINT)hFileNull;
  m_bCloseOnDelete = false;
}

CString CFile::GetFilePath() const { return CString(m_strFileName); }

static void FillStatus(const struct stat& st, CFileStatus& s) {
  s.m_ctime = CTime(st.st_ctime);
  s.m_mtime = CTime(st.st_mtime);
  s.m_atime = CTime(st.st_atime);
  // A 32-bit size: a larger file reads as the largest it can say.
  constexpr off_t kMaxSize = std::numeric_limits<LONG>::max();
  // A file of 3,221,225,472 bytes is reported as 2,147,483,647.
  s.m_size = st.st_size > kMaxSize ? LONG(kMaxSize) : LONG(st.st_size);
  s.m_attribute = 0;
  if (S_ISDIR(st.st_mode)) s.m_attribute |= CFile::directory;
  // Looks at the owner's write bit, not at whether this process may write.
  if (!(st.st_mode & S_IWUSR)) s.m_attribute |= CFile::readOnly;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  // Cleared first, so a FALSE return leaves no values from an earlier call.
  rStatus = CFileStatus{};
  struct stat st;
  if (m_hFile == (UINT)hFileNull || fstat((int)m_hFile, &st) != 0) return FALSE;
  FillStatus(st, rStatus);
  lstrcpyn(rStatus.m_szFullName, m_strFileName.c_str(), sizeof rStatus.m_szFullName);
  return TRUE;
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
  rStatus = CFileStatus{};
  struct stat st;
  if (!lpszFileName || stat(lpszFileName, &st) != 0) return FALSE;
  FillStatus(st, rStatus);
  char full[PATH_MAX];
  // The full name has links resolved; if that fails, the name is kept as given.
  if (realpath(lpszFileName, full)) lstrcpyn(rStatus.m_szFullName, full, sizeof rStatus.m_szFullName);
  else lstrcpyn(rStatus.m_szFullName, lpszFileName, sizeof rStatus.m_szFullName);
  const char* base = std::strrchr(lpszFileName, '/');
  // Tests the first character after the last slash: "dir/.cfg" and ".cfg" are hidden, "dir/cfg" is
  // not.
  if ((base ? base[1] : lpszFileName[0]) == '.') rStatus.m_attribute |= hidden;
  return TRUE;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  if (!lpszOldName || !lpszNewName) CFileException::ThrowErrno(ENOENT, lpszOldName);
  // DOS refused to rename over an existing file; keep that, so a rename
  // never silently destroys another file.
  struct stat st;
  // lstat also finds a link whose target is gone, which stat would report as absent.
  if (lstat(lpszNewName, &st) == 0) CFileException::ThrowErrno(EEXIST, lpszOldName);
  if (::rename(lpszOldName, lpszNewName) != 0) CFileException::ThrowErrno(errno, lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
  if (!lpszFileName || ::unlink(lpszFileName) != 0) CFileException::ThrowErrno(lpszFileName ? errno : ENOENT, lpszFileName);
}

// ---- CTime ---------------------------------------------------------------------
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  m_time = time_t(PelquinLocalTime(nYear, nMonth, nDay, nHour, nMin, nSec));
}

CTime CTime::GetCurrentTime() { return CTime((time_t)PelquinTime()); }

struct tm CTime::Local() const {
  struct tm t {};
  localtime_r(&m_time, &t);
  return t;
}

// ---- CArchive ------------------------------------------------------------------
void CArchive::ReadExact(void* p, UINT n) {
  // Turns a short read into an exception, so the >> operators don't build values from missing
  // bytes. A count of 0 passes, as an empty string needs.
  if (m_pFile->Read(p, n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
}

CArchive& CArchive::operator<<(BYTE by) {
  Write(&by, 1);
  return *this;
}
CArchive& CArchive::operator<<(WORD w) {
  // Shifts fix the order whatever the machine's own: 0x1234 is stored as 34 12.
  BYTE b[2] = {BYTE(w), BYTE(w >> 8)};
  Write(b, 2);
  return *this;
}
CArchive& CArchive::operator<<(DWORD dw) {
  BYTE b[4] = {BYTE(dw), BYTE(dw >> 8), BYTE(dw >> 16), BYTE(dw >> 24)};
  Write(b, 4);
  return *this;
}
CArchive& CArchive::operator<<(LONG l) { return *this << (DWORD)l; }
CArchive& CArchive::operator<<(const CString& s) {
  // A length byte, or 0xFF and a length word for longer texts.
  int n = s.GetLength();
  // The word FFFF is not used as a length; longer texts are cut to 65534 bytes.
  if (n > 0xFFFE) n = 0xFFFE;
  // 0xFF is the marker, so 254 is the longest length that fits the single byte. A length of 300 is
  // stored as FF 2C 01.
  if (n < 0xFF) *this << (BYTE)n;
  else *this << (BYTE)0xFF << (WORD)n;
  Write((LPCSTR)s, (UINT)n);
  return *this;
}
CArchive& CArchive::operator>>(BYTE& by) {
  ReadExact(&by, 1);
  return *this;
}
CArchive& CArchive::operator>>(WORD& w) {
  BYTE b[2];
  ReadExact(b, 2);
  w = WORD(b[0] | b[1] << 8);
  return *this;
}
CArchive& CArchive::operator>>(DWORD& dw) {
  BYTE b[4];
  ReadExact(b, 4);
  // Each byte is widened before its shift; b[3] << 24 as an int could run into the sign bit.
  dw = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
  return *this;
}
CArchive& CArchive::operator>>(LONG& l) {
  DWORD dw;
  *this >> dw;
  l = (LONG)dw;
  return *this;
}
CArchive& CArchive::operator>>(CString& s) {
  BYTE b;
  *this >> b;
  UINT n = b;
  // A length of 255 also arrives in this form, as FF FF 00.
  if (b == 0xFF) {
    WORD w;
    *this >> w;
    n = w;
  }
  std::string text(n, '\0');
  ReadExact(text.data(), n);
  s = CString(text);
  return *this;
}
