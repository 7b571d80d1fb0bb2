// The command bar and its twenty actions: bank 0 from the profile (long
// items 23 to 32), bank 1 from the open connection's file; buttons,
// Alt+digit and Alt+Shift+digit run them.
#include "cmdbar.h"

#include "kxcmmn1.h"
#include "kxmbx1.h"
#include "kxstp1.h"
#include "termapp.h"
#include "../rc/cmdbarres.h"
#include "../rc/resource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kActions = 10;
constexpr UINT kRunScriptCommand = 32793;  // the frame's Run Script
enum : int { KIND_MENU = 1, KIND_TEXT = 2, KIND_SCRIPT = 3, KIND_PROGRAM = 4, KIND_CONNECTION = 5 };

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// The command a menu-command action posts, 0 for none.  Index 4 closes the
// terminal, as Command Key Setup offers it.
UINT MenuCommand(int index) {
  static const UINT kCommands[kActions] = {ID_TERM_CAPTURE,  ID_FILE_PRINTTEXT, ID_TERM_SENDFILE, ID_TERM_RECEIVEFILE,
                                           ID_APP_EXIT,      ID_SCREEN_CLEAR,   kRunScriptCommand, ID_TERM_CHAT,
                                           ID_TERM_ANSWER,   ID_TERM_HANGUP};
  return index >= 0 && index < kActions ? kCommands[index] : 0;
}

// The message for a program start that failed with `code`.
UINT StartErrorText(UINT code) {
  switch (code) {
    case 0: return 45;
    case 2: return 47;
    case 3: return 48;
    case 5: return 50;
    case 6: return 51;
    case 8: return 53;
    case 10: return 55;
    case 11: return 56;
    case 12: return 57;
    case 13: return 58;
    case 14: return 59;
    case 15: return 60;
    case 16: return 61;
    case 19: return 62;
    case 20: return 65;
    case 21: return 66;
    default: return IDS_UNKNOWNERROR;
  }
}

// "label,kind,parameter,text": the label up to the first comma, two
// numbers (a missing one counts as 0), the text to the end of the line.
CQCOMMANDKEY ParseAction(const std::string& line) {
  CQCOMMANDKEY a;
  std::string rest = line.substr(0, line.find_first_of("\r\n"));
  std::string fields[3];
  for (std::string& f : fields) {
    const size_t comma = rest.find(',');
    f = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  }
  a.label = fields[0];
  a.kind = int(std::strtol(fields[1].c_str(), nullptr, 10));
  a.command = int(std::strtol(fields[2].c_str(), nullptr, 10));
  a.text = rest;
  return a;
}

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

CSize CTermCommandBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  CSize size = CDialogBar::CalcFixedLayout(stretch, horz);
  size.cy = kHeight;
  return size;
}

void CTermCommandBar::UseFont(CFont* font) {
  if (!m_hWnd || !font) return;
  for (int id = ID_ACTION_BUTTON0; id <= ID_ACTION_SWITCHBANK; ++id)
    if (CWnd* button = GetDlgItem(id)) button->SetFont(font, FALSE);
  font_ = HFONT(font->GetSafeHandle());
  for (int& w : charWidths_) w = -1;
}

// Most labels are empty: measuring all 256 characters up front cost more
// than the rest of the bar's start.  A memory DC needs no window image.
void CTermCommandBar::Measure(const std::string& text) const {
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  for (char c : text) {
    const unsigned char ch = static_cast<unsigned char>(c);
    if (charWidths_[ch] >= 0) continue;
    if (!font_) {
      charWidths_[ch] = 0;
      continue;
    }
    if (!dc) {
      dc = ::CreateCompatibleDC(nullptr);
      old = ::SelectObject(dc, font_);
    }
    int w = 0;
    charWidths_[ch] = ::GetCharWidth(dc, ch, ch, &w) ? w : 0;
  }
  if (dc) {
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
}

int CTermCommandBar::TextWidth(const std::string& text) const {
  Measure(text);
  int width = 0;
  for (char c : text) width += charWidths_[static_cast<unsigned char>(c)];
  return width;
}

std::string CTermCommandBar::CutToWidth(const std::string& text, int width) const {
  Measure(text);
  int used = 0;
  size_t n = 0;
  for (; n < text.size(); ++n) {
    used += charWidths_[static_cast<unsigned char>(text[n])];
    if (used > width) break;
  }
  return text.substr(0, n);
}

void CMainFrame::ReadActions() {
  CQSETUPPROFILE profile;
  for (int i = 0; i < kActions; ++i) {
    char line[260] = "";
    profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(ELONG_COMMANDKEY1 + i), line, sizeof line);
    actions[0][i] = ParseAction(line);
  }
  // The connection's own keys as its file holds them now (Command Key Setup
  // may have changed them); the live record of the call is left alone.
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  CQTERMSETTINGS connection(view ? view->GetSettings()->Path().c_str() : nullptr);
  if (view && !view->GetSettings()->Path().empty()) connection.LOAD(1);
  for (int i = 0; i < kActions; ++i) {
    actions[1][i] = connection.keys[i];
    if (view) view->GetSettings()->keys[i] = connection.keys[i];
  }
}

