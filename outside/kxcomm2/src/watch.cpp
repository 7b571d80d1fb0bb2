#include "watch.h"

#include <map>

namespace {

// The event loop reports a readable descriptor to a hidden window of the
// port library, which turns it into the notice the programs expect (the
// flags in lParam, not the descriptor).
const UINT kPortReadable = WM_USER + 0x3C0;
const char kRelayClass[] = "PelquinCommRelay";

struct Target {
  HWND window;
  WPARAM id;
};
std::map<int, Target>& Targets() {
  static std::map<int, Target> targets;
  return targets;
}

LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kPortReadable) return DefWindowProc(hwnd, msg, wParam, lParam);
  int fd = (int)wParam;
  auto it = Targets().find(fd);
  if (it != Targets().end()) {
    PelquinUnwatchDescriptor(fd);  // one notice until RESETCOMMNOTIFY arms it again
    PostMessage(it->second.window, WM_COMMNOTIFY, it->second.id, CN_EVENT);
  }
  return 0;
}

HWND RelayWindow() {
  static HWND relay = nullptr;
  if (relay && IsWindow(relay)) return relay;
  WNDCLASS wc{};
  wc.lpfnWndProc = RelayProc;
  wc.lpszClassName = kRelayClass;
  RegisterClass(&wc);
  relay = CreateWindow(kRelayClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return relay;
}

}  // namespace

bool KxcommWatchDescriptor(int fd, HWND target, WPARAM id) {
  HWND relay = RelayWindow();
  if (!relay || fd < 0 || !target) return false;
  Targets()[fd] = Target{target, id};
  PelquinUnwatchDescriptor(fd);
  return PelquinWatchDescriptor(fd, relay, kPortReadable, (WPARAM)fd) != FALSE;
}

void KxcommUnwatchDescriptor(int fd) {
  PelquinUnwatchDescriptor(fd);
  Targets().erase(fd);
}
