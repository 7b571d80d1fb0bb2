// The terminal view: owns the connection, its emulator and the call-log
// record, and carries the terminal's editing, capture and print commands.
#include "dialprogress.h"
#include "kxcmmn1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "lookfeeldlg.h"
#include "lookfeelfiledlg.h"
#include "pqmessages.h"
#include "termapp.h"
#include "termconn.h"
#include "termdisplay.h"
#include "win/bytes.h"
#include "../rc/resource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

IMPLEMENT_DYNCREATE(CTermView, CView)

BEGIN_MESSAGE_MAP(CTermView, CView)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_SYSCHAR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_COMMNOTIFY, OnCommNotify)
ON_MESSAGE(WM_PQ_TERMCMD, OnTermCmd)
ON_MESSAGE(1357, OnScriptEnded)
ON_MESSAGE(WM_PQ_HANDOVER, OnHandOver)
ON_MESSAGE(WM_PQ_PENDINGOPEN, OnPendingOpen)
ON_COMMAND(ID_SCREEN_CLEAR, OnScreenClear)
ON_COMMAND(ID_SCROLLBACK_CLEAR, OnScrollbackClear)
ON_COMMAND(ID_TERM_ANSWER, OnAnswer)
ON_UPDATE_COMMAND_UI(ID_TERM_ANSWER, OnUpdateOffline)
ON_COMMAND(ID_TERM_INITMODEM, OnInitModem)
ON_UPDATE_COMMAND_UI(ID_TERM_INITMODEM, OnUpdateOffline)
ON_COMMAND(ID_TERM_HANGUP, OnHangUp)
ON_UPDATE_COMMAND_UI(ID_TERM_HANGUP, OnUpdateOnline)
ON_COMMAND(ID_TERM_BREAK, OnSendBreak)
ON_UPDATE_COMMAND_UI(ID_TERM_BREAK, OnUpdateOnline)
ON_COMMAND(ID_EDIT_COPYSEL, OnCopySelection)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPYSEL, OnUpdateCopySelection)
ON_COMMAND(ID_SCREEN_COPY, OnCopyScreen)
ON_UPDATE_COMMAND_UI(ID_SCREEN_COPY, OnUpdateCopyScreen)
ON_COMMAND(ID_SCROLLBACK_COPY, OnCopyScrollback)
ON_UPDATE_COMMAND_UI(ID_SCROLLBACK_COPY, OnUpdateCopyScrollback)
ON_COMMAND(ID_EDIT_PASTETEXT, OnPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTETEXT, OnUpdatePaste)
ON_COMMAND(ID_SCREEN_SAVEAS, OnSaveScreen)
ON_COMMAND(ID_SCROLLBACK_SAVEAS, OnSaveScrollback)
ON_COMMAND(ID_TERM_CAPTURE, OnCapture)
ON_UPDATE_COMMAND_UI(ID_TERM_CAPTURE, OnUpdateCapture)
ON_COMMAND(ID_TERM_PRINTCAPTURE, OnPrintCapture)
ON_UPDATE_COMMAND_UI(ID_TERM_PRINTCAPTURE, OnUpdatePrintCapture)
ON_COMMAND(ID_TERM_LEARN, OnLearn)
ON_UPDATE_COMMAND_UI(ID_TERM_LEARN, OnUpdateLearn)
ON_COMMAND(ID_FILE_PRINTTEXT, OnPrintChoice)
ON_COMMAND(ID_SCREEN_PRINT, OnPrintScreen)
ON_COMMAND(ID_SCROLLBACK_PRINT, OnPrintScrollback)
ON_COMMAND(ID_TERM_PRINTSETUP, OnPrintSetupText)
ON_COMMAND(ID_SCREEN_MAIL, OnMailScreen)
ON_UPDATE_COMMAND_UI(ID_SCREEN_MAIL, OnUpdateMail)
ON_COMMAND(ID_SCROLLBACK_MAIL, OnMailScrollback)
ON_UPDATE_COMMAND_UI(ID_SCROLLBACK_MAIL, OnUpdateMail)
ON_COMMAND(ID_TERM_HELP, OnHelpContents)
END_MESSAGE_MAP()

