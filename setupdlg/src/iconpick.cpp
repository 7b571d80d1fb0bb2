// The icon picker: the extraction routine, the preview, the strip of icons
// and the Select Icon dialog.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "connsetup.h"
#include "kxcmmn1.h"

// With n of -1 the shell returns the number of icons, cast to a handle, and ReadIcons casts it
// back. That is why the test for 1 below applies only from index 0 up: a file with one icon also
// answers 1 to -1.
HICON ExtractIconFromFile(const char* file, int n) {
  if (!file || !*file) return nullptr;
  HICON h = ::ExtractIcon(AfxGetInstanceHandle(), file, (UINT)n);
  // The shell answers 1 for a file that holds no icons at all.
  if (n >= 0 && (uintptr_t)h == 1) return nullptr;
  return h;
}

// An empty name or one holding a slash comes back unchanged; a bare name such as "a.ico" is joined
// to the profile's home directory.
std::string IconFilePath(const std::string& stored) {
  if (stored.empty() || stored.find('/') != std::string::npos) return stored;
  CQSETUPPROFILE profile;
  char home[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  return JOINPATH(home, stored.c_str());
}

// ---- CIconPreview ----------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CIconPreview, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CIconPreview::Create(const RECT& rect, CWnd* pParent, UINT nID) {
  LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
  return CWnd::Create(cls, "", WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

// Works before the window exists too: the handle is kept and drawn at the first paint. The icon
// being replaced is not destroyed here.
void CIconPreview::SetIcon(HICON icon) {
  m_hIcon = icon;
  if (m_hWnd) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
  }
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CIconPreview::OnEraseBkgnd(CDC*) { return TRUE; }

void CIconPreview::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  HWND parent = ::GetParent(m_hWnd);
  // The parent picks the background as it would for a static control. Its brush is borrowed and
  // must not be deleted; the fallback brush made below is ours and is.
  HBRUSH brush = parent ? (HBRUSH)::SendMessage(parent, WM_CTLCOLOR, (WPARAM)dc, MAKELPARAM(HandleValue(m_hWnd), CTLCOLOR_STATIC))
                        : nullptr;
  HBRUSH own = nullptr;
  if (!brush) brush = own = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  ::FillRect(dc, &r, brush);
  if (own) ::DeleteObject(own);
  if (m_hIcon) ::DrawIcon(dc, 0, 0, m_hIcon);
  ::EndPaint(m_hWnd, &ps);
}

// ---- CIconSelView ----------------------------------------------------------------------------
const char* const CIconSelView::kClassName = "CIconSelView";

namespace {
constexpr int kScrollId = 1;

// The class lives while a Select Icon dialog does: its procedure lies in
// this library's code, which another load may place elsewhere, and at the
// program's exit the window layer may be gone before the library.
int g_dialogs = 0;
bool g_registered = false;
}  // namespace

BEGIN_MESSAGE_MAP(CIconSelView, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_HSCROLL()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CIconSelView::RegisterWndClass() {
  WNDCLASS wc;
  HINSTANCE inst = AfxGetInstanceHandle();
  // A class already present is left alone and g_registered stays as it was, so the dialog's
  // destructor unregisters only what was registered here.
  if (::GetClassInfo(inst, kClassName, &wc)) return;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = &CIconSelView::FirstMsgOnlyWndProc;
  wc.hInstance = inst;
  wc.lpszClassName = kClassName;
  if (::RegisterClass(&wc)) g_registered = true;
}

// A strip created by class name has no C++ object yet, so its first message makes one and attaches
// it. Later messages go straight to AfxWndProc, and this first one is passed on so that it is not
// lost. Only views made here get m_bSelfDelete, on which PostNcDestroy deletes them.
LRESULT CALLBACK CIconSelView::FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = new CIconSelView;
  if (view->Attach(hWnd)) {
    view->m_bSelfDelete = TRUE;
  } else {
    delete view;
  }
  ::SetWindowLongPtr(hWnd, GWL_WNDPROC, (LONG_PTR)&AfxWndProc);
  return AfxWndProc(hWnd, message, wParam, lParam);
}

CIconSelView* CIconSelView::FromWindow(HWND hwnd) {
  return hwnd ? dynamic_cast<CIconSelView*>(CWnd::FromHandlePermanent(hwnd)) : nullptr;
}

void CIconSelView::PostNcDestroy() {
  if (m_bSelfDelete) delete this;
}

int CIconSelView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  const int bar = ::GetSystemMetrics(SM_CYHSCROLL);
  m_hScroll = ::CreateWindow("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, r.bottom - bar, r.right, bar, m_hWnd,
                             (HMENU)(uintptr_t)kScrollId, AfxGetInstanceHandle(), nullptr);
  m_nWidth = r.right;
  m_nHeight = std::max(0, (int)r.bottom - bar);
  const int iconW = ::GetSystemMetrics(SM_CXICON), iconH = ::GetSystemMetrics(SM_CYICON);
  // A cell is one and a half icons wide. With 32-pixel icons and a strip 250 wide, cells are 48,
  // five fit whole, and each icon sits 8 pixels in from its cell's left edge.
  m_nCellWidth = std::max(1, iconW * 3 / 2);
  m_nVisible = std::max(1, m_nWidth / m_nCellWidth);
  m_nOffsetX = (m_nCellWidth - iconW) / 2;
  m_nOffsetY = (m_nHeight - iconH) / 2;
  m_hNormal = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  m_hHighlight = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
  m_nFirst = std::max(m_nSelected, 0);
  return 0;
}

