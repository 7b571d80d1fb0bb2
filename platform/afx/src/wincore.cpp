// Command targets, message maps, CWnd and its handle maps, CCmdUI, menus and
// the drawing objects.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "afxwin.h"
#include "afximpl.h"

// ---- Handle maps -----------------------------------------------------------------
// Permanent objects are the program's own; temporary ones stand for handles
// the class library was handed and live until the next idle time.
namespace {

// Each table holds at most one object per handle. Permanent entries point at objects owned
// elsewhere and are not deleted here; temporary ones are created by FromHandle and belong to the
// map until DeleteTemp runs or other code erases the entry and deletes the object.
template <class T>
struct HandleMap {
  std::unordered_map<const void*, T*> permanent;
  std::unordered_map<const void*, T*> temporary;

  T* LookupPermanent(const void* h) const {
    auto it = permanent.find(h);
    return it == permanent.end() ? nullptr : it->second;
  }
  T* LookupTemporary(const void* h) const {
    auto it = temporary.find(h);
    return it == temporary.end() ? nullptr : it->second;
  }
  // The permanent object wins, so a caller gets the program's own object whenever there is one.
  // Repeated calls for one handle give the same temporary object until the table is emptied. A
  // null handle gives null and creates nothing.
  template <class Make>
  T* FromHandle(const void* h, Make make) {
    if (!h) return nullptr;
    if (T* p = LookupPermanent(h)) return p;
    if (T* p = LookupTemporary(h)) return p;
    T* p = make();
    temporary[h] = p;
    return p;
  }
  // Clear must null the object's handle before the delete, because the destructors of menus,
  // drawing objects and device contexts destroy a handle they still hold.
  template <class Clear>
  void DeleteTemp(Clear clear) {
    // The table is moved out first, so code that runs during the deletes sees an empty map instead
    // of one being iterated. A moved-from container has unspecified contents, hence the clear.
    auto temps = std::move(temporary);
    temporary.clear();
    for (auto& [h, p] : temps) {
      clear(p);  // the handle stays with its owner
      delete p;
    }
  }
};

// A function-local static is built on first use, so objects constructed during static
// initialization can already reach the map.
HandleMap<CWnd>& WndMap() {
  static HandleMap<CWnd> m;
  return m;
}
HandleMap<CMenu>& MenuMap() {
  static HandleMap<CMenu> m;
  return m;
}
HandleMap<CGdiObject>& GdiMap() {
  static HandleMap<CGdiObject> m;
  return m;
}
HandleMap<CDC>& DCMap() {
  static HandleMap<CDC> m;
  return m;
}

// The window CreateEx is making, taken by AfxWndProc at its first message.
CWnd* g_pWndInit = nullptr;
// The messages being handled, innermost last (Default and GetCurrentMessage).
std::vector<MSG> g_msgStack;

}  // namespace

// Every pointer that came from a temporary FromHandle result is dangling after this call, so such
// pointers must not be stored across it.
void AfxDeleteTempMaps() {
  CWnd::DeleteTempMap();
  MenuMap().DeleteTemp([](CMenu* p) { p->m_hMenu = nullptr; });
  GdiMap().DeleteTemp([](CGdiObject* p) { p->m_hObject = nullptr; });
  DCMap().DeleteTemp([](CDC* p) { p->m_hDC = p->m_hAttribDC = nullptr; });
}

// ---- Command targets ----------------------------------------------------------------
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map has only the terminator. A null pfn ends the scan of one table, and the null base
  // getter ends the walk from derived class to base.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

static const AFX_MSGMAP* BaseMap(const AFX_MSGMAP* m) { return m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr; }

// The walk starts at the most derived class, so the first matching entry overrides those of its
// bases. With pHandlerInfo the handler is only reported and not run, which is how DoUpdate asks
// whether a command could be carried out.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  for (const AFX_MSGMAP* m = GetMessageMap(); m; m = BaseMap(m)) {
    for (const AFX_MSGMAP_ENTRY* e = m->lpEntries; e->pfn; ++e) {
      if (e->nMessage != WM_COMMAND || e->pnRegistered || e->nCode != (UINT)nCode) continue;
      // The range is inclusive: with nID 100 and nLastID 109, command 105 matches and 110 goes on
      // to the next entry.
      if (nID < e->nID || nID > e->nLastID) continue;
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = e;
        return TRUE;
      }
      AFX_MSGCALL c{WM_COMMAND, 0, 0, nID, (UINT)nCode, pExtra, 0};
      if ((UINT)nCode == CN_UPDATE_COMMAND_UI) {
        CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call so that the handler can set it again to pass the update on. In
        // that case the method returns FALSE at once, without trying further entries or base maps,
        // and the caller decides where to route next.
        ui->m_bContinueRouting = FALSE;
        e->pfn(this, c);
        return !ui->m_bContinueRouting;
      }
      e->pfn(this, c);
      return TRUE;
    }
  }
  return FALSE;
}

