// The message queue of this program on top of Qt's event loop: posted and
// input messages, WM_QUIT, WM_PAINT when nothing else is queued, WM_TIMER on
// the tick clock, idle time, message hooks and watched descriptors.
#include "user_internal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace pelquin::user {

// Posted messages, input and descriptor notices wait in one queue, while WM_QUIT, WM_PAINT and
// WM_TIMER are made on demand from flags, update regions and the timer list. GetMessage,
// PeekMessage and WaitMessage let Qt process its events, then ask Take, which tries those sources
// in that order; the two blocking calls sleep in WaitForEvents when it finds nothing.
// DispatchMessage hands the result to a timer or window procedure. The message fetched last is
// kept for GetMessageTime and GetMessagePos. The lists have no lock, so this code belongs on one
// thread.
MSG g_lastMsg{};

namespace {

struct Queued {
  MSG msg;
  std::shared_ptr<std::vector<char>> payload;  // data lParam points to (from another program)
  // -1 for an ordinary message; otherwise the descriptor whose notifier rests until this entry
  // leaves the queue.
  int watchedFd = -1;
};
std::deque<Queued> g_queue;
std::shared_ptr<std::vector<char>> g_currentPayload;  // kept while its message is handled
// WM_QUIT is a flag and not a queue entry, which is why it comes after the queued messages that
// pass the filter.
bool g_quit = false;
int g_quitCode = 0;

struct Timer {
  HWND hwnd;
  UINT id;
  UINT period;
  // An absolute tick count, compared through Due because the counter wraps.
  DWORD due;
  TIMERPROC proc;
  bool queued;  // a WM_TIMER for it waits in the queue
};
std::vector<Timer> g_timers;
UINT g_nextTimerId = 1;

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
};
std::vector<Hook> g_msgFilters;  // newest first
UINT g_nextHook = 1;

struct Watch {
  int fd;
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  QSocketNotifier* notifier;
  bool pending;
};
std::vector<Watch> g_watches;

PELQUIN_DIALOG_MESSAGE_HANDLER g_dialogHandler = nullptr;

// The signed difference survives the wrap of the tick counter: now 5 and due 0xFFFFFFFB differ by
// 10, so the timer is due, though a plain comparison would say it is not. This holds for spans
// below 2^31 ms, about 24 days.
bool Due(DWORD now, DWORD due) { return (int32_t)(now - due) >= 0; }

// Time and cursor position are those of the moment the message is made; for WM_PAINT and WM_TIMER
// that is when they are fetched.
MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = g_cursor;
  return m;
}

// Does the message pass the window and range filters of GetMessage/PeekMessage?
bool Passes(const MSG& m, HWND hwnd, UINT first, UINT last) {
  // A window filter also lets through messages for the windows below it.
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (first == 0 && last == 0) return true;
  if (first <= last) return m.message >= first && m.message <= last;
  return m.message >= first || m.message <= last;  // a reversed range wraps, as Windows
}

// The window under hwnd (or any of this program) that needs painting.
HWND FindPaint(HWND filter) {
  HWND found = nullptr;
  std::function<bool(HWND)> visit = [&](HWND h) -> bool {
    Window* w = Find(h);
    // A hidden window ends the search of its branch, so its children are not painted either.
    if (!w || !(w->style & WS_VISIBLE)) return false;
    if (!w->update.isEmpty() || w->internalPaint || w->ncPaint) {
      // A damaged window outside the filter does not end the search, since the filter window may
      // lie further down.
      if (!filter || filter == h || IsChild(filter, h)) {
        found = h;
        return true;
      }
    }
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
      if (visit(c)) return true;
    return false;
  };
  for (HWND t : TopLevels())
    if (visit(t)) break;
  return found;
}

// Lets the notifier report again once its notice has left the queue. Without this a descriptor
// would give a single notice and then stay silent.
void ReleaseWatch(int fd) {
  for (auto& wt : g_watches)
    if (wt.fd == fd && wt.pending) {
      wt.pending = false;
      if (wt.notifier) wt.notifier->setEnabled(true);
    }
}

