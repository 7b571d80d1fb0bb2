// The class library's core: objects with run-time classes, exceptions,
// strings, files, geometry and the diagnostics macros.  Nothing here needs a
// window; afxwin.h adds the window classes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "windows.h"

#define afx_msg
#define AFXAPI
#define AFX_CDECL
#define AFX_DATA
#define AFX_STATIC static

// ---- Diagnostics -------------------------------------------------------------
// Release semantics throughout: ASSERT checks nothing, VERIFY still evaluates
// its expression, TRACE prints nothing.
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define DEBUG_ONLY(f) ((void)0)
inline void AFX_CDECL AfxTrace(LPCSTR, ...) {}
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
#define TRACE1(s, a) ((void)0)
#define TRACE2(s, a, b) ((void)0)
#define TRACE3(s, a, b, c) ((void)0)

class CObject;
class CArchive;
class CString;
class CDocument;

// ---- Run-time classes --------------------------------------------------------
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF: not serializable
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;

  CObject* CreateObject();  // null when the class has no dynamic creation
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // The class of that name among those declared with IMPLEMENT_*; null if none.
  static CRuntimeClass* FromName(LPCSTR lpszClassName);
};

// Enters a run-time class in the list FromName searches.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  BOOL IsSerializable() const;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  void operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass class##class_name; \
  virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

// Serializable classes keep their schema number; objects are not written
// with class tags (documents store their own values).
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                              \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), wSchema, pfnNew, \
                                                 RUNTIME_CLASS(base_class_name)};                         \
  static const AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);                         \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                    \
  CObject* class_name::CreateObject() { return new class_name; }          \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                   \
  CObject* class_name::CreateObject() { return new class_name; }                               \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// ---- Exceptions ----------------------------------------------------------------
// Thrown as pointers, as the class library always did; the TRY/CATCH macros
// sit on C++ exceptions and delete the caught object at the end of its CATCH
// block unless THROW_LAST passes it on.
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  void Delete() { delete this; }
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
};
class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
};
class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
};
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = none) : m_cause(cause) {}
  int m_cause;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG lOsError = -1) : m_cause(cause), m_lOsError(lOsError) {}
  int m_cause;
  LONG m_lOsError;
  std::string m_strFileName;

  static int ErrnoToException(int nErrno);
  static int OsErrorToException(LONG lOsError) { return ErrnoToException((int)lOsError); }
  static void ThrowErrno(int nErrno, LPCSTR lpszFileName = nullptr);
  static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr) { ThrowErrno((int)lOsError, lpszFileName); }
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowArchiveException(int cause);
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);

// Deletes a caught exception when its CATCH block ends.
struct AfxExceptionGuard {
  explicit AfxExceptionGuard(CException* e) : m_e(e) {}
  ~AfxExceptionGuard() {
    if (m_e) m_e->Delete();
  }
  CException* m_e;
};

