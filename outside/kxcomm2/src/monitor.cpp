/*
 * Keeps the state of a row of modem lamps and draws them in a child window. SetLight stores a
 * state and invalidates the window; the repaint then runs from LightsProc, through a map from
 * window handle to object, into Paint. Lamps works out which lamps are shown and where, and
 * painting, sizing and LampPosition share it so that they agree. A timer repaints while a shown
 * lamp blinks. States and positions may be set before CREATE, since they are kept in the object
 * and not in the window.
 */
#include <algorithm>
#include <map>

#include "kxcomm2.h"

namespace {

const char kLightsClass[] = "PelquinModemLights";
const UINT kBlinkTimer = 1;

// Line lamps in the order their positions are given, and their labels.
const int kLineLights[KXMONITOR_LINELAMPS] = {KXLIGHT_DTR, KXLIGHT_RTS, KXLIGHT_CTS, KXLIGHT_DSR,
                                              KXLIGHT_CD,  KXLIGHT_RI,  KXLIGHT_TX,  KXLIGHT_RX};
// The call lamps of each kind of program: the terminal shows the hook and
// the data call, the main program the hook, auto answer, fax and host.
const int kTerminalCallLights[] = {KXLIGHT_OFFHOOK, KXLIGHT_DATA};
// The layout arrays hold KXLIGHT_COUNT (13) entries. These four call lamps and the eight line
// lamps take 12, so a longer list must be checked against that bound.
const int kMainCallLights[] = {KXLIGHT_OFFHOOK, KXLIGHT_AUTOANSWER, KXLIGHT_FAX, KXLIGHT_HOST};

// Indexed by light number, so the order follows KXMONITORLIGHT and not the row on screen.
const char* const kLabels[KXLIGHT_COUNT] = {"TR", "RS", "CS", "MR", "CD", "RI", "SD",
                                            "RD", "OH", "AA", "FX", "DA", "HS"};

// The window procedure receives just a handle, and this map leads it to the object. CREATE adds
// the entry after the window exists, so messages sent during creation find no monitor.
std::map<HWND, CQMODEMMONITOR*>& Monitors() {
  static std::map<HWND, CQMODEMMONITOR*> monitors;
  return monitors;
}

// Relies on the enum keeping the call lights after the line lights.
bool IsCallLight(int light) { return light >= KXLIGHT_OFFHOOK; }

LRESULT CALLBACK LightsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Monitors().find(hwnd);
  CQMODEMMONITOR* monitor = it == Monitors().end() ? nullptr : it->second;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region, so it runs even without a monitor; otherwise
      // WM_PAINT would keep coming.
      HDC dc = BeginPaint(hwnd, &ps);
      if (monitor) monitor->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kBlinkTimer && monitor) monitor->OnBlinkTick();
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, kBlinkTimer);
      // Reached when something else, such as the parent, destroys the window. Clearing window_
      // keeps a later SetLight from using the dead handle.
      if (monitor) monitor->WindowGone();
      Monitors().erase(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

bool RegisterLightsClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = LightsProc;
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = kLightsClass;
  // A failed registration leaves the flag false, so the next CREATE tries again.
  registered = RegisterClass(&wc) != 0;
  return registered;
}

}  // namespace

CQMODEMMONITOR::CQMODEMMONITOR(HINSTANCE, HINSTANCE) {
  for (int& l : lights_) l = KXLIGHT_OFF;
}

CQMODEMMONITOR::~CQMODEMMONITOR() {
  if (port_) port_->ATTACHMODEMMONITOR(nullptr);
  if (window_ && IsWindow(window_)) {
    // DestroyWindow sends WM_DESTROY before it returns. With the entry gone first, LightsProc does
    // not call back into an object that is being destroyed.
    Monitors().erase(window_);
    DestroyWindow(window_);
  }
  window_ = nullptr;
  if (font_) DeleteObject(font_);
}

int CQMODEMMONITOR::SETLIGHTPOS(int kind, const short* positions, int count) {
  kind_ = kind;
  // Copies 20 entries whatever count says, so a non-null array must be that long. Null sets every
  // position to 0.
  for (int i = 0; i < 20; ++i) positions_[i] = positions ? positions[i] : 0;
  shown_ = count < 0 ? 0 : (count > KXLIGHT_COUNT ? KXLIGHT_COUNT : count);
  if (window_) {
    SIZE size = WindowSize();
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
  }
  return 1;
}