// Takes the next message that passes the filters; false when there is none.
bool Take(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (!Passes(it->msg, hwnd, first, last)) continue;
    *out = it->msg;
    if (remove) {
      // Replacing the payload drops this hold on the previous one, so data behind an lParam lasts
      // until the next queued message is removed.
      g_currentPayload = it->payload;
      // Copied out because the iterator is no longer valid after the erase.
      int fd = it->watchedFd;
      g_queue.erase(it);
      if (fd >= 0) ReleaseWatch(fd);
    }
    return true;
  }
  // Tested with a null window, so WM_QUIT gets past a window filter, though the message range
  // still applies.
  if (g_quit && Passes(Make(nullptr, WM_QUIT, 0, 0), nullptr, first, last)) {
    *out = Make(nullptr, WM_QUIT, (WPARAM)g_quitCode, 0);
    if (remove) g_quit = false;
    return true;
  }
  if (Passes(Make(nullptr, WM_PAINT, 0, 0), nullptr, first, last)) {
    if (HWND p = FindPaint(hwnd)) {
      Window* w = Find(p);
      // The frame first, then the client area.
      if (w->ncPaint && w->update.isEmpty() && !w->internalPaint) {
        w->ncPaint = false;
        CallProc(p, WM_NCPAINT, 1, 0);
        if ((w = Find(p)) && w->update.isEmpty() && !w->internalPaint) return Take(out, hwnd, first, last, remove);
      }
      *out = Make(p, WM_PAINT, 0, 0);
      // Nothing is taken away even when remove is set: WM_PAINT keeps coming until the update
      // region is emptied, as BeginPaint or DispatchMessage does.
      return true;
    }
  }
  if (Passes(Make(nullptr, WM_TIMER, 0, 0), nullptr, first, last)) {
    DWORD now = GetTickCount();
    for (auto& t : g_timers) {
      // A peek without removal leaves the due time alone, so the same timer is found again by the
      // fetch that follows.
      if (!Due(now, t.due)) continue;
      if (hwnd && t.hwnd != hwnd && !IsChild(hwnd, t.hwnd)) continue;
      *out = Make(t.hwnd, WM_TIMER, t.id, (LPARAM)t.proc);
      // Missed periods are not made up for: one WM_TIMER, then a full period.
      if (remove) t.due = now + t.period;
      return true;
    }
  }
  return false;
}

bool HasTimers() { return !g_timers.empty(); }

// Waits in Qt until something may have arrived.  Timers on the real clock
// wake the wait when they are due; a set clock only moves when told, so the
// wait is short and polls it.
void WaitForEvents() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    EnsureApplication();
    app = QCoreApplication::instance();
  }
  // Negative means no wake-up timer: the wait lasts until Qt has an event.
  int timeout = -1;
  if (HasTimers()) {
    DWORD now = GetTickCount();
    int soonest = INT32_MAX;
    // An overdue timer gives a negative difference, which is raised to 0. With timers 250 ms ahead
    // and 30 ms late, the wait is 0.
    for (auto& t : g_timers) soonest = std::min(soonest, std::max(0, (int)(int32_t)(t.due - now)));
    timeout = PelquinClockIsSet() ? std::min(soonest, 20) : soonest;
  } else if (PelquinClockIsSet()) {
    timeout = 50;
  }
  // Nothing is connected to this timer; its firing is itself the event that ends the wait.
  QTimer wake;
  wake.setSingleShot(true);
  if (timeout >= 0) wake.start(timeout);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

LONG g_idleCount = 0;

bool IsIdleResetting(const MSG& m) {
  // Painting and the system timer do not end idle time (the class library's rule).
  return m.message != WM_PAINT && m.message != 0x0118;
}

}  // namespace

void QueuePosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<std::vector<char>> payload) {
  // The payload travels with the entry, so the data lives at least as long as the message is
  // queued.
  g_queue.push_back({Make(hwnd, msg, wParam, lParam), std::move(payload), -1});
  WakeLoop();
}

void PostInput(const MSG& msg) {
  // The message is queued as given, with the time and position its sender filled in.
  g_queue.push_back({msg, nullptr, -1});
  WakeLoop();
}

void RemoveMessagesFor(HWND hwnd) {
  for (auto it = g_queue.begin(); it != g_queue.end();) {
    if (it->msg.hwnd == hwnd) {
      // The notice is dropped unread, so its watch must be released here or it would stay pending.
      if (it->watchedFd >= 0) ReleaseWatch(it->watchedFd);
      it = g_queue.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& wt : g_watches)
    if (wt.hwnd == hwnd) wt.hwnd = nullptr;
}

void KillTimersOf(HWND hwnd) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 g_timers.end());
}

