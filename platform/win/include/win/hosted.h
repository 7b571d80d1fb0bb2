// For a window class of an outside library whose window shows a Qt widget
// (a grid, a list), as the standard controls are shown: the widget fills the
// client area and is drawn into the window's image; clicks go to the widget
// (and give the window the focus); keys come to the window procedure as
// WM_KEYDOWN/WM_CHAR like any window's, which passes on what the widget is
// to have.
#pragma once

#include "windows.h"

class QWidget;

namespace pelquin {

// The Qt parent for the widget a window is to show (null for a bad handle).
QWidget* HostParentWidget(HWND hwnd);
// Shows `widget` (made with HostParentWidget's parent) in the window's client
// area; the window then owns it.  FALSE for a bad handle or no widget.
BOOL HostWidget(HWND hwnd, QWidget* widget);
// The widget a window shows through HostWidget, or null.
QWidget* HostedWidget(HWND hwnd);
// What the hosting window's procedure passes first: sizing, fonts, enabling,
// painting and destruction are done as for the standard controls.  TRUE when
// the message was handled (*result holds the answer).
BOOL HostedWidgetMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace pelquin
