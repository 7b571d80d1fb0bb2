// Painting: the class brush, a DC from BeginPaint drawing into the window's
// image, scrolling, and a saved picture of a window with its children.
#include "user_test_util.h"
#include "internal/surface.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>

#include "testenv.h"

using namespace usertest;

namespace {

// Draws through DCs and reads the result back as pixels, either from the PNG that
// PelquinSaveWindowImage writes or straight from the QImage that WindowSurface returns. Several
// tests let Pump or UpdateWindow finish the first painting before they draw or invalidate, because
// a later erase would cover their pixels and a leftover update region would blur the result. The
// WM_PAINT handlers are lambdas without captures, so what they share with the test body sits in
// static locals.
class PaintTest : public WindowTest {};

// Drops the alpha byte, so colours compare as 0xRRGGBB. The order differs from COLORREF: RGB(255,
// 0, 0) is 0x0000FF there and reads as 0xFF0000 here.
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// The test windows' WM_PAINT fills the area with the brush.
void FillOnPaint(HBRUSH brush, RECT area) {
  static HBRUSH fill;
  static RECT where;
  fill = brush;
  where = area;
  Handlers()[WM_PAINT] = [](HWND h, WPARAM, LPARAM, bool*) -> LRESULT {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    FillRect(dc, &where, fill);
    EndPaint(h, &ps);
    return 0;
  };
}

TEST_F(PaintTest, PaintedPixelsReachTheSavedPicture) {
  HWND top = Top("P", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  ASSERT_TRUE(Child(top, 1, 60, 40, 40, 30));
  // Assigned in separate statements, not initialised: a repeated run then gets new brushes, not
  // the handles deleted at the end of the last one.
  static HBRUSH red, blue;
  red = CreateSolidBrush(RGB(255, 0, 0));
  blue = CreateSolidBrush(RGB(0, 0, 255));
  // One handler serves both windows, so the control id picks the colour. BeginPaint also validates
  // the update region; without it WM_PAINT would be due again and again.
  Handlers()[WM_PAINT] = [](HWND h, WPARAM, LPARAM, bool*) -> LRESULT {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r = {0, 0, 20, 10};
    FillRect(dc, &r, GetDlgCtrlID(h) == 1 ? blue : red);
    EndPaint(h, &ps);
    return 0;
  };
  Pump();
  std::string path = testenv::MakeTempDir("pics") + "/w.png";
  ASSERT_TRUE(PelquinSaveWindowImage(top, path.c_str()));
  QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 120);
  EXPECT_EQ(img.height(), 80);
  EXPECT_EQ(Pixel(img, 5, 5), 0xFF0000u);            // the parent's own drawing
  // The child starts at (60, 40), so this is its own pixel (5, 5), inside the 20 by 10 fill.
  EXPECT_EQ(Pixel(img, 65, 45), 0x0000FFu);          // the child's, at its place
  EXPECT_EQ(Pixel(img, 30, 50), 0xFFFFFFu);          // erased with COLOR_WINDOW
  EXPECT_FALSE(PelquinSaveWindowImage((HWND)(uintptr_t)0x7777, path.c_str()));
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(PaintTest, AHiddenWindowCanBeSavedToo) {
  // Without WS_VISIBLE the pixels come from GetDC, not from a WM_PAINT handler.
  HWND top = Top("H", WS_POPUP, 0, 0, 60, 40);
  HWND child = Child(top, 1, 10, 10, 20, 20);
  UpdateWindow(child);  // its first painting (erasing) is done before we draw
  HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
  for (HWND h : {top, child}) {
    HDC dc = GetDC(h);
    RECT r = {0, 0, 5, 5};
    FillRect(dc, &r, b);
    ReleaseDC(h, dc);
  }
  DeleteObject(b);
  std::string path = testenv::MakeTempDir("pics") + "/hidden.png";
  ASSERT_TRUE(PelquinSaveWindowImage(top, path.c_str()));
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.width(), 60);
  EXPECT_EQ(Pixel(img, 2, 2), 0x008000u);
  EXPECT_EQ(Pixel(img, 12, 12), 0x008000u);  // the child, drawn at its place
}

// The image is made when a window first draws, at the size the window has
// then, and follows the window when it grows afterwards.
TEST_F(PaintTest, AWindowSizedBeforeItFirstDrawsDrawsAtItsNewSize) {
  HWND h = Top("S", WS_POPUP, 0, 0, 30, 20);
  SetWindowPos(h, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
  auto fill = [&](RECT r) {
    UpdateWindow(h);  // its erasing is done before we draw
    HDC dc = GetDC(h);
    FillRect(dc, &r, b);
    ReleaseDC(h, dc);
  };
  fill({90, 70, 100, 80});  // outside the first size
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 95, 75), RGB(0, 0, 200));
  ReleaseDC(h, dc);
  SetWindowPos(h, nullptr, 0, 0, 140, 90, SWP_NOZORDER | SWP_NOACTIVATE);
  fill({130, 85, 140, 90});
  DeleteObject(b);
  const std::string path = testenv::MakeTempDir("pics") + "/sized.png";
  ASSERT_TRUE(PelquinSaveWindowImage(h, path.c_str()));
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.size(), QSize(140, 90));
  EXPECT_EQ(Pixel(img, 135, 87), 0x0000C8u);
  EXPECT_EQ(Pixel(img, 120, 40), 0xFFFFFFu);  // the new part is blank
}

