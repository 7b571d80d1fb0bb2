// The Open command and the File Open and File New dialogs.
#include "fileopen.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "mainapp.h"

namespace {

// Lets the user pick a file and starts the program that handles it. FileOpenCommand runs
// CFileOpenDlg, turns the chosen file's extension into a FILETYPE_ value through kTypes, and hands
// the path to a suite program, Notepad or the shell. The extension decides, not the filter entry
// picked in the dialog. Both dialogs copy their control's selection into a member in OnOK, because
// the controls are gone once DoModal returns. The caller's dialogBusy flag keeps a second dialog
// from opening meanwhile.
constexpr const char* kFilter =
    "Fax Files (*.pqx;*.jvx;*.rec) |*.pqx;*.jvx;*.rec|Connection Files (*.pqc) |*.pqc|Script Files (*.srp) "
    "|*.srp|Graphic Files (*.bmp;*.gif;*.pcx;*.jpg;*.tif) |*.bmp;*.gif;*.pcx;*.jpg;*.tif|Cover Page Files "
    "(*.cvr) |*.cvr|Phone Book Files (*.dbf) |*.dbf|Header Files (*.hdr) |*.hdr|Text Files (*.txt) |*.txt|"
    "Capture Files (*.cap) |*.cap|All Files (*.*) |*.*||";

constexpr UINT kUnableToExecute = 500;  // "Unable to execute"
constexpr int kViewerItem = 11;     // fax viewer and cover-page designer
constexpr int kTerminalItem = 12;   // data terminal
constexpr int kPhoneBookItem = 16;  // phone book

struct Extensions {
  int type;
  std::vector<const char*> names;
};
// The names must be in capitals, because FileTypeOfExtension capitalises the extension before it
// compares. TGA, WMF, WPG and LST have no filter entry of their own, but a file picked under All
// Files still gets its type here.
const Extensions kTypes[] = {
    {FILETYPE_FAX, {"PQX", "JVX", "REC"}},
    {FILETYPE_CONNECTION, {"PQC"}},
    {FILETYPE_SCRIPT, {"SRP"}},
    {FILETYPE_GRAPHIC, {"BMP", "PCX", "GIF", "TIF", "TGA", "JPG", "WMF", "WPG"}},
    {FILETYPE_COVERPAGE, {"CVR"}},
    {FILETYPE_PHONEBOOK, {"DBF", "LST"}},
    {FILETYPE_HEADER, {"HDR"}},
    {FILETYPE_TEXT, {"TXT"}},
    {FILETYPE_CAPTURE, {"CAP"}},
};

void ShowUnableToExecute() {
  if (CMainApp* app = PqMainApp()) app->ShowMessage(kUnableToExecute);
}

// Clears the frame's busy flag however the command ends.
struct BusyGuard {
  // A reference, so the destructor resets the caller's own flag, also on the early return after
  // Cancel.
  int& flag;
  ~BusyGuard() { flag = 0; }
};

}  // namespace

// ---- File Open ---------------------------------------------------------------------------

CFileOpenDlg::CFileOpenDlg(CWnd* pParentWnd)
    : CLookFeelFileDialog(TRUE, nullptr, nullptr, OFN_SHOWHELP | OFN_HIDEREADONLY, kFilter, pParentWnd) {
  m_ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  m_ofn.hInstance = AfxGetResourceHandle();
  // The template is looked up in the module given by hInstance, so the flag, the handle and the
  // name have to be set together.
  m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_FILEOPEN);
  SetHelpID(kFileOpenHelpId);
  openAs = OPENAS_AUTO;
}

BOOL CFileOpenDlg::OnInitDialog() {
  // The position in the combo box is later read as the OPENAS_ value, so the three strings must
  // have consecutive ids and be added in this order.
  for (UINT id = IDS_OPENAS_AUTO; id <= IDS_OPENAS_AUTO + 2; ++id) {
    CString text;
    text.LoadString(id);
    SendDlgItemMessage(IDC_OPENAS, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)text);
  }
  CLookFeelFileDialog::OnInitDialog();
  SendDlgItemMessage(IDC_OPENAS, CB_SETCURSEL, 0, 0);
  return TRUE;
}

