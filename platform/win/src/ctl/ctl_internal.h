// What the control window procedures share.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "windows.h"

namespace pelquin::ctl {

enum class Kind { Button, Edit, Static, ListBox, ComboBox, ScrollBar, Hosted };

struct Control {
  HWND hwnd = nullptr;
  Kind kind = Kind::Static;
  QPointer<QWidget> widget;
  DWORD style = 0;
  HFONT font = nullptr;
  int ctlColor = -1;  // the CTLCOLOR_ kind asked of the parent when painting, -1 none
  bool ctlColorAnswered = false;  // the parent chose the colours once
  bool quiet = false;  // changes made by the procedure itself send no notifications
  // buttons
  int check = 0;
  bool pushed = false;
  // statics
  HICON icon = nullptr;
  // scroll bars
  int minPos = 0, maxPos = 100, pos = 0;
  // edits
  int limit = 0;  // 0: the default of 30000
  bool modified = false;
  char password = 0;
  // list and combo boxes
  int itemHeight = 0;
  int horizontalExtent = 0;
  int dropHeight = 0;
  QPointer<QWidget> focusMark;  // the focus rectangle over the widget  // a drop-down combo box: the height asked for, its list's
};

Control* Find(HWND hwnd);
Control* Attach(HWND hwnd, Kind kind, QWidget* w);
void Notify(HWND hwnd, UINT code);
void Refresh(HWND hwnd);
bool Common(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
// The client area of a control whose Qt widget brings its own scroll bars:
// inside the border only, with no scroll bars of the window's frame.
LRESULT ClientWithoutScrollBars(HWND hwnd, LPARAM lp);
// The dotted focus rectangle over a button's or combo box's widget.
void ShowFocusMark(Control* c);

LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace pelquin::ctl