std::string (*CTermView::chooseFile)(int kind) = nullptr;

namespace {

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// The login dialog: name, number and password of the connection.
class CLoginDialog : public CLookFeelDialog {
 public:
  CLoginDialog(CWnd* parent, CQTERMSETTINGS* s) : CLookFeelDialog(IDD_LOGIN, parent, 16385), settings_(s) {}
  BOOL OnInitDialog() override {
    CLookFeelDialog::OnInitDialog();
    SetCaption(settings_->Name().c_str());
    SetDlgItemText(IDC_LOGIN_NAME, settings_->Text(termset::UserAt, termset::UserSize).c_str());
    SetDlgItemText(IDC_LOGIN_NUMBER, settings_->Text(termset::NumberAt, termset::NumberSize).c_str());
    SetDlgItemText(IDC_LOGIN_PASSWORD, settings_->Text(termset::PasswordAt, termset::PasswordSize).c_str());
    return TRUE;
  }
  void OnOK() override {
    char text[81];
    GetDlgItemText(IDC_LOGIN_NAME, text, sizeof text);
    settings_->SetText(termset::UserAt, termset::UserSize, text);
    GetDlgItemText(IDC_LOGIN_NUMBER, text, sizeof text);
    settings_->SetText(termset::NumberAt, termset::NumberSize, text);
    GetDlgItemText(IDC_LOGIN_PASSWORD, text, sizeof text);
    settings_->SetText(termset::PasswordAt, termset::PasswordSize, text);
    std::memset(text, 0, sizeof text);
    CLookFeelDialog::OnOK();
  }