// WM_COMMAND is excluded because commands are matched by ID and code in OnCmdMsg. A registered
// message gets its number at run time, so its entry points to a variable; while that variable is 0
// the entry matches nothing.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
  for (const AFX_MSGMAP* m = GetMessageMap(); m; m = BaseMap(m)) {
    for (const AFX_MSGMAP_ENTRY* e = m->lpEntries; e->pfn; ++e) {
      if (e->pnRegistered) {
        if (*e->pnRegistered == message && message != 0) return e;
      } else if (e->nMessage == message && message != WM_COMMAND) {
        return e;
      }
    }
  }
  return nullptr;
}

void CCmdTarget::BeginWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}
void CCmdTarget::EndWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}
void CCmdTarget::RestoreWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

// ---- CCmdUI -------------------------------------------------------------------------
void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    // An item that opens a submenu is left alone. m_nIndex is a position and not a command ID, so
    // MF_BYPOSITION is required.
    if (!m_pSubMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // A control that loses its enabled state while it has the focus would
    // leave the focus nowhere: move it on first.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      // With lParam FALSE, a wParam of 0 asks the dialog for the next control in tab order.
      if (HWND parent = ::GetParent(m_pOther->m_hWnd)) ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  // Set even when there is neither a menu nor a control, since DoUpdate reads it to learn that a
  // handler has already decided the state.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    if (!m_pSubMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    // BM_SETCHECK means something only to buttons, so the control is asked for its kind before it
    // is sent.
    if (::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
      ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, (WPARAM)nCheck, 0);
  }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
  if (!lpszText) lpszText = "";
  if (m_pMenu) {
    if (m_pSubMenu) return;
    // ModifyMenu replaces the item's flags along with its text. Without reading the state and
    // passing it back, a new text would enable a grayed item and remove its check mark.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther) {
    char cur[512];
    m_pOther->GetWindowText(cur, sizeof cur);
    // Writing only a changed text spares the control a repaint at each update.
    if (std::string(cur) != lpszText) m_pOther->SetWindowText(lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || (m_nID >= 0xF000 && m_nID < 0xF1F0)) return TRUE;  // separators and system commands
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
  // A handler may call Enable and still ask for more routing. It then counts as not handled, but
  // m_bEnableChanged keeps the automatic choice below from overriding what it set.
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
    // No user-interface handler: enabled exactly when some command handler
    // would take the command.
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    // Passing info turns this into a query. With a null pointer there, the command itself would
    // run.
    BOOL hasCommand = pTarget->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &info);
    Enable(hasCommand);
  }
  return handled;
}

// ---- Menus -------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CMenu, CObject)

// As the class library always did, the object destroys its menu; a menu
// handed to a window with SetMenu is detached from its object first.
CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU hMenu) {
  return MenuMap().FromHandle(hMenu, [&] {
    CMenu* p = new CMenu;
    // The handle is set directly, since Attach would enter the object in the permanent table.
    p->m_hMenu = hMenu;
    return p;
  });
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (!hMenu) return FALSE;
  // A menu already held is let go but not destroyed, so its handle must have another owner by
  // then. CGdiObject::Attach differs: it deletes the object it held.
  if (m_hMenu) Detach();
  m_hMenu = hMenu;
  MenuMap().permanent[hMenu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    auto& m = MenuMap().permanent;
    auto it = m.find(h);
    // The entry is removed only if it names this object. A temporary object holds a handle without
    // owning the permanent entry, which may belong to another object.
    if (it != m.end() && it->second == this) m.erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach runs first as the argument, so the map entry is gone before Windows can give the same
  // handle value to a new menu.
  return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  char buf[512];
  int n = ::GetMenuString(m_hMenu, nIDItem, buf, sizeof buf, nFlags);
  // A failed or empty lookup gives an empty string, while the raw count is still returned. The
  // buffer holds 511 characters and the terminator, so a longer text is cut.
  rString = CString(buf, n > 0 ? n : 0);
  return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxGetSafeHwnd(pWnd), lpRect);
}

