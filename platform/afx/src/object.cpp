// Run-time classes, exceptions, collections' class records and the resource
// module of the class library.
#include <cstring>
#include <vector>

#include "afx.h"
#include "afxcoll.h"

namespace {
// Holds the class records behind run-time type tests and creation by name, the helpers that throw
// the library's exceptions, and the resource handle. Each AFX_CLASSINIT object adds a record to
// one list, which FromName searches, while IsKindOf follows a record's base links instead. The
// list is a static inside a function, so it exists when the first registration runs, whatever
// order the source files are initialised in.
std::vector<CRuntimeClass*>& ClassList() {
  static std::vector<CRuntimeClass*> list;
  return list;
}
HINSTANCE g_resourceHandle = nullptr;
bool g_resourceHandleSet = false;
}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) { ClassList().push_back(pNewClass); }

CObject* CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) return nullptr;
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  // The walk begins at the class itself, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (!lpszClassName) return nullptr;
  // No AFX_CLASSINIT registers CObject's record, so its name is tested apart from the list.
  if (std::strcmp(lpszClassName, "CObject") == 0) return &CObject::classCObject;
  for (CRuntimeClass* c : ClassList())
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  return nullptr;
}

CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};
CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
// A schema of 0xFFFF marks a class that cannot be serialized, as in CObject's own record.
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
void CObject::Serialize(CArchive&) {}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

void AfxThrowMemoryException() { throw new CMemoryException; }
// These helpers throw pointers to heap objects, so a handler catches a pointer type, and whoever
// ends the exception must free it.
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowArchiveException(int cause) { throw new CArchiveException(cause); }
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
  CFileException* e = new CFileException(cause, lOsError);
  if (lpszFileName) e->m_strFileName = lpszFileName;
  throw e;
}

IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CByteArray, CObject)
IMPLEMENT_DYNAMIC(CWordArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)

// Until a program or library sets it, resources come from the program.
HINSTANCE AfxGetResourceHandle() { return g_resourceHandleSet ? g_resourceHandle : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE hInstResource) {
  g_resourceHandle = hInstResource;
  // The separate flag lets a null handle be set on purpose without falling back to the program's.
  g_resourceHandleSet = true;
}
HINSTANCE AfxGetInstanceHandle() { return PelquinCurrentInstance(); }
