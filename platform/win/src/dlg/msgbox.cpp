// MessageBox: a dialog of the text and the buttons the flags name.  A test
// sets the answer beforehand; the box then records what it would have shown
// and answers at once.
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


// Ends the box with the id of the pressed button, which thereby becomes MessageBox's result.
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
  // Null pointers are allowed for parts the caller does not want.
  if (text) *text = g_text;
  if (caption) *caption = g_caption;
  if (type) *type = g_type;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  {
    // Held for this block only. The modal loop below dispatches messages, and a handler that opens
    // another box would block on a mutex still held.
    std::lock_guard lock(g_m);
    g_text = text ? text : "";
    g_caption = caption ? caption : "Error";
    g_type = type;
    if (g_answer) {
      int a = g_answer;
      // An answer serves one box; the next call shows a real one unless it is set again.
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
  // The default-button bits hold a zero-based index after the shift, so MB_DEFBUTTON2 gives 1. An
  // index past the last button is brought back to it.
  size_t def = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
  int width = std::max<int>(160, int(buttons.size()) * 50 + 10);
  // The item count is the buttons plus the text and must equal the number of Item calls, since the
  // parser reads that many.
  pelquin::dlg::TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, int(buttons.size() + 1), 20,
                                 20, width, 60, caption ? caption : "Error");
  // The text, then the buttons along the bottom.
  t.Item(10, 8, width - 20, 28, 0xFFFF, SS_LEFT, t.kStatic, text);
  // Buttons are set from the right edge in steps of 50: with width 160 and two buttons they start
  // at 60 and 110, each 44 wide.
  for (size_t i = 0; i < buttons.size(); ++i)
    t.Item(width - int(buttons.size() - i) * 50, 40, 44, 14, buttons[i].id,
           WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), t.kButton, buttons[i].text);
  MessageBeep(type & MB_ICONMASK);
  // The template needs no WS_VISIBLE, as the modal function shows the box itself.
  return PelquinDialogBoxIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), owner, BoxProc, 0);
}