// ---- Drawing objects -------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  return GdiMap().FromHandle(hObject, [&] {
    // The temporary object is of the handle's own class, so the typed
    // FromHandle and SelectObject may hand it out as one.
    CGdiObject* p;
    switch (::GetObjectType(hObject)) {
      case OBJ_PEN: p = new CPen; break;
      case OBJ_BRUSH: p = new CBrush; break;
      case OBJ_FONT: p = new CFont; break;
      case OBJ_BITMAP: p = new CBitmap; break;
      case OBJ_PAL: p = new CPalette; break;
      case OBJ_REGION: p = new CRgn; break;
      default: p = new CGdiObject; break;
    }
    p->m_hObject = hObject;
    return p;
  });
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  // The object held before is deleted to make room, so attaching to an object in use replaces its
  // contents. It must not be selected into a device context at that moment.
  if (m_hObject) DeleteObject();
  m_hObject = hObject;
  GdiMap().permanent[hObject] = this;
  return TRUE;
}

// Ownership passes to the caller: after this the destructor has nothing to delete.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    auto& m = GdiMap().permanent;
    auto it = m.find(h);
    if (it != m.end() && it->second == this) m.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  // The new bitmap is made before the old one is touched. If creation fails, Attach gets null,
  // returns FALSE and leaves the previous bitmap in place.
  return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CDC::~CDC() {
  // The paint, client and window classes detach in their own destructors, which run before this
  // one, so their handles are not deleted here.
  if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC) {
  return DCMap().FromHandle(hDC, [&] {
    CDC* p = new CDC;
    p->m_hDC = p->m_hAttribDC = hDC;
    return p;
  });
}

BOOL CDC::Attach(HDC hDC) {
  if (!hDC) return FALSE;
  // The old context is only detached, not deleted or released; that stays with whoever obtained
  // it.
  if (m_hDC) Detach();
  m_hDC = m_hAttribDC = hDC;
  DCMap().permanent[hDC] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  if (h) {
    auto& m = DCMap().permanent;
    auto it = m.find(h);
    if (it != m.end() && it->second == this) m.erase(it);
  }
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::PelquinDCWindow(m_hDC)); }

// The window is remembered as a handle because the destructor must pass the same one to EndPaint.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC() {
  // EndPaint releases the context itself. Detaching first leaves the base destructor nothing to
  // pass to DeleteDC, which is the wrong call for a context from BeginPaint.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::GetDC(m_hWnd)); }
// Detach supplies the handle to release and empties the object in one step, so the base destructor
// does not delete it as well.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

// ---- Window classes -----------------------------------------------------------------
const char _afxWnd[] = "AfxWnd";
const char _afxWndFrameOrView[] = "AfxFrameOrView";

// The module's own classes are looked up first, then with a null instance the system's.
static bool IsRegistered(LPCSTR name) {
  WNDCLASS wc;
  return ::GetClassInfo(AfxGetInstanceHandle(), name, &wc) || ::GetClassInfo(nullptr, name, &wc);
}

// Each class is looked up before it is registered, so repeated calls do nothing more. The second
// registration reuses wc and so inherits the procedure, instance and cursor set for the first.
void AfxRegisterDefaultClasses() {
  WNDCLASS wc{};
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  if (!IsRegistered(_afxWnd)) {
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = _afxWnd;
    ::RegisterClass(&wc);
  }
  if (!IsRegistered(_afxWndFrameOrView)) {
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    // A class brush may be a system color index plus one. The added one keeps color index 0 from
    // looking like a null brush, which would mean no background.
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = _afxWndFrameOrView;
    ::RegisterClass(&wc);
  }
}

// The class name is built from the arguments, so equal requests share one class; a style of 8, for
// example, gives a name that starts with "Afx:8:". The cursor, brush and icon must live as long as
// the class, which keeps using them.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // Names are kept for the life of the program, so every caller's pointer
  // stays valid however many classes are registered after it.
  static std::set<std::string> names;
  char name[96];
  std::snprintf(name, sizeof name, "Afx:%x:%x:%x:%x", nClassStyle, HandleValue(hCursor), HandleValue(hbrBackground),
                HandleValue(hIcon));
  // A library with a class library of its own (loaded into a program that
  // has one too) gets classes of its own: a window of the program's class
  // would reach the program's copy, which does not know the library's
  // objects.
  WNDCLASS found;
  if ((::GetClassInfo(AfxGetInstanceHandle(), name, &found) || ::GetClassInfo(nullptr, name, &found)) &&
      found.lpfnWndProc != AfxWndProc)
    std::snprintf(name + std::strlen(name), sizeof name - std::strlen(name), ":%lx",
                  (unsigned long)(uintptr_t)&AfxWndProc);
  // Inserting a name already present returns the existing element, so repeated calls give the same
  // pointer.
  auto it = names.insert(name).first;
  if (!IsRegistered(it->c_str())) {
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = it->c_str();
    // Callers get an exception and not a null name. The name stays in the set, but a later call
    // asks Windows again and retries the registration.
    if (!::RegisterClass(&wc)) AfxThrowResourceException();
  }
  return it->c_str();
}

