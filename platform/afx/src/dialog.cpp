// Dialogs, form views and dialog data exchange.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "afximpl.h"

namespace {
// The dialog or form being made, taken by AfxDlgProc at its first message.
CWnd* g_pDlgInit = nullptr;

// Runs one exchange for a dialog or a form. With bSaveAndValidate the controls are read into the
// members, without it the members are written to the controls. A refused field gives FALSE, but
// members exchanged before it keep their new values. Exceptions other than CUserException pass on
// to the caller.
BOOL RunExchange(CWnd* wnd, BOOL bSaveAndValidate, const std::function<void(CDataExchange*)>& exchange) {
  CDataExchange dx(wnd, bSaveAndValidate);
  try {
    exchange(&dx);
  } catch (CUserException* e) {
    e->Delete();  // the user was told; the value stays for correcting
    return FALSE;
  }
  return TRUE;
}
}  // namespace

// Returns the previous candidate, which the caller must put back once its window is made. That
// lets one dialog be created while another is still being made.
CWnd* AfxSetDialogInit(CWnd* pWnd) {
  CWnd* old = g_pDlgInit;
  g_pDlgInit = pWnd;
  return old;
}

// Ties a window to its object at the first message. A window with no object yet takes the one
// waiting in g_pDlgInit. Forms and dialog bars come through here too, but only a CDialog gets
// OnInitDialog.
BOOL AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  CWnd* p = CWnd::FromHandlePermanent(hWnd);
  if (!p && g_pDlgInit) {
    p = g_pDlgInit;
    // Emptied before subclassing, so that another window created in the meantime cannot claim the
    // same object.
    g_pDlgInit = nullptr;
    p->SubclassWindow(hWnd);
  }
  // Everything but WM_INITDIALOG reaches the object through AfxWndProc
  // first; what comes back here goes on to the default dialog handling.
  if (message == WM_INITDIALOG && p && p->IsKindOf(RUNTIME_CLASS(CDialog))) return ((CDialog*)p)->OnInitDialog();
  // FALSE tells Windows that the message was not handled, and its default dialog handling follows.
  return FALSE;
}

// ---- CDialog -------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}
// MAKEINTRESOURCE packs the number into the pointer, so m_lpszTemplateName may hold no text and
// must not be read as a string.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() = default;

// Finds the owner for a modal dialog: the given parent, or else the main window. It climbs from
// child windows to the top-level one, because that is the window to be disabled while the dialog
// runs. A parent already destroyed gives no owner.
HWND CDialog::PreModal() {
  HWND parent = m_pParentWnd ? AfxGetSafeHwnd(m_pParentWnd) : AfxGetSafeHwnd(AfxGetMainWnd());
  if (parent && ::IsWindow(parent)) {
    // The owner is the top-level window the parent belongs to.
    while ((::GetWindowLong(parent, GWL_STYLE) & WS_CHILD) && ::GetParent(parent)) parent = ::GetParent(parent);
    return parent;
  }
  return nullptr;
}

// Returns what was passed to EndDialog, or -1 without a template. The call lasts until the dialog
// closes. m_bModal is set for that time, so PreTranslateMessage leaves the keys to the dialog's
// own loop.
int CDialog::DoModal() {
  if (!m_lpszTemplateName) return -1;
  HWND parent = PreModal();
  CWnd* outer = g_pDlgInit;
  g_pDlgInit = this;
  m_bModal = TRUE;
  int r = ::DialogBoxParam(AfxGetResourceHandle(), m_lpszTemplateName, parent, AfxDlgProc, (LPARAM)this);
  m_bModal = FALSE;
  g_pDlgInit = outer;
  if (m_hWnd) {
    // The dialog could not hand its window back in its own end: let go now.
    if (!::IsWindow(m_hWnd)) Detach();
  }
  return r;
}

