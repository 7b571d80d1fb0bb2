// The suite's help window: the texts of the help topics are not part of the
// suite, so the window shows which topic was asked for and by whom.
#include <cstdio>
#include <string>

#include "kxcmmn1.h"

namespace {
constexpr const char* kHelpClass = "PelquinHelp";
constexpr int kTextId = 100;
// Null until Show first creates the window, and null again once that window is destroyed; requests
// in between reuse it.
HWND g_help = nullptr;
UINT g_count = 0;

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // WM_SIZE can arrive while CreateWindow is still running, before the text control exists,
      // hence the test. A client area 300 wide leaves the text 292, a margin of 4 on each side.
      if (HWND text = ::GetDlgItem(hwnd, kTextId)) ::MoveWindow(text, 4, 4, LOWORD(lParam) - 8, HIWORD(lParam) - 8, TRUE);
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(hwnd);
      return 0;
    case WM_NCDESTROY:
      // Clearing the handle here makes the next Show build a new window after the user has closed
      // this one.
      if (hwnd == g_help) g_help = nullptr;
      break;
  }
  return ::DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL RegisterHelpClass() {
  WNDCLASS wc;
  // Registering a name twice fails, so an existing class counts as success and the function may be
  // called repeatedly.
  if (::GetClassInfo(nullptr, kHelpClass, &wc)) return TRUE;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = HelpWndProc;
  wc.lpszClassName = kHelpClass;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  return ::RegisterClass(&wc) ? TRUE : FALSE;
}

// The title of the top-level window that a (child) window belongs to.
std::string OwnerTitle(HWND window) {
  // The climb goes through WS_CHILD windows only, because GetParent of a popup would answer its
  // owner; a popup dialog therefore gives its own title.
  HWND top = window;
  while (top && (::GetWindowLong(top, GWL_STYLE) & WS_CHILD) && ::GetParent(top)) top = ::GetParent(top);
  char title[256] = {};
  if (top && ::IsWindow(top)) ::GetWindowText(top, title, sizeof title);
  return title;
}

BOOL Show(HWND window, const std::string& topic) {
  if (!RegisterHelpClass()) return FALSE;
  if (!g_help || !::IsWindow(g_help)) {
    g_help = ::CreateWindow(kHelpClass, "Help", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 360, 200, nullptr,
                            nullptr, nullptr, nullptr);
    if (!g_help) return FALSE;
    RECT r;
    ::GetClientRect(g_help, &r);
    ::CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 4, r.right - 8, r.bottom - 8, g_help,
                   (HMENU)(uintptr_t)kTextId, nullptr, nullptr);
  }
  std::string text = topic;
  std::string title = OwnerTitle(window);
  // The topic "Help context 12" asked for from a window titled "Main" shows two lines; without a
  // title the topic stands alone.
  if (!title.empty()) text += "\n" + title;
  ::SetDlgItemText(g_help, kTextId, text.c_str());
  ::ShowWindow(g_help, SW_SHOWNORMAL);
  ::BringWindowToTop(g_help);
  // Counts requests that were shown, so a failed class registration or window creation leaves it
  // alone.
  ++g_count;
  return TRUE;
}
}  // namespace

BOOL KXWINHELP(HWND window, UINT id, UINT command) {
  char topic[64];
  if (command == 0) std::snprintf(topic, sizeof topic, "Help context %u", id);
  else if (command == 3) std::snprintf(topic, sizeof topic, "Help contents %u", id);
  else std::snprintf(topic, sizeof topic, "Help command %u: %u", command, id);
  return Show(window, topic);
}

BOOL KXWINHELP(HWND window, const char* text, UINT command) {
  char topic[64];
  std::snprintf(topic, sizeof topic, "Help command %u: ", command);
  std::string line = topic;
  if (text) line.append(text, strnlen(text, 255));  // a macro text is bounded
  return Show(window, line);
}

HWND PelquinHelpWindow() { return g_help && ::IsWindow(g_help) ? g_help : nullptr; }
UINT PelquinHelpCount() { return g_count; }
BOOL INITLOOKFEEL() { return RegisterHelpClass(); }
