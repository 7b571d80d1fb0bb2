// pqwin: reads and drives the windows of the session's programs from a
// shell, as a person would: the clicks, choices and texts reach a dialog
// with the notifications the person's action sends.
//
//   pqwin list                          titled windows: handle, class, title
//   pqwin wait TITLE [SECONDS]          waits for the window (default 30 s)
//   pqwin dump TITLE [all]              its controls (a sheet: the current
//                                       page's; all: hidden ones too): id,
//                                       class, state, text
//   pqwin text TITLE ID [TEXT]          a control's text, or sets it
//   pqwin click TITLE ID                a button pressed
//   pqwin check TITLE ID 0|1            a check box or radio button set
//   pqwin select TITLE ID INDEX         a list or combo entry chosen
//   pqwin focus TITLE ID                the focus put in a control
//   pqwin page TITLE N                  a property sheet turned to page N
//   pqwin command TITLE ID              WM_COMMAND ID posted to the window (a
//                                       menu choice)
//   pqwin post TITLE MSG [WPARAM [LPARAM]]  a message posted (plain values)
//   pqwin png TITLE FILE.png            the window saved as a picture
//
// TITLE is a window title, or "#N" for a window handle.  Controls are found
// among the window's visible descendants, so a sheet's current page is
// searched.  Exit status 0 on success, 1 when the window or control is not
// there, 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "windows.h"

#ifndef PSM_SETCURSEL
#define PSM_SETCURSEL (WM_USER + 101)
#endif

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pqwin list | wait TITLE [SECONDS] | dump TITLE | text TITLE ID [TEXT] | click TITLE ID |\n"
               "       press TITLE ID |\n"
               "       check TITLE ID 0|1 | select TITLE ID INDEX | focus TITLE ID | page TITLE N |\n"
               "       command TITLE ID | post TITLE MSG [WPARAM [LPARAM]] | png TITLE FILE.png\n");
  return 2;
}

bool Number(const char* s, long* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  long v = std::strtol(s, &end, 0);
  if (!end || *end) return false;
  *out = v;
  return true;
}

HWND FindOnce(const char* title) {
  long h;
  if (title[0] == '#' && Number(title + 1, &h)) return IsWindow(HandleFromValue<HWND>((UINT)h)) ? HandleFromValue<HWND>((UINT)h) : nullptr;
  return FindWindow(nullptr, title);
}

// A program rewrites a window's session entry when the window changes, so
// a lookup that misses is tried again for a moment.
HWND Window(const char* title) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    if (HWND h = FindOnce(title)) return h;
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ClassOf(HWND h) {
  char name[64] = "";
  GetClassName(h, name, sizeof name);
  return name;
}

std::string TextOf(HWND h) {
  char text[1024] = "";
  SendMessage(h, WM_GETTEXT, sizeof text, (LPARAM)text);
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Descendants, depth first, children in their order; hidden ones (a
// sheet's other pages) only when asked for.
void Walk(HWND parent, const std::function<bool(HWND)>& visit, bool hidden = false, int depth = 0) {
  if (depth > 8) return;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!hidden && !IsWindowVisible(c)) continue;
    if (!visit(c)) return;
    Walk(c, visit, hidden, depth + 1);
  }
}

HWND Control(HWND top, long id) {
  HWND found = nullptr;
  Walk(top, [&](HWND c) {
    if (GetDlgCtrlID(c) == id) {
      found = c;
      return false;
    }
    return true;
  });
  return found;
}

// The control's parent hears of a person's choice as a notification.
void Notify(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (parent) SendMessage(parent, WM_COMMAND, (WPARAM)GetDlgCtrlID(control), MAKELPARAM(HandleValue(control), code));
}