// Makes a modeless dialog and returns at once, so the object has to live as long as its window. A
// null parent leaves the one given to the constructor in force.
BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  HWND parent = m_pParentWnd ? AfxGetSafeHwnd(m_pParentWnd) : AfxGetSafeHwnd(AfxGetMainWnd());
  CWnd* outer = g_pDlgInit;
  g_pDlgInit = this;
  HWND h = ::CreateDialogParam(AfxGetResourceHandle(), lpszTemplateName, parent, AfxDlgProc, (LPARAM)this);
  g_pDlgInit = outer;
  if (!h) {
    // Creation can fail after AfxDlgProc has already tied the window to the object. The dead
    // handle is dropped here.
    if (m_hWnd) Detach();
    return FALSE;
  }
  return m_hWnd == h;
}

// Ends the loop inside DialogBoxParam, and nResult becomes the result of DoModal. A modeless
// dialog has no such loop and is closed with DestroyWindow instead.
void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

// Fills the controls from the members. TRUE lets Windows set the focus to the first control; an
// override that sets the focus itself returns FALSE.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // a refused value keeps the dialog open
  EndDialog(IDOK);
}

// Nothing is read from the controls, so the members keep the values they had.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  return RunExchange(this, bSaveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // A modeless dialog takes Tab, Enter and Escape from the program's loop;
  // a modal one runs its own loop.
  if (!m_bModal && m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
      (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
    return ::IsDialogMessage(m_hWnd, pMsg);
  return FALSE;
}

HBRUSH CDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CWinApp* app = AfxGetApp();
  if (app && app->m_hDialogBkBrush &&
      (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN ||
       nCtlColor == CTLCOLOR_MSGBOX)) {
    // The brush fills only the area around a text. The colours of the text itself come from the DC
    // and have to be set separately. The brush stays the application's.
    pDC->SetBkColor(app->m_dialogBkColor);
    pDC->SetTextColor(app->m_dialogTextColor);
    return app->m_hDialogBkBrush;
  }
  return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- CFormView -----------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CFormView, CView)

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
  // Stored before the window is made, so that code running during the creation can already reach
  // the context.
  m_pCreateContext = pContext;
  CWnd* outer = g_pDlgInit;
  g_pDlgInit = this;
  HWND h = ::CreateDialogParam(AfxGetResourceHandle(), m_lpszTemplateName, AfxGetSafeHwnd(pParentWnd), AfxDlgProc, 0);
  g_pDlgInit = outer;
  if (!h || m_hWnd != h) {
    if (h) ::DestroyWindow(h);
    return FALSE;
  }
  if (!(GetStyle() & WS_CHILD)) {  // a form is a child of its frame whatever its template says
    ModifyStyle(WS_POPUP | WS_CAPTION, WS_CHILD);
    ::SetParent(h, AfxGetSafeHwnd(pParentWnd));
  }
  SetDlgCtrlID((int)nID);
  // A default rectangle leaves the view empty until its frame lays it out.
  if (rect.left == CW_USEDEFAULT) MoveWindow(0, 0, 0, 0, FALSE);
  else MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  // The document gets the view only after the window exists and has its place. The earlier failure
  // exit therefore leaves no view behind in the document.
  if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

// The controls are filled before the base class starts the first update, so an OnUpdate in a
// derived form finds them ready.
void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CView::OnInitialUpdate();
}

BOOL CFormView::UpdateData(BOOL bSaveAndValidate) {
  return RunExchange(this, bSaveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

// Hands all keys typed in the form's controls to the dialog handling, while CDialogBar hands over
// just Tab.
BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  if (m_hWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && ::IsChild(m_hWnd, pMsg->hwnd))
    return ::IsDialogMessage(m_hWnd, pMsg);
  return FALSE;
}

// ---- Data exchange ------------------------------------------------------------------------
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(AfxGetSafeHwnd(m_pDlgWnd), nIDC);
  // A missing control is a mistake in the program, not in the input. RunExchange does not catch
  // this exception, so it reaches the caller of UpdateData.
  if (!h) AfxThrowNotSupportedException();
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Has to follow PrepareCtrl, which clears the flag. Fail and DDV_MaxChars use it to tell text
  // fields from other controls.
  m_bEditLastControl = TRUE;
  return h;
}