// ---- The window procedure ---------------------------------------------------------------
namespace {

// Calls the object's WindowProc with the message kept for Default; after
// WM_NCDESTROY the object lets go of the handle and gets PostNcDestroy.
LRESULT CallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  MSG m{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  // Messages nest when a handler sends another one, so a stack is needed for Default to find the
  // message of the innermost handler.
  g_msgStack.push_back(m);
  LRESULT r = 0;
  try {
    r = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (...) {
    // Without this pop an exception would leave a stale entry on top, and a later Default in an
    // outer handler would repeat the wrong message.
    g_msgStack.pop_back();
    throw;
  }
  g_msgStack.pop_back();
  // The handler may have detached or deleted the object, so the map is asked again and pWnd is
  // only compared until the entry proves it is still attached. Nothing may use pWnd after
  // OnNcDestroy, since an override of PostNcDestroy can delete it.
  if (nMsg == WM_NCDESTROY && WndMap().LookupPermanent(hWnd) == pWnd) pWnd->OnNcDestroy();
  return r;
}

}  // namespace

LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd && g_pWndInit) {
    pWnd = g_pWndInit;
    // Cleared before any handler runs, so a window created from inside one cannot claim the same
    // object. Attaching before dispatch gives the very first handler a valid m_hWnd.
    g_pWndInit = nullptr;
    pWnd->Attach(hWnd);
  }
  // A window with no permanent object gets the system's default handling; temporary objects do not
  // receive messages.
  if (!pWnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
  return CallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// ---- CWnd ------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop;

CWnd::~CWnd() {
  // Only a permanent object takes its window down; a temporary one just borrows the handle. The
  // derived parts are already destroyed here, so messages sent by DestroyWindow reach only CWnd's
  // versions of virtual methods. A class that needs its own handlers must destroy the window
  // earlier.
  if (m_hWnd && WndMap().LookupPermanent(m_hWnd) == this) {
    // Destroyed with its object: the window must not outlive it.
    HWND h = m_hWnd;
    ::DestroyWindow(h);
    // Normally WM_NCDESTROY has already detached the object through OnNcDestroy. If it has not,
    // this removes the map entry that would otherwise point at freed memory.
    if (m_hWnd) Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? WndMap().LookupPermanent(hWnd) : nullptr; }

CWnd* CWnd::FromHandle(HWND hWnd) {
  return WndMap().FromHandle(hWnd, [&] {
    CWnd* p = new CWnd;
    p->m_hWnd = hWnd;
    return p;
  });
}

void CWnd::DeleteTempMap() {
  WndMap().DeleteTemp([](CWnd* p) { p->m_hWnd = nullptr; });
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || !::IsWindow(hWndNew)) return FALSE;
  // Attaching the same object twice succeeds without change, while a second object for the window
  // is refused.
  if (CWnd* other = FromHandlePermanent(hWndNew)) {
    if (other != this) return FALSE;  // a window has one permanent object
    return TRUE;
  }
  // A temporary object for the handle gives way to the permanent one.
  auto& temps = WndMap().temporary;
  // Pointers to this temporary object that callers got from FromHandle are invalid from here on.
  auto it = temps.find(hWndNew);
  if (it != temps.end()) {
    CWnd* temp = it->second;
    temps.erase(it);
    temp->m_hWnd = nullptr;
    delete temp;
  }
  m_hWnd = hWndNew;
  WndMap().permanent[hWndNew] = this;
  return TRUE;
}

// This breaks only the link between object and window: the window lives on and keeps its current
// window procedure.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& m = WndMap().permanent;
    auto it = m.find(h);
    if (it != m.end() && it->second == this) m.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // The object is attached before the procedure is swapped. In the other order, a message arriving
  // in between would find no object and go to the system default, bypassing the control's original
  // procedure.
  if (!Attach(hWnd)) return FALSE;
  WNDPROC old = ::SubclassWindow(hWnd, AfxWndProc);
  // A window that already runs AfxWndProc has no other procedure to save. Storing AfxWndProc as
  // the previous one would make default handling call back into itself.
  if (old != AfxWndProc) {
    WNDPROC* super = GetSuperWndProcAddr();
    *super = old;
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND h = ::GetDlgItem(AfxGetSafeHwnd(pParent), (int)nID);
  return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  WNDPROC* super = GetSuperWndProcAddr();
  // The old procedure is restored while m_hWnd is still known, since Detach clears it.
  if (m_hWnd && *super) ::SubclassWindow(m_hWnd, *super);
  // The slot is cleared only when it is this object's own; an address from elsewhere keeps its
  // value.
  if (super == &m_pfnSuper) m_pfnSuper = nullptr;
  return Detach();
}

// An override may change any field of cs, and CreateEx uses the result. Returning FALSE cancels
// the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    AfxRegisterDefaultClasses();
    cs.lpszClass = _afxWnd;
  }
  return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  // A window whose parent is the desktop (or none) is a top-level window of
  // its own: hidden unless its style shows it.
  HWND parent = AfxGetSafeHwnd(pParentWnd);
  if (parent == ::GetDesktopWindow()) parent = nullptr;
  if (parent) dwStyle |= WS_CHILD;
  int cx, cy;
  AfxCreateSize(rect, &cx, &cy);
  // For a child window the menu parameter carries the control ID. For a top-level window the same
  // parameter would be taken as a menu, so null is passed and nID is ignored.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy, parent,
                  parent ? (HMENU)(uintptr_t)nID : nullptr, (LPVOID)pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = (LONG)dwStyle;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent == ::GetDesktopWindow() ? nullptr : hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // No window means no WM_NCDESTROY will come, so the final notification is given here. An
    // override may delete the object in it, so nothing may touch the object afterwards.
    PostNcDestroy();
    return FALSE;
  }
  // Needed when an override returned TRUE without calling the base method and left the class name
  // null.
  if (!cs.lpszClass) {
    AfxRegisterDefaultClasses();
    cs.lpszClass = _afxWnd;
  }
  // Our own classes hand the window over at its first message, so the
  // object sees WM_NCCREATE and WM_CREATE; any other class is subclassed
  // once it exists.
  WNDCLASS wc{};
  bool ours = (::GetClassInfo(cs.hInstance, cs.lpszClass, &wc) || ::GetClassInfo(nullptr, cs.lpszClass, &wc)) &&
              wc.lpfnWndProc == AfxWndProc;
  CWnd* outer = g_pWndInit;
  // For a foreign class this is null, so that a window of our own class created during the call
  // cannot take this object by mistake. The outer value is restored afterwards, which lets
  // creations nest and also drops a claim no message picked up.
  g_pWndInit = ours ? this : nullptr;
  HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                            cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  g_pWndInit = outer;
  if (!h) {
    // Creation can fail after the first message has attached the object. If no WM_NCDESTROY
    // detached it, the map entry has to go here.
    if (m_hWnd) Detach();
    return FALSE;
  }
  if (!ours) SubclassWindow(h);
  return m_hWnd == h;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Recorded beforehand, because destroying the window detaches a permanent object and may even
  // delete it. The test after the call checks this flag first, so m_hWnd is read only for an
  // object that was not permanent.
  bool permanent = WndMap().LookupPermanent(h) == this;
  BOOL r = ::DestroyWindow(h);
  // A temporary object or one whose window outlived it lets go of the handle.
  if (!permanent && m_hWnd == h) m_hWnd = nullptr;
  return r;
}