 private:
  CQTERMSETTINGS* settings_;
};

// Which text to print: 0 selection, 1 screen, 2 scroll-back.
class CPrintChoiceDialog : public CLookFeelDialog {
 public:
  explicit CPrintChoiceDialog(CWnd* parent) : CLookFeelDialog(IDD_PRINTCHOICE, parent, 16386) {}
  BOOL OnInitDialog() override {
    CLookFeelDialog::OnInitDialog();
    CheckRadioButton(IDC_PRINT_SELECTED, IDC_PRINT_SCREEN, IDC_PRINT_SCREEN);
    return TRUE;
  }
  void OnOK() override {
    if (IsDlgButtonChecked(IDC_PRINT_SCREEN)) choice = 1;
    if (IsDlgButtonChecked(IDC_PRINT_SELECTED)) choice = 0;
    if (IsDlgButtonChecked(IDC_PRINT_BUFFER)) choice = 2;
    CLookFeelDialog::OnOK();
  }
  int choice = 1;
};

std::string PqLongItem0() {
  CQSETUPPROFILE profile;
  char folder[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, folder, sizeof folder);
  return folder;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

CTermView::CTermView() {
  callRecord = LOGRECORDFRAME{};
  callRecord.SetRecordNumber(-1);
}

CTermView::~CTermView() = default;

BOOL CTermView::PreCreateWindow(CREATESTRUCT& cs) {
  WNDCLASS wc;
  if (::GetClassInfo(AfxGetInstanceHandle(), "AfxFrameOrView", &wc)) {
    wc.lpszClassName = "KXTerm";
    wc.hInstance = AfxGetInstanceHandle();
    WNDCLASS had;
    if (!::GetClassInfo(AfxGetInstanceHandle(), "KXTerm", &had)) ::RegisterClass(&wc);
    cs.lpszClass = "KXTerm";
  }
  BOOL ok = CView::PreCreateWindow(cs);
  if (::GetClassInfo(AfxGetInstanceHandle(), "KXTerm", &wc)) cs.lpszClass = "KXTerm";
  cs.style |= WS_VSCROLL | WS_HSCROLL;
  return ok;
}

void CTermView::OnInitialUpdate() {
  shareMessage = ::RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  CView::OnInitialUpdate();
}

LRESULT CTermView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (shareMessage && message == shareMessage) {
    GFSERIAL* port = PqTermApp() ? PqTermApp()->GetPort() : nullptr;
    const unsigned char* status = GetCallStatus();
    const bool connected = status && le::Get16(status, 0) == 1;
    switch (wParam) {
      case 1:
      case 5:
        return connected ? 1 : 2;
      case 2:
        PostMessage(WM_PQ_TERMCMD, 19, 0);
        return 0;
      case 3:
        if (connected) return 1;
        if (port) port->CLOSE();
        return 2;
      case 4:
      case 6:
        if (port) port->REOPEN();
        PostMessage(WM_PQ_TERMCMD, 19, 0);
        return 0;
      default:
        break;
    }
  }
  if (message == WM_CHAR) {
    if (HWND script = ::FindWindow(nullptr, PQ_SCRIPT_TITLE)) ::PostMessage(script, WM_PQ_SCRIPTCMD, 15, LPARAM(wParam));
  }
  return CView::WindowProc(message, wParam, lParam);
}

// ---- connections ----

bool CTermView::Confirmed(const char* path) {
  return _KXMESSAGEBOX(m_hWnd, LoadText(IDS_OUTSIDECONNECTION) + CString("\n") + CString(path),
                       LoadText(IDS_TERMTITLE), 0x24, 0, 1, 0) == IDYES;
}

int CTermView::OpenConnection(const char* fileName, GFSERIAL* port, int reconfigure) {
  CTermApp* app = PqTermApp();
  if (app) app->ready = 0;
  int result = 0;
  CQTERMSETTINGS previous = settings;
  if (fileName && *fileName) {
    settings = CQTERMSETTINGS(fileName);
  } else if (settings.Path().empty()) {
    CQSETUPPROFILE profile;
    char current[260] = "";
    profile.GETPROFILE(ESHORT_DEFCONNECTION, current, sizeof current);
    settings = CQTERMSETTINGS(current[0] ? current : "DEFAULT.PQC");
  }
  settings.LOAD(1);
  const bool named = fileName && *fileName;
  // A file from outside the suite folder is not dialled unconfirmed.
  if (named && !reconfigure && settings.FROMOUTSIDE() && settings.Get16(termset::AutoDialAt) &&
      !Confirmed(settings.Path().c_str())) {
    settings = previous;
    if (app) app->ready = 1;
    return 0;
  }
  if (!settings.loginConfirmed && !reconfigure && named && settings.Get16(termset::AutoDialAt)) {
    CLoginDialog login(this, &settings);
    if (login.DoModal() != IDOK) {
      settings = previous;
      if (app) app->ready = 1;
      return 0;
    }
    settings.loginConfirmed = 1;
    settings.SAVE(0);
  }
  config.SetName(settings.Text(termset::ConfigAt, termset::ConfigSize).c_str());
  config.LOAD();
  HFONT font = nullptr;
  if (!config.Get(termcfg::AutoFontAt) && !config.FontName().empty())
    font = ::CreateFont(config.Get(termcfg::FontSizeAt), 0, 0, 0, 400, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH,
                        config.FontName().c_str());
  if (!port && app) {
    portCreated = app->CreatePort() ? 1 : 0;
    port = app->GetPort();
  }
  // A new terminal type needs a new emulator even on a reconfiguration.
  if (reconfigure && emulator && config.Type() != terminalType) reconfigure = 0;
  result = CreateEmulator(config.Type(), font, port, reconfigure);
  SetupPortFrom(settings.RECORD() + termset::StatusAt);
  if (result && !reconfigure && port) {
    if (!port->ISPORTSTOLEN()) {
      port->REOPEN();
      InitModemIfPort();
    }
    if (named) result = DialConnection();
  }
  CQSETUPPROFILE profile;
  profile.SETPROFILE(ESHORT_DEFCONNECTION, STRIPFILEPATH(settings.Path().c_str()));
  if (!portCreated && app) app->ShowMessage(IDS_NOCOMMPORT);
  if (app && app->Frame()) app->Frame()->RefreshConnectionBar();
  if (app) app->ready = 1;
  return result;
}

int CTermView::DialConnection() {
  DialBlock block;
  block.number = settings.Text(termset::NumberAt, termset::NumberSize);
  const uint8_t method = settings.RECORD()[termset::DialMethodAt];
  block.dialMethod = char(method ? method : '0');
  CQSETUPPROFILE profile;
  block.timeout = int(profile.GETPROFILE(ENUM_CONNECTTIMEOUT) / 1000);
  block.attempts = int(profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(146)));
  block.redialWait = int(profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(147)));
  if (block.number.empty() || !settings.Get16(termset::AutoDialAt) || !emulator) return 1;
  CTermApp* app = PqTermApp();
  CMainFrame* frame = app ? app->Frame() : nullptr;
  if (frame) frame->SetOffHookLight(1);
  CDialProgressDialog dialog(this, this, block, emulator.get(), 1);
  dialog.DoModal();
  // A Cancel during the logon steps leaves a call that is up.
  const unsigned char* status = GetCallStatus();
  const bool connected = dialog.status == MCR_CONNECT || (status && le::Get16(status, 0) == 1);
  if (!connected && frame) frame->SetOffHookLight(0);
  const std::string script = settings.Text(termset::ScriptAt, termset::ScriptSize);
  if (connected && !script.empty() && settings.Get16(termset::RunScriptAt) && frame) frame->RunScript(script.c_str());
  return connected ? 1 : 0;
}