// Takes the user back to the control prepared last and leaves by throwing, so code after a call to
// it does not run.
void CDataExchange::Fail() {
  if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, MAKELPARAM(0, -1));
  }
  AfxThrowUserException();
}

namespace {

std::string WindowText(HWND h) {
  int n = ::GetWindowTextLength(h);
  // One character more than the length leaves room for the ending zero. The string is then cut to
  // the count really copied, which can be less than the length announced.
  std::string s((size_t)n + 1, '\0');
  int got = ::GetWindowText(h, s.data(), n + 1);
  s.resize(got > 0 ? (size_t)got : 0);
  return s;
}

// The text of a number field, without the blanks around it.
std::string NumberText(HWND h) {
  std::string s = WindowText(h);
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The message comes before Fail, so that closing the box does not take the focus away from the
// field again. The callers count on this not returning: they use the parsed value right after it.
[[noreturn]] void Refuse(CDataExchange* pDX, const char* text) {
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  pDX->Fail();
}

bool ParseSigned(const std::string& s, long long lo, long long hi, long long* out) {
  if (s.empty()) return false;
  // strtoll sets errno on overflow but does not clear it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // The whole text must be a number: for "12x" the parser stops at the x and the text is refused.
  // Both limits are allowed values.
  if (errno || !end || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseUnsigned(const std::string& s, unsigned long long hi, unsigned long long* out) {
  // strtoull accepts a minus sign and wraps the value, so "-1" would become a huge number. It is
  // turned away beforehand.
  if (s.empty() || s[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno || !end || *end || v > hi) return false;
  *out = v;
  return true;
}

// lo and hi must lie within the range of T, so the cast loses nothing. A refused text leaves value
// as it was.
template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v;
    if (!ParseSigned(NumberText(h), lo, hi, &v)) Refuse(pDX, "Please enter an integer.");
    value = (T)v;
  } else {
    ::SetWindowText(h, std::to_string((long long)value).c_str());
  }
}

template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long hi) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long v;
    if (!ParseUnsigned(NumberText(h), hi, &v)) Refuse(pDX, "Please enter a positive integer.");
    value = (T)v;
  } else {
    ::SetWindowText(h, std::to_string((unsigned long long)value).c_str());
  }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  // The text is taken as typed, with its blanks; only the number fields trim theirs.
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = CString(WindowText(h));
  else ::SetWindowText(h, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value, INT_MIN, INT_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value, UINT_MAX); }
// The limit is tested before the cast, so 300 is refused instead of being stored as 44.
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextUnsigned(pDX, nIDC, value, 255); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    std::string s = NumberText(h);
    errno = 0;
    char* end = nullptr;
    // strtod is not called for an empty text, so end stays null; the next test catches that case
    // first. A number too large, such as 1e999, sets errno and is refused too.
    double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
    if (s.empty() || errno || !end || *end) Refuse(pDX, "Please enter a number.");
    value = v;
  } else {
    char buf[64];
    // Fifteen digits show 0.1 as 0.1 and not as 0.10000000000000001. A value that needs more
    // digits comes back slightly rounded.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    ::SetWindowText(h, buf);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = (int)::SendMessage(h, BM_GETCHECK, 0, 0);
  else ::SendMessage(h, BM_SETCHECK, (WPARAM)(value < 0 || value > 2 ? 0 : value), 0);
}

// nIDC is the first button of the group, and value counts radio buttons from 0, with -1 for none.
// If the second of three is checked, value becomes 1. Writing -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND b = h; b; b = ::GetWindow(b, GW_HWNDNEXT)) {
    // The first button usually has WS_GROUP itself, so it is exempt from the test that ends the
    // walk.
    if (b != h && (::GetWindowLong(b, GWL_STYLE) & WS_GROUP)) break;  // the next group starts
    // Other controls within the group are passed over without being counted.
    if (!(::SendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessage(b, BM_GETCHECK, 0, 0) && value < 0) value = index;
    } else {
      ::SendMessage(b, BM_SETCHECK, index == value, 0);
    }
    ++index;
  }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // Without a selection the list box answers -1, and writing -1 back clears the selection, so the
  // value survives both directions.
  if (pDX->m_bSaveAndValidate) index = (int)::SendMessage(h, LB_GETCURSEL, 0, 0);
  else ::SendMessage(h, LB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) index = (int)::SendMessage(h, CB_GETCURSEL, 0, 0);
  else ::SendMessage(h, CB_SETCURSEL, (WPARAM)index, 0);
}