BOOL CIconSelView::OnEraseBkgnd(CDC*) { return TRUE; }

void CIconSelView::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // The scroll bar is set up at the first paint after the icons change, so adding many icons sets
  // its range once. With five visible cells, five icons (last 4) disable it and six enable it.
  if (!m_bScrollReady && m_hScroll) {
    const int last = Last();
    if (last < m_nVisible) {
      ::EnableWindow(m_hScroll, FALSE);
    } else {
      ::EnableWindow(m_hScroll, TRUE);
      ::SetScrollRange(m_hScroll, SB_CTL, 0, last, FALSE);
      ::SetScrollPos(m_hScroll, SB_CTL, m_nFirst, TRUE);
    }
    m_bScrollReady = TRUE;
  }
  // The loop goes one cell past the whole ones to cover the partial cell at the right edge. Cells
  // beyond the last icon are filled as well, since nothing else erases them.
  for (int k = m_nFirst; k <= m_nFirst + m_nVisible; ++k) DrawCell(dc, k);
  ::EndPaint(m_hWnd, &ps);
}

void CIconSelView::DrawCell(HDC dc, int k) {
  RECT cell{(k - m_nFirst) * m_nCellWidth, 0, (k - m_nFirst + 1) * m_nCellWidth, m_nHeight};
  // k may be -1, when Select redraws a previous selection that did not exist; that cell ends at or
  // left of 0 and is skipped here.
  if (cell.left >= m_nWidth || cell.right <= 0) return;
  ::FillRect(dc, &cell, k == m_nSelected ? m_hHighlight : m_hNormal);
  if (k >= 0 && k <= Last() && m_icons[(size_t)k]) ::DrawIcon(dc, cell.left + m_nOffsetX, cell.top + m_nOffsetY, m_icons[(size_t)k]);
}

void CIconSelView::RedrawCell(int k) {
  if (!m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  DrawCell(dc, k);
  ::ReleaseDC(m_hWnd, dc);
}

// The strip owns the icon from here on: Reset and OnDestroy destroy it unless TakeIcon hands it
// out first. Nothing is redrawn; the caller invalidates once all are added.
int CIconSelView::AddIcon(HICON icon) {
  m_icons.push_back(icon);
  m_bScrollReady = FALSE;
  return Last();
}

void CIconSelView::Reset() {
  for (HICON h : m_icons)
    if (h) ::DestroyIcon(h);
  m_icons.clear();
  m_nSelected = -1;
  m_nFirst = 0;
  m_bScrollReady = FALSE;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Ownership passes to the caller. The slot stays, as null, so the other icons keep their indexes
// and the cleanup loops pass over it.
HICON CIconSelView::TakeIcon(int k) {
  if (k < 0 || k > Last()) return nullptr;
  HICON h = m_icons[(size_t)k];
  m_icons[(size_t)k] = nullptr;
  return h;
}

void CIconSelView::Select(int k) {
  if (k < 0 || k > Last()) return;
  const int was = m_nSelected;
  // Set before the old cell is redrawn, or that cell would be painted highlighted again.
  m_nSelected = k;
  RedrawCell(was);
  if (k >= m_nFirst && k <= m_nFirst + m_nVisible - 1) {
    RedrawCell(k);
  } else {
    // Scrolls just far enough: with five visible from 0, selecting 5 scrolls to 1 and shows 1 to
    // 5. A cell to the left becomes the first one.
    ScrollTo(k > m_nFirst ? k - m_nVisible + 1 : k);
  }
}

void CIconSelView::ScrollTo(int f) {
  if (f < 0 || f >= GetCount()) return;
  m_nFirst = f;
  if (m_hScroll) ::SetScrollPos(m_hScroll, SB_CTL, f, TRUE);
  if (m_hWnd) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
  }
}

void CIconSelView::OnLButtonDown(UINT, CPoint point) {
  ::SetFocus(m_hWnd);
  m_bHit = FALSE;
  if (point.y < m_nHeight && point.x >= 0) {
    const int k = point.x / m_nCellWidth + m_nFirst;
    if (k <= Last()) {
      Select(k);
      m_bHit = TRUE;
    }
  }
}

void CIconSelView::OnLButtonDblClk(UINT, CPoint) {
  // A double click arrives after an ordinary press, which has already selected the icon and set
  // m_bHit. Without a hit, a double click on empty space would accept the dialog.
  if (m_bHit) ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, IDOK, 0);
}