int CTermView::CreateEmulator(int type, HFONT font, GFSERIAL* port, int reconfigure) {
  if (!reconfigure && emulator) DeleteEmulator();
  if (!reconfigure) {
    terminalType = type;
    emulator = MakeEmulator(type);
  }
  if (!emulator) return 0;
  CQSETUPPROFILE profile;
  const int rows = int(profile.GETPROFILE(static_cast<ESETUPNUMITEMS>(56)));
  const int r = emulator->Create(m_hWnd, font, &settings, port, rows, config.Cols(), 25, 80, reconfigure);
  // A failed creation leaves no half-made emulator behind.
  if (!r && !reconfigure) emulator.reset();
  return r;
}

void CTermView::DeleteEmulator() { emulator.reset(); }

int CTermView::InitModemIfPort() {
  CTermApp* app = PqTermApp();
  if (emulator && app && app->GetPort()) return emulator->InitModem();
  return MCR_ERROR;
}

int CTermView::SendBreakRequest() { return emulator ? emulator->SendBreak() : MCR_ERROR; }
void CTermView::CancelModemWait() {
  if (emulator) emulator->CancelModemWait();
}
const unsigned char* CTermView::GetCallStatus() { return emulator ? emulator->UpdateStatus() : nullptr; }
int CTermView::SetupPortFrom(const unsigned char* block) { return emulator ? emulator->SetupPortFrom(block) : 100; }
void CTermView::SendTextToConnection(const char* text) {
  if (emulator) emulator->SendString(text);
}

int CTermView::FitToWindow(WINDOWPOS* pos) {
  if (!emulator || !pos || !pos->cx || !pos->cy) return 0;
  RECT r = {0, 0, pos->cx, pos->cy};
  const int changed = emulator->FitToWindow(&r);
  if (changed) {
    pos->cx = r.right - r.left;
    pos->cy = r.bottom - r.top;
  }
  return changed;
}

// ---- call-log record ----

void CTermView::ResetCallRecord(int clear, const char* number) {
  if (clear) {
    const uint16_t type = callRecord.Type() == LOGTYPE_INDATA ? LOGTYPE_INDATA : LOGTYPE_OUTDATA;
    callRecord = LOGRECORDFRAME{};
    callRecord.SetRecordNumber(-1);
    callRecord.SetType(type);
  }
  CallAttachmentList();
  const long now = long(PelquinTime());
  if (!callRecord.bytes[logrec::DateAt]) FORMATDATEFORLOGRECORD(&callRecord, now);
  if (!callRecord.bytes[logrec::TimeAt]) FORMATTIMEFORLOGRECORD(&callRecord, now);
  callRecord.SetFolder("Data");
  if (callRecord.Type() != LOGTYPE_INDATA) callRecord.SetType(LOGTYPE_OUTDATA);
  callRecord.SetSchedule(LOGSCHED_NONE);
  callRecord.SetChannel(0);
  if (number) callRecord.SetNumber(number);
  callRecord.SetConnectionRate(int32_t(settings.Get32(termset::SpeedAt)));
  callRecord.SetName(settings.Name().c_str());
  callRecord.SetDuration(int32_t(settings.Get32(termset::SecondsAt)));
}

