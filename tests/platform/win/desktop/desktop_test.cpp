// Top-level windows as the desktop sees them, on the offscreen platform:
// owned windows transient for their owner, and the show states.
#include "user_test_util.h"
#include "internal/surface.h"

#include <QWidget>
#include <QWindow>

using namespace usertest;

namespace {

class DesktopTest : public WindowTest {};

QWidget* W(HWND h) { return pelquin::WindowWidget(h); }

TEST_F(DesktopTest, OwnedWindowsAreTransientForTheirOwnerAndShareItsTopmostness) {
  HWND main = Top("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND owned = CreateWindow(kClass, "Owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 80, 150, 90, main, nullptr,
                            nullptr, nullptr);
  HWND free = Top("Free", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(W(owned) && W(owned)->windowHandle() && W(main)->windowHandle());
  EXPECT_EQ(W(owned)->windowHandle()->transientParent(), W(main)->windowHandle());
  EXPECT_EQ(W(owned)->windowType(), Qt::Dialog);
  EXPECT_TRUE(!W(free)->windowHandle() || !W(free)->windowHandle()->transientParent());
  // Always on top: the owned window comes along, or it would open hidden
  // under its owner.
  SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(W(main)->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(W(owned)->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(W(owned)->isVisible());
  SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(W(owned)->windowFlags() & Qt::WindowStaysOnTopHint);
  // A new owner is followed.
  SetWindowWord(owned, GWW_HWNDPARENT, WORD(HandleValue(free)));
  SetWindowPos(owned, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(W(owned)->windowHandle()->transientParent(), W(free)->windowHandle());
}

TEST_F(DesktopTest, NoMaximiseWithoutAMaximiseBoxAndMinimiseKeepsTheSize) {
  HWND fixed = Top("Fixed", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 10, 10, 300, 200);
  SendMessage(fixed, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_FALSE(IsZoomed(fixed));
  SendMessage(fixed, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  EXPECT_FALSE(IsZoomed(fixed));
  RECT before, r;
  GetWindowRect(fixed, &before);
  SendMessage(fixed, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(fixed));
  // Iconified, not shrunk to a scrap of caption.
  GetWindowRect(fixed, &r);
  EXPECT_EQ(r.right - r.left, before.right - before.left);
  EXPECT_EQ(r.bottom - r.top, before.bottom - before.top);
  ShowWindow(fixed, SW_RESTORE);
  EXPECT_FALSE(IsIconic(fixed));
  GetWindowRect(fixed, &r);
  EXPECT_EQ(r.left, before.left);
  EXPECT_EQ(r.bottom, before.bottom);
  // A window with no minimise box is not minimised by the system command.
  HWND nomin = Top("NoMin", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  SendMessage(nomin, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(IsIconic(nomin));
}

TEST_F(DesktopTest, MaximiseFillsTheScreenTheTestSetAndFollowsItsChanges) {
  PelquinSetScreenSize(1280, 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  HWND h = Top("Big", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 1280);
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.right, 1280);
  // The screen changes: the maximised window follows.
  PelquinSetScreenSize(1600, 900);
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 1600);
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(desk.bottom, 900);
  PelquinSetScreenSize(1024, 768);
}

}  // namespace