void CMainFrame::DrawCommandBar() {
  if (!commandBar.m_hWnd || !commandBar.IsWindowVisible()) return;
  commandBar.SetDlgItemText(ID_ACTION_SWITCHBANK, LoadText(currentBank ? IDS_BANKALTSHIFT : IDS_BANKALT));
  const CString none = LoadText(IDS_NOLABEL);
  for (int i = 0; i < kActions; ++i) {
    const std::string& label = actions[currentBank][i].label;
    std::string text = static_cast<const char*>(LoadText(IDS_ACTIONDIGIT0 + UINT(i)));
    // Every label shows but an empty one and "(none)".
    if (!label.empty() && label != static_cast<const char*>(none))
      text = commandBar.CutToWidth(text + "-" + label, buttonTextWidth);
    commandBar.SetDlgItemText(ID_ACTION_BUTTON0 + i, text.c_str());
  }
}

void CMainFrame::LayoutCommandBar(int width) {
  if (!commandBar.m_hWnd) return;
  width = std::max(width, 0);
  const int bank = std::max(width / 20, 2);
  const int action = std::max((width - bank) / 10, 2);
  buttonTextWidth = action - 2;
  const UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
  if (CWnd* b = commandBar.GetDlgItem(ID_ACTION_SWITCHBANK))
    ::SetWindowPos(b->m_hWnd, HWND_TOP, 2, 3, bank - 2, 22, flags);
  for (int i = 0; i < kActions; ++i)
    if (CWnd* b = commandBar.GetDlgItem(ID_ACTION_BUTTON0 + i))
      ::SetWindowPos(b->m_hWnd, HWND_TOP, bank + action * i + 2, 3, action - 2, 22, flags);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id >= ID_ACTION_BANK0 && id < ID_ACTION_BANK0 + kActions) ExecuteAction(0, id - ID_ACTION_BANK0);
  else if (id >= ID_ACTION_BANK1 && id < ID_ACTION_BANK1 + kActions) ExecuteAction(1, id - ID_ACTION_BANK1);
  else if (id >= ID_ACTION_BUTTON0 && id < ID_ACTION_BUTTON0 + kActions) ExecuteAction(currentBank, id - ID_ACTION_BUTTON0);
  return CFrameWnd::OnCommand(wParam, lParam);
}

void CMainFrame::OnSwitchBank() {
  currentBank = currentBank ? 0 : 1;
  DrawCommandBar();
  if (CView* view = GetActiveView()) view->SetFocus();
}

void CMainFrame::ExecuteAction(int bank, int index) {
  if (busy || bank < 0 || bank > 1 || index < 0 || index >= kActions) return;
  CTermApp* app = PqTermApp();
  CTermView* view = dynamic_cast<CTermView*>(GetActiveView());
  busy = 1;
  EnableWindow(FALSE);
  const CQCOMMANDKEY action = actions[bank][index];
  switch (action.kind) {
    case KIND_MENU:
      if (const UINT command = MenuCommand(action.command)) PostMessage(WM_COMMAND, command, 0);
      break;
    case KIND_TEXT:
      if (view) view->SendTextToConnection(action.text.c_str());
      break;
    case KIND_SCRIPT:
      RunScript(action.text.c_str());
      break;
    case KIND_PROGRAM: {
      // A connection file may come from anyone: its program is not started
      // unasked.
      if (bank == 1) {
        char question[512];
        std::snprintf(question, sizeof question, static_cast<const char*>(LoadText(IDS_CONFIRMPROGRAM)),
                      action.text.c_str());
        if (_KXMESSAGEBOX(m_hWnd, question, LoadText(IDS_TERMTITLE), 0x24, 0, 1, 0) != IDYES) break;
      }
      // Split into arguments and started as they are: no shell.
      const UINT result = WinExec(action.text.c_str(), SW_SHOW);
      if (result < 32) {
        const std::string caption = std::string(static_cast<const char*>(LoadText(IDS_ERRORLOADING))) +
                                    FirstWord(action.text);
        _KXMESSAGEBOX(m_hWnd, LoadText(StartErrorText(result)), caption.c_str(), 0x10, 0, 1, 0);
      }
      break;
    }
    case KIND_CONNECTION:
      if (view) {
        if (app) app->DoWaitCursor(1);
        view->OpenConnection(FirstWord(action.text).c_str(), app ? app->GetPort() : nullptr, 0);
        RefreshConnectionBar();
        if (app) app->DoWaitCursor(-1);
      }
      break;
    default:
      break;
  }
  busy = 0;
  EnableWindow(TRUE);
  if (view && view->m_hWnd) view->SetFocus();
}