// Made when a call or transfer first wants it: a start without either
// leaves no empty list file in the suite folder.
std::string CTermView::CallAttachmentList() {
  if (callRecord.AttachmentList().empty()) {
    char name[256] = "";
    MAKEPQAFILENAME(name, sizeof name);
    callRecord.SetAttachmentList(name);
  }
  return callRecord.AttachmentList();
}

bool CTermView::WriteCallRecord() {
  CTermApp* app = PqTermApp();
  if (app) app->DoWaitCursor(1);
  char path[260] = "";
  bool ok = false;
  if (MAKEDBFPATH(2, path)) {
    LOGDBF table(path, 2);
    if (HWND log = ::FindWindow(nullptr, PQ_LOG_TITLE)) table.SETPOSTBACK(log);
    if (table.OPEN() == 1) {
      ok = (callRecord.RecordNumber() == -1 ? table.CREATERECORD(&callRecord) : table.UPDATERECORD(&callRecord)) == 1;
      table.CLOSE();
    }
  }
  if (app) app->DoWaitCursor(-1);
  return ok;
}

int CTermView::DialAndLog(char* number, int logon, char dialMethod) {
  CTermApp* app = PqTermApp();
  if (!emulator || !app || !app->GetPort()) return MCR_ERROR;
  callRecord.SetType(LOGTYPE_OUTDATA);
  ResetCallRecord(1, number);
  WriteCallRecord();
  if (app->Frame()) app->Frame()->SetOffHookLight(1);
  const int r = emulator->Dial(number, logon, dialMethod);
  if (r != MCR_CONNECT) {
    if (app->Frame()) app->Frame()->SetOffHookLight(0);
    callRecord.SetResult(6001);
  }
  WriteCallRecord();
  return r;
}

int CTermView::AnswerAndLog() {
  if (!emulator) return MCR_ERROR;
  callRecord.SetType(LOGTYPE_INDATA);
  ResetCallRecord(1, nullptr);
  WriteCallRecord();
  const int r = emulator->Answer();
  if (r != MCR_CONNECT) {
    callRecord.SetResult(6001);
    WriteCallRecord();
  }
  return r;
}

int CTermView::HangUpAndLog() {
  if (!emulator) return 0;
  const int r = emulator->HangUp() ? 1 : 0;
  if (callRecord.RecordNumber() != -1) WriteCallRecord();
  return r;
}

// ---- requests ----

