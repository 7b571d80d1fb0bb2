// The window tree and the message queue of this program, shared by the
// files of user/.  Everything runs on the one GUI thread.
#pragma once

#include "windows.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelquin::user {

// Case-blind comparison for class names, property names and atoms.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
std::string Lower(const std::string& s);

struct WindowClass {
  std::string name;
  WNDCLASS wc{};
  std::string menuName;  // copy of a text menu name
  std::vector<BYTE> extra;
};

class WindowWidget;

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  WORD id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::string text;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // front (top of z-order) first
  QRect rect;    // window rectangle: in the parent's client coordinates, or on the screen
  QRect client;  // client area relative to the window's top-left corner
  QRect normal;  // the rectangle to restore from minimised or maximised
  HMENU menu = nullptr;     // menu bar (top-level); a child keeps its id instead
  HMENU sysMenu = nullptr;  // a changed copy of the system menu
  std::map<std::string, HANDLE, NoCaseLess> props;
  QRegion update;  // in client coordinates
  bool erase = false;
  bool ncPaint = false;
  bool internalPaint = false;
  QImage surface;  // the whole window, non-client included; made when first drawn into
  // The part of the image drawn or given its blank face (image coordinates):
  // pixels outside it were never touched, so they take no memory.
  QRegion filled;
  // A shown child's image is a view of its top-level window's image, at its
  // place there (a hidden one, or one partly outside, has its own).
  bool view = false;
  HWND viewHost = nullptr;
  QPoint viewAt;
  HWND coverParent = nullptr;  // the parent this child last covered part of
  QRect coverRect;             // and where, in that parent's client coordinates
  QPointer<QWidget> widget;  // a WindowWidget (widget.cpp)
  HWND lastActivePopup = nullptr;
  bool destroying = false;
  bool desktop = false;
  bool published = false;
  bool onScreen = false;  // a top-level window Qt has shown painted
};

std::shared_ptr<WindowClass> FindClass(LPCSTR name);

// The tree.
Window* Find(HWND hwnd);
Window* Desktop();
std::vector<HWND>& TopLevels();  // front first, topmost windows before others
bool IsTopLevel(const Window* w);
HWND TopLevelOf(HWND hwnd);
QPoint ClientOriginOnScreen(const Window* w);  // where client (0,0) lies on the screen
QPoint WindowOriginOnScreen(const Window* w);
void EnsureApplication();
void ForEachWindow(const std::function<void(Window*)>& fn);

// Calls the window procedure (or does nothing for a bad handle).
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The queue.
void PostInput(const MSG& msg);  // input from Qt, queued like a posted message
void RemoveMessagesFor(HWND hwnd);
void KillTimersOf(HWND hwnd);
void WakeLoop();
void QueuePosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<std::vector<char>> payload);

// The session.
void PublishWindow(Window* w);    // writes or rewrites the entry of a titled top-level window
void UnpublishWindow(Window* w);
void EnsureListening();
bool IsForeignWindow(HWND hwnd);  // a window of another live program of the session
// The tree of another program's window, asked of that program (its
// platform answers, never the window's procedure): GetDlgItem, GetWindow,
// GetParent, styles, id, visibility and enabling on a foreign handle.
enum WindowQuery : int {
  WQ_DLGITEM = 1, WQ_WINDOW = 2, WQ_PARENT = 3, WQ_STYLE = 4, WQ_EXSTYLE = 5, WQ_ID = 6, WQ_VISIBLE = 7,
  WQ_ENABLED = 8,
};
LRESULT AskForeignWindow(HWND hwnd, int query, LPARAM arg);
LRESULT AnswerWindowQuery(HWND hwnd, WPARAM query, LPARAM arg);
LRESULT SendToProgram(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* ok);
BOOL PostToProgram(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostToTask(int pid, UINT msg, WPARAM wParam, LPARAM lParam);
bool InInterProgramSend();
// Whether the message being answered is msg to hwnd from another program.
bool InInterProgramSendOf(HWND hwnd, UINT msg);
void ReplyInterProgram(LRESULT result);

// Showing.
void SyncWidget(Window* w);  // geometry, visibility, enabled state, title, z-order
void CreateWidget(Window* w);
void DestroyWidget(Window* w);
void ResizeSurface(Window* w);
QImage* EnsureSurface(Window* w);  // made on first use; null for no window
// What of the window's image is ever seen (image coordinates): all of it
// but the parts of the client area its shown children cover, the parts
// outside its parents' client areas and under siblings in front.
QRegion ShownRegion(const Window* w);
// Makes the image if needed; pixels of the region not drawn yet get the
// window's blank face.  Gives what of the region is the window's to draw.
QRegion PrepareSurface(Window* w, const QRegion& imageRegion);
// A child moved, was sized, shown, hidden or given another parent: its
// image (and its children's) follow.
void RebindSurfaces(Window* w);
// A child was shown, hidden, moved, sized or destroyed: the parent's image
// under it is no longer seen, or is seen again and painted anew.
void FollowCover(Window* w, bool gone);
QSize SurfaceSize(const Window* w);  // the size its image has
QColor BlankColor();  // what a window shows before it draws
void DrawNonClient(Window* w, bool active);
void PaintBackground(Window* w, HDC dc, const QRect& clientRect);
bool ReadRegion(HRGN rgn, QRegion* out);
void ReleaseDCsOf(HWND hwnd);
void CaretWindowDestroyed(HWND hwnd);
void HideCaretForPaint(HWND hwnd, bool hide);
void MenuWindowDestroyed(HWND hwnd);
int MenuBarHeight(const Window* w);
QRect MenuBarRect(const Window* w);  // in window coordinates; empty without a menu bar
void MenuBarClick(Window* w, QPoint screen);
bool MenuKey(Window* w, int ch);  // Alt+letter, Alt+Space
int VirtualKeyOf(class QKeyEvent* e);  // 0 for a key with no virtual key
void SyncMenuBar(Window* w);

// The screen: the real one the windows are on, or a fixed one headless.
bool HasRealScreen();
QRect ScreenRect();
QRect WorkArea(const Window* w);  // where a maximised window goes
void ScreenChanged();             // the desktop and maximised windows follow
QRect MaximisedRect(const Window* w);
void FollowScreens();             // once, when the desktop window is made

// Non-client layout from the style (the default WM_NCCALCSIZE).
QRect DefaultClientRect(const QRect& window, DWORD style, DWORD exStyle, bool hasMenu);
int DefaultHitTest(Window* w, QPoint screen);

// Focus and activation bookkeeping, so destroy and hide can move them.
void WindowGoingAway(HWND hwnd);
extern HWND g_focus;
extern HWND g_active;
extern HWND g_capture;
extern POINT g_cursor;

// The message being dispatched (for GetMessageTime / GetMessagePos).
extern MSG g_lastMsg;

// Key state from input.
void SetKeyDown(int vk, bool down);
// The character the keyboard gave with the last press of a key (from Qt).
void NoteKeyChar(int vk, int ch);

// Start-up marks for the benchmarks (startup.cpp).  NoteFirstIdle answers
// true when the program is to end at its first idle.
void NoteFirstPaint();
bool NoteFirstIdle();

}  // namespace pelquin::user
