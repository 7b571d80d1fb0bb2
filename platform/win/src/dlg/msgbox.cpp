// MessageBox: a dialog of the text and the buttons the flags name.  A test
// sets the answer beforehand; the box then records what it would have shown
// and answers at once.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"
#include "dlg/template_writer.h"

namespace {

// Guards the prepared answer and the record of the last box.
std::mutex g_m;
// 0 means that no answer is waiting.
int g_answer = 0;
std::string g_text, g_caption;
UINT g_type = 0;


constexpr int kIconId = 0x7F00;

// The system icon a box's flags ask for, or none.
LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
  }
  return nullptr;
}

BOOL CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // Centred over its owner, or on the screen.
    RECT me, over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(dlg, &me);
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    int x = over.left + ((over.right - over.left) - (me.right - me.left)) / 2;
    int y = over.top + ((over.bottom - over.top) - (me.bottom - me.top)) / 2;
    x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - int(me.right - me.left)));
    y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - int(me.bottom - me.top)));
    SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (LPCSTR icon = IconOf(UINT(lp))) SendDlgItemMessage(dlg, kIconId, STM_SETICON, (WPARAM)LoadIcon(nullptr, icon), 0);
    return TRUE;
  }
  if (msg == WM_COMMAND && wp >= IDOK && wp <= IDNO) {
    EndDialog(dlg, int(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void PelquinSetMessageBoxAnswer(int answer) {
  std::lock_guard lock(g_m);
  g_answer = answer;
}

void PelquinLastMessageBox(std::string* text, std::string* caption, UINT* type) {
  std::lock_guard lock(g_m);
  // Null pointers are allowed for parts the caller does not want.
  if (text) *text = g_text;
  if (caption) *caption = g_caption;
  if (type) *type = g_type;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  {
    std::lock_guard lock(g_m);
    g_text = text ? text : "";
    g_caption = caption ? caption : "Error";
    g_type = type;
    if (g_answer) {
      int a = g_answer;
      g_answer = 0;
      return a;
    }
  }
  struct Button {
    int id;
    const char* text;
  };
  std::vector<Button> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
  }
  size_t def = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
  // As large as the text needs (dialog units: 4 a character, 8 a line),
  // with the icon the flags name at its left.
  const std::string body = text ? text : "";
  int lines = 1, longest = 0, run = 0;
  for (char ch : body) {
    if (ch == '\n') {
      ++lines;
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  const int textWidth = std::min(280, std::max(120, longest * 4 + 4));
  lines += longest * 4 + 4 > 280 ? (longest * 4 + 4) / 280 : 0;  // wrapped lines
  const bool icon = IconOf(type) != nullptr;
  const int left = icon ? 38 : 10;
  const int textHeight = std::max(icon ? 22 : 10, lines * 9);
  const int buttonsTop = 12 + textHeight;
  int width = std::max<int>(left + textWidth + 10, int(buttons.size()) * 50 + 10);
  pelquin::dlg::TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 int(buttons.size() + 1 + (icon ? 1 : 0)), 20, 20, width, buttonsTop + 20,
                                 caption ? caption : "Error");
  // The icon and the text, then the buttons along the bottom.
  if (icon) t.Item(10, 8, 20, 20, kIconId, SS_ICON, t.kStatic, "");
  t.Item(left, 8, width - left - 10, textHeight, 0xFFFF, SS_LEFT | SS_NOPREFIX, t.kStatic, text);
  for (size_t i = 0; i < buttons.size(); ++i)
    t.Item(width - int(buttons.size() - i) * 50, buttonsTop, 44, 14, buttons[i].id,
           WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), t.kButton, buttons[i].text);
  MessageBeep(type & MB_ICONMASK);
  return PelquinDialogBoxIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), owner, BoxProc, LPARAM(type));
}