LRESULT CTermView::HandleTermRequest(WPARAM code, LPARAM param) {
  if (!emulator) return 0;
  CTermApp* app = PqTermApp();
  const bool ready = !app || app->ready;
  // Requests that open or reach the connection wait until the program is ready.
  if (!ready && (code == 5 || code == 12 || code == 19)) {
    pendingRequests_.push_back(int(code));
    SetTimer(kRetryTimer, 100, nullptr);
    return 1;
  }
  if (code == 13) {
    // At most 259 bytes of the path, within the block, terminated.
    char path[260] = "";
    HGLOBAL h = HGLOBAL(param);
    const DWORD size = h ? DWORD(::GlobalSize(h)) : 0;
    const char* text = size ? static_cast<const char*>(::GlobalLock(h)) : nullptr;
    if (text) {
      const size_t n = strnlen(text, std::min<size_t>(size, sizeof path - 1));
      std::memcpy(path, text, n);
      path[n] = 0;
      ::GlobalUnlock(h);
    }
    if (!path[0]) return 0;
    if (!ready) {
      pendingOpen_ = path;
      SetTimer(kRetryTimer, 100, nullptr);
      return 1;
    }
    OpenConnection(path, app ? app->GetPort() : nullptr, 0);
    return 1;
  }
  const LRESULT result = emulator->OnTermRequest(int(code), param);
  switch (code) {
    case 12:
      OpenConnection(settings.Path().c_str(), app ? app->GetPort() : nullptr, 1);
      return 1;
    case 14: {
      const unsigned char* status = GetCallStatus();
      const bool connected = status && le::Get16(status, 0) == 1;
      if (callRecord.RecordNumber() != -1 || connected) {
        ResetCallRecord(0, nullptr);
        WriteCallRecord();
      }
      if (!connected) {
        ResetCallRecord(1, nullptr);
        // A handed-over call ends here: the port goes back to the line.
        if (handedOver && app) {
          handedOver = false;
          emulator->HangUp();  // ends the port's data connection too
          emulator->DropPort();
          app->ReleasePort();
          portCreated = 0;
        }
      }
      return 1;
    }
    case 15:
      if (app && app->Frame()) {
        if (param == 10) app->Frame()->RefreshConnectionBar();
        else app->Frame()->ShowProtocol(int(param));
      }
      return 1;
    case 18:
      if (portCreated && app && app->Frame()) app->Frame()->ReattachScriptProgram();
      return 1;
    default:
      return result;
  }
}

LRESULT CTermView::TakeHandOver(int code) {
  CTermApp* app = PqTermApp();
  if (!app || !emulator) return 0;
  if (!app->GetPort()) {
    if (!app->CreatePort()) return 0;
    portCreated = 1;
    emulator->TakePort(app->GetPort());
    SetupPortFrom(settings.RECORD() + termset::StatusAt);
  }
  handedOver = true;
  if (code == 5) {
    if (app->Frame()) app->Frame()->SetOffHookLight(1);
    AnswerAndLog();
  } else {
    callRecord.SetType(LOGTYPE_INDATA);
    ResetCallRecord(1, nullptr);
    WriteCallRecord();
  }
  return 1;
}

LRESULT CTermView::OnHandOver(WPARAM code, LPARAM) {
  CTermApp* app = PqTermApp();
  if (app && !app->ready) {
    // The program is still opening its connection: try again shortly.
    pendingHandOver_ = int(code);
    SetTimer(kRetryTimer, 100, nullptr);
    return 0;
  }
  return TakeHandOver(int(code));
}

LRESULT CTermView::OnPendingOpen(WPARAM, LPARAM) {
  CTermApp* app = PqTermApp();
  if (app && !app->ready) {
    SetTimer(kRetryTimer, 100, nullptr);
    return 0;
  }
  const std::string path = pendingOpen_;
  pendingOpen_.clear();
  if (!path.empty()) OpenConnection(path.c_str(), app ? app->GetPort() : nullptr, 0);
  return 0;
}

LRESULT CTermView::OnTermCmd(WPARAM wParam, LPARAM lParam) { return HandleTermRequest(wParam, lParam); }

LRESULT CTermView::OnScriptEnded(WPARAM, LPARAM) {
  CTermApp* app = PqTermApp();
  if (app && app->Frame()) app->Frame()->OnScriptDone();
  return 0;
}

// ---- window messages ----