int CQMODEMMONITOR::CallLamps(int* x, int* light) const {
  const int* calls = kind_ == 1 ? kMainCallLights : kTerminalCallLights;
  int callCount = kind_ == 1 ? (int)(sizeof kMainCallLights / sizeof(int))
                             : (int)(sizeof kTerminalCallLights / sizeof(int));
  // The call lamps stand at the first position and then at positions 10,
  // 11, ...; one without a position of its own follows at the last step.
  int prev = 0, step = 22;
  for (int i = 0; i < callCount; ++i) {
    // Slots run 0, 10, 11, 12 because entries 1 to 9 belong to the line lamps and their end mark.
    int slot = i == 0 ? 0 : 9 + i;
    int pos = slot < 20 ? positions_[slot] : 0;
    // With positions 4, 20 and then 0, the second lamp sets the step to 16 and the third lands at
    // 36. If the second is missing too, the initial step of 22 gives 26 and 48.
    if (i > 0 && pos <= prev) pos = prev + step;
    if (i > 0) step = pos - prev;
    prev = pos;
    x[i] = pos;
    light[i] = calls[i];
  }
  return callCount;
}

void CQMODEMMONITOR::Lamps(int* x, int* light, int* n) const {
  *n = CallLamps(x, light);
  int lines = shown_ < KXMONITOR_LINELAMPS ? shown_ : KXMONITOR_LINELAMPS;
  const int shift = LineShift();
  for (int i = 0; i < lines; ++i) {
    x[*n] = positions_[1 + i] + shift;
    light[*n] = kLineLights[i];
    ++*n;
  }
}

// A call lamp placed one step on (it has no position of its own) may come
// closer to the first line lamp than their labels need: the line lamps move
// on by what is missing.
int CQMODEMMONITOR::LineShift() const {
  int x[KXLIGHT_COUNT], light[KXLIGHT_COUNT];
  const int count = CallLamps(x, light);
  const int last = count > 0 ? x[count - 1] : -1, first = positions_[1];
  const int room = KXMONITOR_CELL + 2;
  if (shown_ <= 0 || last < 0 || first <= last || first - last >= room) return 0;
  // Room is 18 pixels. With the last call lamp at 26 and the first line lamp at 30, the gap is 4,
  // so the line lamps move by 14 and start at 44.
  return room - (first - last);
}

SIZE CQMODEMMONITOR::WindowSize() const {
  int lines = shown_ < KXMONITOR_LINELAMPS ? shown_ : KXMONITOR_LINELAMPS;
  int x[KXLIGHT_COUNT], light[KXLIGHT_COUNT], n = 0;
  Lamps(x, light, &n);
  int right = 0;
  for (int i = 0; i < n; ++i)
    if (x[i] + KXMONITOR_CELL > right) right = x[i] + KXMONITOR_CELL;
  // The position after the last line lamp ends the row of lamps.
  if (positions_[1 + lines] + LineShift() > right) right = positions_[1 + lines] + LineShift();
  // A margin of one cell after the lamps: the main frame centres the
  // window with half its width.
  SIZE s = {right + KXMONITOR_CELL, KXMONITOR_HEIGHT};
  return s;
}

int CQMODEMMONITOR::CREATE(HWND parent, void* font, int x, int y) {
  if (!parent || !IsWindow(parent) || !RegisterLightsClass()) return 0;
  if (window_ && IsWindow(window_)) {
    Monitors().erase(window_);
    DestroyWindow(window_);
  }
  window_ = nullptr;
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  // A font passed in stays the caller's and must last as long as the window paints with it. The
  // destructor and the next CREATE delete font_ alone.
  callerFont_ = (HFONT)font;
  if (!callerFont_)
    font_ = CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
  SIZE size = WindowSize();
  HWND w = CreateWindow(kLightsClass, "", WS_CHILD | WS_VISIBLE, x, y, size.cx, size.cy, parent, nullptr, nullptr,
                        nullptr);
  if (!w) return 0;
  window_ = w;
  Monitors()[w] = this;
  SetTimer(w, kBlinkTimer, KXMONITOR_BLINKMS, nullptr);
  InvalidateRect(w, nullptr, TRUE);
  return 1;
}

void CQMODEMMONITOR::WindowGone() { window_ = nullptr; }

// The phase comes from the clock, so all lamps blink together: tick 600 gives 2 and is lit, tick
// 800 gives 3 and is dark.
bool CQMODEMMONITOR::BlinkLit() { return (GetTickCount() / KXMONITOR_BLINKMS) % 2 == 0; }