void WakeLoop() {
  // An empty queued call is enough to end a wait in processEvents. Before the application object
  // exists there is no wait to end.
  if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

}  // namespace pelquin::user

using namespace pelquin::user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == (HWND)(uintptr_t)0xFFFF) {  // HWND_BROADCAST: this program's top-level windows
    std::vector<HWND> tops = TopLevels();
    for (HWND t : tops) CallProc(t, msg, wParam, lParam);
    return 0;
  }
  // Runs the window procedure at once, without the queue. A handle that is neither ours nor
  // another program's yields 0.
  if (Find(hwnd)) return CallProc(hwnd, msg, wParam, lParam);
  bool ok = false;
  if (IsForeignWindow(hwnd)) return SendToProgram(hwnd, msg, wParam, lParam, &ok);
  return 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) {
    // A message without a window is queued too, but DispatchMessage does not deliver it to any
    // window procedure; the loop that fetches it has to handle it.
    QueuePosted(nullptr, msg, wParam, lParam, nullptr);
    return TRUE;
  }
  if (hwnd == (HWND)(uintptr_t)0xFFFF) {
    for (HWND t : TopLevels()) QueuePosted(t, msg, wParam, lParam, nullptr);
    return TRUE;
  }
  if (Find(hwnd)) {
    QueuePosted(hwnd, msg, wParam, lParam, nullptr);
    return TRUE;
  }
  if (IsForeignWindow(hwnd)) return PostToProgram(hwnd, msg, wParam, lParam);
  return FALSE;
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null task or our own goes to the local queue without a window.
  if (task && task != GetCurrentTask()) return PostToTask((int)(intptr_t)task, msg, wParam, lParam);
  QueuePosted(nullptr, msg, wParam, lParam, nullptr);
  return TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  // The 0x8000 bit skips Qt's event processing, so the queue is looked at just as it stands.
  if (auto* app = QCoreApplication::instance(); app && !(flags & 0x8000)) QCoreApplication::processEvents();
  MSG m;
  if (!Take(&m, hwnd, first, last, flags & PM_REMOVE)) return FALSE;
  if (msg) *msg = m;
  // Also set when the message was only peeked at and stays in the queue.
  g_lastMsg = m;
  return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  MSG m;
  for (;;) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (Take(&m, hwnd, first, last, true)) break;
    WaitForEvents();
  }
  if (msg) *msg = m;
  g_lastMsg = m;
  // FALSE is the sign for the caller's loop to end; the exit code is in wParam.
  return m.message != WM_QUIT;
}

BOOL WaitMessage() {
  MSG m;
  for (;;) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // Looks without removing, so the message is still there for the fetch that follows.
    if (Take(&m, nullptr, 0, 0, false)) return TRUE;
    WaitForEvents();
  }
}

namespace pelquin::user {
namespace {
std::map<int, int> g_keyChars;  // virtual key -> character of its last press
}
void NoteKeyChar(int vk, int ch) { g_keyChars[vk] = ch; }
}  // namespace pelquin::user

// The character a key gives: what the keyboard layout gave for it, else
// from the key and the shift state (US layout) for keys that were posted.
static int KeyChar(int vk) {
  if (auto it = g_keyChars.find(vk); it != g_keyChars.end()) {
    int ch = it->second;
    // A recorded character serves one key message; after that the key falls back to the table
    // below until it is recorded again.
    g_keyChars.erase(it);
    return ch;
  }
  // GetKeyState returns a negative value while a key is down, and its lowest bit is the toggle
  // state, used for Caps Lock.
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool caps = GetKeyState(VK_CAPITAL) & 1;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other, so both together give a lower-case letter.
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  if (ctrl) return -1;
  // The string lists the shifted digits from 0 up: Shift+5 takes index 5, '%'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + vk - VK_NUMPAD0;
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
  }
  return -1;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  int ch = KeyChar((int)msg->wParam);
  // No character for this key, so nothing is queued and the key message stands alone.
  if (ch < 0) return FALSE;
  UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // The character comes next, before anything queued after the key.
  g_queue.push_front({Make(msg->hwnd, charMsg, (WPARAM)ch, msg->lParam), nullptr, -1});
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = (TIMERPROC)msg->lParam;
    // Only a timer still set calls its procedure.
    bool live = std::any_of(g_timers.begin(), g_timers.end(), [&](const Timer& t) {
      return t.hwnd == msg->hwnd && t.id == (UINT)msg->wParam && t.proc == proc;
    });
    if (live) proc(msg->hwnd, WM_TIMER, (UINT)msg->wParam, GetTickCount());
    return 0;
  }
  // The window may have been destroyed since the message was fetched; its message is then dropped.
  if (!msg->hwnd || !Find(msg->hwnd)) return 0;
  LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A window procedure that ignores WM_PAINT must not be asked for ever.
    if (Window* w = Find(msg->hwnd)) {
      w->update = QRegion();
      w->internalPaint = false;
      w->erase = false;
    }
  }
  return r;
}

