#include "infoview.h"

#include "foldertree.h"
#include "kxcmmn1.h"
#include "kxlook1.h"
#include "kxstp1.h"
#include "logmgr.h"
#include "resource.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CInfoView, CFormView)

BEGIN_MESSAGE_MAP(CInfoView, CFormView)
  ON_LBN_DBLCLK(IDC_INFO_DOCUMENTS, OnOpenDocument)
  ON_BN_CLICKED(IDC_INFO_OPEN, OnOpenDocument)
  ON_BN_CLICKED(IDC_INFO_PREVIEW, OnPreviewToggle)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CInfoView::CInfoView() : CFormView(IDD_DETAILS) { record.Clear(); }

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

std::vector<std::string> ItemDocuments(const LOGRECORDFRAME& record, bool everyFaxFile) {
  std::vector<std::string> out;
  std::string fax = record.FaxFile();
  uint16_t type = record.Type();
  bool listed = type == 2 || type == 3 || type == 5 || type == 6 || type == 11 || type == 12 || type == 7 || type == 8;
  if (!fax.empty() && (everyFaxFile || listed)) out.push_back(fax);
  if (!record.AttachmentList().empty()) {
    CQPQA pqa(record.AttachmentList().c_str());
    ATTACHMENTFRAME entry;
    for (int i = 0; i < 1000 && pqa.GETATTACHMENT(i, &entry, 0); ++i) out.push_back(entry.Name());
  }
  return out;
}

static void ListDocuments(HWND list, const std::vector<std::string>& documents) {
  ::SendMessage(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& d : documents) ::SendMessage(list, LB_ADDSTRING, 0, (LPARAM)STRIPFILEPATH(d.c_str()));
  ::SendMessage(list, WM_SETREDRAW, TRUE, 0);
}

void OpenItemDocument(HWND owner, const std::string& path) {
  if ((uintptr_t)ShellExecute(owner, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL) <= 32)
    ::MessageBox(owner, "ShellExecute Failed", nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CInfoView::FillDocuments(bool allFaxKinds) {
  documents = ItemDocuments(record, allFaxKinds);
  ListDocuments(::GetDlgItem(m_hWnd, IDC_INFO_DOCUMENTS), documents);
}

BOOL CInfoView::ShowRecord(const LOGRECORDFRAME* rec) {
  if (!rec || !::GetDlgItem(m_hWnd, IDC_INFO_DOCUMENTS)) return FALSE;
  record = *rec;
  hasRecord = true;
  FillDocuments(false);
  ShowDetails(TRUE);
  return TRUE;
}

void CInfoView::ShowDetails(BOOL texts) {
  if (!hasRecord) return;
  if (texts) {
    BOOL any = !documents.empty();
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
  HDC dc = ::GetDC(w);
  if (clear) {
    RECT r;
    ::GetClientRect(w, &r);
    InflateRect(&r, -2, -2);
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &r, grey);
    DeleteObject(grey);
  }
  if (name) {
    if (HBITMAP bm = LoadBitmap(AfxGetResourceHandle(), name)) {
      DrawTransparentBitmap(dc, bm, x, y, RGB(255, 0, 255));
      DeleteObject(bm);
    }
    if (area == IDC_INFO_STATUSICONS) statusIcons.emplace_back(name, x);
  }
  ::ReleaseDC(w, dc);
}

void CInfoView::OnPaint() {
  Default();
  if (hasRecord) ShowDetails(TRUE);
}

void CInfoView::OnOpenDocument() {
  int sel = (int)SendDlgItemMessage(IDC_INFO_DOCUMENTS, LB_GETCURSEL);
  if (sel < 0 || sel >= (int)documents.size()) return;
  CWnd* frame = AfxGetMainWnd();
  OpenItemDocument(frame ? frame->m_hWnd : nullptr, documents[(size_t)sel]);
}

void CInfoView::OnPreviewToggle() {
  CQSETUPPROFILE profile;
  // Between 0 and 1, whatever the item held.
  unsigned long now = profile.GETPROFILE((ESETUPNUMITEMS)55) ? 0 : 1;
  profile.SETPROFILE((ESETUPNUMITEMS)55, now, 1);
  CheckDlgButton(IDC_INFO_PREVIEW, (UINT)now);
  if (hasRecord && ::GetDlgItem(m_hWnd, IDC_INFO_DOCUMENTS)) FillDocuments(true);
}

// ---- Select Document -----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSelectDocDlg, CLookFeelDialog)
  ON_BN_CLICKED(IDC_INFO_OPEN, OnOpen)
  ON_LBN_DBLCLK(IDC_INFO_DOCUMENTS, OnOpen)
  ON_BN_CLICKED(IDC_INFO_PREVIEW, OnPreview)
END_MESSAGE_MAP()

CSelectDocDlg::CSelectDocDlg(CWnd* parent, const LOGRECORDFRAME& r)
    : CLookFeelDialog(IDD_SELECTDOC, parent, 0x3005), record(r) {}

void CSelectDocDlg::Fill(bool everyFaxFile) {
  documents = ItemDocuments(record, everyFaxFile);
  ListDocuments(::GetDlgItem(m_hWnd, IDC_INFO_DOCUMENTS), documents);
}

BOOL CSelectDocDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  Fill(false);
  CQSETUPPROFILE profile;
  CheckDlgButton(IDC_INFO_PREVIEW, profile.GETPROFILE((ESETUPNUMITEMS)55) ? 1 : 0);
  if (documents.size() == 1) {
    CWnd* parent = GetParent();
    OpenItemDocument(parent ? parent->m_hWnd : nullptr, documents[0]);
    EndDialog(1);
  }
  return TRUE;
}

void CSelectDocDlg::OnOpen() {
  int sel = (int)SendDlgItemMessage(IDC_INFO_DOCUMENTS, LB_GETCURSEL);
  if (sel < 0 || sel >= (int)documents.size()) return;
  CWnd* parent = GetParent();
  OpenItemDocument(parent ? parent->m_hWnd : nullptr, documents[(size_t)sel]);
}

void CSelectDocDlg::OnPreview() {
  CQSETUPPROFILE profile;
  CheckDlgButton(IDC_INFO_PREVIEW, profile.GETPROFILE((ESETUPNUMITEMS)55) ? 1 : 0);
  Fill(true);
}
