// A path condensed to the width of a control in its font.
#include <gtest/gtest.h>

#include <string>

#include "kxcmmn1.h"

namespace {

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Each test gets its own host window with a 180-pixel-wide static child, id 1044. The function
// under test is given the parent and that id, while Width measures through the child's handle.
class CondenseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "CondenseHost";
    // The result is ignored because this runs before each test and an earlier one may have
    // registered the class already.
    RegisterClass(&wc);
    host = CreateWindow("CondenseHost", "Host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 200, nullptr, nullptr, nullptr,
                        nullptr);
    field = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 180, 16, host, (HMENU)1044, nullptr, nullptr);
    ASSERT_TRUE(host && field);
  }
  // Destroying the host also destroys its child, field.
  void TearDown() override { DestroyWindow(host); }
  int Width(const std::string& text) {
    HDC dc = GetDC(field);
    // WM_GETFONT gives null for a control using the system font; the context then keeps its
    // default font and old stays null.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessage(field, WM_GETFONT, 0, 0));
    SIZE size{};
    GetTextExtentPoint(dc, text.c_str(), int(text.size()), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(field, dc);
    return size.cx;
  }
  HWND host = nullptr, field = nullptr;
};

TEST_F(CondenseTest, ALongPathKeepsItsStartAndItsLastFolderAndFits) {
  // Each folder carries the length so far, so names differ: 10 characters give /folder10, then 19
  // give /folder19.
  std::string path = "/home/user";
  while (path.size() < 190) path += "/folder" + std::to_string(path.size());
  path += "/uploads";
  const std::string out = CONDENSEFILEPATH(path.c_str(), host, 1044);
  EXPECT_LE(Width(out), 180) << out;
  EXPECT_EQ(out.substr(0, 5), "/home");
  EXPECT_NE(out.find("..."), std::string::npos);
  // 11 is three dots plus the eight characters of /uploads.
  EXPECT_EQ(out.substr(out.size() - 11), ".../uploads");
}

TEST_F(CondenseTest, WhatFitsOrCannotBeMeasuredStaysAsItIs) {
  EXPECT_STREQ(CONDENSEFILEPATH("/srv/in", host, 1044), "/srv/in");
  EXPECT_STREQ(CONDENSEFILEPATH("", host, 1044), "");
  EXPECT_STREQ(CONDENSEFILEPATH(nullptr, host, 1044), "");
  const std::string longPath(300, 'x');
  EXPECT_EQ(CONDENSEFILEPATH(("/a/" + longPath).c_str(), host, 9999), "/a/" + longPath) << "no such control";
  // A last part wider than the control is still kept whole.
  const std::string out = CONDENSEFILEPATH(("/a/b/" + longPath).c_str(), host, 1044);
  EXPECT_EQ(out, ".../" + longPath);
}

}  // namespace