#define TRY try {
#define CATCH(class_name, e)  \
  }                           \
  catch (class_name * e) {    \
    AfxExceptionGuard _afxExceptionGuard(e); \
    (void)e;
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST()                          \
  do {                                        \
    _afxExceptionGuard.m_e = nullptr;         \
    throw;                                    \
  } while (0)

// ---- Strings -----------------------------------------------------------------
class CString {
 public:
  CString() = default;
  CString(const CString& s) = default;
  CString(CString&& s) noexcept = default;
  CString(char ch, int nRepeat = 1);
  // A pointer made with MAKEINTRESOURCE loads that string resource.
  CString(LPCSTR lpsz);
  CString(LPCSTR lpch, int nLength);
  CString(const std::string& s) : m_str(s) {}
  ~CString() = default;

  int GetLength() const { return (int)m_str.size(); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  // Out of range: 0 (GetAt) or nothing changes (SetAt).
  char GetAt(int nIndex) const;
  char operator[](int nIndex) const { return GetAt(nIndex); }
  void SetAt(int nIndex, char ch);
  operator LPCSTR() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  CString& operator=(const CString& s) = default;
  CString& operator=(CString&& s) noexcept = default;
  CString& operator=(char ch);
  CString& operator=(LPCSTR lpsz);

  CString& operator+=(const CString& s);
  CString& operator+=(char ch);
  CString& operator+=(LPCSTR lpsz);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, char ch);
  friend CString operator+(char ch, const CString& a);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);

  int Compare(LPCSTR lpsz) const;
  int CompareNoCase(LPCSTR lpsz) const;
  int Collate(LPCSTR lpsz) const { return Compare(lpsz); }

  // Counts and positions are clamped to the string.
  CString Mid(int nFirst, int nCount) const;
  CString Mid(int nFirst) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCSTR lpszCharSet) const;
  CString SpanExcluding(LPCSTR lpszCharSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  void TrimLeft();
  void TrimRight();

  int Find(char ch) const;
  int Find(LPCSTR lpszSub) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR lpszCharSet) const;

  // A buffer of at least nMinBufLength characters and the end zero, holding
  // the string; ReleaseBuffer(-1) takes the length up to the first zero.
  LPSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPSTR GetBufferSetLength(int nNewLength);
  void FreeExtra() { m_str.shrink_to_fit(); }

  // From the current resource module (AfxGetResourceHandle); FALSE and
  // empty when there is no such string.
  BOOL LoadString(UINT nID);
  void Format(LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  void Format(UINT nFormatID, ...);
  void FormatV(LPCSTR lpszFormat, va_list argList);

  void AnsiToOem() {}
  void OemToAnsi() {}

 private:
  std::string m_str;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator<(LPCSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator>(LPCSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCSTR b);
bool operator<=(LPCSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCSTR b);
bool operator>=(LPCSTR a, const CString& b);

// The string resource nIDS with %1 (and %2) replaced.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
// %1..%9 of lpszFormat replaced by rglpsz[0..nString-1]; a number beyond
// nString is left as it stands.
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString);

// The module the class library loads resources from, and the program's own.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AfxGetInstanceHandle();

// ---- Time --------------------------------------------------------------------
class CTime {
 public:
  CTime() = default;
  CTime(time_t t) : m_time(t) {}
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  static CTime GetCurrentTime();
  time_t GetTime() const { return m_time; }
  int GetYear() const { return Local().tm_year + 1900; }
  int GetMonth() const { return Local().tm_mon + 1; }
  int GetDay() const { return Local().tm_mday; }
  int GetHour() const { return Local().tm_hour; }
  int GetMinute() const { return Local().tm_min; }
  int GetSecond() const { return Local().tm_sec; }
  int GetDayOfWeek() const { return Local().tm_wday + 1; }
  bool operator==(const CTime& t) const { return m_time == t.m_time; }
  bool operator!=(const CTime& t) const { return m_time != t.m_time; }
  bool operator<(const CTime& t) const { return m_time < t.m_time; }

 private:
  struct tm Local() const;
  time_t m_time = 0;
};

// ---- Files -------------------------------------------------------------------
struct CFileStatus {
  CTime m_ctime;
  CTime m_mtime;
  CTime m_atime;
  LONG m_size;
  BYTE m_attribute;  // the DOS attribute bits (CFile::Attribute)
  char m_szFullName[_MAX_PATH];
};

// A binary file over a POSIX descriptor.  Errors of reading, writing and
// seeking throw CFileException; Open reports them in its pError instead.
class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = (int)0x8000
  };
  enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  enum { hFileNull = -1 };

  CFile() = default;
  explicit CFile(int hFile) : m_hFile((UINT)hFile) {}
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);  // throws CFileException
  ~CFile() override;

  UINT m_hFile = (UINT)hFileNull;

  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual LONG Seek(LONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  DWORD SeekToEnd() { return (DWORD)Seek(0, end); }
  virtual DWORD GetPosition() const;
  virtual DWORD GetLength() const;
  virtual void SetLength(DWORD dwNewLen);
  virtual void Flush();
  virtual void Close();
  virtual void Abort();  // closes without throwing
  BOOL GetStatus(CFileStatus& rStatus) const;
  CString GetFilePath() const;

  static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
  static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
  static void Remove(LPCSTR lpszFileName);

 protected:
  std::string m_strFileName;
  bool m_bCloseOnDelete = false;
};

// ---- Archives ----------------------------------------------------------------
// Binary storing and loading of values through a CFile, little-endian.
class CArchive {
 public:
  enum Mode { store = 0, load = 1 };
  CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }
  UINT Read(void* lpBuf, UINT nMax) { return m_pFile->Read(lpBuf, nMax); }
  void Write(const void* lpBuf, UINT nMax) { m_pFile->Write(lpBuf, nMax); }
  void Flush() { m_pFile->Flush(); }
  void Close() {}

  CArchive& operator<<(BYTE by);
  CArchive& operator<<(WORD w);
  CArchive& operator<<(LONG l);
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(const CString& s);
  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(LONG& l);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(CString& s);  // a length byte (0xFF: a length word follows), then the text

  CDocument* m_pDocument = nullptr;

 private:
  void ReadExact(void* p, UINT n);
  CFile* m_pFile;
  UINT m_nMode;
};
