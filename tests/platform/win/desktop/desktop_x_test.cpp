// Top-level windows on an X server with a window manager: what the manager
// is told (transient-for, size hints) and what it does (stacking, iconify)
// reaches the windows' state.
#include "user_test_util.h"
#include "internal/surface.h"
#include "xdesktop.h"

#include <QWidget>
#include <QWindow>

#include "testenv.h"

using namespace usertest;

namespace {

class DesktopX : public WindowTest {
 protected:
  void SetUp() override {
    if (!xdesktop::Running()) GTEST_SKIP() << "no Xvfb with Openbox here";
    WindowTest::SetUp();
  }
  static unsigned long Id(HWND h) { return (unsigned long)pelquin::WindowWidget(h)->winId(); }
  // Mapped and managed: what the manager does on mapping is done.
  static bool Shown(HWND h) {
    QWindow* q = pelquin::WindowWidget(h)->windowHandle();
    return q && q->isExposed() && Has(h, "WM_STATE", "Normal");
  }
  static bool Has(HWND h, const char* property, const std::string& text) {
    return xdesktop::Prop(Id(h), property).find(text) != std::string::npos;
  }
};

std::string Hex(unsigned long id) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

TEST_F(DesktopX, AnOwnedWindowStaysAboveItsOwner) {
  HWND main = Top("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300);
  HWND owned = CreateWindow(kClass, "Owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 120, main, nullptr,
                            nullptr, nullptr);
  ASSERT_TRUE(xdesktop::WaitFor([&] { return Has(owned, "WM_TRANSIENT_FOR", Hex(Id(main))); }));
  // The user clicks the owner: the manager raises it, and its owned window with it.
  EnableWindow(main, FALSE);
  pelquin::WindowWidget(main)->raise();
  pelquin::WindowWidget(main)->activateWindow();
  auto ownedOnTop = [&] {
    std::string s = xdesktop::Prop(0, "_NET_CLIENT_LIST_STACKING");
    size_t a = s.find(Hex(Id(main))), b = s.find(Hex(Id(owned)));
    return a != std::string::npos && b != std::string::npos && b > a;
  };
  EXPECT_TRUE(xdesktop::WaitFor(ownedOnTop)) << xdesktop::Prop(0, "_NET_CLIENT_LIST_STACKING");
  // The disabled owner hands the activation to the window above it.
  EXPECT_TRUE(xdesktop::WaitFor([&] { return GetActiveWindow() == owned; }));
  EnableWindow(main, TRUE);
}

TEST_F(DesktopX, TheScreenIsTheRealOne) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  HWND h = Top("Max", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200);
  ASSERT_TRUE(xdesktop::WaitFor([&] { return Shown(h); }));
  ShowWindow(h, SW_SHOWMAXIMIZED);
  // The work area of the real screen, the sizing frame outside it.
  RECT r;
  ASSERT_TRUE(xdesktop::WaitFor([&] {
    GetWindowRect(h, &r);
    return r.left == -4 && r.top == -4 && r.right == 1284 && r.bottom == 1028;
  })) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(xdesktop::WaitFor([&] {
    GetWindowRect(h, &r);
    return r.right - r.left == 300 && !IsZoomed(h);
  })) << r.left << "," << r.top << "," << r.right << "," << r.bottom << " " << IsZoomed(h) << " "
      << xdesktop::Prop(Id(h), "_NET_WM_STATE");
}

TEST_F(DesktopX, AFixedWindowTellsTheManagerItsOnlySize) {
  HWND h = Top("Fixed", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 30, 30, 300, 200);
  EXPECT_TRUE(xdesktop::WaitFor([&] { return Has(h, "WM_NORMAL_HINTS", "maximum size: 300 by 200"); }))
      << xdesktop::Prop(Id(h), "WM_NORMAL_HINTS");
  EXPECT_TRUE(Has(h, "WM_NORMAL_HINTS", "minimum size: 300 by 200"));
}

TEST_F(DesktopX, MinimiseAndRestoreAreTheManagers) {
  HWND h = Top("Icon", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 320, 220);
  auto shown = [&] { return Shown(h); };
  ASSERT_TRUE(xdesktop::WaitFor(shown));
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(xdesktop::WaitFor([&] { return Has(h, "WM_STATE", "Iconic"); }));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(xdesktop::WaitFor(shown));
  EXPECT_FALSE(IsIconic(h));
  if (!testenv::HaveTool("xdotool")) return;
  // Iconified by the desktop: the window knows, and a restore (what a second
  // start does) brings it back.
  testenv::Run({"xdotool", "windowminimize", std::to_string(Id(h))});
  EXPECT_TRUE(xdesktop::WaitFor([&] { return IsIconic(h) != FALSE; }));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(xdesktop::WaitFor([&] { return Has(h, "WM_STATE", "Normal") && !IsIconic(h); }));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 320);
}

}  // namespace