void CTermView::OnPaint() {
  if (emulator) emulator->OnPaint();
  else ValidateRect(nullptr);
}
void CTermView::OnTimer(UINT id) {
  if (id == kRetryTimer) {
    KillTimer(kRetryTimer);
    if (pendingHandOver_) {
      const int code = pendingHandOver_;
      pendingHandOver_ = 0;
      OnHandOver(WPARAM(code), 0);
    }
    if (!pendingOpen_.empty()) OnPendingOpen(0, 0);
    std::vector<int> requests;
    requests.swap(pendingRequests_);
    for (int code : requests) HandleTermRequest(WPARAM(code), 0);
    return;
  }
  if (emulator) emulator->OnTimer(id);
}
void CTermView::OnSize(UINT type, int cx, int cy) {
  if (emulator) emulator->OnSize(type, cx, cy);
  CView::OnSize(type, cx, cy);
}
void CTermView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  if (emulator) emulator->OnHScroll(int(code), int(pos), 0, 0);
}
void CTermView::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  if (emulator) emulator->OnVScroll(int(code), int(pos), 0, 0);
}
void CTermView::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  if (emulator) emulator->OnKeyDown(vk, repeat, flags);
}
void CTermView::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (emulator) emulator->OnChar(ch, repeat, flags);
}
void CTermView::OnSysChar(UINT ch, UINT repeat, UINT flags) {
  if (emulator) emulator->OnSysChar(ch, repeat, flags);
}
void CTermView::OnLButtonDown(UINT flags, CPoint p) {
  if (emulator) emulator->OnLButtonDown(flags, p.x, p.y);
  CView::OnLButtonDown(flags, p);
}
void CTermView::OnMouseMove(UINT flags, CPoint p) {
  if (emulator) emulator->OnMouseMove(flags, p.x, p.y);
  CView::OnMouseMove(flags, p);
}
void CTermView::OnRButtonDown(UINT, CPoint p) {
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_TERMPOPUP));
  if (!menu) return;
  ClientToScreen(&p);
  ::TrackPopupMenu(::GetSubMenu(menu, 0), 6, p.x, p.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}
void CTermView::OnSetFocus(CWnd* old) {
  if (emulator) emulator->OnSetFocus(old ? old->m_hWnd : nullptr, 0);
  CView::OnSetFocus(old);
}
void CTermView::OnKillFocus(CWnd* next) {
  if (emulator) emulator->OnKillFocus(next ? next->m_hWnd : nullptr, 0);
  CView::OnKillFocus(next);
}
LRESULT CTermView::OnCommNotify(WPARAM wParam, LPARAM lParam) {
  return emulator ? emulator->OnCommNotify(wParam, lParam, 0) : 0;
}

// ---- commands ----

void CTermView::OnScreenClear() {
  if (emulator) emulator->ClearScreen();
}
void CTermView::OnScrollbackClear() {
  if (emulator) emulator->ClearScrollback();
}
void CTermView::OnAnswer() {
  if (!emulator) return;
  if (PqTermApp() && PqTermApp()->Frame()) PqTermApp()->Frame()->SetOffHookLight(1);
  AnswerAndLog();
}
void CTermView::OnInitModem() { InitModemIfPort(); }
void CTermView::OnHangUp() {
  if (!emulator) return;
  if (PqTermApp() && PqTermApp()->Frame()) PqTermApp()->Frame()->SetOffHookLight(0);
  HangUpAndLog();
}
void CTermView::OnSendBreak() { SendBreakRequest(); }
void CTermView::OnUpdateOffline(CCmdUI* ui) {
  const unsigned char* s = GetCallStatus();
  ui->Enable(s && le::Get16(s, 0) != 1);
}
void CTermView::OnUpdateOnline(CCmdUI* ui) {
  const unsigned char* s = GetCallStatus();
  ui->Enable(s && le::Get16(s, 0) == 1);
}

void CTermView::Copy(int kind) {
  if (emulator && emulator->GetTextSize(kind)) emulator->CopyToClipboard(kind);
}
void CTermView::OnCopySelection() { Copy(0); }
void CTermView::OnCopyScreen() { Copy(1); }
void CTermView::OnCopyScrollback() { Copy(2); }
void CTermView::OnUpdateCopySelection(CCmdUI* ui) { ui->Enable(emulator && emulator->GetTextSize(0)); }
void CTermView::OnUpdateCopyScreen(CCmdUI* ui) { ui->Enable(emulator && emulator->GetTextSize(1)); }
void CTermView::OnUpdateCopyScrollback(CCmdUI* ui) { ui->Enable(emulator && emulator->GetTextSize(2)); }
void CTermView::OnPaste() {
  if (emulator) emulator->PasteFromClipboard();
}
void CTermView::OnUpdatePaste(CCmdUI* ui) { ui->Enable(emulator && ::IsClipboardFormatAvailable(CF_TEXT)); }