void CWnd::OnNcDestroy() {
  HWND h = m_hWnd;
  CWinApp* app = AfxGetApp();
  // Losing the main window ends the program: the pointer is cleared first and then the message
  // loop is told to quit.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  if (h && WndMap().LookupPermanent(h) == this) {
    WNDPROC* super = GetSuperWndProcAddr();
    // The original procedure goes back before Detach, while the handle is still linked to the
    // object.
    if (*super && ::IsWindow(h)) ::SubclassWindow(h, *super);
    Detach();
  }
  // This must stay the last step, since an override may delete the object.
  PostNcDestroy();
}

// Does nothing here; a class whose objects live on the heap can override it to delete itself once
// its window is gone.
void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = *GetSuperWndProcAddr();
  // A subclassed window falls back to the procedure it had before. The comparison with AfxWndProc
  // prevents endless recursion, because that procedure would dispatch to this object again.
  if (super && super != AfxWndProc) return ::CallWindowProc(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  if (g_msgStack.empty()) return 0;
  // Copied because default handling can send further messages, and a push may reallocate the
  // vector and invalidate a reference. The values are those the message arrived with, whatever the
  // handler did to its own arguments.
  const MSG m = g_msgStack.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The pointer refers into the vector, so it holds only until another message is pushed or this one
// is popped. Copy the message if it is needed longer.
const MSG* CWnd::GetCurrentMessage() { return g_msgStack.empty() ? nullptr : &g_msgStack.back(); }

// The child a message to its parent is about, for OnChildNotify.
static HWND ChildOfMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* d = (LPDRAWITEMSTRUCT)lParam;
      return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* d = (LPMEASUREITEMSTRUCT)lParam;
      // The measure structure has a control ID but no window handle, so the child is looked up by
      // ID. Menu items have no child window and give null.
      return d && d->CtlType != ODT_MENU ? ::GetDlgItem(parent, (int)d->CtlID) : nullptr;
    }
    case WM_COMPAREITEM: return lParam ? ((LPCOMPAREITEMSTRUCT)lParam)->hwndItem : nullptr;
    case WM_DELETEITEM: return lParam ? ((LPDELETEITEMSTRUCT)lParam)->hwndItem : nullptr;
    // This message carries the child in the low word of lParam, while the scroll messages below
    // carry it in the high word.
    case WM_CTLCOLOR: return HandleFromValue<HWND>(LOWORD(lParam));
    case WM_HSCROLL:
    case WM_VSCROLL: return HandleFromValue<HWND>(HIWORD(lParam));
    case WM_PARENTNOTIFY:
      // For other events, such as mouse clicks, lParam holds a position and must not be read as a
      // handle.
      return (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) ? HandleFromValue<HWND>(LOWORD(lParam))
                                                                            : nullptr;
    default: return nullptr;
  }
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *pResult = 0;
      return TRUE;
    }
    return FALSE;
  }
  // The child is offered the message before the parent's own map is searched, so a control that
  // draws itself needs no code in its parent. If it returns TRUE, the parent's handler is not
  // called.
  if (HWND child = ChildOfMessage(m_hWnd, message, wParam, lParam)) {
    CWnd* c = FromHandlePermanent(child);
    if (c && c != this && c->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message);
  if (!e) return FALSE;
  // A handler leaves its return value in the call record, which starts at 0.
  AFX_MSGCALL c{message, wParam, lParam, 0, 0, nullptr, 0};
  e->pfn(this, c);
  *pResult = c.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the ID; lParam packs the control and the notification code. An
  // lParam of 0x03000042, for example, means control handle 0x42 and code 0x300.
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = HandleFromValue<HWND>(LOWORD(lParam));
  int nCode = HIWORD(lParam);
  if (hWndCtrl) {
    if (CWnd* c = FromHandlePermanent(hWndCtrl)) {
      LRESULT r;
      if (c != this && c->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
  } else {
    // A menu command or accelerator: refused when its item has become
    // disabled since it was shown.
    nCode = CN_COMMAND;
    // This update object has no menu or control behind it and only records the enabled state. It
    // starts as TRUE, so a command without an update handler is not refused.
    struct TestCmdUI : CCmdUI {
      BOOL enabled = TRUE;
      void Enable(BOOL bOn) override {
        enabled = bOn;
        m_bEnableChanged = TRUE;
      }
      void SetCheck(int) override {}
      void SetText(LPCSTR) override {}
    } state;
    state.m_nID = nID;
    OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
    // Returning TRUE counts the command as dealt with, so it goes no further.
    if (!state.enabled) return TRUE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// Lets a parent's handler pass the message it is handling on to this control. It works only while
// a message is being dispatched, and a local result stands in when the caller wants none.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG* m = GetCurrentMessage();
  if (!m) return FALSE;
  LRESULT r;
  return OnChildNotify(m->message, m->wParam, m->lParam, pResult ? pResult : &r);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  // The children as they are now: a handler may destroy or add windows.
  std::vector<HWND> children;
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) children.push_back(child);
  for (HWND child : children) {
    // A handler for an earlier sibling may have destroyed this window since the list was taken.
    if (!::IsWindow(child)) continue;
    if (bOnlyPerm) {
      // Calling the object directly, still through CallWndProc, keeps Default and
      // GetCurrentMessage working for it. Children without a permanent object are skipped here,
      // though their own children are still visited below.
      if (CWnd* p = FromHandlePermanent(child)) CallWndProc(p, child, message, wParam, lParam);
    } else {
      ::SendMessage(child, message, wParam, lParam);
    }
    if (bDeep && ::IsWindow(child) && ::GetTopWindow(child)) {
      // The recursion needs only a handle, so a local object borrows it without entering either
      // map. It is nulled again so the object leaves scope holding nothing.
      CWnd tmp;
      tmp.m_hWnd = child;
      tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      tmp.m_hWnd = nullptr;
    }
  }
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = GetStyle();
  // Bits are removed first and then added, so a bit in both masks ends up set. A style of 5 with 1
  // removed and 2 added becomes 6.
  DWORD next = (style & ~dwRemove) | dwAdd;
  if (style == next) return FALSE;
  ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)next);
  // Given flags, such as SWP_FRAMECHANGED, make Windows apply the new style without moving, sizing
  // or activating the window. When the style did not change, this is skipped as well.
  if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

void CWnd::GetWindowText(CString& rString) const {
  int n = ::GetWindowTextLength(m_hWnd);
  // One byte more than the length makes room for the terminator. The string is then cut to the
  // count actually copied, since the reported length may be larger than the text.
  std::string buf((size_t)n + 1, '\0');
  int got = ::GetWindowText(m_hWnd, buf.data(), n + 1);
  rString = CString(buf.data(), got > 0 ? got : 0);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so a missing item leaves no old text behind.
  rString.Empty();
  CWnd* item = GetDlgItem(nID);
  if (!item) return 0;
  item->GetWindowText(rString);
  return rString.GetLength();
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // wndTop is recognized by its address and stands for the top of the Z order, not for a window.
  HWND after = pWndInsertAfter == &wndTop ? HWND_TOP : AfxGetSafeHwnd(pWndInsertAfter);
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// A RECT has the memory layout of two POINTs, so the second conversion, one POINT further on,
// handles right and bottom.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
  ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
  ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect rc;
  GetWindowRect(rc);
  CRect area;
  HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  // A child is positioned in its parent's client coordinates, so the client rectangle is the right
  // area. Other windows use screen coordinates, with the whole screen as fallback when the owner
  // is hidden or minimized.
  if (owner && (GetStyle() & WS_CHILD)) {
    ::GetClientRect(owner, area);
  } else if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, area);
  } else {
    area.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  }
  // Half the spare width goes on each side: an area from 100 to 500 and a window 200 wide give 100
  // + (400 - 200) / 2 = 200.
  int x = area.left + (area.Width() - rc.Width()) / 2;
  int y = area.top + (area.Height() - rc.Height()) / 2;
  if (!(GetStyle() & WS_CHILD)) {
    // Keep a top-level window on the screen.
    x = std::max(0, std::min(x, ::GetSystemMetrics(SM_CXSCREEN) - rc.Width()));
    y = std::max(0, std::min(y, ::GetSystemMetrics(SM_CYSCREEN) - rc.Height()));
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The context must be given back through ReleaseDC. Clearing the temporary map deletes only the
// object and does not release the handle.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) {
  // Read first, because pDC may be deleted before the handle is released at the end.
  HDC h = pDC->GetSafeHdc();
  // A temporary object leaves the map at once: the handle may be reused.
  auto& temps = DCMap().temporary;
  auto it = temps.find(h);
  if (it != temps.end() && it->second == pDC) {
    temps.erase(it);
    // Nulling the handles keeps the destructor from deleting a context that has to be released
    // instead. The caller's pointer is dead after this.
    pDC->m_hDC = pDC->m_hAttribDC = nullptr;
    delete pDC;
  } else if (pDC && DCMap().LookupPermanent(h) == pDC) {
    // A permanent object belongs to the caller, so it loses its handle but is not deleted.
    pDC->Detach();
  }
  return ::ReleaseDC(m_hWnd, h);
}