void PostQuitMessage(int exitCode) {
  // Queued messages that pass the filter are still delivered first. A second call before WM_QUIT
  // is fetched replaces the exit code.
  g_quit = true;
  g_quitCode = exitCode;
  WakeLoop();
}

BOOL InSendMessage() { return InInterProgramSend() ? TRUE : FALSE; }

void ReplyMessage(LRESULT result) { ReplyInterProgram(result); }

DWORD GetMessageTime() { return g_lastMsg.time; }

// x goes into the low 16 bits and y into the high ones: (300, 200) gives 200 * 65536 + 300 =
// 13107500.
DWORD GetMessagePos() { return (DWORD)MAKELONG(g_lastMsg.pt.x, g_lastMsg.pt.y); }

LONG GetMessageExtraInfo() { return 0; }

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!g_dialogHandler || !msg || !Find(dialog)) return FALSE;
  return g_dialogHandler(dialog, msg);
}

void PelquinSetDialogMessageHandler(PELQUIN_DIALOG_MESSAGE_HANDLER handler) { g_dialogHandler = handler; }

// ---- Timers -----------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !Find(hwnd)) return 0;
  if (elapse == 0) elapse = 1;
  if (!hwnd) {
    // Without a window the caller's id is ignored and a new one is handed out, so the caller must
    // keep the return value for KillTimer.
    id = g_nextTimerId++;
    // Zero is the failure value, so the counter skips it when it wraps.
    if (g_nextTimerId == 0) g_nextTimerId = 1;
  }
  DWORD due = GetTickCount() + elapse;
  for (auto& t : g_timers)
    if (t.hwnd == hwnd && t.id == id) {
      // The same window and id restart the existing timer with the new period and procedure
      // instead of adding a second one.
      t.period = elapse;
      t.due = due;
      t.proc = proc;
      return hwnd ? (id ? id : 1) : id;
    }
  g_timers.push_back({hwnd, id, elapse, due, proc, false});
  WakeLoop();
  // Id 0 is allowed for a window but reported as 1, since 0 would read as failure; the entry
  // itself keeps id 0.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == g_timers.end()) return FALSE;
  // No WM_TIMER has to be taken from the queue, because Take makes them from this list.
  g_timers.erase(it);
  return TRUE;
}

// ---- The loop and idle time -------------------------------------------------

int PelquinRunMessageLoop(PelquinIdleHandler idle, void* idleContext, PelquinPreTranslateHandler pre, void* preContext,
                          const volatile bool* stop) {
  bool idling = true;
  g_idleCount = 0;
  for (;;) {
    if (stop && *stop) return 0;
    MSG m;
    // Idle time while nothing is queued.
    while (idling && idle && !PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!idle(g_idleCount++, idleContext)) {
        idling = false;
        // The program has nothing left to do for the first time (in its
        // own loop, or waiting for the user in a dialog it starts with).
        if (pelquin::user::NoteFirstIdle()) {
          if (!stop) return 0;
          PostQuitMessage(0);
        }
      }
      if (stop && *stop) return 0;
    }
    if (!GetMessage(&m, nullptr, 0, 0)) {
      // A nested loop hands WM_QUIT on to the loop it was started from.
      if (stop) PostQuitMessage((int)m.wParam);
      return (int)m.wParam;
    }
    if (!(pre && pre(&m, preContext))) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (IsIdleResetting(m)) {
      idling = true;
      g_idleCount = 0;
    }
  }
}

