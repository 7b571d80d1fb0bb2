// MessageBox: a dialog of the text and the buttons the flags name.  A test
// sets the answer beforehand; the box then records what it would have shown
// and answers at once.
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"

namespace {

std::mutex g_m;
int g_answer = 0;
std::string g_text, g_caption;
UINT g_type = 0;

void Put16(std::vector<BYTE>& v, unsigned x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
void Put32(std::vector<BYTE>& v, DWORD x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutStr(std::vector<BYTE>& v, const std::string& s) {
  v.insert(v.end(), s.begin(), s.end());
  v.push_back(0);
}

BOOL CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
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
  int width = std::max<int>(160, int(buttons.size()) * 50 + 10);
  std::vector<BYTE> t;
  Put32(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  t.push_back(BYTE(buttons.size() + 1));
  Put16(t, 20);
  Put16(t, 20);
  Put16(t, unsigned(width));
  Put16(t, 60);
  PutStr(t, "");
  PutStr(t, "");
  PutStr(t, caption ? caption : "Error");
  Put16(t, 8);
  PutStr(t, "MS Sans Serif");
  // The text, then the buttons along the bottom.
  Put16(t, 10);
  Put16(t, 8);
  Put16(t, unsigned(width - 20));
  Put16(t, 28);
  Put16(t, 0xFFFF);
  Put32(t, WS_CHILD | WS_VISIBLE | SS_LEFT);
  t.push_back(0x82);
  PutStr(t, text ? text : "");
  t.push_back(0);
  for (size_t i = 0; i < buttons.size(); ++i) {
    Put16(t, unsigned(width - int(buttons.size() - i) * 50));
    Put16(t, 40);
    Put16(t, 44);
    Put16(t, 14);
    Put16(t, unsigned(buttons[i].id));
    Put32(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    t.push_back(0x80);
    PutStr(t, buttons[i].text);
    t.push_back(0);
  }
  MessageBeep(type & MB_ICONMASK);
  return PelquinDialogBoxIndirect(nullptr, t.data(), DWORD(t.size()), owner, BoxProc, 0);
}