void CIconSelView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  int f = m_nFirst;
  switch (code) {
    case SB_LINELEFT: f -= 1; break;
    case SB_LINERIGHT: f += 1; break;
    case SB_PAGELEFT: f -= m_nVisible; break;
    case SB_PAGERIGHT: f += m_nVisible; break;
    case SB_THUMBTRACK: f = (int)pos; break;
    default: break;
  }
  // An empty strip has Last() at -1, and std::clamp needs its lower bound not above its upper one.
  if (Last() < 0) return;
  f = std::clamp(f, 0, Last());
  if (f != m_nFirst) ScrollTo(f);
}

void CIconSelView::OnKeyDown(UINT key, UINT, UINT) {
  // An empty strip has nothing to move to.
  if (GetCount() == 0) return;
  if (key == VK_LEFT) Select(m_nSelected < 0 ? 0 : std::max(m_nSelected - 1, 0));
  if (key == VK_RIGHT) Select(m_nSelected < 0 ? 0 : std::min(m_nSelected + 1, Last()));
}

// Without this the dialog would use the arrow keys to move the focus, and OnKeyDown would not see
// them.
UINT CIconSelView::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CIconSelView::OnDestroy() {
  for (HICON h : m_icons)
    if (h) ::DestroyIcon(h);
  m_icons.clear();
  if (m_hNormal) ::DeleteObject(m_hNormal);
  if (m_hHighlight) ::DeleteObject(m_hHighlight);
  m_hNormal = m_hHighlight = nullptr;
  CWnd::OnDestroy();
}

// ---- CSelectIconDialog -----------------------------------------------------------------------
namespace {
constexpr int kFileEdit = 814, kLabel = 405, kStrip = 404, kBrowse = 1149;

// The library string serves as the printf format, so it may use at most two int conversions. A
// text with one number simply ignores b.
std::string Format(UINT id, int a, int b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, LoadLibString(id).c_str(), a, b);
  return text;
}
}  // namespace

CSelectIconDialog::CSelectIconDialog(CWnd* pParent) : CLookFeelDialog(IDD_SELECTICON, pParent, HID_SELECTICON) {
  ++g_dialogs;
  // The class must exist before the dialog's window is created, because the strip is found there
  // by its class name.
  CIconSelView::RegisterWndClass();
}

CSelectIconDialog::~CSelectIconDialog() {
  // The window goes first: a class cannot be unregistered while a window of it exists.
  if (m_hWnd) DestroyWindow();
  if (--g_dialogs == 0 && g_registered) {
    ::UnregisterClass(CIconSelView::kClassName, AfxGetInstanceHandle());
    g_registered = false;
  }
}

CIconSelView* CSelectIconDialog::Strip() { return CIconSelView::FromWindow(::GetDlgItem(m_hWnd, kStrip)); }

BOOL CSelectIconDialog::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  SendDlgItemMessage(kFileEdit, EM_LIMITTEXT, 259, 0);
  SetDlgItemText(kFileEdit, m_strFileName.c_str());
  m_bReloadPending = TRUE;
  // Posted rather than called, so that initialisation finishes before the reading starts. The
  // pending flag makes several queued messages cause one read.
  PostMessage(WM_USER, 0, 0);
  return TRUE;
}

LRESULT CSelectIconDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) {
    if (m_bReloadPending) ReadIcons();
    return 0;
  }
  return CLookFeelDialog::WindowProc(message, wParam, lParam);
}

// TRUE means the typed name differs from the loaded one and a read is queued. Browse and OK then
// stop, so OK never accepts a selection belonging to the previous file.
BOOL CSelectIconDialog::NameChanged() {
  char text[260] = "";
  GetDlgItemText(kFileEdit, text, sizeof text);
  if (m_strFileName == text) return FALSE;
  m_bReloadPending = TRUE;
  PostMessage(WM_USER, 0, 0);
  return TRUE;
}

