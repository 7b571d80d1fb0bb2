#include "infoview.h"

#include "compat.h"
#include "foldertree.h"
#include "kxcmmn1.h"
#include "kxlook1.h"
#include "kxstp1.h"
#include "logmgr.h"
#include "resource.h"
#include "zipbinding.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CInfoView, CFormView)

BEGIN_MESSAGE_MAP(CInfoView, CFormView)
  ON_LBN_DBLCLK(IDC_INFO_DOCUMENTS, OnOpenDocument)
  ON_BN_CLICKED(IDC_INFO_OPEN, OnOpenDocument)
  ON_BN_CLICKED(IDC_INFO_PREVIEW, OnPreviewToggle)
  ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- The icon areas ------------------------------------------------------------------------
// The type and status icons live in windows of their own that keep what was
// drawn into them and draw it again with every paint (drawing once through a
// device context was lost at the next repaint).
namespace {

constexpr const char* kIconAreaClass = "PqIconArea";

struct IconAreaState {
  bool cleared = false;
  std::vector<std::pair<std::string, std::pair<int, int>>> icons;  // bitmap, x and y
  bool operator==(const IconAreaState&) const = default;
};
struct IconArea {
  IconAreaState state, painted;
};
std::map<HWND, IconArea> g_areas;

void PaintIconArea(HWND w, HDC dc) {
  RECT r;
  ::GetClientRect(w, &r);
  // A sunken frame, as the statics showed it.
  HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  ::FillRect(dc, &r, face);
  ::DeleteObject(face);
  HPEN dark = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HPEN light = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = ::SelectObject(dc, dark);
  ::MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  ::LineTo(dc, r.left, r.top);
  ::LineTo(dc, r.right, r.top);
  ::SelectObject(dc, light);
  ::MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
  ::LineTo(dc, r.right - 1, r.bottom - 1);
  ::LineTo(dc, r.left, r.bottom - 1);
  ::SelectObject(dc, old);
  ::DeleteObject(dark);
  ::DeleteObject(light);
  auto it = g_areas.find(w);
  if (it == g_areas.end()) return;
  it->second.painted = it->second.state;
  if (it->second.state.cleared) {
    RECT inner = r;
    InflateRect(&inner, -2, -2);
    HBRUSH grey = ::CreateSolidBrush(RGB(192, 192, 192));
    ::FillRect(dc, &inner, grey);
    ::DeleteObject(grey);
  }
  for (const auto& [name, at] : it->second.state.icons)
    if (HBITMAP bm = ::LoadBitmap(AfxGetResourceHandle(), name.c_str())) {
      DrawTransparentBitmap(dc, bm, at.first, at.second, RGB(255, 0, 255));
      ::DeleteObject(bm);
    }
}

LRESULT CALLBACK IconAreaProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(w, &ps);
      PaintIconArea(w, dc);
      ::EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY: g_areas.erase(w); break;
    default: break;
  }
  return ::DefWindowProc(w, message, wParam, lParam);
}

void RegisterIconArea() {
  WNDCLASS wc{};
  if (::GetClassInfo(AfxGetInstanceHandle(), kIconAreaClass, &wc)) return;
  wc.lpfnWndProc = IconAreaProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = kIconAreaClass;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  ::RegisterClass(&wc);
}

}  // namespace

CInfoView::CInfoView() : CFormView(IDD_DETAILS) {
  record.Clear();
  RegisterIconArea();
}

CInfoView::~CInfoView() {
  if (font) DeleteObject(font);
}

LRESULT CInfoView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd)
    if (LRESULT r = CUSTOMDLG(m_hWnd, message, wParam, lParam, 1)) return r;
  return CFormView::WindowProc(message, wParam, lParam);
}

void CInfoView::OnInitialUpdate() {
  SETUPPROPSANDOBJECTS(m_hWnd, 1);
  attachments.Bind(IDC_INFO_DOCUMENTS, this);
  CQSETUPPROFILE profile;
  CheckDlgButton(IDC_INFO_PREVIEW, profile.GETPROFILE((ESETUPNUMITEMS)55) ? 1 : 0);
  // A normal-weight copy of the form's font.
  if (HFONT f = (HFONT)SendMessage(WM_GETFONT)) {
    LOGFONT lf{};
    if (GetObject(f, sizeof lf, &lf)) {
      lf.lfWeight = FW_NORMAL;
      font = CreateFontIndirect(&lf);
      for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        ::SendMessage(c, WM_SETFONT, (WPARAM)font, 0);
    }
  }
  CFormView::OnInitialUpdate();
}