// A shown window that never drew shows the window colour, not stale memory.
TEST_F(PaintTest, AShownWindowThatNeverDrewShowsTheWindowColour) {
  static WNDPROC quiet = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      ValidateRect(w, nullptr);  // paints nothing, erases nothing
      return 0;
    }
    if (m == WM_ERASEBKGND || m == WM_NCPAINT) return 1;
    return DefWindowProc(w, m, wp, lp);
  };
  WNDCLASS wc{};
  wc.lpfnWndProc = quiet;
  wc.lpszClassName = "PaintTestQuiet";
  RegisterClass(&wc);
  HWND h = CreateWindow("PaintTestQuiet", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  Pump();
  const std::string path = testenv::MakeTempDir("pics") + "/blank.png";
  ASSERT_TRUE(PelquinSaveWindowImage(h, path.c_str()));
  QImage img(QString::fromStdString(path));
  ASSERT_EQ(img.size(), QSize(50, 40));
  for (QPoint p : {QPoint(0, 0), QPoint(25, 20), QPoint(49, 39)}) EXPECT_EQ(Pixel(img, p.x(), p.y()), 0xFFFFFFu);
  DestroyWindow(h);
}

TEST_F(PaintTest, BeginPaintClipsToTheUpdateRegion) {
  HWND h = Top("P", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();  // first paint done
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillOnPaint(green, {0, 0, 100, 100});  // only the invalid part changes
  RECT r = {10, 10, 30, 30};
  InvalidateRect(h, &r, FALSE);
  Pump();
  QImage* img = pelquin::WindowSurface(h, false);
  ASSERT_TRUE(img);
  QPoint o = pelquin::SurfaceClientOrigin(h, false);
  EXPECT_EQ(img->pixel(o + QPoint(15, 15)) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img->pixel(o + QPoint(50, 50)) & 0xFFFFFF, 0xFFFFFFu);
  DeleteObject(green);
}

TEST_F(PaintTest, ClassBrushErasesTheBackground) {
  UnregisterClass(kClass, nullptr);
  // A class brush may be a system colour index plus one; the one keeps index 0 apart from a null
  // brush.
  RegisterTestClass((HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1));
  HWND h = Top("E", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  Pump();
  QImage* img = pelquin::WindowSurface(h, false);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixel(10, 10) & 0xFFFFFF, 0xC0C0C0u);
  // WM_ERASEBKGND answered by the window: BeginPaint reports no erase to do.
  Handlers()[WM_ERASEBKGND] = [](HWND, WPARAM, LPARAM, bool*) -> LRESULT { return 0; };
  static BOOL fErase;
  Handlers()[WM_PAINT] = [](HWND w, WPARAM, LPARAM, bool*) -> LRESULT {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    fErase = ps.fErase;
    EndPaint(w, &ps);
    return 0;
  };
  InvalidateRect(h, nullptr, TRUE);
  Pump();
  // An answer of 0 means the background was not erased, so fErase tells the painter that erasing
  // is left to it.
  EXPECT_TRUE(fErase);
}

TEST_F(PaintTest, DCsOfAWindowAndBadHandles) {
  HWND h = Top("D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
  HDC dc = GetDC(h);
  ASSERT_TRUE(dc);
  EXPECT_EQ(PelquinDCWindow(dc), h);
  EXPECT_EQ(ReleaseDC(h, dc), 1);
  EXPECT_EQ(ReleaseDC(h, dc), 0);  // once only
  HDC wdc = GetWindowDC(h);
  ASSERT_TRUE(wdc);
  RECT r = {0, 0, 4, 4};
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(wdc, &r, b);  // the frame's corner: window coordinates
  ReleaseDC(h, wdc);
  QImage* img = pelquin::WindowSurface(h, true);
  // Three different channel values, so a swapped red and blue would show.
  EXPECT_EQ(img->pixel(1, 1) & 0xFFFFFF, 0x010203u);
  DeleteObject(b);
  EXPECT_EQ(GetDC((HWND)(uintptr_t)0x7777), nullptr);
  EXPECT_EQ(pelquin::WindowSurface((HWND)(uintptr_t)0x7777, false), nullptr);
  EXPECT_TRUE(GetDC(nullptr));  // the screen
  // A DC still open when its window goes is let go with it.
  HDC open = GetDC(h);
  DestroyWindow(h);
  EXPECT_EQ(ReleaseDC(h, open), 0);
}

// ShowWindow and UpdateWindow put a window on the screen at once, before
// the program next waits for messages (a splash shows while a program goes
// on starting); what it drew is what Qt shows.
TEST_F(PaintTest, AShownWindowIsOnTheScreenAfterItsFirstUpdate) {
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  FillOnPaint(green, {0, 0, 80, 60});
  HWND h = Top("Splash", WS_POPUP, 10, 10, 80, 60);
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QWidget* widget = pelquin::WindowWidget(h);
  ASSERT_TRUE(widget);
  widget->installEventFilter(&counter);
  ShowWindow(h, SW_SHOWNORMAL);
  UpdateWindow(h);
  EXPECT_GE(counter.paints, 1);  // no message was pumped
  EXPECT_EQ(widget->grab().toImage().pixel(40, 30) & 0xFFFFFF, 0x00A000u);
  widget->removeEventFilter(&counter);
  DeleteObject(green);
}

// The screen's DC draws and reads over the whole screen, white where
// nothing drew, though its image is made only when first used.
TEST_F(PaintTest, TheScreenDCDrawsAndReadsOverTheWholeScreen) {
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(screen);
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), cx);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), cy);
  EXPECT_EQ(GetPixel(screen, cx - 1, cy - 1), RGB(255, 255, 255));
  ReleaseDC(nullptr, screen);
  screen = GetDC(nullptr);
  HBRUSH b = CreateSolidBrush(RGB(40, 50, 60));
  RECT r = {cx - 5, cy - 5, cx, cy};
  FillRect(screen, &r, b);
  DeleteObject(b);
  EXPECT_EQ(GetPixel(screen, cx - 1, cy - 1), RGB(40, 50, 60));
  EXPECT_EQ(GetPixel(screen, cx - 6, cy - 6), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(screen, cx, cy), CLR_INVALID);  // outside the screen
  ReleaseDC(nullptr, screen);
}