std::string State(HWND c) {
  std::string cls = Lower(ClassOf(c)), s;
  LONG style = GetWindowLong(c, GWL_STYLE);
  if (!IsWindowVisible(c)) s += "hidden ";
  if (!IsWindowEnabled(c)) s += "disabled ";
  if (cls == "button") {
    int kind = (int)(style & 0x0F);
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON ||
        kind == BS_3STATE || kind == BS_AUTO3STATE)
      s += SendMessage(c, BM_GETCHECK, 0, 0) ? "checked " : "unchecked ";
  } else if (cls == "combobox") {
    s += "selected=" + std::to_string((int)SendMessage(c, CB_GETCURSEL, 0, 0)) + " count=" +
         std::to_string((int)SendMessage(c, CB_GETCOUNT, 0, 0)) + " ";
  } else if (cls == "listbox") {
    s += "selected=" + std::to_string((int)SendMessage(c, LB_GETCURSEL, 0, 0)) + " count=" +
         std::to_string((int)SendMessage(c, LB_GETCOUNT, 0, 0)) + " ";
  }
  if (!s.empty()) s.pop_back();
  return s.empty() ? "-" : s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "list") {
    for (HWND h : PelquinSessionWindows())
      std::printf("#%u\t%s\t%s\n", HandleValue(h), ClassOf(h).c_str(), TextOf(h).c_str());
    return 0;
  }
  if (argc < 3) return Usage();
  if (cmd == "wait") {
    long seconds = 30;
    if (argc > 3 && !Number(argv[3], &seconds)) return Usage();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (HWND h = FindOnce(argv[2])) {
        std::printf("#%u\n", HandleValue(h));
        return 0;
      }
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "pqwin: no window \"%s\"\n", argv[2]);
    return 1;
  }
  HWND top = Window(argv[2]);
  if (!top) {
    std::fprintf(stderr, "pqwin: no window \"%s\"\n", argv[2]);
    return 1;
  }
  if (cmd == "dump") {
    bool all = argc > 3 && std::strcmp(argv[3], "all") == 0;
    Walk(top, [&](HWND c) {
      std::string text = TextOf(c);
      for (char& ch : text)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
      std::printf("%d\t%s\t%s\t%s\n", (int)(short)GetDlgCtrlID(c), ClassOf(c).c_str(), State(c).c_str(), text.c_str());
      return true;
    }, all);
    return 0;
  }
  if (cmd == "page" || cmd == "command" || cmd == "post" || cmd == "png") {
    if (cmd == "png") {
      if (argc != 4) return Usage();
      return SendMessage(top, PQ_WM_SAVEIMAGE, 0, (LPARAM)argv[3]) ? 0 : 1;
    }
    long a = 0, b = 0, c = 0;
    if (argc < 4 || !Number(argv[3], &a)) return Usage();
    if (cmd == "page") return SendMessage(top, PSM_SETCURSEL, (WPARAM)a, 0) ? 0 : 1;
    // Posted, as a menu choice is: a command that opens a modal screen
    // does not hold this program until the screen closes.
    if (cmd == "command") return PostMessage(top, WM_COMMAND, (WPARAM)a, 0) ? 0 : 1;
    if ((argc > 4 && !Number(argv[4], &b)) || (argc > 5 && !Number(argv[5], &c))) return Usage();
    return PostMessage(top, (UINT)a, (WPARAM)b, (LPARAM)c) ? 0 : 1;
  }
  long id;
  if (argc < 4 || !Number(argv[3], &id)) return Usage();
  HWND control = Control(top, id);
  if (!control) {
    std::fprintf(stderr, "pqwin: no control %ld in \"%s\"\n", id, argv[2]);
    return 1;
  }
  std::string cls = Lower(ClassOf(control));
  if (cmd == "text") {
    if (argc == 4) {
      std::printf("%s\n", TextOf(control).c_str());
      return 0;
    }
    SendMessage(control, WM_SETTEXT, 0, (LPARAM)argv[4]);
    return 0;
  }
  if (cmd == "click") {
    SendMessage(control, BM_CLICK, 0, 0);
    return 0;
  }
  // Posted, for a button that opens a modal screen: a sent click would wait
  // until that screen is closed.
  if (cmd == "press") return PostMessage(control, BM_CLICK, 0, 0) ? 0 : 1;
  if (cmd == "check") {
    long want;
    if (argc != 5 || !Number(argv[4], &want)) return Usage();
    // A person's click toggles a check box and sets a radio button.
    if ((SendMessage(control, BM_GETCHECK, 0, 0) != 0) != (want != 0)) SendMessage(control, BM_CLICK, 0, 0);
    return (SendMessage(control, BM_GETCHECK, 0, 0) != 0) == (want != 0) ? 0 : 1;
  }
  if (cmd == "select") {
    long index;
    if (argc != 5 || !Number(argv[4], &index)) return Usage();
    bool list = cls == "listbox";
    LRESULT r = SendMessage(control, list ? LB_SETCURSEL : CB_SETCURSEL, (WPARAM)index, 0);
    if (r < 0 || r != index) return 1;
    Notify(control, list ? LBN_SELCHANGE : CBN_SELCHANGE);
    return 0;
  }
  if (cmd == "focus") {
    SendMessage(GetParent(control), WM_NEXTDLGCTL, (WPARAM)HandleValue(control), 1);
    return 0;
  }
  return Usage();
}