void CFileOpenDlg::OnOK() {
  LRESULT sel = SendDlgItemMessage(IDC_OPENAS, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; that and anything above OPENAS_SCRIPT become
  // OPENAS_AUTO.
  openAs = WORD(sel >= 0 && sel <= LRESULT(OPENAS_SCRIPT) ? sel : LRESULT(OPENAS_AUTO));
  CLookFeelFileDialog::OnOK();
}

int FileTypeOfExtension(const char* extension) {
  std::string ext = extension ? extension : "";
  // The cast keeps characters above 127 from reaching toupper as negative values. "pqx" becomes
  // "PQX" and gives FILETYPE_FAX; a null, empty or unlisted extension ends as FILETYPE_OTHER.
  for (char& c : ext) c = char(std::toupper((unsigned char)c));
  for (const Extensions& t : kTypes)
    for (const char* name : t.names)
      if (ext == name) return t.type;
  return FILETYPE_OTHER;
}

int FileType(const CFileDialog& dialog) { return FileTypeOfExtension(dialog.GetFileExt()); }

// ---- File New ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFileNewDlg, CLookFeelDialog)
ON_LBN_DBLCLK(IDC_NEWLIST, OnDblClkList)
END_MESSAGE_MAP()

CFileNewDlg::CFileNewDlg(CWnd* pParentWnd) : CLookFeelDialog(IDD_FILENEW, pParentWnd, kFileNewHelpId, 0) {}

BOOL CFileNewDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  for (int i = 0; i <= 5; ++i) {
    CString text;
    text.LoadString(IDS_NEW_FIRST + UINT(i));
    LRESULT at = SendDlgItemMessage(IDC_NEWLIST, LB_ADDSTRING, 0, (LPARAM)(LPCSTR)text);
    // OnOK reads this number instead of the list position, so the choice stays right even if the
    // list box sorts its strings.
    if (at >= 0) SendDlgItemMessage(IDC_NEWLIST, LB_SETITEMDATA, (WPARAM)at, i);
  }
  SendDlgItemMessage(IDC_NEWLIST, LB_SETCURSEL, 0, 0);
  return TRUE;
}

void CFileNewDlg::OnOK() {
  LRESULT sel = SendDlgItemMessage(IDC_NEWLIST, LB_GETCURSEL, 0, 0);
  // Without a selection the first entry is the choice, as it was selected at the start.
  LRESULT data = sel >= 0 ? SendDlgItemMessage(IDC_NEWLIST, LB_GETITEMDATA, (WPARAM)sel, 0) : 0;
  choice = WORD(data >= 0 && data <= 5 ? data : 0);
  CLookFeelDialog::OnOK();
}

void CFileNewDlg::OnDblClkList() { OnOK(); }

// ---- The Open command --------------------------------------------------------------------

void FileOpenCommand(CWnd* frame, int& dialogBusy) {
  if (dialogBusy) return;
  dialogBusy = 1;
  BusyGuard guard{dialogBusy};
  CFileOpenDlg dlg(frame);
  if (dlg.DoModal() != IDOK) return;

  HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  std::string path = (LPCSTR)dlg.GetPathName();
  int result = 0;
  HWND window = frame ? frame->GetSafeHwnd() : nullptr;
  // Several words go as separate arguments, so the path stays one argument.
  switch (FileType(dlg)) {
    case FILETYPE_FAX:
    case FILETYPE_GRAPHIC:
      result = ExecSuiteProgram(kViewerItem, path.c_str(), SW_SHOW, 1);
      break;
    case FILETYPE_CONNECTION:
      result = ExecSuiteProgram(kTerminalItem, path.c_str(), SW_SHOW, 1);
      break;
    case FILETYPE_SCRIPT:
      if (dlg.GetOpenAs() == OPENAS_TEXT) {
        if (ExecTextEditor(path.c_str()) != 0) ShowUnableToExecute();
      } else {
        result = ExecSuiteProgram(kTerminalItem, path.c_str(), SW_SHOW, 1);
      }
      break;
    case FILETYPE_COVERPAGE:
      result = ExecSuiteProgram(kViewerItem, std::vector<std::string>{path, "COVERPAGE"}, SW_SHOW, 1);
      break;
    case FILETYPE_PHONEBOOK:
      result = ExecSuiteProgram(kPhoneBookItem, path.c_str(), SW_SHOW, 1);
      break;
    case FILETYPE_HEADER:
      result = ExecSuiteProgram(kViewerItem, std::vector<std::string>{path, "COVERPAGE", "HEADER"}, SW_SHOW, 1);
      break;
    case FILETYPE_TEXT:
      if (ExecTextEditor(path.c_str()) != 0) ShowUnableToExecute();
      break;
    case FILETYPE_CAPTURE:
      // No program of the suite takes capture files.
      break;
    default:
      if (HandleValue(::ShellExecute(window, "open", path.c_str(), nullptr, nullptr, SW_SHOW)) <= 32)
        ShowUnableToExecute();
      break;
  }
  ::SetCursor(oldCursor);
  if (result != 0) ShowUnableToExecute();
}