CWnd* CWnd::GetParentFrameWnd() const { return (CWnd*)GetParentFrame(); }

CFrameWnd* CWnd::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  // The search starts at the parent, so a frame window does not find itself. Only permanent
  // objects are considered, as a temporary one is a plain CWnd and tells nothing about the frame
  // class.
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    CWnd* p = FromHandlePermanent(h);
    if (p && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return (CFrameWnd*)p;
  }
  return nullptr;
}

// The climb stops at the first window without WS_CHILD. For such a window GetParent may return its
// owner, which is not followed. The result may be a temporary object.
CWnd* CWnd::GetTopLevelParent() const {
  if (!m_hWnd) return nullptr;
  HWND h = m_hWnd;
  while ((::GetWindowLong(h, GWL_STYLE) & WS_CHILD) && ::GetParent(h)) h = ::GetParent(h);
  return FromHandle(h);
}

// Without an override, ScrollTarget uses the window's own scroll bars.
CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

// Only SB_HORZ and SB_VERT can be a shared control; SB_CTL is the window.
static HWND ScrollTarget(const CWnd* wnd, int& nBar) {
  if (nBar == SB_HORZ || nBar == SB_VERT)
    if (CScrollBar* bar = wnd->GetScrollBarCtrl(nBar); bar && bar->m_hWnd) {
      // nBar is a reference, so the caller's next call also addresses the control as a control and
      // not as a window's built-in bar.
      nBar = SB_CTL;
      return bar->m_hWnd;
    }
  return wnd->m_hWnd;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
  // This has to be a statement of its own: ScrollTarget may change nBar, and inside one argument
  // list the old value could be read first.
  HWND h = ScrollTarget(this, nBar);
  return ::SetScrollPos(h, nBar, nPos, bRedraw);
}

