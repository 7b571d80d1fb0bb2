// Qt widgets of outside window classes, shown the way the standard controls
// are (ctl/controls.cpp).
#include "win/hosted.h"

#include "ctl/ctl_internal.h"
#include "internal/surface.h"

namespace pelquin {

QWidget* HostParentWidget(HWND hwnd) { return IsWindow(hwnd) ? WindowWidget(hwnd) : nullptr; }

BOOL HostWidget(HWND hwnd, QWidget* widget) {
  if (!widget || !IsWindow(hwnd)) return FALSE;
  ctl::Attach(hwnd, ctl::Kind::Hosted, widget);
  return TRUE;
}

QWidget* HostedWidget(HWND hwnd) {
  ctl::Control* c = ctl::Find(hwnd);
  return c && c->kind == ctl::Kind::Hosted ? c->widget.data() : nullptr;
}

BOOL HostedWidgetMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  ctl::Control* c = ctl::Find(hwnd);
  if (!c || c->kind != ctl::Kind::Hosted) return FALSE;
  return ctl::Common(hwnd, msg, wParam, lParam, result) ? TRUE : FALSE;
}

}  // namespace pelquin