// kind 0 text, 1 capture, 2 script.
std::string CTermView::ChooseFile(UINT title, UINT helpId, bool script) {
  std::string path;
  if (chooseFile) {
    path = chooseFile(script ? 2 : title == IDS_CAPTURETITLE ? 1 : 0);
  } else {
    CLookFeelFileDialog dlg(TRUE, script ? "*.srp" : "*.txt", script ? "*.srp" : nullptr, 0x26,
                            script ? "Script files (*.srp) ||" : "Text files (*.txt) | *.txt | All files (*.*) | *.* ||",
                            this);
    dlg.SetHelpID(helpId);
    dlg.SetTitle(LoadText(title));
    if (dlg.DoModal() != IDOK) return "";
    path = static_cast<const char*>(dlg.GetPathName());
  }
  // An Open dialog does not warn before a file is replaced: ask here.
  if (!path.empty() && FileExists(path) &&
      _KXMESSAGEBOX(m_hWnd, LoadText(IDS_REPLACEFILE) + CString("\n") + CString(path.c_str()), LoadText(IDS_TERMTITLE),
                    0x24, 0, 1, 0) != IDYES)
    return "";
  return path;
}

void CTermView::SaveAs(int kind, UINT helpId) {
  if (!emulator) return;
  const std::string path = ChooseFile(IDS_SAVEBUFFERTITLE, helpId, false);
  if (!path.empty()) emulator->SaveText(kind, path.c_str());
}
void CTermView::OnSaveScreen() { SaveAs(1, 16389); }
void CTermView::OnSaveScrollback() { SaveAs(2, 16388); }

void CTermView::OnCapture() {
  if (!emulator) return;
  if (emulator->CaptureControl(2, nullptr)) {
    emulator->CaptureControl(0, nullptr);
    return;
  }
  const std::string path = ChooseFile(IDS_CAPTURETITLE, 16390, false);
  if (!path.empty()) emulator->CaptureControl(1, path.c_str());
}
void CTermView::OnUpdateCapture(CCmdUI* ui) { ui->SetCheck(emulator && emulator->CaptureControl(2, nullptr)); }

void CTermView::OnPrintCapture() {
  if (!emulator) return;
  const std::string file = JOINPATH(PqLongItem0().c_str(), "printcap.txt");
  emulator->PrintCaptureControl(emulator->PrintCaptureControl(2, nullptr) ? 0 : 1, file.c_str());
}
void CTermView::OnUpdatePrintCapture(CCmdUI* ui) {
  ui->SetCheck(emulator && emulator->PrintCaptureControl(2, nullptr));
}

void CTermView::OnLearn() {
  if (!emulator) return;
  if (emulator->LearnControl(2, nullptr)) {
    emulator->LearnControl(0, nullptr);
    return;
  }
  const std::string path = ChooseFile(IDS_SCRIPTTITLE, 16391, true);
  if (!path.empty()) emulator->LearnControl(1, path.c_str());
}
void CTermView::OnUpdateLearn(CCmdUI* ui) { ui->SetCheck(emulator && emulator->LearnControl(2, nullptr)); }

void CTermView::OnPrintChoice() {
  if (!emulator) return;
  CPrintChoiceDialog dlg(this);
  if (dlg.DoModal() == IDOK) emulator->PrintText(dlg.choice);
}
void CTermView::OnPrintScreen() {
  if (emulator) emulator->PrintText(1);
}
void CTermView::OnPrintScrollback() {
  if (emulator) emulator->PrintText(2);
}
void CTermView::OnPrintSetupText() {
  if (emulator) emulator->PrintSetup();
}
void CTermView::OnMailScreen() {
  if (emulator) emulator->MailText(1);
}
void CTermView::OnMailScrollback() {
  if (emulator) emulator->MailText(2);
}
void CTermView::OnUpdateMail(CCmdUI* ui) { ui->Enable(emulator && emulator->MailAvailable()); }
void CTermView::OnHelpContents() { KXWINHELP(m_hWnd, 0x4000, 0); }