int CWnd::GetScrollPos(int nBar) const {
  HWND h = ScrollTarget(this, nBar);
  return ::GetScrollPos(h, nBar);
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  HWND h = ScrollTarget(this, nBar);
  ::SetScrollRange(h, nBar, nMinPos, nMaxPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  HWND h = ScrollTarget(this, nBar);
  ::GetScrollRange(h, nBar, lpMinPos, lpMaxPos);
}

// ---- Controls ------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT*) {
  // The other messages are declined, so they continue to the parent's own handlers.
  if (message != WM_DRAWITEM) return FALSE;
  DrawItem((LPDRAWITEMSTRUCT)lParam);
  return TRUE;
}

// Shared by list boxes and combo boxes. Only the comparison produces an answer for Windows; the
// other cases leave *pResult as the caller set it.
template <class C>
static BOOL OwnerDrawNotify(C* self, UINT message, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DRAWITEM: self->DrawItem((LPDRAWITEMSTRUCT)lParam); break;
    case WM_MEASUREITEM: self->MeasureItem((LPMEASUREITEMSTRUCT)lParam); break;
    case WM_COMPAREITEM: *pResult = self->CompareItem((LPCOMPAREITEMSTRUCT)lParam); break;
    case WM_DELETEITEM: self->DeleteItem((LPDELETEITEMSTRUCT)lParam); break;
    default: return FALSE;
  }
  return TRUE;
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  return OwnerDrawNotify(this, message, lParam, pResult);
}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  return OwnerDrawNotify(this, message, lParam, pResult);
}