COLORREF CQMODEMMONITOR::LampColour(int light, int state) {
  bool lit = state == KXLIGHT_ON || (state == KXLIGHT_BLINK && BlinkLit());
  if (IsCallLight(light)) return lit ? KXMONITOR_CALLON : KXMONITOR_CALLOFF;
  return lit ? KXMONITOR_LINEON : KXMONITOR_LINEOFF;
}

void CQMODEMMONITOR::OnBlinkTick() {
  bool lit = BlinkLit();
  // The timer and the clock phase need not line up. A tick within the phase already painted does
  // nothing.
  if (lit == blinkLit_) return;
  blinkLit_ = lit;
  int x[KXLIGHT_COUNT], light[KXLIGHT_COUNT], n = 0;
  Lamps(x, light, &n);
  for (int i = 0; i < n; ++i)
    if (lights_[light[i]] == KXLIGHT_BLINK) {
      InvalidateRect(window_, nullptr, FALSE);
      return;
    }
}

// A parent shorter than the lamps and their labels (a status bar pane)
// clips the window: the lamps move up so the labels still show.
int CQMODEMMONITOR::FittingLampTop(HDC dc) const {
  HWND parent = window_ ? GetParent(window_) : nullptr;
  if (!parent) return KXMONITOR_LAMPTOP;
  RECT client{}, own{};
  GetClientRect(parent, &client);
  GetWindowRect(window_, &own);
  POINT at = {own.left, own.top};
  ScreenToClient(parent, &at);
  // For an ascent of 7, 18 visible pixels give a top of 18 - 8 - 1 - 7 = 2. The full 24 would give
  // 8, which the clamp cuts to 3.
  const int visible = std::min<int>(KXMONITOR_HEIGHT, client.bottom - at.y);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The labels are capitals: the ascent is all they need.
  const int top = visible - KXMONITOR_LAMPH - 1 - int(tm.tmAscent);
  return std::clamp(top, 0, KXMONITOR_LAMPTOP);
}

void CQMODEMMONITOR::Paint(HDC dc) {
  blinkLit_ = BlinkLit();
  int x[KXLIGHT_COUNT], light[KXLIGHT_COUNT], n = 0;
  Lamps(x, light, &n);
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, callerFont_ ? (HGDIOBJ)callerFont_ : (HGDIOBJ)font_);
  // Must follow the font selection, because the ascent is measured with the font in the device
  // context.
  lampTop_ = FittingLampTop(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT lamp = {x[i], lampTop_, x[i] + KXMONITOR_LAMPW, lampTop_ + KXMONITOR_LAMPH};
    HBRUSH body = CreateSolidBrush(LampColour(light[i], lights_[light[i]]));
    FillRect(dc, &lamp, body);
    FrameRect(dc, &lamp, frame);
    DeleteObject(body);
    RECT label = {x[i] - 3, lampTop_ + KXMONITOR_LAMPH + 1, x[i] + KXMONITOR_LAMPW + 3,
                  KXMONITOR_HEIGHT};
    DrawText(dc, kLabels[light[i]], -1, &label, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  }
  if (oldFont) SelectObject(dc, oldFont);
  DeleteObject(frame);
}

// Reports the top used by the last Paint, or KXMONITOR_LAMPTOP before the first one.
int CQMODEMMONITOR::LampPosition(int light, RECT* lamp) const {
  int x[KXLIGHT_COUNT], lights[KXLIGHT_COUNT], n = 0;
  Lamps(x, lights, &n);
  for (int i = 0; i < n; ++i)
    if (lights[i] == light) {
      if (lamp) *lamp = RECT{x[i], lampTop_, x[i] + KXMONITOR_LAMPW, lampTop_ + KXMONITOR_LAMPH};
      return 1;
    }
  return 0;
}

int CQMODEMMONITOR::GetLight(int light) const {
  if (light < 0 || light >= KXLIGHT_COUNT) return KXLIGHT_OFF;
  return lights_[light];
}

void CQMODEMMONITOR::SetLight(int light, int state) {
  if (light < 0 || light >= KXLIGHT_COUNT) return;
  if (state < KXLIGHT_ON || state > KXLIGHT_OFF) state = KXLIGHT_OFF;
  // Setting the same state again neither redraws nor calls the listener, so STATUS can feed the
  // lights at each idle step cheaply.
  if (lights_[light] == state) return;
  lights_[light] = state;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  if (listener_) listener_(light, state);
}