// Serves list boxes and combo boxes, whose messages differ but take the same arguments. A bad
// index gives an empty text.
static std::string ListText(HWND h, UINT lenMsg, UINT textMsg, int index) {
  LRESULT n = ::SendMessage(h, lenMsg, (WPARAM)index, 0);
  if (n < 0) return {};
  std::string s((size_t)n + 1, '\0');
  LRESULT got = ::SendMessage(h, textMsg, (WPARAM)index, (LPARAM)s.data());
  s.resize(got > 0 ? std::min((size_t)got, (size_t)n) : 0);
  return s;
}

// Writing selects the first entry that begins with value, so "Ab" may pick "Abc". If none does,
// the old selection stays.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int i = (int)::SendMessage(h, LB_GETCURSEL, 0, 0);
    value = i < 0 ? CString() : CString(ListText(h, LB_GETTEXTLEN, LB_GETTEXT, i));
  } else {
    ::SendMessage(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value);
  }
}

void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    DDX_LBString(pDX, nIDC, value);
  } else {
    // Only a whole entry counts, though upper and lower case are treated alike. If none is found,
    // i is -1 and the selection is cleared.
    int i = (int)::SendMessage(h, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    ::SendMessage(h, LB_SETCURSEL, (WPARAM)i, 0);
  }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    int i = (int)::SendMessage(h, CB_GETCURSEL, 0, 0);
    // The low two bits hold the kind of combo box. A drop-down list has no edit field, so its text
    // is read from the chosen entry; the other kinds may hold text that is not in the list.
    bool dropList = (::GetWindowLong(h, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
    if (dropList) value = i < 0 ? CString() : CString(ListText(h, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
    else value = CString(WindowText(h));
  } else {
    // With no entry beginning with value, the text goes into the edit field instead.
    if (::SendMessage(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == CB_ERR) ::SetWindowText(h, value);
  }
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    DDX_CBString(pDX, nIDC, value);
  } else {
    int i = (int)::SendMessage(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    if (i >= 0) ::SendMessage(h, CB_SETCURSEL, (WPARAM)i, 0);
    else ::SetWindowText(h, value);
  }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Only the first exchange attaches the control. Later calls of UpdateData find it attached and
  // leave it alone.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

// Must directly follow the DDX call for the same field, since it acts on the control prepared
// last. Reading refuses a text that is too long; writing sets the limit in the field, so that the
// user cannot type more.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > nChars) {
      char text[96];
      std::snprintf(text, sizeof text, "Enter no more than %d characters.", nChars);
      Refuse(pDX, text);
    }
  } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
  }
}

// Checks only while reading, and both limits are allowed. The format must fit T as printf sees it,
// such as %ld for long. A floating-point value that is not a number fails both comparisons and is
// refused.
template <class T>
static void MinMax(CDataExchange* pDX, T value, T minVal, T maxVal, const char* format) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  char text[128];
  std::snprintf(text, sizeof text, format, minVal, maxVal);
  Refuse(pDX, text);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  MinMax(pDX, value, minVal, maxVal, "Please enter an integer between %d and %d.");
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  MinMax(pDX, value, minVal, maxVal, "Please enter an integer between %u and %u.");
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  MinMax(pDX, value, minVal, maxVal, "Please enter an integer between %ld and %ld.");
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  MinMax(pDX, value, minVal, maxVal, "Please enter an integer between %u and %u.");
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  // The bytes are widened so that T is unsigned and matches the %u in the text.
  MinMax(pDX, (unsigned)value, (unsigned)minVal, (unsigned)maxVal, "Please enter an integer between %u and %u.");
}
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  MinMax(pDX, value, minVal, maxVal, "Please enter a number between %g and %g.");
}
