// The wrappers of the WIDGETS controls.
#include "gridwrap.h"

// Creates, borrows and releases the windows behind the control wrappers. The base class does the
// work and asks each derived class for its window class name, while a borrowed flag decides
// whether a handle is merely dropped or its window destroyed. The grid wrapper also looks up its
// window procedure, and refuses creation until that lookup succeeds.
IMPLEMENT_DYNAMIC(CHControl, CWnd)
IMPLEMENT_DYNAMIC(CHComb, CHControl)
IMPLEMENT_DYNAMIC(CHList, CHControl)
IMPLEMENT_DYNCREATE(CHGrid, CHControl)

namespace {
// One procedure slot per class, shared by all its windows.
WNDPROC g_combSuper = nullptr;
WNDPROC g_listSuper = nullptr;
WNDPROC g_gridSuper = nullptr;
}  // namespace

CHControl::~CHControl() {
  // Only a window the wrapper made or attached goes with it.
  if (m_bBorrowed) {
    // Cleared before the CWnd destructor runs, so that the base class finds no window to destroy.
    m_hWnd = nullptr;
    return;
  }
  if (HWND h = GetSafeHwnd()) {
    (void)h;
    DestroyWindow();
  }
}

BOOL CHControl::Create(LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(ClassName(), lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr)) return FALSE;
  // Runs only after the window exists, so an override may send messages to it.
  OnCreated();
  return TRUE;
}

BOOL CHControl::BorrowHwnd(HWND hWnd) {
  // Sets the handle directly instead of calling Attach, so the window is not entered in the MFC
  // handle map. Detach and GetSafeHwnd have to treat borrowed handles apart for this reason.
  m_hWnd = hWnd;
  m_bBorrowed = TRUE;
  return 1;
}

HWND CHControl::Detach() {
  if (m_bBorrowed) {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
  }
  return CWnd::Detach();
}

HWND CHControl::GetSafeHwnd() const {
  if (AfxIsNullObject(this)) return nullptr;
  if (m_bBorrowed) return m_hWnd;
  return CWnd::GetSafeHwnd();
}

WNDPROC* CHComb::GetSuperWndProcAddr() { return &g_combSuper; }
WNDPROC* CHList::GetSuperWndProcAddr() { return &g_listSuper; }

WNDPROC* CHGrid::GetSuperWndProcAddr() {
  // A failed lookup leaves the slot null, so the next call asks again; this lets the class be
  // registered later.
  if (!g_gridSuper) {
    WNDCLASS wc{};
    if (::GetClassInfo(AfxGetInstanceHandle(), WIDGETS_GRIDCLASS, &wc)) g_gridSuper = wc.lpfnWndProc;
  }
  return &g_gridSuper;
}

BOOL CHGrid::Create(LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (AfxIsNullObject(this) || !*GetSuperWndProcAddr()) return FALSE;
  return CHControl::Create(lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

CWnd* CHGrid::GetColumnEditor(int column) const {
  HWND editor = (HWND)Send(HGM_GETCOLUMNEDITOR, (WPARAM)column);
  if (!editor) return nullptr;
  switch (GetColumnEditType(column)) {
    // FromHandle may return a temporary MFC object, so callers should not keep the pointer.
    case 'c': case 'd': case 'e': case 'k': case 'l': return CWnd::FromHandle(editor);
    default: return nullptr;
  }
}