BOOL PelquinPumpMessages() {
  MSG m;
  // The limit ends the loop even if handling messages keeps producing new ones.
  for (int guard = 0; guard < 100000; ++guard) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) break;
    // WM_QUIT was only peeked at, so it stays pending for the loop that should end.
    if (m.message == WM_QUIT) return FALSE;
    // Takes the message just peeked at. The 0x8000 bit keeps Qt from bringing in new events
    // between the two calls, which could put another message first.
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | 0x8000);
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return TRUE;
}

// ---- Hooks ------------------------------------------------------------------

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, HTASK) {
  if (idHook != WH_MSGFILTER || !proc) return nullptr;
  HHOOK h = HandleFromValue<HHOOK>(g_nextHook++);
  // The newest hook goes to the front, the one CallMsgFilter calls; older ones run only if it
  // passes the call on.
  g_msgFilters.insert(g_msgFilters.begin(), {h, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto it = std::find_if(g_msgFilters.begin(), g_msgFilters.end(), [&](const Hook& k) { return k.handle == hook; });
  if (it == g_msgFilters.end()) return FALSE;
  g_msgFilters.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  auto it = std::find_if(g_msgFilters.begin(), g_msgFilters.end(), [&](const Hook& k) { return k.handle == hook; });
  // The increment steps to the next older hook; an unknown handle or the last hook in the chain
  // gives 0.
  if (it == g_msgFilters.end() || ++it == g_msgFilters.end()) return 0;
  return it->proc(code, wParam, lParam);
}

HOOKPROC SetWindowsHook(int idHook, HOOKPROC proc) {
  if (idHook != WH_MSGFILTER || !proc) return nullptr;
  // This older interface chains by procedure address: the caller keeps the previous procedure and
  // passes it to DefHookProc. Null means there was none or the hook type was refused.
  HOOKPROC prev = g_msgFilters.empty() ? nullptr : g_msgFilters.front().proc;
  SetWindowsHookEx(idHook, proc, nullptr, nullptr);
  return prev;
}

BOOL UnhookWindowsHook(int idHook, HOOKPROC proc) {
  if (idHook != WH_MSGFILTER) return FALSE;
  auto it = std::find_if(g_msgFilters.begin(), g_msgFilters.end(), [&](const Hook& k) { return k.proc == proc; });
  if (it == g_msgFilters.end()) return FALSE;
  g_msgFilters.erase(it);
  return TRUE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next) {
  if (!next || !*next) return 0;
  return (*next)(code, wParam, lParam);
}

BOOL CallMsgFilter(LPMSG msg, int code) {
  if (!msg || g_msgFilters.empty()) return FALSE;
  // A nonzero result from the hook means it has dealt with the message.
  return g_msgFilters.front().proc(code, 0, (LPARAM)msg) ? TRUE : FALSE;
}

// ---- Watched descriptors ----------------------------------------------------

BOOL PelquinWatchDescriptor(int fd, HWND hwnd, UINT msg, WPARAM wParam) {
  if (fd < 0 || !Find(hwnd)) return FALSE;
  EnsureApplication();
  // One watch per descriptor: an earlier one goes, together with its unread notices.
  PelquinUnwatchDescriptor(fd);
  auto* n = new QSocketNotifier((qintptr)fd, QSocketNotifier::Read);
  g_watches.push_back({fd, hwnd, msg, wParam, n, false});
  // Captures the descriptor number and searches for the entry, since references into the vector do
  // not survive its growth or an erase.
  QObject::connect(n, &QSocketNotifier::activated, [fd] {
    for (auto& wt : g_watches) {
      if (wt.fd != fd || wt.pending || !wt.hwnd) continue;
      // One notice at a time: the notifier rests until the notice is taken.
      wt.pending = true;
      wt.notifier->setEnabled(false);
      g_queue.push_back({Make(wt.hwnd, wt.msg, wt.wParam, (LPARAM)fd), nullptr, fd});
      WakeLoop();
    }
  });
  return TRUE;
}

void PelquinUnwatchDescriptor(int fd) {
  for (auto it = g_watches.begin(); it != g_watches.end();) {
    if (it->fd == fd) {
      // The list owns the notifier, so it is deleted before the entry that points to it goes.
      delete it->notifier;
      it = g_watches.erase(it);
    } else {
      ++it;
    }
  }
  // Unread notices go too; otherwise the old window could still be told about a descriptor that is
  // no longer watched.
  for (auto it = g_queue.begin(); it != g_queue.end();) {
    if (it->watchedFd == fd) it = g_queue.erase(it);
    else ++it;
  }
}