// The list's paths, in order.
static std::vector<std::string> ListedPaths(const CAttachList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.ItemCount(); ++i)
    if (const AttachItem* item = list.ItemAt(i)) out.push_back(item->path);
  return out;
}

// Emptied and filled again: the fax file with the kind its record type gives
// (every fax file as an image when `everyFaxFile`), then the list's entries.
static void FillList(CAttachList& list, const LOGRECORDFRAME& record, bool everyFaxFile) {
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.Clear();
  list.AddRecord(record, everyFaxFile ? 4 : FaxFileKind(record.Type()));
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  list.Invalidate(TRUE);
}

std::vector<std::string> CInfoView::Documents() const { return ListedPaths(attachments); }

void CInfoView::FillDocuments(bool everyFaxFile) { FillList(attachments, record, everyFaxFile); }

BOOL CInfoView::ShowRecord(const LOGRECORDFRAME* rec) {
  if (!rec || !attachments.m_hWnd) return FALSE;
  record = *rec;
  hasRecord = true;
  FillDocuments(false);
  ShowDetails(TRUE);
  return TRUE;
}

void CInfoView::ShowDetails(BOOL texts) {
  if (!hasRecord) return;
  if (texts) {
    BOOL any = attachments.ItemCount() > 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_INFO_OPEN), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_INFO_PREVIEW), any);
    SetDlgItemText(IDC_INFO_NAME, record.Name().c_str());
    SetDlgItemText(IDC_INFO_NUMBER, record.Number().c_str());
    SetDlgItemText(IDC_INFO_SUBJECT, record.Subject().c_str());
    SetDlgItemText(IDC_INFO_STATION, record.Station().c_str());
    SetDlgItemText(IDC_INFO_KEYWORDS, record.KeyWords().c_str());
    char date[16] = {}, time[16] = {};
    const char* result = "";
    if (record.Type() != 0) {
      FORMATDATEFOROUTPUT(&record, date);
      FORMATTIMEFOROUTPUT(&record, time, 0);
      result = GETERRSTRING(record.Result());
    }
    SetDlgItemText(IDC_INFO_DATE, date);
    SetDlgItemText(IDC_INFO_TIME, time);
    SetDlgItemText(IDC_INFO_RESULT, result ? result : "");
  }
  statusIcons.clear();
  uint16_t type = record.Type();
  if (type == 0) {
    DrawStatusBitmap(IDC_INFO_TYPEICON, nullptr, 0, 0, TRUE);
    DrawStatusBitmap(IDC_INFO_STATUSICONS, nullptr, 0, 0, TRUE);
    return;
  }
  static const char* const kTypes[] = {nullptr,       nullptr,       "IDB_OUTFAX",  "IDB_INFAX",    "IDB_FORWARD",
                                       "IDB_OUTVOICE", "IDB_INVOICE", "IDB_OUTDATA", "IDB_INDATA",   "IDB_OUTEMAIL",
                                       "IDB_INEMAIL",  "IDB_OUTVOICE", "IDB_INMEMO", "IDB_INSCAN"};
  if (type < 14 && kTypes[type]) DrawStatusBitmap(IDC_INFO_TYPEICON, kTypes[type], 4, 4, TRUE);
  uint16_t flags = record.Flags(), schedule = record.Schedule();
  std::vector<const char*> icons;
  if (flags & 0x01) icons.push_back("IDB_SENDING");
  if (flags & 0x02) icons.push_back("IDB_FAILED");
  if (flags & 0x08) icons.push_back("IDB_RECEIVED");
  if (flags & 0x04) icons.push_back("IDB_SENT");
  icons.push_back(flags & 0x10 ? "IDB_READ" : "IDB_UNREAD");
  if (schedule != 4) icons.push_back(schedule == 1 ? "IDB_IMMEDIATE" : schedule == 3 ? "IDB_HOLD" : "IDB_QUEUED");
  if (flags & 0x20) icons.push_back("IDB_REPLY");
  if (flags & 0x40) icons.push_back("IDB_FORWARD");
  if (flags & 0x80) icons.push_back("IDB_PRINTED");
  if (flags & 0x100) icons.push_back("IDB_REMOTE");
  if (flags & 0x200) icons.push_back("IDB_COMPRESS");
  if (flags & 0x1000) icons.push_back("IDB_CONSTRUCT");
  int x = 4;
  for (size_t i = 0; i < icons.size(); ++i, x += 18) DrawStatusBitmap(IDC_INFO_STATUSICONS, icons[i], x, 4, i == 0);
}

