// Runs a test's step inside the next modal loop of a library's dialog: the
// step is posted to a window of its own, so it runs once the dialog is up.
#pragma once

#include <functional>
#include <string>

#include "windows.h"

namespace testenv {

class ModalStep {
 public:
  explicit ModalStep(std::function<void()> step) : step_(std::move(step)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "LibsTestModalStep";
    RegisterClass(&wc);
    hwnd_ = CreateWindow("LibsTestModalStep", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, (LONG_PTR)this);
    PostMessage(hwnd_, WM_USER, 0, 0);
  }
  ~ModalStep() { DestroyWindow(hwnd_); }
  ModalStep(const ModalStep&) = delete;
  ModalStep& operator=(const ModalStep&) = delete;
  bool ran() const { return ran_; }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
      auto* self = reinterpret_cast<ModalStep*>(GetWindowLongPtr(h, GWLP_USERDATA));
      if (self && self->step_) {
        self->ran_ = true;
        self->step_();
      }
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  }
  std::function<void()> step_;
  HWND hwnd_ = nullptr;
  bool ran_ = false;
};

inline std::string DlgText(HWND dlg, int id) {
  char text[512] = {};
  GetDlgItemText(dlg, id, text, sizeof text);
  return text;
}

}  // namespace testenv
