// A path shortened to fit a control: "/home/user/.../last".
#include "kxcmmn1.h"

#include <string>

namespace {

// The text's width in the control's font.
class Measure {
 public:
  explicit Measure(HWND control) : control_(control), dc_(::GetDC(control)) {
    HFONT font = control ? (HFONT)::SendMessage(control, WM_GETFONT, 0, 0) : nullptr;
    if (dc_ && font) old_ = ::SelectObject(dc_, font);
  }
  ~Measure() {
    if (!dc_) return;
    if (old_) ::SelectObject(dc_, old_);
    ::ReleaseDC(control_, dc_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  int Width(const std::string& text) const {
    SIZE size{0, 0};
    if (dc_) ::GetTextExtentPoint(dc_, text.c_str(), int(text.size()), &size);
    return size.cx;
  }

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

const char* CONDENSEFILEPATH(const char* path, HWND window, int control) {
  static thread_local std::string out;
  out = path ? path : "";
  HWND item = window ? ::GetDlgItem(window, control) : nullptr;
  if (!item || out.empty()) return out.c_str();
  RECT r{};
  ::GetClientRect(item, &r);
  const int room = r.right - r.left;
  Measure measure(item);
  if (measure.Width(out) <= room) return out.c_str();

  const size_t cut = out.find_last_of("/\\");
  const std::string last = cut == std::string::npos ? out : out.substr(cut);  // with its separator
  const std::string head = cut == std::string::npos ? std::string() : out.substr(0, cut);
  // The longest start of the path that fits with "..." and the last part.
  size_t keep = head.size();
  while (keep > 0 && measure.Width(head.substr(0, keep) + "..." + last) > room) --keep;
  out = head.substr(0, keep) + "..." + last;
  return out.c_str();
}