void CInfoView::DrawStatusBitmap(int area, const char* name, int x, int y, BOOL clear) {
  HWND w = ::GetDlgItem(m_hWnd, area);
  if (!w) return;
  IconArea& kept = g_areas[w];
  if (clear) {
    kept.state.cleared = true;
    kept.state.icons.clear();
  }
  if (name) {
    kept.state.icons.push_back({name, {x, y}});
    if (area == IDC_INFO_STATUSICONS) statusIcons.emplace_back(name, x);
  }
  // The form's paint shows the details again: an area repaints only when
  // what it shows differs from its last painting.
  if (!(kept.state == kept.painted)) ::InvalidateRect(w, nullptr, FALSE);
}

void CInfoView::OnPaint() {
  Default();
  if (hasRecord) ShowDetails(TRUE);
}

// A click that comes in while a zip call runs is taken once it has ended.
static bool HeldDuringZip(HWND window, int id) {
  if (!ZipCallActive()) return false;
  DeferUntilZipped(window, WM_COMMAND, (WPARAM)MAKELONG(id, BN_CLICKED), (LPARAM)HandleValue(::GetDlgItem(window, id)));
  return true;
}

void CInfoView::OnOpenDocument() {
  if (HeldDuringZip(m_hWnd, IDC_INFO_OPEN)) return;
  attachments.OpenSelected(AfxGetMainWnd());
}

// Numeric item 55 between 0 and 1, whatever it held; the new value.
static UINT TogglePreviews() {
  CQSETUPPROFILE profile;
  unsigned long now = profile.GETPROFILE((ESETUPNUMITEMS)55) ? 0 : 1;
  profile.SETPROFILE((ESETUPNUMITEMS)55, now, 1);
  return (UINT)now;
}

void CInfoView::OnPreviewToggle() {
  CheckDlgButton(IDC_INFO_PREVIEW, TogglePreviews());
  if (hasRecord && attachments.m_hWnd) FillDocuments(true);
}

// ---- Select Document -----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSelectDocDlg, CLookFeelDialog)
  ON_BN_CLICKED(IDC_INFO_OPEN, OnOpen)
  ON_LBN_DBLCLK(IDC_INFO_DOCUMENTS, OnOpen)
  ON_BN_CLICKED(IDC_INFO_PREVIEW, OnPreview)
END_MESSAGE_MAP()

CSelectDocDlg::CSelectDocDlg(CWnd* parent, const LOGRECORDFRAME& r)
    : CLookFeelDialog(IDD_SELECTDOC, parent, 0x3005), record(r) {}

std::vector<std::string> CSelectDocDlg::Documents() const { return ListedPaths(attachments); }

void CSelectDocDlg::Fill(bool everyFaxFile) { FillList(attachments, record, everyFaxFile); }

BOOL CSelectDocDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  attachments.Bind(IDC_INFO_DOCUMENTS, this);
  Fill(false);
  CQSETUPPROFILE profile;
  CheckDlgButton(IDC_INFO_PREVIEW, profile.GETPROFILE((ESETUPNUMITEMS)55) ? 1 : 0);
  if (attachments.ItemCount() == 1) {
    attachments.OpenSelected(GetParent());
    EndDialog(1);
  }
  return TRUE;
}

void CSelectDocDlg::OnOpen() {
  if (HeldDuringZip(m_hWnd, IDC_INFO_OPEN)) return;
  attachments.OpenSelected(GetParent());
}

void CSelectDocDlg::OnPreview() {
  CheckDlgButton(IDC_INFO_PREVIEW, TogglePreviews());
  Fill(true);
}