// Each test window paints with its own colour (white for one not listed).
std::map<HWND, COLORREF>& Colours() {
  static std::map<HWND, COLORREF> c;
  return c;
}

void PaintInColours() {
  Colours().clear();
  Handlers()[WM_PAINT] = [](HWND h, WPARAM, LPARAM, bool*) -> LRESULT {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    auto it = Colours().find(h);
    HBRUSH b = CreateSolidBrush(it == Colours().end() ? RGB(255, 255, 255) : it->second);
    RECT all;
    GetClientRect(h, &all);
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  };
}

QImage Saved(HWND h, const char* name) {
  const std::string path = testenv::MakeTempDir("pics") + "/" + name + ".png";
  if (!PelquinSaveWindowImage(h, path.c_str())) return QImage();
  return QImage(QString::fromStdString(path));
}

// Where a child was, its parent's painting shows again: the latest one, not
// a blank and not what the parent showed before the child came.
TEST_F(PaintTest, WhatAChildLeavesShowsItsParentsLatestPainting) {
  struct Case {
    const char* name;
    std::function<void(HWND)> leave;
    QPoint childNow;  // a point the child still covers, or (-1, -1)
  } cases[] = {
      {"hidden", [](HWND c) { ShowWindow(c, SW_HIDE); }, {-1, -1}},
      {"moved", [](HWND c) { SetWindowPos(c, nullptr, 70, 40, 40, 30, SWP_NOZORDER | SWP_NOACTIVATE); }, {85, 55}},
      {"shrunk", [](HWND c) { SetWindowPos(c, nullptr, 0, 0, 4, 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
       {21, 21}},
      {"destroyed", [](HWND c) { DestroyWindow(c); }, {-1, -1}},
      {"scrolled away", [](HWND c) { ScrollWindow(GetParent(c), 50, 20, nullptr, nullptr); }, {85, 55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintInColours();
    HWND top = Top("C", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
    HWND child = Child(top, 1, 20, 20, 40, 30);
    Colours()[top] = RGB(255, 0, 0);
    Colours()[child] = RGB(0, 0, 255);
    Pump();
    QImage before = Saved(top, "before");
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(Pixel(before, 5, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(before, 30, 30), 0x0000FFu);
    // The parent changes while the child covers part of it.
    Colours()[top] = RGB(0, 160, 0);
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    c.leave(child);
    Pump();
    QImage after = Saved(top, "after");
    ASSERT_EQ(after.size(), QSize(120, 80));
    EXPECT_EQ(Pixel(after, 5, 5), 0x00A000u);
    EXPECT_EQ(Pixel(after, 30, 30), 0x00A000u);  // where the child was
    EXPECT_EQ(Pixel(after, 58, 48), 0x00A000u);
    if (c.childNow.x() >= 0) {
      EXPECT_EQ(Pixel(after, c.childNow.x(), c.childNow.y()), 0x0000FFu);
    }
    DestroyWindow(top);
    Pump();
  }
}

// However a window draws, it changes only what of it is seen: not its
// children, not a sibling in front of it, not its parent around it.
TEST_F(PaintTest, AWindowDrawsOnlyWhereItIsSeen) {
  struct Case {
    const char* name;
    std::function<void(HWND)> draw;
    QPoint drawn;  // a point of its face it drew black
  } cases[] = {
      {"GetDC", [](HWND h) {
         HDC dc = GetDC(h);
         RECT r = {-50, -50, 500, 500};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
         ReleaseDC(h, dc);
       },
       {40, 20}},
      {"GetWindowDC", [](HWND h) {
         HDC dc = GetWindowDC(h);
         PatBlt(dc, -50, -50, 500, 500, BLACKNESS);
         ReleaseDC(h, dc);
       },
       {10, 10}},
      {"WM_PAINT", [](HWND h) {
         Colours()[h] = RGB(0, 0, 0);
         InvalidateRect(h, nullptr, TRUE);
         UpdateWindow(h);
       },
       {40, 20}},
      {"scrolling", [](HWND h) {
         HDC dc = GetDC(h);
         RECT r = {0, 0, 10, 40};
         FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
         ReleaseDC(h, dc);
         ScrollWindow(h, 10, 0, nullptr, nullptr);  // its child moves along
       },
       {25, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintInColours();
    HWND top = Top("D", WS_POPUP | WS_VISIBLE, 0, 0, 160, 100);
    // The drawing window, with a child of its own, and a sibling in front
    // overlapping its right part.
    HWND front = Child(top, 2, 70, 30, 60, 40);
    HWND back = Child(top, 1, 10, 10, 80, 60, WS_CHILD | WS_VISIBLE | WS_BORDER);
    SetWindowPos(back, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND inner = Child(back, 3, 5, 30, 20, 20);
    Colours()[top] = RGB(255, 0, 0);
    Colours()[back] = RGB(255, 255, 0);
    Colours()[front] = RGB(0, 0, 255);
    Colours()[inner] = RGB(0, 255, 0);
    Pump();
    c.draw(back);
    Pump();
    QImage img = Saved(top, "drawn");
    ASSERT_EQ(img.size(), QSize(160, 100));
    EXPECT_EQ(Pixel(img, 5, 5), 0xFF0000u);     // the parent around it
    EXPECT_EQ(Pixel(img, 150, 90), 0xFF0000u);
    EXPECT_EQ(Pixel(img, 80, 50), 0x0000FFu);   // the sibling in front
    EXPECT_EQ(Pixel(img, 125, 35), 0x0000FFu);
    EXPECT_EQ(Pixel(img, 30, 50), 0x00FF00u);   // its own child
    EXPECT_EQ(Pixel(img, c.drawn.x(), c.drawn.y()), 0x000000u);
    DestroyWindow(top);
    Pump();
  }
}

// What a child drew outside painting stays with it when it or the windows
// around it move: a move does not ask it to paint again.
TEST_F(PaintTest, AChildKeepsWhatItDrewWhenItOrItsWindowMoves) {
  struct Case {
    const char* name;
    std::function<void(HWND top, HWND mid, HWND child)> change;
    QPoint drawnAt;  // where the child's drawing is then, in the top-level window
  } cases[] = {
      {"top-level window grown", [](HWND t, HWND, HWND) { SetWindowPos(t, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }, {35, 35}},
      {"top-level window shrunk", [](HWND t, HWND, HWND) { SetWindowPos(t, nullptr, 0, 0, 90, 70, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }, {35, 35}},
      {"child moved", [](HWND, HWND, HWND c) { SetWindowPos(c, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }, {65, 55}},
      {"parent moved", [](HWND, HWND m, HWND) { SetWindowPos(m, nullptr, 50, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }, {75, 65}},
      {"hidden and shown", [](HWND, HWND, HWND c) { ShowWindow(c, SW_HIDE); ShowWindow(c, SW_SHOWNA); }, {35, 35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintInColours();
    HWND top = Top("M", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150);
    HWND mid = Child(top, 1, 10, 10, 100, 80);
    HWND child = Child(mid, 2, 10, 10, 40, 30);
    Colours()[top] = RGB(255, 0, 0);
    Colours()[mid] = RGB(255, 255, 0);
    Colours()[child] = RGB(0, 0, 255);
    Pump();
    HDC dc = GetDC(child);
    RECT r = {10, 10, 20, 20};
    HBRUSH b = CreateSolidBrush(RGB(0, 99, 0));
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(child, dc);
    c.change(top, mid, child);
    Pump();
    QImage img = Saved(top, "moved");
    ASSERT_FALSE(img.isNull());
    const bool repainted = std::string(c.name) == "hidden and shown";  // shown again: painted whole
    EXPECT_EQ(Pixel(img, c.drawnAt.x(), c.drawnAt.y()), repainted ? 0x0000FFu : 0x006300u);
    EXPECT_EQ(Pixel(img, c.drawnAt.x() - 7, c.drawnAt.y() - 7), 0x0000FFu);
    EXPECT_EQ(Pixel(img, 5, 5), 0xFF0000u);
    DestroyWindow(top);
    Pump();
  }
}

// Its children are painted before it first reaches the screen, parents
// first: it is shown whole, not blank children first and then again.
TEST_F(PaintTest, AWindowsFirstUpdatePaintsItsChildrenBeforeItShows) {
  PaintInColours();
  HWND top = Top("Whole", WS_POPUP, 10, 10, 100, 80);
  HWND child = Child(top, 1, 10, 10, 60, 50);
  HWND inner = Child(child, 2, 5, 5, 20, 20);
  Colours()[top] = RGB(255, 0, 0);
  Colours()[child] = RGB(0, 0, 255);
  Colours()[inner] = RGB(0, 160, 0);
  struct FirstPaint : QObject {
    HWND child, inner;
    int childPaints = -1, innerPaints = -1;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && childPaints < 0) {
        childPaints = Count(child, WM_PAINT);
        innerPaints = Count(inner, WM_PAINT);
      }
      return false;
    }
  } first;
  first.child = child;
  first.inner = inner;
  QWidget* widget = pelquin::WindowWidget(top);
  ASSERT_TRUE(widget);
  widget->installEventFilter(&first);
  ShowWindow(top, SW_SHOWNORMAL);
  UpdateWindow(top);
  widget->removeEventFilter(&first);
  EXPECT_EQ(first.childPaints, 1);  // no message was pumped
  EXPECT_EQ(first.innerPaints, 1);
  EXPECT_EQ(MessagesOf(top, {WM_PAINT}).size(), 1u);
  std::vector<HWND> order;
  for (const Logged& l : Log())
    if (l.msg == WM_PAINT) order.push_back(l.hwnd);
  EXPECT_EQ(order, (std::vector<HWND>{top, child, inner}));
  const QImage shown = widget->grab().toImage();
  EXPECT_EQ(Pixel(shown, 5, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(shown, 60, 50), 0x0000FFu);
  EXPECT_EQ(Pixel(shown, 25, 25), 0x00A000u);
}

TEST_F(PaintTest, ScrollingMovesPixelsAndInvalidatesTheUncoveredPart) {
  HWND h = Top("S", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HDC dc = GetDC(h);
  HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
  RECT r = {0, 0, 10, 10};
  FillRect(dc, &r, b);
  ReleaseDC(h, dc);
  DeleteObject(b);
  ScrollWindow(h, 20, 0, nullptr, nullptr);
  QImage* img = pelquin::WindowSurface(h, false);
  // The patch at columns 0 to 9 moved right by 20, so (25, 5) was (5, 5) before. Columns 0 to 19
  // are uncovered and make up the update rectangle.
  EXPECT_EQ(img->pixel(25, 5) & 0xFFFFFF, 0x090909u);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.right, 20);
}

}  // namespace