void CListBox::GetText(int nIndex, CString& rString) const {
  int n = GetTextLen(nIndex);
  // A bad index gives a negative length, which must not reach GetBuffer.
  if (n < 0) {
    rString.Empty();
    return;
  }
  GetText(nIndex, rString.GetBuffer(n));
  // The text was written directly into the buffer, so the string has to find its length again from
  // the terminator.
  rString.ReleaseBuffer();
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  int n = GetLBTextLen(nIndex);
  // As in CListBox::GetText, an invalid index yields an empty string.
  if (n < 0) {
    rString.Empty();
    return;
  }
  GetLBText(nIndex, rString.GetBuffer(n));
  rString.ReleaseBuffer();
}

// ---- Geometry ------------------------------------------------------------------------------
void CRect::NormalizeRect() {
  // Afterwards left is not greater than right nor top greater than bottom; a rectangle from 50 to
  // 10 becomes 10 to 50.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) {
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Right and bottom are exclusive, so rectangles that only touch do not intersect: 0 to 10 and 10
  // to 20 give left 10 and right 10, which is empty.
  if (r.left >= r.right || r.top >= r.bottom) {
    SetRectEmpty();
    return FALSE;
  }
  CopyRect(&r);
  return TRUE;
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) {
  // Working on copies lets a or b be this very rectangle.
  CRect ra(a), rb(b);
  // An empty rectangle adds nothing, not even its position: joined with one from 10 to 20, an
  // empty one at 0 leaves 10 to 20 and not 0 to 20.
  if (ra.IsRectEmpty()) {
    if (rb.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    CopyRect(&rb);
    return TRUE;
  }
  if (rb.IsRectEmpty()) {
    CopyRect(&ra);
    return TRUE;
  }
  SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
          std::max(ra.bottom, rb.bottom));
  return TRUE;
}

// As Windows: only a part of a that b covers over a whole side is taken off.
BOOL CRect::SubtractRect(LPCRECT a, LPCRECT b) {
  CRect r(a);
  CRect cut;
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  if (cut.IntersectRect(a, b)) {
    // For a from (0,0) to (100,50) and b from (60,0) to (200,50), the overlap has the full height
    // and touches the right side, so right becomes 60. A hole in the middle or a cut corner would
    // not leave a rectangle, so then a is kept whole.
    if (cut.top == r.top && cut.bottom == r.bottom) {
      if (cut.left == r.left) r.left = cut.right;
      else if (cut.right == r.right) r.right = cut.left;
    } else if (cut.left == r.left && cut.right == r.right) {
      if (cut.top == r.top) r.top = cut.bottom;
      else if (cut.bottom == r.bottom) r.bottom = cut.top;
    }
  }
  // When b covers a completely, the first branch moves left up to right, which makes the result
  // empty and the return value FALSE.
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  CopyRect(&r);
  return TRUE;
}
