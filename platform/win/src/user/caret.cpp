// The caret: one per program, shown in the window that owns it, blinking on
// the tick clock.
#include "user_internal.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

namespace pelquin::user {

namespace {
// Keeps the one caret and works out from the clock whether it shows. CreateCaret must come first,
// since the show, hide and move calls fail while no window owns the caret. No on/off flag is
// stored: the timer and those calls only ask Qt to repaint the caret's rectangle, and PaintCaret
// then asks PelquinCaretVisible for the current blink phase. All of it shares g_caret, whose
// position is relative to the owner's client area.
struct Caret {
  HWND hwnd = nullptr;
  QSize size;
  QPoint pos;
  int hidden = 1;  // a new caret is hidden until ShowCaret
  int paintHidden = 0;
  DWORD start = 0;
  QTimer* timer = nullptr;
} g_caret;
UINT g_blink = 530;

QRect CaretRect() {
  Window* w = Find(g_caret.hwnd);
  if (!w) return {};
  return QRect(w->client.topLeft() + g_caret.pos, g_caret.size);
}

void Refresh() {
  Window* w = Find(g_caret.hwnd);
  if (w && w->widget) ((QWidget*)w->widget)->update(CaretRect());
}

void EnsureTimer() {
  // Without a Qt application no timer is made; a later CreateCaret tries again.
  if (g_caret.timer || !QCoreApplication::instance()) return;
  g_caret.timer = new QTimer();
  QObject::connect(g_caret.timer, &QTimer::timeout, [] { Refresh(); });
  g_caret.timer->start((int)g_blink);
}
}  // namespace

void PaintCaret(HWND hwnd, QPainter& p) {
  if (hwnd != g_caret.hwnd || !PelquinCaretVisible()) return;
  // XOR with white inverts the pixels beneath, so drawing twice over the same content would erase
  // the caret.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.fillRect(CaretRect(), Qt::white);
}

void CaretWindowDestroyed(HWND hwnd) {
  if (g_caret.hwnd == hwnd) DestroyCaret();
}

void HideCaretForPaint(HWND hwnd, bool hide) {
  if (hwnd != g_caret.hwnd) return;
  g_caret.paintHidden += hide ? 1 : -1;
  // CreateCaret may reset the count between a hide and its matching unhide, so it is held at zero.
  if (g_caret.paintHidden < 0) g_caret.paintHidden = 0;
}

}  // namespace pelquin::user

using namespace pelquin::user;

BOOL CreateCaret(HWND hwnd, HBITMAP, int cx, int cy) {
  if (!Find(hwnd)) return FALSE;
  DestroyCaret();
  g_caret.hwnd = hwnd;
  g_caret.size = QSize(cx > 0 ? cx : GetSystemMetrics(SM_CXBORDER), cy > 0 ? cy : GetSystemMetrics(SM_CYBORDER));
  g_caret.pos = QPoint(0, 0);
  g_caret.hidden = 1;
  g_caret.paintHidden = 0;
  g_caret.start = GetTickCount();
  EnsureTimer();
  return TRUE;
}

BOOL DestroyCaret() {
  if (!g_caret.hwnd) return FALSE;
  // Must run before hwnd is cleared, because CaretRect finds the area through it.
  Refresh();
  g_caret.hwnd = nullptr;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!g_caret.hwnd || (hwnd && hwnd != g_caret.hwnd)) return FALSE;
  // Hides are counted: after two HideCaret calls, only the second ShowCaret reveals the caret,
  // starting a fresh visible phase.
  if (g_caret.hidden > 0 && --g_caret.hidden == 0) g_caret.start = GetTickCount();
  Refresh();
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!g_caret.hwnd || (hwnd && hwnd != g_caret.hwnd)) return FALSE;
  ++g_caret.hidden;
  Refresh();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!g_caret.hwnd) return FALSE;
  // Repaints the old place; the call after the move repaints the new one.
  Refresh();
  g_caret.pos = QPoint(x, y);
  g_caret.start = GetTickCount();  // a moved caret shows at once
  Refresh();
  return TRUE;
}

BOOL GetCaretPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = {g_caret.pos.x(), g_caret.pos.y()};
  return TRUE;
}

void SetCaretBlinkTime(UINT ms) {
  // Zero is refused because PelquinCaretVisible divides by this value.
  if (ms == 0) return;
  g_blink = ms;
  if (g_caret.timer) g_caret.timer->start((int)ms);
}

UINT GetCaretBlinkTime() { return g_blink; }

BOOL PelquinCaretVisible() {
  if (!Find(g_caret.hwnd) || g_caret.hidden > 0 || g_caret.paintHidden > 0) return FALSE;
  // With a blink time of 530, 600 ms after start gives phase 1, hidden, and 1100 ms gives phase 2,
  // shown. The unsigned difference stays right when the tick count wraps.
  DWORD phase = (GetTickCount() - g_caret.start) / g_blink;
  return (phase % 2) == 0;
}
