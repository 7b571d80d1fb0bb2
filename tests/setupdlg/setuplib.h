// The setup library as its callers use it, and the ways a test works its
// screens: find the screen by title, turn its pages, set fields, press
// buttons, and read what the profile and the files hold afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "kxcmmn1.h"
#include "kxstdg1.h"
#include "kxstp1.h"
#include "modalstep.h"

namespace setuptest {

class SetupLibTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  template <class F>
  F Entry(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(lib_, name));
  }
  // Runs the entry (taking a window handle) with `step` inside its modal
  // loop, given the screen's window; answers the entry's result.
  WORD Run(const char* entry, const char* title, std::function<void(HWND)> step, HWND arg = nullptr);

  HINSTANCE lib_ = nullptr;
  CQSETUPPROFILE profile_;
};

// The current page of a sheet, and turning to page n.
HWND Page(HWND sheet);
void TurnTo(HWND sheet, int n);
// A control of the current page (or of a dialog).
HWND Item(HWND dlg, int id);
void SetText(HWND dlg, int id, const char* text);
std::string Text(HWND dlg, int id);
void Click(HWND dlg, int id);  // a person's click: BM_CLICK
void Press(HWND screen, int id);  // a button of the sheet or dialog
void Choose(HWND dlg, int id, int index);  // a list entry, with its notice
int Chosen(HWND dlg, int id);
bool Checked(HWND dlg, int id);

// A file as a plain INI reader of the tests' own sees it: section -> key ->
// value, names kept as written.
using Ini = std::map<std::string, std::map<std::string, std::string>>;
Ini ReadIni(const std::string& path);

// `kxprofile get KIND N`, run as a program.
std::string ProfileGet(const char* kind, int item);
// Every file of the suite and config folders with its bytes.
std::map<std::string, std::string> Snapshot();
void ExpectSame(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after);

}  // namespace setuptest