void CSelectIconDialog::ReadIcons() {
  m_bReloadPending = FALSE;
  char text[260] = "";
  GetDlgItemText(kFileEdit, text, sizeof text);
  struct stat st {};
  if (text[0] && ::stat(text, &st) != 0) {
    char message[400];
    std::snprintf(message, sizeof message, LoadLibString(IDS_CANNOTOPEN).c_str(), text);
    ::MessageBox(m_hWnd, message, LoadLibString(IDS_BROWSE).c_str(), MB_TASKMODAL | MB_ICONSTOP);
    // Puts the last accepted name back, so the next NameChanged sees no difference and does not
    // repeat the message.
    SetDlgItemText(kFileEdit, m_strFileName.c_str());
    return;
  }
  if (m_strFileName != text) m_nSelected = 0;
  m_strFileName = text;
  CIconSelView* strip = Strip();
  if (!strip) return;
  if (strip->GetCount() > 0) strip->Reset();
  if (!m_strFileName.empty()) {
    // File names on this system tell letter case apart: the name stays as
    // it was typed.
    const int count = (int)(uintptr_t)ExtractIconFromFile(m_strFileName.c_str(), -1);
    for (int i = 0; i < count; ++i) {
      MSG msg;
      // One message is handled per icon so that Cancel works during a long read. Dispatching it
      // may close the dialog, and the strip deletes itself with its window, so the check below
      // must come before strip is used again.
      if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
      if (m_bCancelled || !m_hWnd) {
        ::MessageBeep(0);
        return;
      }
      SetDlgItemText(kLabel, Format(IDS_READINGICON, i + 1, count).c_str());
      if (HICON h = ExtractIconFromFile(m_strFileName.c_str(), i)) strip->AddIcon(h);
    }
  }
  const int n = strip->GetCount();
  SetDlgItemText(kLabel, Format(n == 1 ? IDS_ICONFOUND : IDS_ICONSFOUND, n).c_str());
  // A remembered index beyond the list, say 7 among 3 icons, leaves nothing highlighted and falls
  // back to 0 for the next read.
  if (m_nSelected >= 0 && m_nSelected < n) {
    strip->m_nSelected = m_nSelected;
  } else {
    strip->m_nSelected = -1;
    m_nSelected = 0;
  }
  if (n > 0) {
    // Puts the selection near the middle: selected 10 with five visible starts at 8, selected 1
    // starts at 0.
    strip->m_nFirst = std::max(strip->m_nSelected - strip->Visible() / 2, 0);
    strip->Invalidate();
    strip->UpdateWindow();
    strip->SetFocus();
  }
}

BOOL CSelectIconDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Commands here carry the notification code in the high word of lParam, the 16-bit layout, and
  // not in wParam.
  const WORD code = HIWORD(lParam);
  if (id == kFileEdit && code == EN_KILLFOCUS) {
    NameChanged();
    return TRUE;
  }
  if (id == kBrowse && (code == BN_CLICKED || lParam == 0)) {
    if (NameChanged()) return TRUE;
    CLookFeelFileDialog dlg(TRUE, nullptr, m_strFileName.empty() ? nullptr : m_strFileName.c_str(),
                            OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, LoadLibString(IDS_ICONFILTER).c_str(), this);
    const std::string title = LoadLibString(IDS_BROWSE);
    dlg.SetTitle(title.c_str());
    if (dlg.DoModal() == IDOK) {
      SetDlgItemText(kFileEdit, (const char*)dlg.GetPathName());
      ReadIcons();
    }
    return TRUE;
  }
  return CLookFeelDialog::OnCommand(wParam, lParam);
}

void CSelectIconDialog::OnOK() {
  if (NameChanged()) return;
  CIconSelView* strip = Strip();
  m_nSelected = strip ? strip->m_nSelected : -1;
  // The icon must be taken before the base class closes the dialog, since the strip destroys the
  // icons it still holds. With no selection m_hChosen is null and the index becomes 0.
  m_hChosen = m_nSelected >= 0 && strip ? strip->TakeIcon(m_nSelected) : nullptr;
  if (m_nSelected < 0) m_nSelected = 0;
  CLookFeelDialog::OnOK();
}

void CSelectIconDialog::OnCancel() {
  // Stops a ReadIcons loop that may be running further up the call stack.
  m_bCancelled = TRUE;
  CLookFeelDialog::OnCancel();
}
