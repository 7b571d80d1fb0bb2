// The class library's window side: geometry, command targets and message
// maps, windows, the application object, menus, drawing objects, frames,
// documents and views.
#pragma once

#include "afx.h"
#include "afxcoll.h"
#include "afxres.h"

// Calls through a null object pointer (pWnd->GetSafeHwnd() with no window)
// answer null, as the class library always allowed; the test is hidden from
// the optimiser, which may otherwise assume "this" is never null.
inline bool AfxIsNullObject(const void* p) {
  // The empty asm emits no instruction. Its "+r" operand tells the compiler that p may be read and
  // rewritten here, so nothing it had assumed about p, such as "this is not null", holds in the
  // comparison that follows. Without this line the test could be folded to false and the null
  // answers of the GetSafe... methods would vanish.
  asm("" : "+r"(p));
  return p == nullptr;
}

#ifndef MA_NOACTIVATEANDEAT
// Guarded, so a definition already made by the included headers wins and is not redefined.
#define MA_NOACTIVATEANDEAT 4
#endif

// ---- Geometry ------------------------------------------------------------------
class CSize;
class CPoint;
// Named here because CPoint's pointer operators return a CRect before that class is complete.
// Their bodies stand after CRect for the same reason.
class CRect;

// Adds methods but no fields or virtual functions to SIZE, so a CSize can be handed to a call that
// takes a SIZE or a pointer to one. Keep it so: a new member would change the layout such calls
// rely on.
class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
  CSize(SIZE initSize) : SIZE(initSize) {}
  // Carries x over to cx and y to cy, which turns a point into its distance from the origin.
  CSize(POINT initPt) : SIZE{initPt.x, initPt.y} {}
  // Unpacks a doubleword of two signed 16-bit halves, the low one for cx and the high one for cy.
  // The SHORT casts keep negative values: 0xFFF60014 gives cx = 0x0014 = 20 and cy = 0xFFF6 = -10.
  // Without them cy would come out as 65526.
  CSize(DWORD dwSize) : SIZE{(SHORT)LOWORD(dwSize), (SHORT)HIWORD(dwSize)} {}
  BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  BOOL operator!=(SIZE s) const { return !(*this == s); }
  void operator+=(SIZE s) { cx += s.cx, cy += s.cy; }
  void operator-=(SIZE s) { cx -= s.cx, cy -= s.cy; }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

// Like CSize, this is POINT with methods and no fields of its own. CRect's TopLeft and BottomRight
// view two neighbouring RECT fields as one of these and depend on that.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  CPoint(POINT initPt) : POINT(initPt) {}
  CPoint(SIZE initSize) : POINT{initSize.cx, initSize.cy} {}
  // The same unpacking as in CSize, as mouse messages pack their position: 0x0005FFFE gives x =
  // 0xFFFE = -2 and y = 5. The sign matters, because a position can lie left of or above the
  // origin.
  CPoint(DWORD dwPoint) : POINT{(SHORT)LOWORD(dwPoint), (SHORT)HIWORD(dwPoint)} {}
  void Offset(int xOffset, int yOffset) { x += xOffset, y += yOffset; }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void Offset(SIZE s) { Offset(s.cx, s.cy); }
  BOOL operator==(POINT p) const { return x == p.x && y == p.y; }
  BOOL operator!=(POINT p) const { return !(*this == p); }
  void operator+=(SIZE s) { Offset(s); }
  // Negates both parts and goes through Offset, so moving a point has one implementation.
  void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
  void operator+=(POINT p) { Offset(p); }
  void operator-=(POINT p) { Offset(-p.x, -p.y); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  // The difference of two points is a distance, so this overload answers a CSize, while
  // subtracting a SIZE answers a point. For example (10,20) - (4,5) is the size 6 by 15.
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
  // Moves the rectangle r by this point. Defined below CRect, whose complete type the body needs.
  CRect operator+(const RECT* r) const;
  CRect operator-(const RECT* r) const;
};

// RECT with methods and no fields of its own. The left and top edges belong to the rectangle and
// the right and bottom ones lie just outside it, so (10,10,30,20) is 20 wide and 10 high, holds
// the point (29,19) and does not hold (30,20). Nothing keeps left below right by itself; an
// unordered rectangle is accepted and counts as empty.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& srcRect) : RECT(srcRect) {}
  // A null pointer gives the rectangle (0,0,0,0), which also serves code that passes an optional
  // rectangle straight on.
  CRect(LPCRECT lpSrcRect) : RECT(lpSrcRect ? *lpSrcRect : RECT{0, 0, 0, 0}) {}
  // The far corner is computed from the size: the point (5,5) with the size 10 by 20 gives
  // (5,5,15,25).
  CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // The plain difference, without ordering the edges first: for (30,0,10,5) it answers -20.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Answers the rectangle's own left and top seen as a CPoint, not a copy. Writing through the
  // reference moves this corner and leaves the opposite one, so it changes the size too. It relies
  // on left and top lying side by side in the order of POINT's x and y.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  // The same view of right and bottom. The point it names is just outside the rectangle, so
  // PtInRect answers FALSE for it.
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division drops the fraction towards zero: (0,0,5,5) has the centre (2,2), and edges -5
  // and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Lets a CRect be passed where the system calls take a writable rectangle, which they then fill
  // in place. The const version below serves the calls that just read one.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // Empty means that the width or the height is zero or negative. That is wider than IsRectNull,
  // which wants four zero edges: (5,5,5,9) is empty but not null.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // Includes the left and top edges and leaves out the right and bottom ones, so rectangles that
  // share an edge do not both claim a point on it. An empty or unordered rectangle contains no
  // point.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int x1, int y1, int x2, int y2) { left = x1, top = y1, right = x2, bottom = y2; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // A null source leaves the rectangle as it was, unlike the constructor from a pointer, which
  // gives zeros.
  void CopyRect(LPCRECT lpSrcRect) {
    if (lpSrcRect) *static_cast<RECT*>(this) = *lpSrcRect;
  }
  // A null pointer compares as unequal. The edges themselves are compared, so two empty rectangles
  // at different places are different.
  BOOL EqualRect(LPCRECT r) const {
    return r && left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }
  // Moves the two opposite sides apart, so the width grows by twice x and the height by twice y:
  // (10,10,20,20) inflated by (2,3) becomes (8,7,22,23).
  void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // Here r is not a place but four margins, one for each side. Margins of (1,2,3,4) turn
  // (10,10,20,20) into (9,8,23,24).
  void InflateRect(LPCRECT r) { left -= r->left, top -= r->top, right += r->right, bottom += r->bottom; }
  // Does not stop at the centre: (0,0,4,4) deflated by 3 gives (3,3,1,1), whose edges have
  // crossed. IsRectEmpty then answers TRUE, but Width is -2, so test before using the extents.
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  // Moves the four edges together and so keeps the size, unlike a change through TopLeft.
  void OffsetRect(int x, int y) { left += x, top += y, right += x, bottom += y; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  void NormalizeRect();
  // As Windows: an empty result is the rectangle (0,0,0,0) and FALSE.
  BOOL IntersectRect(LPCRECT a, LPCRECT b);
  // Declared for two sources and this object as the destination. The |= operator passes this
  // object as the first source too, so the implementation has to be done reading a and b before it
  // overwrites the fields.
  BOOL UnionRect(LPCRECT a, LPCRECT b);
  BOOL SubtractRect(LPCRECT a, LPCRECT b);

  // Takes a plain RECT and answers nothing, so such an assignment cannot be chained. Assigning one
  // CRect to another uses the copy assignment that the compiler supplies.
  void operator=(const RECT& r) { CopyRect(&r); }
  BOOL operator==(const RECT& r) const { return EqualRect(&r); }
  BOOL operator!=(const RECT& r) const { return !EqualRect(&r); }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator+=(SIZE s) { OffsetRect(s); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
  // This object is both the first source and the destination, so IntersectRect must have its
  // values before it stores the result.
  void operator&=(const RECT& r) { IntersectRect(this, &r); }
  void operator|=(const RECT& r) { UnionRect(this, &r); }
  // Works on a copy, so the operand stays where it was. OffsetRect then keeps the size.
  CRect operator+(POINT p) const {
    CRect r(*this);
    r.OffsetRect(p);
    return r;
  }
  CRect operator-(POINT p) const {
    CRect r(*this);
    r.OffsetRect(-p.x, -p.y);
    return r;
  }
  CRect operator+(SIZE s) const {
    CRect r(*this);
    r.OffsetRect(s);
    return r;
  }
  CRect operator-(SIZE s) const {
    CRect r(*this);
    r.OffsetRect(-s.cx, -s.cy);
    return r;
  }
  // The result is built in a fresh rectangle, and neither operand is changed. Rectangles that do
  // not meet give (0,0,0,0).
  CRect operator&(const RECT& r2) const {
    CRect r;
    r.IntersectRect(this, &r2);
    return r;
  }
  CRect operator|(const RECT& r2) const {
    CRect r;
    r.UnionRect(this, &r2);
    return r;
  }
};

// Goes through CRect's constructor from a pointer, so a null r counts as (0,0,0,0): the point
// (3,4) plus null gives the empty rectangle (3,4,3,4).
inline CRect CPoint::operator+(const RECT* r) const { return CRect(r) + *this; }
// The point is the amount to move back by, not the thing reduced: the point (3,4) "minus" the
// rectangle (10,10,20,20) gives (7,6,17,16).
inline CRect CPoint::operator-(const RECT* r) const { return CRect(r) - *this; }

// ---- Messages of the class library -----------------------------------------------
#define WM_SETMESSAGESTRING 0x0362  // wParam: string id of the prompt, or lParam: the text
#define WM_IDLEUPDATECMDUI 0x0363   // wParam: disable commands without a handler
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZEPARENT 0x0369
#define WM_SIZECHILD 0x036A
#define WM_SETFOCUSCHILD 0x036B

// Codes of command messages as OnCmdMsg sees them.
#define CN_COMMAND 0
// OnCmdMsg receives its code as an int, where this value is -1, while a map entry holds it as a
// UINT, where it is 0xFFFFFFFF. A comparison of the two has to be made in the unsigned type.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDC;
class CFrameWnd;
class CView;
class CDocument;
class CDocTemplate;
class CWinApp;
struct CCreateContext;

// What a message-map handler is given; the entry's thunk cracks it into the
// handler's arguments and stores the handler's result.
struct AFX_MSGCALL {
  // The raw message as it arrived. The window-message thunks take their arguments from wParam and
  // lParam, the command thunks from the fields further down.
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Range handlers receive this value, since it is what tells them which command of the range was
  // meant.
  UINT nID;        // commands: the command id
  UINT nCode;      // commands: the notification code
  // The update thunks cast this back to a CCmdUI without a check, so whoever routes a
  // CN_UPDATE_COMMAND_UI has to put one here.
  void* pExtra;    // CN_UPDATE_COMMAND_UI: the CCmdUI
  // Written by the entries whose handler answers something (AFX_WMR, ON_MESSAGE and
  // ON_REGISTERED_MESSAGE). The others leave it alone, so a caller that reads it afterwards must
  // set it before the call. It is separate from the thunk's BOOL, which says whether the message
  // was handled.
  LRESULT result;
};
// A plain function pointer, so a map can be a static table. The lambdas of the entry macros
// capture nothing and therefore convert to it. TRUE means that the handler ran.
typedef BOOL (*AFX_PMSG)(CCmdTarget* pTarget, AFX_MSGCALL& call);

// One row of a message map. Which fields count depends on the kind of row: window messages use
// nMessage alone, commands also the code and the id range, registered messages the number behind
// pnRegistered. A row of zeros with a null pfn ends the table.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for command entries
  UINT nCode;     // control code or CN_UPDATE_COMMAND_UI
  // First and last id of an inclusive range. A row for a single command has the same id in both,
  // so one range test serves the two kinds.
  UINT nID;
  UINT nLastID;
  // The number of a registered message is known just at run time, so the row keeps the address of
  // the variable and the search must read it at the time of the message. Such rows carry 0xC000 in
  // nMessage, the start of the range that registered messages come from.
  const UINT* pnRegistered;  // ON_REGISTERED_MESSAGE: the variable holding the number
  AFX_PMSG pfn;
};

// One link of the chain from a class to its base. The base is reached through a function and not
// through a pointer to its table, so it does not matter which source file's statics are set up
// first.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled instead of running the handler when OnCmdMsg is asked just to find one: the object that
// would handle the command and the row that names its method.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  const AFX_MSGMAP_ENTRY* pEntry;
};

// Declares the pair behind a message map. GetThisMessageMap is static, so a derived class can name
// its base's map; GetMessageMap is virtual, so a search starts at the map of the object's real
// class. The macro leaves the access at "protected", so members declared after it need their own
// access specifier.
#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* GetThisMessageMap();        \
  const AFX_MSGMAP* GetMessageMap() const override;

// Each entry's handler is a lambda defined inside the class's own member
// function, so it reaches protected handlers and the compiler checks every
// handler's signature.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Closes what BEGIN_MESSAGE_MAP opened (table, function and all), so the two must be used as a
// pair. The zero row ends the table for whoever searches it. Table and map are statics of the
// function: they are shared by all objects of the class, and the address answered stays valid.
#define END_MESSAGE_MAP()                                                            \
  {0, 0, 0, 0, nullptr, nullptr}                                                     \
  }                                                                                  \
  ;                                                                                  \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                \
  }

// An unchecked downcast. It is right as long as a row is run on an object in whose own map chain
// it was found. ThisClass is the alias made by BEGIN_MESSAGE_MAP, so the entry macros work nowhere
// but inside a map.
#define AFX_THIS(t) static_cast<ThisClass*>(t)
// Builds one complete row, with its trailing comma, so the rows of a map are written without
// separators. The unary plus turns the lambda into a plain function pointer. The body travels as a
// macro argument, so a comma in it must stand inside parentheses or it would split the argument.
#define AFX_ENTRY(msg, code, id, last, body) \
  {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(last), nullptr, +[](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL { body; }},

// Commands and their user-interface state.
#define ON_COMMAND(id, memberFxn) \
  AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, (void)c; AFX_THIS(t)->memberFxn(); return TRUE)
// One handler for the ids from id to idLast, both included: a range of 100 to 104 covers five
// commands. The handler is given the id, and whatever it answers is ignored.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AFX_THIS(t)->memberFxn(c.nID); return TRUE)
// The thunk answers TRUE even when the handler asks to go on. That wish is kept in the CCmdUI
// itself (ContinueRouting), where OnCmdMsg has to look for it.
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, AFX_THIS(t)->memberFxn((CCmdUI*)c.pExtra); return TRUE)
// The handler gets no separate id; it reads m_nID of the CCmdUI to learn which item of the range
// is being updated.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
  AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, AFX_THIS(t)->memberFxn((CCmdUI*)c.pExtra); return TRUE)
// Matches a notification code together with a control id, and the handler takes no arguments.
// BN_CLICKED is 0, the same as CN_COMMAND, so a button click and a menu command with the same id
// match the same rows.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  AFX_ENTRY(WM_COMMAND, wNotifyCode, id, id, (void)c; AFX_THIS(t)->memberFxn(); return TRUE)
// For a row of like controls: the handler learns from the id which of them sent the notification.
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  AFX_ENTRY(WM_COMMAND, wNotifyCode, id, idLast, AFX_THIS(t)->memberFxn(c.nID); return TRUE)

// Any message: the handler takes (WPARAM, LPARAM), or the older (UINT, LONG),
// and answers the result.
#define ON_MESSAGE(message, memberFxn) \
  AFX_ENTRY(message, 0, 0, 0, c.result = (LRESULT)AFX_THIS(t)->memberFxn(c.wParam, c.lParam); return TRUE)
// Takes the variable and not its value, because the row stores its address. The variable must
// therefore have static storage and outlive the map.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                           \
  {0xC000, 0, 0, 0, &(nMessageVariable), +[](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {             \
     c.result = (LRESULT)AFX_THIS(t)->memberFxn(c.wParam, c.lParam);                                \
     return TRUE;                                                                                    \
   }},

// Control notifications.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_PAINT(id, memberFxn) ON_CONTROL(BN_PAINT, id, memberFxn)
#define ON_BN_HILITE(id, memberFxn) ON_CONTROL(BN_HILITE, id, memberFxn)
#define ON_BN_UNHILITE(id, memberFxn) ON_CONTROL(BN_UNHILITE, id, memberFxn)
#define ON_BN_DISABLE(id, memberFxn) ON_CONTROL(BN_DISABLE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_LBN_ERRSPACE(id, memberFxn) ON_CONTROL(LBN_ERRSPACE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_ERRSPACE(id, memberFxn) ON_CONTROL(CBN_ERRSPACE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)

// Window messages with their arguments cracked.
#define AFX_WM(msg, call) AFX_ENTRY(msg, 0, 0, 0, (void)c; call; return TRUE)
// For messages whose answer means something to Windows: what the handler returns is stored as the
// result of the message. AFX_WM is for the rest and leaves the result untouched. Choosing the
// wrong one of the two loses a handler's answer.
#define AFX_WMR(msg, call) AFX_ENTRY(msg, 0, 0, 0, c.result = (LRESULT)(call); return TRUE)
// Rebuilds a window handle from the integer in a message. Several messages below use the 16-bit
// layout, in which the handle shares lParam with another value and is taken out with LOWORD or
// HIWORD, so window handles have to fit in 16 bits.
#define AFX_HWND(v) HandleFromValue<HWND>((UINT)(v))
// The handler's answer goes back to the creating call: -1 ends the creation of the window, 0 lets
// it continue.
#define ON_WM_CREATE() AFX_WMR(WM_CREATE, AFX_THIS(t)->OnCreate((LPCREATESTRUCT)c.lParam))
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, AFX_THIS(t)->OnDestroy())
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, AFX_THIS(t)->OnNcDestroy())
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, AFX_THIS(t)->OnClose())
// The coordinates are widened as signed words, so a window at x = -5, which arrives as 0xFFFB, is
// reported at -5 and not at 65531.
#define ON_WM_MOVE() AFX_WM(WM_MOVE, AFX_THIS(t)->OnMove((SHORT)LOWORD(c.lParam), (SHORT)HIWORD(c.lParam)))
#define ON_WM_SIZE() AFX_WM(WM_SIZE, AFX_THIS(t)->OnSize((UINT)c.wParam, (SHORT)LOWORD(c.lParam), (SHORT)HIWORD(c.lParam)))
// The 16-bit layout: wParam holds the state, the low word of lParam the other window and the high
// word whether the window is minimised.
#define ON_WM_ACTIVATE() \
  AFX_WM(WM_ACTIVATE, AFX_THIS(t)->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(AFX_HWND(LOWORD(c.lParam))), HIWORD(c.lParam)))
#define ON_WM_ACTIVATEAPP() AFX_WM(WM_ACTIVATEAPP, AFX_THIS(t)->OnActivateApp((BOOL)c.wParam, (HTASK)(uintptr_t)c.lParam))
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, AFX_THIS(t)->OnSetFocus(CWnd::FromHandle(AFX_HWND(c.wParam))))
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, AFX_THIS(t)->OnKillFocus(CWnd::FromHandle(AFX_HWND(c.wParam))))
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, AFX_THIS(t)->OnEnable((BOOL)c.wParam))
#define ON_WM_PAINT() AFX_WM(WM_PAINT, AFX_THIS(t)->OnPaint())
// The answer tells Windows whether the background was erased. A handler that paints the whole
// window itself answers TRUE to avoid the flicker of a separate erase.
#define ON_WM_ERASEBKGND() AFX_WMR(WM_ERASEBKGND, AFX_THIS(t)->OnEraseBkgnd(CDC::FromHandle((HDC)c.wParam)))
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, AFX_THIS(t)->OnShowWindow((BOOL)c.wParam, (UINT)c.lParam))
// One message for the various kinds of control: the low word of lParam is the control's window and
// the high word its kind, which becomes the handler's third argument. The brush that the handler
// answers is the one used for the control's background.
#define ON_WM_CTLCOLOR()                                                                                   \
  AFX_WMR(WM_CTLCOLOR, AFX_THIS(t)->OnCtlColor(CDC::FromHandle((HDC)c.wParam),                            \
                                               CWnd::FromHandle(AFX_HWND(LOWORD(c.lParam))), HIWORD(c.lParam)))
#define ON_WM_TIMER() AFX_WM(WM_TIMER, AFX_THIS(t)->OnTimer((UINT)c.wParam))
// wParam is the scroll code, the low word of lParam the thumb position and the high word the
// scroll bar control. The position is widened as signed: with a UINT parameter -5 arrives as
// 0xFFFFFFFB, and converting that to int gives -5 again.
#define ON_WM_HSCROLL()                                                                               \
  AFX_WM(WM_HSCROLL, AFX_THIS(t)->OnHScroll((UINT)c.wParam, (SHORT)LOWORD(c.lParam),                  \
                                           (CScrollBar*)CWnd::FromHandle(AFX_HWND(HIWORD(c.lParam)))))
#define ON_WM_VSCROLL()                                                                               \
  AFX_WM(WM_VSCROLL, AFX_THIS(t)->OnVScroll((UINT)c.wParam, (SHORT)LOWORD(c.lParam),                  \
                                           (CScrollBar*)CWnd::FromHandle(AFX_HWND(HIWORD(c.lParam)))))
// The low word of lParam is the repeat count, the high word holds the scan code and the key state
// bits.
#define ON_WM_KEYDOWN() \
  AFX_WM(WM_KEYDOWN, AFX_THIS(t)->OnKeyDown((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, AFX_THIS(t)->OnKeyUp((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_CHAR() AFX_WM(WM_CHAR, AFX_THIS(t)->OnChar((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_SYSKEYDOWN() \
  AFX_WM(WM_SYSKEYDOWN, AFX_THIS(t)->OnSysKeyDown((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_SYSKEYUP() \
  AFX_WM(WM_SYSKEYUP, AFX_THIS(t)->OnSysKeyUp((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_SYSCHAR() AFX_WM(WM_SYSCHAR, AFX_THIS(t)->OnSysChar((UINT)c.wParam, LOWORD(c.lParam), HIWORD(c.lParam)))
// Shared by the client-area mouse messages. The words are taken as signed because positions
// outside the client area occur while the mouse is captured: 0xFFFD means -3, three pixels left of
// the window.
#define AFX_MOUSE(msg, fn) \
  AFX_WM(msg, AFX_THIS(t)->fn((UINT)c.wParam, CPoint((SHORT)LOWORD(c.lParam), (SHORT)HIWORD(c.lParam))))
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// Here wParam is a hit-test code and not the key state, and the point is in screen coordinates.
// That is why this row does not use AFX_MOUSE.
#define ON_WM_NCLBUTTONDOWN() \
  AFX_WM(WM_NCLBUTTONDOWN, AFX_THIS(t)->OnNcLButtonDown((UINT)c.wParam, CPoint((SHORT)LOWORD(c.lParam), (SHORT)HIWORD(c.lParam))))
// The point is in screen coordinates, and the answer is the hit-test code that decides what the
// mouse does there.
#define ON_WM_NCHITTEST() \
  AFX_WMR(WM_NCHITTEST, AFX_THIS(t)->OnNcHitTest(CPoint((SHORT)LOWORD(c.lParam), (SHORT)HIWORD(c.lParam))))
// The answer matters: TRUE says that the cursor has been set and stops further processing, which
// would otherwise set the default one again.
#define ON_WM_SETCURSOR() \
  AFX_WMR(WM_SETCURSOR, AFX_THIS(t)->OnSetCursor(CWnd::FromHandle(AFX_HWND(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_MOUSEACTIVATE()                                                                                  \
  AFX_WMR(WM_MOUSEACTIVATE, AFX_THIS(t)->OnMouseActivate(CWnd::FromHandle(AFX_HWND(c.wParam)), LOWORD(c.lParam), \
                                                         HIWORD(c.lParam)))
// lParam points to the sender's structure. The handler answers by changing it in place, so there
// is no result to store.
#define ON_WM_GETMINMAXINFO() AFX_WM(WM_GETMINMAXINFO, AFX_THIS(t)->OnGetMinMaxInfo((MINMAXINFO*)c.lParam))
#define ON_WM_WINDOWPOSCHANGED() AFX_WM(WM_WINDOWPOSCHANGED, AFX_THIS(t)->OnWindowPosChanged((WINDOWPOS*)c.lParam))
// Sent before the change, so a handler may still alter the position, size or flags in the
// structure. WM_WINDOWPOSCHANGED comes afterwards, when they are settled.
#define ON_WM_WINDOWPOSCHANGING() AFX_WM(WM_WINDOWPOSCHANGING, AFX_THIS(t)->OnWindowPosChanging((WINDOWPOS*)c.lParam))
#define ON_WM_GETDLGCODE() AFX_WMR(WM_GETDLGCODE, AFX_THIS(t)->OnGetDlgCode())
#define ON_WM_DRAWITEM() AFX_WM(WM_DRAWITEM, AFX_THIS(t)->OnDrawItem((int)c.wParam, (LPDRAWITEMSTRUCT)c.lParam))
#define ON_WM_MEASUREITEM() \
  AFX_WM(WM_MEASUREITEM, AFX_THIS(t)->OnMeasureItem((int)c.wParam, (LPMEASUREITEMSTRUCT)c.lParam))
// The answer gives the order of two owner-drawn items: negative, zero or positive.
#define ON_WM_COMPAREITEM() \
  AFX_WMR(WM_COMPAREITEM, AFX_THIS(t)->OnCompareItem((int)c.wParam, (LPCOMPAREITEMSTRUCT)c.lParam))
#define ON_WM_DELETEITEM() AFX_WM(WM_DELETEITEM, AFX_THIS(t)->OnDeleteItem((int)c.wParam, (LPDELETEITEMSTRUCT)c.lParam))
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, AFX_THIS(t)->OnSysCommand((UINT)c.wParam, c.lParam))
#define ON_WM_INITMENU() AFX_WM(WM_INITMENU, AFX_THIS(t)->OnInitMenu(CMenu::FromHandle((HMENU)c.wParam)))
// The low word of lParam is the popup's position in its menu; a nonzero high word means that it is
// the system menu.
#define ON_WM_INITMENUPOPUP()                                                                       \
  AFX_WM(WM_INITMENUPOPUP, AFX_THIS(t)->OnInitMenuPopup(CMenu::FromHandle((HMENU)c.wParam), LOWORD(c.lParam), \
                                                       (BOOL)HIWORD(c.lParam)))
// The 16-bit layout again: the menu handle is the high word of lParam, so menu handles too have to
// fit in 16 bits. The handler gets the bare handle and not a CMenu.
#define ON_WM_MENUSELECT() \
  AFX_WM(WM_MENUSELECT, AFX_THIS(t)->OnMenuSelect((UINT)c.wParam, LOWORD(c.lParam), (HMENU)(uintptr_t)HIWORD(c.lParam)))
// Unlike most rows with a second window, this one takes the handle from the whole of lParam.
#define ON_WM_ENTERIDLE() AFX_WM(WM_ENTERIDLE, AFX_THIS(t)->OnEnterIdle((UINT)c.wParam, CWnd::FromHandle(AFX_HWND(c.lParam))))
#define ON_WM_PARENTNOTIFY() AFX_WM(WM_PARENTNOTIFY, AFX_THIS(t)->OnParentNotify((UINT)c.wParam, c.lParam))
#define ON_WM_QUERYNEWPALETTE() AFX_WMR(WM_QUERYNEWPALETTE, AFX_THIS(t)->OnQueryNewPalette())
#define ON_WM_PALETTECHANGED() AFX_WM(WM_PALETTECHANGED, AFX_THIS(t)->OnPaletteChanged(CWnd::FromHandle(AFX_HWND(c.wParam))))
#define ON_WM_PALETTEISCHANGING() \
  AFX_WM(WM_PALETTEISCHANGING, AFX_THIS(t)->OnPaletteIsChanging(CWnd::FromHandle(AFX_HWND(c.wParam))))
#define ON_WM_SYSCOLORCHANGE() AFX_WM(WM_SYSCOLORCHANGE, AFX_THIS(t)->OnSysColorChange())
#define ON_WM_WININICHANGE() AFX_WM(WM_WININICHANGE, AFX_THIS(t)->OnWinIniChange((LPCSTR)c.lParam))
#define ON_WM_TIMECHANGE() AFX_WM(WM_TIMECHANGE, AFX_THIS(t)->OnTimeChange())
#define ON_WM_FONTCHANGE() AFX_WM(WM_FONTCHANGE, AFX_THIS(t)->OnFontChange())
// Answering FALSE refuses the end of the session. ON_WM_ENDSESSION later tells whether it really
// ends, so cleaning up belongs there.
#define ON_WM_QUERYENDSESSION() AFX_WMR(WM_QUERYENDSESSION, AFX_THIS(t)->OnQueryEndSession())
#define ON_WM_ENDSESSION() AFX_WM(WM_ENDSESSION, AFX_THIS(t)->OnEndSession((BOOL)c.wParam))
#define ON_WM_QUERYOPEN() AFX_WMR(WM_QUERYOPEN, AFX_THIS(t)->OnQueryOpen())
// The icon is a handle, and it goes through uintptr_t to become the integer result.
#define ON_WM_QUERYDRAGICON() AFX_WMR(WM_QUERYDRAGICON, (LRESULT)(uintptr_t)AFX_THIS(t)->OnQueryDragIcon())
#define ON_WM_DROPFILES() AFX_WM(WM_DROPFILES, AFX_THIS(t)->OnDropFiles((HANDLE)c.wParam))
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, AFX_THIS(t)->OnCancelMode())
#define ON_WM_CHILDACTIVATE() AFX_WM(WM_CHILDACTIVATE, AFX_THIS(t)->OnChildActivate())
#define ON_WM_COMMNOTIFY() AFX_WM(WM_COMMNOTIFY, AFX_THIS(t)->OnCommNotify((int)c.wParam, LOWORD(c.lParam)))
#define ON_WM_DESTROYCLIPBOARD() AFX_WM(WM_DESTROYCLIPBOARD, AFX_THIS(t)->OnDestroyClipboard())
#define ON_WM_RENDERFORMAT() AFX_WM(WM_RENDERFORMAT, AFX_THIS(t)->OnRenderFormat((UINT)c.wParam))
#define ON_WM_RENDERALLFORMATS() AFX_WM(WM_RENDERALLFORMATS, AFX_THIS(t)->OnRenderAllFormats())

// ---- Command targets -----------------------------------------------------------------
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  // Runs the handler of (nID, nCode) in this target's map; TRUE when one ran
  // (and, for CN_UPDATE_COMMAND_UI, did not ask to continue routing).  With
  // pHandlerInfo it only finds the handler.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // The entry for a window message (not a command) in this target's maps.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;

 protected:
  // Written out instead of using DECLARE_MESSAGE_MAP, because this class is the root:
  // GetMessageMap is introduced here as a virtual, and the macro's version carries "override",
  // which needs something to override.
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The user-interface object of a command: a menu item, a bar button or a
// status pane.  Bars derive their own.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;
  // The command that the item stands for, and what an update handler of a range looks at.
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  // With m_pSubMenu and m_pOther, the place where the item lives. They start null, so the code
  // that walks a menu or a bar has to fill in what fits the item before it asks for the update.
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CWnd* m_pOther = nullptr;
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  // Set by ContinueRouting. An object that is used for several items in turn needs this cleared
  // between them, or the wish of one handler would count for the next item as well.
  BOOL m_bContinueRouting = FALSE;

  // The setters are virtual because the same update handler serves items of different kinds: a
  // menu item, a bar button and a status pane show "enabled", "checked" or a new text in their own
  // ways.
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  // For a handler that wants to leave the update to a target further along the route.
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Asks pTarget to update this item; an item nobody handles is disabled
  // when bDisableIfNoHndler (menu items and buttons without a command).
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ---- Menus ---------------------------------------------------------------------------
class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override;
  HMENU m_hMenu = nullptr;
  operator HMENU() const { return AfxIsNullObject(this) ? nullptr : m_hMenu; }
  // The explicit form of the conversion above, needed where the compiler has no target type to
  // convert to.
  HMENU GetSafeHmenu() const { return AfxIsNullObject(this) ? nullptr : m_hMenu; }
  static CMenu* FromHandle(HMENU hMenu);
  // Receives the handles of CreateMenu, CreatePopupMenu and LoadMenu unchecked. When one of those
  // calls fails it is given null, and its answer is the caller's sole report of the failure.
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(LPCSTR lpszResourceName) { return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName)); }
  // MAKEINTRESOURCE puts the number into the form of a name pointer, so both overloads end in the
  // same call.
  BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
  BOOL DestroyMenu();
  // nIDNewItem is as wide as a pointer because, with MF_POPUP, it carries the handle of a submenu
  // instead of a command id. The defaults allow AppendMenu(MF_SEPARATOR).
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
  }
  // nPosition is a command id unless nFlags contains MF_BYPOSITION; then it is a zero-based place.
  // The same holds for the other methods here that take a position or an id together with flags.
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  // Deleting an item also destroys the submenu it opens. RemoveMenu merely takes the item out and
  // leaves the submenu to whoever holds its handle.
  BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
  BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
  // Answers the earlier state of the item, or 0xFFFFFFFF (-1) when there is no such item.
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return (UINT)::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
  // The system's -1 for a handle that is no menu comes out as 0xFFFFFFFF because of the cast, so
  // do not take the answer as a loop limit without knowing that the menu exists.
  UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
  // An item that opens a submenu has no command id and answers 0xFFFFFFFF. A separator answers 0.
  UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
  UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
  }
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

// ---- Drawing objects -------------------------------------------------------------------
class CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;  // deletes the object it holds
  // The one field behind pens, brushes, fonts, bitmaps, palettes and regions. The derived classes
  // add typed handles and Create methods around it.
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return AfxIsNullObject(this) ? nullptr : m_hObject; }
  // The derived classes cast this answer to their own type. They add no fields, and that is what
  // the casts rest on, since the object may have been made here as a plain CGdiObject. A derived
  // class with fields of its own could not do the same.
  static CGdiObject* FromHandle(HGDIOBJ hObject);
  // The Create and Load methods pass their new handle straight in, so a failed creation arrives as
  // null and is reported through this answer.
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }
  BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
  // Mostly for palettes: it makes the next RealizePalette map the palette's colours afresh, as is
  // needed after its entries were changed.
  BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  // A constructor cannot report that the pen was not made. Use the default constructor and
  // CreatePen where the answer matters.
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  static CPen* FromHandle(HPEN hPen) { return (CPen*)CGdiObject::FromHandle(hPen); }
  operator HPEN() const { return (HPEN)GetSafeHandle(); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
  BOOL CreatePenIndirect(const LOGPEN* lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // Explicit, because a COLORREF is an integer and would otherwise turn silently into a brush
  // where a brush is expected.
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  // With two arguments the first is the hatch pattern; the form with the colour alone makes a
  // solid brush.
  CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
  static CBrush* FromHandle(HBRUSH hBrush) { return (CBrush*)CGdiObject::FromHandle(hBrush); }
  operator HBRUSH() const { return (HBRUSH)GetSafeHandle(); }
  BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
  // Takes the base class because CBitmap is declared further down and is not known as a derived
  // class here. The pointer must still lead to a bitmap, since its handle is cast to HBITMAP.
  BOOL CreatePatternBrush(CGdiObject* pBitmap) { return Attach(::CreatePatternBrush((HBITMAP)pBitmap->GetSafeHandle())); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  static CFont* FromHandle(HFONT hFont) { return (CFont*)CGdiObject::FromHandle(hFont); }
  operator HFONT() const { return (HFONT)GetSafeHandle(); }
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }
  // A negative nHeight asks for that height of the characters themselves, a positive one for the
  // height of the whole cell. The system picks the nearest font it has when the font is selected,
  // so success here does not mean that the named face exists.
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
    return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                               nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
  }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  static CBitmap* FromHandle(HBITMAP hBitmap) { return (CBitmap*)CGdiObject::FromHandle(hBitmap); }
  operator HBITMAP() const { return (HBITMAP)GetSafeHandle(); }
  BOOL LoadBitmap(LPCSTR lpszResourceName) { return Attach(::LoadBitmap(AfxGetResourceHandle(), lpszResourceName)); }
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
  // lpBits may be null, which leaves the contents undefined until something is drawn or
  // SetBitmapBits is called.
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
  }
  BOOL CreateBitmapIndirect(const BITMAP* lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  // m_hObject is the untyped handle, so it is cast to the kind that the call wants. Such calls
  // read the field directly and, unlike GetSafeHandle, need an object behind the pointer.
  DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) { return (DWORD)::SetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits); }
  DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const { return (DWORD)::GetBitmapBits((HBITMAP)m_hObject, (LONG)dwCount, lpBits); }
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
 public:
  static CPalette* FromHandle(HPALETTE hPalette) { return (CPalette*)CGdiObject::FromHandle(hPalette); }
  operator HPALETTE() const { return (HPALETTE)GetSafeHandle(); }
  BOOL CreatePalette(const LOGPALETTE* lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
  UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, PALETTEENTRY* lpPaletteColors) const {
    return ::GetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
  }
  // Changes the palette, not what is on the screen. The new colours show after UnrealizeObject and
  // another RealizePalette.
  UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, const PALETTEENTRY* lpPaletteColors) {
    return ::SetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
  }
  UINT GetNearestPaletteIndex(COLORREF crColor) const { return ::GetNearestPaletteIndex((HPALETTE)m_hObject, crColor); }
};

class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
 public:
  static CRgn* FromHandle(HRGN hRgn) { return (CRgn*)CGdiObject::FromHandle(hRgn); }
  operator HRGN() const { return (HRGN)GetSafeHandle(); }
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
  BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) {
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
  }
  // Stores the result in this object's region, which must exist already; create a small one with
  // CreateRectRgn first. For RGN_COPY pRgn2 may be null, because GetSafeHandle then passes a null
  // handle. The answer is the kind of the resulting region, with 0 for an error.
  int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->GetSafeHandle(), (HRGN)pRgn2->GetSafeHandle(), nCombineMode);
  }
  BOOL EqualRgn(CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->GetSafeHandle()); }
  int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
  int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
  // Changes the region held now, while CreateRectRgn makes a new one and attaches it.
  void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
  BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion((HRGN)m_hObject, lpRect); }
};

// A device context.  Objects selected through it come back as the class
// library's objects (temporary ones for handles it does not know).
class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;  // deletes a DC it made or was given with Attach
  HDC m_hDC = nullptr;
  // Held beside m_hDC. The methods below that read attributes, such as GetDeviceCaps and
  // GetTextMetrics, go to m_hDC, so changing this handle alone does not redirect them.
  HDC m_hAttribDC = nullptr;
  // Tells drawing code whether it draws for a printer; read through IsPrinting.
  BOOL m_bPrinting = FALSE;
  operator HDC() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }
  HDC GetSafeHdc() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }
  static CDC* FromHandle(HDC hDC);
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL DeleteDC();
  BOOL CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
    return Attach(::CreateDC(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
  }
  // A null pDC passes a null handle, which makes a memory DC that matches the screen. A new memory
  // DC holds a one by one monochrome bitmap, so select a bitmap of the wanted size before drawing
  // in it.
  BOOL CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }
  BOOL IsPrinting() const { return m_bPrinting; }
  CWnd* GetWindow() const;

  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes the number that SaveDC answered, or -1 for the latest saved state. Going back to an
  // earlier state discards those saved after it.
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

  // Answers the object that was selected before, so that it can be put back.
  CGdiObject* SelectStockObject(int nIndex) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex))); }
  // The overloads differ in type alone: the system replaces the object of the same kind and hands
  // back the old one, which is why the cast to the argument's type fits. Keep that answer and
  // select it again before the new pen goes, because ~CGdiObject deletes its handle, and a pen
  // should not be deleted while it is selected.
  CPen* SelectObject(CPen* pPen) { return (CPen*)SelectGdiObject(pPen); }
  CBrush* SelectObject(CBrush* pBrush) { return (CBrush*)SelectGdiObject(pBrush); }
  CFont* SelectObject(CFont* pFont) { return (CFont*)SelectGdiObject(pFont); }
  CBitmap* SelectObject(CBitmap* pBitmap) { return (CBitmap*)SelectGdiObject(pBitmap); }
  CGdiObject* SelectObject(CGdiObject* pObject) { return SelectGdiObject(pObject); }
  // A region is not selected like the other objects; it becomes the clipping region, and the
  // answer is the region's kind and not an earlier object. The DC works with a copy, so the CRgn
  // may go afterwards. A null pRgn removes the clipping.
  int SelectObject(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
  // Palettes need this call of their own, since SelectObject does not take them. The colours are
  // mapped to the device by the RealizePalette that must follow.
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    return CPalette::FromHandle(::SelectPalette(m_hDC, (HPALETTE)pPalette->GetSafeHandle(), bForceBackground));
  }
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }

  // Like the other setters of this group, answers the earlier value, so a drawing routine can
  // restore what it found.
  COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
  UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
  int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  // Answers the earlier origin as a point.
  CPoint SetWindowOrg(int x, int y) { return CPoint(::SetWindowOrg(m_hDC, x, y)); }
  CPoint SetViewportOrg(int x, int y) { return CPoint(::SetViewportOrg(m_hDC, x, y)); }
  // The extents count in the mapping modes MM_ISOTROPIC and MM_ANISOTROPIC and are ignored in the
  // others, so set the mode first. For MM_ISOTROPIC set the window extent before the viewport
  // extent, which is then adjusted to keep the scale equal.
  CSize SetWindowExt(int cx, int cy) { return CSize(::SetWindowExt(m_hDC, cx, cy)); }
  CSize SetViewportExt(int cx, int cy) { return CSize(::SetViewportExt(m_hDC, cx, cy)); }
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
  // Treats the rectangle as an array of two points, (left,top) and (right,bottom), hence the count
  // of 2. In a mapping mode whose y axis points up, top comes out greater than bottom, and
  // IsRectEmpty then calls the result empty.
  void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, (LPPOINT)lpRect, 2); }
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
  void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, (LPPOINT)lpRect, 2); }

  int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
  // Can shrink the clipping area but not widen it. Put SaveDC and RestoreDC around it to get the
  // old area back.
  int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
  // The same call as SelectObject for a region: null lifts the clipping.
  int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

  // Answers the previous position and draws nothing.
  CPoint MoveTo(int x, int y) { return CPoint(::MoveTo(m_hDC, x, y)); }
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  // Draws from the current position up to, but not including, the given point, and makes that
  // point the new position. Connected lines therefore do not draw their joints twice.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  // Outlines with the selected pen and fills with the selected brush. The right and bottom edges
  // are outside the figure, as in CRect.
  BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  // x3 and y3 are the width and height of the ellipse that rounds the corners, not a further
  // corner point.
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
  BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
  // Leaves the line open and fills nothing, while Polygon joins the last point to the first and
  // fills the inside.
  BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
  // Uses the given brush and leaves the selected one alone. The right and bottom edges are not
  // painted.
  void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
  void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
  // Inverting the same rectangle a second time restores it.
  void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
  // Drawn by exclusive or, so a second call with the same rectangle removes the first. Keep the
  // calls in pairs, or stray dots remain.
  void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), (HBRUSH)pBrush->GetSafeHandle()); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
  // Answers the colour really set, which on a device with few colours can differ from crColor.
  COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
  // pSrcDC may be null for raster operations that need no source, such as BLACKNESS, since
  // GetSafeHdc then gives a null handle. The size is that of both the source and the destination.
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
  }
  // Scales when the two sizes differ. A width or height whose sign differs between source and
  // destination mirrors the picture.
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth, nSrcHeight, dwRop);
  }

  // nCount is the number of characters to draw, so the text need not end with a zero.
  BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) { return ::TextOut(m_hDC, x, y, lpszString, nCount); }
  BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
  // lpDxWidths gives the distance from each character to the next; null uses the font's own
  // spacing. With ETO_OPAQUE in nOptions, lpRect is filled with the background colour first.
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount, LPINT lpDxWidths) {
    return ::ExtTextOut(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
  }
  // nCount of -1 takes the text up to its zero. With DT_CALCRECT in nFormat nothing is drawn and
  // lpRect is changed to the size needed, so pass a copy if the rectangle is used again. The
  // answer is the height of the text.
  int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawText(m_hDC, lpszString, nCount, lpRect, nFormat);
  }
  // Measured with the font selected at that moment, so select the font first.
  CSize GetTextExtent(LPCSTR lpszString, int nCount) const {
    // Set to zero beforehand, so a measurement that fails answers 0 by 0 instead of leftover
    // memory.
    SIZE s{0, 0};
    ::GetTextExtentPoint(m_hDC, lpszString, nCount, &s);
    return CSize(s);
  }
  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetrics(m_hDC, lpMetrics); }
  int GetTextFace(int nCount, LPSTR lpszFacename) const { return ::GetTextFace(m_hDC, nCount, lpszFacename); }

  // A print job runs StartDoc, then StartPage, drawing and EndPage for each page, then EndDoc. An
  // answer of zero or less means that the job did not start, and the rest should not be called.
  // AbortDoc gives up a job that has started.
  int StartDoc(const DOCINFO* lpDocInfo) { return ::StartDoc(m_hDC, lpDocInfo); }
  int EndDoc() { return ::EndDoc(m_hDC); }
  int StartPage() { return ::StartPage(m_hDC); }
  int EndPage() { return ::EndPage(m_hDC); }
  int AbortDoc() { return ::AbortDoc(m_hDC); }

 protected:
  // The common path of the SelectObject overloads for pens, brushes, fonts and bitmaps. It answers
  // the object selected before, which for a handle the class library does not know is a temporary
  // one, so it is meant to be used soon and not stored.
  CGdiObject* SelectGdiObject(CGdiObject* pObject) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->GetSafeHandle()));
  }
};

// BeginPaint/EndPaint around the object's life.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  // Belongs in the handler of WM_PAINT. BeginPaint marks the window's update region as valid; a
  // handler that neither makes one of these nor calls Default would be sent WM_PAINT again and
  // again.
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  // Filled by BeginPaint. Its rcPaint is the part that needs painting, which a slow OnDraw can use
  // to skip the rest.
  PAINTSTRUCT m_ps{};

 protected:
  // Kept for the destructor, since EndPaint wants the same window again.
  HWND m_hWnd;
};

// GetDC/ReleaseDC around the object's life.
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  // Kept for the destructor, since ReleaseDC needs the window that the DC came from.
  HWND m_hWnd;
};

// Built like CClientDC, with a window DC obtained for the object's life and the window's handle
// kept to give it back.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};

// ---- Windows ---------------------------------------------------------------------------
LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) a class of AfxWndProc with these attributes and answers
// its name, which stays valid for the life of the program.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);
// The default window classes of the class library.
extern const char _afxWnd[];          // "AfxWnd": child windows, no background
extern const char _afxWndFrameOrView[];  // frames and views
void AfxRegisterDefaultClasses();

class CScrollBar;
struct tagDRAWITEMSTRUCT;

// Joins a window handle to an object. Messages come in through AfxWndProc and WindowProc, OnWndMsg
// looks for a handler in the message maps, and what is not handled, or is passed on with Default,
// ends in DefWindowProc. Outgoing calls are thin inline wrappers that pass m_hWnd to the system.
class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd() = default;
  ~CWnd() override;

  // Null while there is no window. The inline wrappers below use it without a test, so they need
  // an object with a live window; GetSafeHwnd is the form for a pointer that may be null.
  HWND m_hWnd = nullptr;
  operator HWND() const { return AfxIsNullObject(this) ? nullptr : m_hWnd; }
  HWND GetSafeHwnd() const { return AfxIsNullObject(this) ? nullptr : m_hWnd; }

  // The permanent object of a window, or a temporary one that the
  // application's idle time deletes.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  // After this, pointers that FromHandle gave for windows without a permanent object are dangling.
  // Code that must remember such a window should keep its HWND and call FromHandle again.
  static void DeleteTempMap();
  static const CWnd wndTop;  // for SetWindowPos

  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Routes the window's messages through this object (AfxWndProc), keeping
  // its procedure as the one DefWindowProc calls.
  BOOL SubclassWindow(HWND hWnd);
  // For a control that a dialog template has already made: an object can take over its messages
  // after the event.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Virtual, and CFormView uses that to make its window from a dialog template instead. The
  // control classes declare a shorter Create of their own that hides this one and calls it with
  // their window class.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  // nIDorHMenu is one argument with two meanings, as in the system call: the control id for a
  // child window, the menu handle for the others.
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  // Called with the creation data before the window exists. cs is a reference, so an override
  // (CView and CFrameWnd have one) can still change the class, the style or the size.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // Message handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The BOOL says whether the message was handled, and the handler's answer goes to *pResult. The
  // two must be kept apart, since 0 is a proper result for a handled message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND has its own entry point because it goes to command targets and not to a
  // window-message row. CFrameWnd overrides it.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // Gives a control the chance to deal with a message that Windows sent to its parent. CButton,
  // CListBox and CComboBox override it to reach their DrawItem and its companions.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Sees a message taken from the queue before it is dispatched. TRUE means that it has been used
  // up, as with an accelerator or a dialog key. Frames, dialogs and form views override it.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual void PostNcDestroy();
  // Where the procedure this window had before the class library is kept;
  // a class may answer one address for all its windows.
  virtual WNDPROC* GetSuperWndProcAddr();
  LRESULT Default();  // the current message to DefWindowProc
  // Static, because the message being handled belongs to the running program and not to one
  // window.
  static const MSG* GetCurrentMessage();
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
  // Does nothing here; windows that show the state of commands, such as bars, override it.
  virtual void OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) {}

  // The USER calls.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  // Returns before the message is handled, so a pointer in lParam must still be valid when the
  // message is finally taken from the queue. SendMessage waits and has no such trouble.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
  }
  DWORD GetStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_STYLE); }
  DWORD GetExStyle() const { return (DWORD)::GetWindowLong(m_hWnd, GWL_EXSTYLE); }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  // The id is cut to 16 bits: 0x12345 becomes 0x2345, and -1 becomes 0xFFFF. The answer is the
  // earlier id.
  int SetDlgCtrlID(int nID) { return (int)::SetWindowWord(m_hWnd, GWW_ID, (WORD)nID); }
  void SetWindowText(LPCSTR lpszString) { ::SetWindowText(m_hWnd, lpszString); }
  // nMaxCount includes the closing zero, so a buffer of 10 holds 9 characters and longer text is
  // cut.
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount); }
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  // The window keeps using the handle but does not own it, so the CFont must live as long as the
  // window uses it; ~CGdiObject would delete the font under it. A null pFont passes a null handle,
  // which means the system font.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE) { ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw); }
  CFont* GetFont() const { return CFont::FromHandle((HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0)); }
  // The answer tells whether the window was visible before, not whether the call worked.
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  // Also FALSE when a parent is hidden, even if this window has the visible style itself.
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  // The answer tells whether the window was disabled before, not whether the call worked.
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  // The system call wants a width and a height, so the edges are turned into differences:
  // (10,10,110,60) gives a window at (10,10) that is 100 wide and 50 high.
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
  }
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  // In screen coordinates and including the frame, while GetClientRect gives the inner area with
  // its left top corner at (0,0).
  void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
  void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
  void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
  // A null rectangle stands for the whole client area. The painting comes later, with the next
  // WM_PAINT; call UpdateWindow to have it at once. With bErase FALSE the background is not erased
  // first.
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
  void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
  // Sends WM_PAINT directly, past the queue, and does nothing when no part of the window needs
  // painting.
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // With the default flags and a null rectangle, the whole window is marked, erased and painted
  // before the call returns.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgn = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgn, flags);
  }
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
  }
  CDC* GetDC();
  CDC* GetWindowDC();
  // Has to follow a GetDC or GetWindowDC on the same window. CClientDC and CWindowDC do it in
  // their destructors, also when an exception leaves the block.
  int ReleaseDC(CDC* pDC);
  // For a popup window the system answers its owner.
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  // A null pWndNewParent passes a null handle, which makes the desktop the new parent. The answer
  // is the former parent.
  CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr)); }
  CWnd* GetParentFrameWnd() const;
  CFrameWnd* GetParentFrame() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
  void SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const { return (int)::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount); }
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
  // A text that is no number answers 0, just as "0" does; *lpTrans is FALSE in the first case.
  // With bSigned a text of "-3" comes back as 0xFFFFFFFD, to be cast to int.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
  }
  void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
  // Besides 0 and 1 this can be 2, the undetermined state of a three-state button.
  UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
  // Checks nIDCheck and clears the others from nIDFirst to nIDLast, so the buttons of a group need
  // consecutive ids.
  void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck) { ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck); }
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
  }
  CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
  CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return FromHandle(::GetNextWindow(m_hWnd, nFlag)); }
  CWnd* GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
  // Also TRUE for children of children, but FALSE for the window itself. A null pWnd is passed on
  // as a null handle.
  BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd ? pWnd->m_hWnd : nullptr); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  // Answers the window that had the focus before, possibly as a temporary object.
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  // Until ::ReleaseCapture, mouse messages come to this window even from outside it, which is
  // where negative coordinates in the mouse handlers come from.
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  // A null class name or a null title matches whatever is there, so one of the two is enough to
  // search by.
  static CWnd* FindWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName) {
    return FromHandle(::FindWindow(lpszClassName, lpszWindowName));
  }
  CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
  // A null pMenu gives a null handle, which takes the menu off the window. The former menu is not
  // destroyed.
  BOOL SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }
  // Needed after the menu bar of an existing window has been changed, since the change is not
  // drawn by itself.
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  // With bRevert FALSE this answers a copy that may be changed. With TRUE the system's standard
  // menu is restored and the system answers null.
  CMenu* GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
  // Without lpfnTimer the timer arrives as WM_TIMER, that is in OnTimer, with nIDEvent as its
  // argument. Using the id of a running timer of this window replaces that timer. An answer of 0
  // means failure.
  UINT SetTimer(UINT nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  }
  BOOL KillTimer(int nIDEvent) { return ::KillTimer(m_hWnd, (UINT)nIDEvent); }
  // The window's own bars, or the control GetScrollBarCtrl gives for them
  // (a splitter's shared bar).
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  // Goes straight to the window's own bars. Unlike the position and range methods above, it does
  // not ask for the control of GetScrollBarCtrl.
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, (int)nBar, bShow); }
  // The hook behind the four methods above: CView overrides it to name its splitter's shared bar.
  virtual CScrollBar* GetScrollBarCtrl(int nBar) const;
  // There is one caret for the program's input, not one per window. Create it when the focus
  // arrives and destroy it when the focus leaves. It starts hidden, so ShowCaret must follow.
  void CreateCaret(HBITMAP hBitmap, int nWidth = 0, int nHeight = 0) { ::CreateCaret(m_hWnd, hBitmap, nWidth, nHeight); }
  void CreateSolidCaret(int nWidth, int nHeight) { ::CreateCaret(m_hWnd, nullptr, nWidth, nHeight); }
  void ShowCaret() { ::ShowCaret(m_hWnd); }
  // Hiding adds up: after two calls it takes two of ShowCaret to bring the caret back.
  void HideCaret() { ::HideCaret(m_hWnd); }
  static void SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

  // Default handlers: the message goes on to DefWindowProc.
  afx_msg int OnCreate(LPCREATESTRUCT) { return (int)Default(); }
  // Default sends on the message as it arrived and not the arguments of the handler. An override
  // that calls the base with changed arguments therefore still passes on the original values.
  // These handlers are not virtual: the message map chooses the one to run, and a handler without
  // a row in the map is not called.
  afx_msg void OnDestroy() { Default(); }
  // Not a mere pass-through like its neighbours. It belongs to the last message a window receives,
  // after its children are gone.
  afx_msg void OnNcDestroy();
  afx_msg void OnClose() { Default(); }
  afx_msg void OnMove(int, int) { Default(); }
  afx_msg void OnSize(UINT, int, int) { Default(); }
  afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  afx_msg void OnActivateApp(BOOL, HTASK) { Default(); }
  afx_msg void OnSetFocus(CWnd*) { Default(); }
  afx_msg void OnKillFocus(CWnd*) { Default(); }
  afx_msg void OnEnable(BOOL) { Default(); }
  afx_msg void OnPaint() { Default(); }
  // The handlers with an answer cast the result of Default to their own type, and their AFX_WMR
  // row turns it back into the result of the message.
  afx_msg BOOL OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
  afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
  afx_msg void OnTimer(UINT) { Default(); }
  afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysChar(UINT, UINT, UINT) { Default(); }
  afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
  // The answer is a hit-test code. An override can call this first and replace the code just where
  // it wants another behaviour.
  afx_msg UINT OnNcHitTest(CPoint) { return (UINT)Default(); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
  afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  afx_msg void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  afx_msg void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  afx_msg UINT OnGetDlgCode() { return (UINT)Default(); }
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
  afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
  afx_msg int OnCompareItem(int, LPCOMPAREITEMSTRUCT) { return (int)Default(); }
  afx_msg void OnDeleteItem(int, LPDELETEITEMSTRUCT) { Default(); }
  afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
  afx_msg void OnInitMenu(CMenu*) { Default(); }
  afx_msg void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
  afx_msg void OnMenuSelect(UINT, UINT, HMENU) { Default(); }
  afx_msg void OnEnterIdle(UINT, CWnd*) { Default(); }
  afx_msg void OnParentNotify(UINT, LPARAM) { Default(); }
  afx_msg BOOL OnQueryNewPalette() { return (BOOL)Default(); }
  afx_msg void OnPaletteChanged(CWnd*) { Default(); }
  afx_msg void OnPaletteIsChanging(CWnd*) { Default(); }
  afx_msg void OnSysColorChange() { Default(); }
  afx_msg void OnWinIniChange(LPCSTR) { Default(); }
  afx_msg void OnTimeChange() { Default(); }
  afx_msg void OnFontChange() { Default(); }
  afx_msg BOOL OnQueryEndSession() { return (BOOL)Default(); }
  afx_msg void OnEndSession(BOOL) { Default(); }
  afx_msg BOOL OnQueryOpen() { return (BOOL)Default(); }
  afx_msg HCURSOR OnQueryDragIcon() { return (HCURSOR)Default(); }
  afx_msg void OnDropFiles(HANDLE) { Default(); }
  afx_msg void OnCancelMode() { Default(); }
  afx_msg void OnChildActivate() { Default(); }
  afx_msg void OnCommNotify(int, UINT) { Default(); }
  afx_msg void OnDestroyClipboard() { Default(); }
  afx_msg void OnRenderFormat(UINT) { Default(); }
  afx_msg void OnRenderAllFormats() { Default(); }

 protected:
  // Where this object keeps the window's former procedure. GetSuperWndProcAddr is virtual, so a
  // class can keep it elsewhere; code that needs the procedure should ask that method and not read
  // this field.
  WNDPROC m_pfnSuper = nullptr;
  // Owner-drawn controls get their own drawing messages first.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // From here on the access is protected, as the macro leaves it. Friend declarations, such as
  // those that follow, are not affected by that.
  DECLARE_MESSAGE_MAP()
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class CWinApp;
};

// The window of a CWnd that may be null (no parent, no main window yet).
inline HWND AfxGetSafeHwnd(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }

// ---- Application ---------------------------------------------------------------------
class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  CWnd* m_pMainWnd = nullptr;
  LPCSTR m_pszExeName = nullptr;
  LPCSTR m_pszHelpFilePath = nullptr;
  LPCSTR m_pszProfileName = nullptr;
  MSG m_msgCur{};

  virtual BOOL InitApplication() { return TRUE; }
  // Does nothing but agree. A program overrides it to build its main window or its document
  // templates; answering FALSE skips the message loop and goes straight to ExitInstance.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // The message loop, with OnIdle while the queue is empty; answers
  // ExitInstance's result.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Count 0: the command user interface of the main window and its bars is
  // updated; count 1: temporary objects are deleted.  TRUE wants more.
  virtual BOOL OnIdle(LONG lCount);
  // The application is a command target as well, so its own map can serve commands.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  void AddDocTemplate(CDocTemplate* pTemplate);
  // Starts a walk that GetNextDocTemplate continues; it moves pos on, and pos is null after the
  // last template. The list holds plain void pointers, so the cast there is right as long as the
  // list is given nothing but CDocTemplate pointers.
  POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return (CDocTemplate*)m_templateList.GetNext(pos); }
  afx_msg void OnFileNew();
  // The file dialog with the first template's filter, then that template
  // opens the chosen file.
  afx_msg void OnFileOpen();
  // The print setup dialog; the chosen printer is the application's.
  afx_msg void OnFilePrintSetup();
  CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  // The printer chosen last (empty: none chosen yet).
  CString GetPrinterDeviceName() const;
  // The last Print Setup's printer and device mode (the application owns them).
  HGLOBAL GetPrinterDevNames() const { return m_hDevNames; }
  HGLOBAL GetPrinterDevMode() const { return m_hDevMode; }
  afx_msg void OnAppExit();
  void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));
  COLORREF m_dialogBkColor = RGB(192, 192, 192);
  COLORREF m_dialogTextColor = RGB(0, 0, 0);
  // Null until a brush has been made. It is a bare handle and not a CBrush, so no destructor of
  // its own deletes it.
  HBRUSH m_hDialogBkBrush = nullptr;
  HICON LoadIcon(LPCSTR lpszResourceName) const { return ::LoadIcon(AfxGetResourceHandle(), lpszResourceName); }
  HICON LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
  // A null instance means that the icon is one of the system's own (an IDI_ name) and not one in
  // the program's resources.
  HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }
  HCURSOR LoadCursor(LPCSTR lpszResourceName) const { return ::LoadCursor(AfxGetResourceHandle(), lpszResourceName); }
  HCURSOR LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCE(nIDResource)); }
  // As for the standard icons: the IDC_ names are looked up in the system and not in the program.
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }
  // The application's profile (m_pszProfileName, an INI file).
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
  void DoWaitCursor(int nCode);  // 1 begin, -1 end, 0 restore

 protected:
  CPtrList m_templateList;
  HGLOBAL m_hDevNames = nullptr;
  // The device mode that belongs to m_hDevNames. The two describe one printer and have to be
  // replaced together. The getters hand out these very handles, so a caller must not free them.
  HGLOBAL m_hDevMode = nullptr;
  int m_nWaitCursorCount = 0;
  HCURSOR m_hcurWaitCursorRestore = nullptr;
  std::string m_profileName;
  // Lets the start-up code set the protected members.
  friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPCSTR, int);
  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// A program's main: sets up Qt, takes the show command, instance and command
// line, then runs the application object: InitApplication, InitInstance and
// Run (or ExitInstance when InitInstance fails).  Answers the exit code.
int PelquinAfxMain(int argc, char** argv);
// The same start without the message loop, for tests: answers InitInstance.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPCSTR lpCmdLine, int nCmdShow);

// ---- Controls --------------------------------------------------------------------------
#define AFX_CTL_SEND(msg, w, l) ::SendMessage(m_hWnd, msg, (WPARAM)(w), (LPARAM)(l))

// The first of the control classes, which share one scheme. Create gives CWnd::Create the name of
// the system's window class, and most other methods send one message to m_hWnd and cast the
// answer. They need a live window, made by Create, by a dialog template or by subclassing.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  // The explicit CWnd:: is needed because this method hides the inherited one. The default id
  // 0xFFFF is for texts that the program does not address later.
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
  }
  // Answers the icon shown before. The control does not delete it.
  HICON SetIcon(HICON hIcon) { return (HICON)AFX_CTL_SEND(STM_SETICON, hIcon, 0); }
  HICON GetIcon() const { return (HICON)AFX_CTL_SEND(STM_GETICON, 0, 0); }
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
  }
  UINT GetState() const { return (UINT)AFX_CTL_SEND(BM_GETSTATE, 0, 0); }
  // Sets just the pressed look. It neither checks the button nor sends BN_CLICKED.
  void SetState(BOOL bHighlight) { AFX_CTL_SEND(BM_SETSTATE, bHighlight, 0); }
  // 0 is unchecked, 1 checked and 2 the undetermined state of three-state buttons. A push button
  // answers 0.
  int GetCheck() const { return (int)AFX_CTL_SEND(BM_GETCHECK, 0, 0); }
  void SetCheck(int nCheck) { AFX_CTL_SEND(BM_SETCHECK, nCheck, 0); }
  // The kind of button sits in the low byte of the window style; the rest are general style bits.
  // A style of 0x5001000B gives 0x0B, an owner-drawn button.
  UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xFF; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { AFX_CTL_SEND(BM_SETSTYLE, nStyle, bRedraw); }
  // An owner-drawn button must override this, since the empty body draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT) override {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  BOOL CanUndo() const { return (BOOL)AFX_CTL_SEND(EM_CANUNDO, 0, 0); }
  int GetLineCount() const { return (int)AFX_CTL_SEND(EM_GETLINECOUNT, 0, 0); }
  BOOL GetModify() const { return (BOOL)AFX_CTL_SEND(EM_GETMODIFY, 0, 0); }
  void SetModify(BOOL bModified = TRUE) { AFX_CTL_SEND(EM_SETMODIFY, bModified, 0); }
  // The start is in the low word and the end in the high word: characters 3 to 6 selected give
  // 0x00070003. The end is the position after the last selected character, so equal words mean
  // that there is just a caret.
  DWORD GetSel() const { return (DWORD)AFX_CTL_SEND(EM_GETSEL, 0, 0); }
  // Splits that doubleword. Positions come out of 16-bit words, so they range from 0 to 65535.
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD d = GetSel();
    nStartChar = LOWORD(d), nEndChar = HIWORD(d);
  }
  // The 16-bit layout of EM_SETSEL: the flag is wParam, and both positions share lParam.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { AFX_CTL_SEND(EM_SETSEL, bNoScroll, dwSelection); }
  // MAKELONG cuts both positions to 16 bits. SetSel(0, -1) therefore sends 0xFFFF0000, which
  // selects the whole text.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) { SetSel((DWORD)MAKELONG(nStartChar, nEndChar), bNoScroll); }
  // Replaces the selected text, or inserts at the caret when nothing is selected.
  void ReplaceSel(LPCSTR lpszNewText) { AFX_CTL_SEND(EM_REPLACESEL, 0, lpszNewText); }
  // Limits what the user can type, not what SetWindowText puts in. 0 stands for the largest size
  // that the control allows.
  void LimitText(int nChars = 0) { AFX_CTL_SEND(EM_LIMITTEXT, nChars, 0); }
  // Answers the position of the line's first character, with -1 for the line that holds the caret.
  // A line number past the end gives -1.
  int LineIndex(int nLine = -1) const { return (int)AFX_CTL_SEND(EM_LINEINDEX, nLine, 0); }
  // In spite of the parameter's name, the message takes the position of a character in the line,
  // not the line's number. The length of the third line is LineLength(LineIndex(2)).
  int LineLength(int nLine = -1) const { return (int)AFX_CTL_SEND(EM_LINELENGTH, nLine, 0); }
  int LineFromChar(int nIndex = -1) const { return (int)AFX_CTL_SEND(EM_LINEFROMCHAR, nIndex, 0); }
  // The 16-bit layout: lines in the low word and characters in the high word, both signed. Three
  // lines back is sent as 0x0000FFFD.
  void LineScroll(int nLines, int nChars = 0) { AFX_CTL_SEND(EM_LINESCROLL, 0, MAKELPARAM(nLines, nChars)); }
  int GetFirstVisibleLine() const { return (int)AFX_CTL_SEND(EM_GETFIRSTVISIBLELINE, 0, 0); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)AFX_CTL_SEND(EM_SETREADONLY, bReadOnly, 0); }
  // The cast to BYTE keeps a character above 0x7F from being extended with its sign: 0xB7 is sent
  // as 0xB7 and not as 0xFFFFFFB7. A 0 shows the text openly again.
  void SetPasswordChar(char ch) { AFX_CTL_SEND(EM_SETPASSWORDCHAR, (BYTE)ch, 0); }
  void EmptyUndoBuffer() { AFX_CTL_SEND(EM_EMPTYUNDOBUFFER, 0, 0); }
  BOOL Undo() { return (BOOL)AFX_CTL_SEND(EM_UNDO, 0, 0); }
  void Clear() { AFX_CTL_SEND(WM_CLEAR, 0, 0); }
  void Copy() { AFX_CTL_SEND(WM_COPY, 0, 0); }
  void Cut() { AFX_CTL_SEND(WM_CUT, 0, 0); }
  void Paste() { AFX_CTL_SEND(WM_PASTE, 0, 0); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetCount() const { return (int)AFX_CTL_SEND(LB_GETCOUNT, 0, 0); }
  // -1 when nothing is selected. Meant for lists with a single selection; for multiple selection
  // use GetSelCount and GetSelItems.
  int GetCurSel() const { return (int)AFX_CTL_SEND(LB_GETCURSEL, 0, 0); }
  // -1 clears the selection, and the answer is then -1 as well although nothing failed. The parent
  // is not sent LBN_SELCHANGE for a change made this way.
  int SetCurSel(int nSelect) { return (int)AFX_CTL_SEND(LB_SETCURSEL, nSelect, 0); }
  int GetSel(int nIndex) const { return (int)AFX_CTL_SEND(LB_GETSEL, nIndex, 0); }
  // For lists with multiple selection. The message takes the flag first and the index second, the
  // other way round than this method. An index of -1 applies to the whole list.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)AFX_CTL_SEND(LB_SETSEL, bSelect, nIndex); }
  int GetSelCount() const { return (int)AFX_CTL_SEND(LB_GETSELCOUNT, 0, 0); }
  // Writes at most nMaxItems indices, so rgIndex needs room for that many. The answer is the
  // number written.
  int GetSelItems(int nMaxItems, LPINT rgIndex) const { return (int)AFX_CTL_SEND(LB_GETSELITEMS, nMaxItems, rgIndex); }
  int GetTopIndex() const { return (int)AFX_CTL_SEND(LB_GETTOPINDEX, 0, 0); }
  int SetTopIndex(int nIndex) { return (int)AFX_CTL_SEND(LB_SETTOPINDEX, nIndex, 0); }
  // Cuts the stored value to a 32-bit DWORD, which is too narrow for a 64-bit pointer. Pointers go
  // through GetItemDataPtr.
  DWORD GetItemData(int nIndex) const { return (DWORD)AFX_CTL_SEND(LB_GETITEMDATA, nIndex, 0); }
  int SetItemData(int nIndex, DWORD dwItemData) { return (int)AFX_CTL_SEND(LB_SETITEMDATA, nIndex, dwItemData); }
  // The same slot of the item as GetItemData, just without the cut, so an item has either a number
  // or a pointer. An index out of range comes back as the pointer value -1 and not as null.
  void* GetItemDataPtr(int nIndex) const { return (void*)AFX_CTL_SEND(LB_GETITEMDATA, nIndex, 0); }
  int SetItemDataPtr(int nIndex, void* pData) { return (int)AFX_CTL_SEND(LB_SETITEMDATA, nIndex, pData); }
  int GetItemRect(int nIndex, LPRECT lpRect) const { return (int)AFX_CTL_SEND(LB_GETITEMRECT, nIndex, lpRect); }
  // The control is not told the size of the buffer, so it must hold GetTextLen(nIndex) + 1
  // characters. The overload with a CString spares the caller that.
  int GetText(int nIndex, LPSTR lpszBuffer) const { return (int)AFX_CTL_SEND(LB_GETTEXT, nIndex, lpszBuffer); }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return (int)AFX_CTL_SEND(LB_GETTEXTLEN, nIndex, 0); }
  // The index counts for lists whose items differ in height; otherwise it must be 0, and the
  // height is that of all items.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)AFX_CTL_SEND(LB_SETITEMHEIGHT, nIndex, cyItemHeight); }
  int GetItemHeight(int nIndex) const { return (int)AFX_CTL_SEND(LB_GETITEMHEIGHT, nIndex, 0); }
  int GetCaretIndex() const { return (int)AFX_CTL_SEND(LB_GETCARETINDEX, 0, 0); }
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return (int)AFX_CTL_SEND(LB_SETCARETINDEX, nIndex, bScroll); }
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) { return (BOOL)AFX_CTL_SEND(LB_SETTABSTOPS, nTabStops, rgTabStops); }
  void SetColumnWidth(int cxWidth) { AFX_CTL_SEND(LB_SETCOLUMNWIDTH, cxWidth, 0); }
  // Adds at the end, or in order when the list has the sorting style, so use the answered index
  // and not GetCount() - 1. Negative answers are errors.
  int AddString(LPCSTR lpszItem) { return (int)AFX_CTL_SEND(LB_ADDSTRING, 0, lpszItem); }
  // The items after it move up by one, so a loop that deletes several should run from the last
  // index to the first. The answer is the number of items left.
  int DeleteString(UINT nIndex) { return (int)AFX_CTL_SEND(LB_DELETESTRING, nIndex, 0); }
  // Puts the item exactly there, even in a sorted list, which is then out of order. -1 appends.
  int InsertString(int nIndex, LPCSTR lpszItem) { return (int)AFX_CTL_SEND(LB_INSERTSTRING, nIndex, lpszItem); }
  void ResetContent() { AFX_CTL_SEND(LB_RESETCONTENT, 0, 0); }
  int Dir(UINT attr, LPCSTR lpszWildCard) { return (int)AFX_CTL_SEND(LB_DIR, attr, lpszWildCard); }
  // Finds the first item that begins with lpszItem, starting after nStartAfter and going round
  // past the end; -1 starts at the top. FindStringExact wants the whole text to match.
  int FindString(int nStartAfter, LPCSTR lpszItem) const { return (int)AFX_CTL_SEND(LB_FINDSTRING, nStartAfter, lpszItem); }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return (int)AFX_CTL_SEND(LB_FINDSTRINGEXACT, nIndexStart, lpszFind);
  }
  // Searches like FindString and also selects the item. When nothing matches it answers -1 and
  // leaves the selection.
  int SelectString(int nStartAfter, LPCSTR lpszItem) { return (int)AFX_CTL_SEND(LB_SELECTSTRING, nStartAfter, lpszItem); }
  // Owner drawing: the parent's messages come here first.
  virtual void DrawItem(LPDRAWITEMSTRUCT) override {}
  // Empty, so the measurements stay as they came in. A list whose items need another height
  // overrides it.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  // Calls any two items equal. A sorted owner-drawn list without strings has to override it, or
  // its order means nothing.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  // The place to free what an item's data points to, one item at a time, also when the whole list
  // is emptied or destroyed.
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
  // The way from the parent's owner-draw messages to the four virtual methods above.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Shaped like CListBox, with CB_ messages in place of the LB_ ones. The methods that act on text,
// from GetEditSel to Paste, concern the edit field and do nothing useful in a combo box that has
// none.
class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetCount() const { return (int)AFX_CTL_SEND(CB_GETCOUNT, 0, 0); }
  int GetCurSel() const { return (int)AFX_CTL_SEND(CB_GETCURSEL, 0, 0); }
  int SetCurSel(int nSelect) { return (int)AFX_CTL_SEND(CB_SETCURSEL, nSelect, 0); }
  DWORD GetEditSel() const { return (DWORD)AFX_CTL_SEND(CB_GETEDITSEL, 0, 0); }
  BOOL LimitText(int nMaxChars) { return (BOOL)AFX_CTL_SEND(CB_LIMITTEXT, nMaxChars, 0); }
  // Both positions share lParam as 16-bit words, the start in the low one; (0, -1) becomes
  // 0xFFFF0000 and selects the whole text.
  BOOL SetEditSel(int nStartChar, int nEndChar) { return (BOOL)AFX_CTL_SEND(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
  DWORD GetItemData(int nIndex) const { return (DWORD)AFX_CTL_SEND(CB_GETITEMDATA, nIndex, 0); }
  int SetItemData(int nIndex, DWORD dwItemData) { return (int)AFX_CTL_SEND(CB_SETITEMDATA, nIndex, dwItemData); }
  // As in CListBox, the same slot as GetItemData without the cut to 32 bits.
  void* GetItemDataPtr(int nIndex) const { return (void*)AFX_CTL_SEND(CB_GETITEMDATA, nIndex, 0); }
  int SetItemDataPtr(int nIndex, void* pData) { return (int)AFX_CTL_SEND(CB_SETITEMDATA, nIndex, pData); }
  // The buffer must hold GetLBTextLen(nIndex) + 1 characters, since its size is not passed.
  int GetLBText(int nIndex, LPSTR lpszText) const { return (int)AFX_CTL_SEND(CB_GETLBTEXT, nIndex, lpszText); }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return (int)AFX_CTL_SEND(CB_GETLBTEXTLEN, nIndex, 0); }
  void ShowDropDown(BOOL bShowIt = TRUE) { AFX_CTL_SEND(CB_SHOWDROPDOWN, bShowIt, 0); }
  BOOL GetDroppedState() const { return (BOOL)AFX_CTL_SEND(CB_GETDROPPEDSTATE, 0, 0); }
  // Gives the rectangle in screen coordinates; use ScreenToClient before placing child windows by
  // it.
  void GetDroppedControlRect(LPRECT lprect) const { AFX_CTL_SEND(CB_GETDROPPEDCONTROLRECT, 0, lprect); }
  // The index -1 stands for the field that shows the selection, not for an item of the list.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return (int)AFX_CTL_SEND(CB_SETITEMHEIGHT, nIndex, cyItemHeight); }
  int GetItemHeight(int nIndex) const { return (int)AFX_CTL_SEND(CB_GETITEMHEIGHT, nIndex, 0); }
  int SetExtendedUI(BOOL bExtended = TRUE) { return (int)AFX_CTL_SEND(CB_SETEXTENDEDUI, bExtended, 0); }
  BOOL GetExtendedUI() const { return (BOOL)AFX_CTL_SEND(CB_GETEXTENDEDUI, 0, 0); }
  int AddString(LPCSTR lpszString) { return (int)AFX_CTL_SEND(CB_ADDSTRING, 0, lpszString); }
  int DeleteString(UINT nIndex) { return (int)AFX_CTL_SEND(CB_DELETESTRING, nIndex, 0); }
  int InsertString(int nIndex, LPCSTR lpszString) { return (int)AFX_CTL_SEND(CB_INSERTSTRING, nIndex, lpszString); }
  void ResetContent() { AFX_CTL_SEND(CB_RESETCONTENT, 0, 0); }
  int Dir(UINT attr, LPCSTR lpszWildCard) { return (int)AFX_CTL_SEND(CB_DIR, attr, lpszWildCard); }
  int FindString(int nStartAfter, LPCSTR lpszString) const { return (int)AFX_CTL_SEND(CB_FINDSTRING, nStartAfter, lpszString); }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return (int)AFX_CTL_SEND(CB_FINDSTRINGEXACT, nIndexStart, lpszFind);
  }
  // A match is selected and its text copied to the edit field. Without a match nothing changes and
  // the answer is -1.
  int SelectString(int nStartAfter, LPCSTR lpszString) { return (int)AFX_CTL_SEND(CB_SELECTSTRING, nStartAfter, lpszString); }
  void Clear() { AFX_CTL_SEND(WM_CLEAR, 0, 0); }
  void Copy() { AFX_CTL_SEND(WM_COPY, 0, 0); }
  void Cut() { AFX_CTL_SEND(WM_CUT, 0, 0); }
  void Paste() { AFX_CTL_SEND(WM_PASTE, 0, 0); }
  virtual void DrawItem(LPDRAWITEMSTRUCT) override {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  // As in CListBox, equal for any two items, so a sorted owner-drawn combo box without strings
  // needs its own version.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A scroll bar that is a window of its own. Its methods pass SB_CTL, which means "this window
// itself", and hide the methods of CWnd that name one of a window's two edge bars. Called through
// a CWnd pointer, SetScrollPos is the other one and wants the bar as its first argument.
class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  // Answers the previous position. The bar does not follow the user's mouse by itself: the
  // parent's OnHScroll or OnVScroll has to call this.
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
  }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
};

// ---- Documents, views and frames ----------------------------------------------------------
struct CCreateContext {
  // Given as a run-time class, so a frame can create a view of a type that it does not know.
  CRuntimeClass* m_pNewViewClass = nullptr;
  // The document that the new view is to be joined to. The context itself is just passed along
  // during a creation, and its pointers own nothing.
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CPrintDialog;

// One print run of a view: the print dialog that gave the printer, the page
// range and the page being printed.
class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  // Not copyable: a copy would share the dialog behind m_pPD with the original, and both
  // destructors would run for it.
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;
  // Has no initial value here, so the constructor must set it.
  CPrintDialog* m_pPD;      // its m_pd.hDC is the printer DC once prepared
  BOOL m_bDirect = FALSE;   // print on the chosen (or default) printer without asking
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  // Pages count from 1.
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;  // the page in device units, set before each OnPrint
  void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
  void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  // The pages to print: the range the user gave in the dialog, else all.
  UINT GetFromPage() const;
  UINT GetToPage() const;

 private:
  UINT m_nMinPage = 1;
  // Stays 65535 until SetMaxPage is called, so a view that knows its number of pages should set
  // it, or the range "all" has no useful end.
  UINT m_nMaxPage = 0xFFFF;  // unknown length
};

// Holds the data and a list of the views that show it. A view changes the data through GetDocument
// and then calls UpdateAllViews so that the others follow. Being a command target, a document can
// also handle commands in its own map.
class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCSTR lpszPathName);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  BOOL IsModified() const { return m_bModified; }
  // Just notes the state; nothing is saved or asked here. Call it after each change of the data,
  // and with FALSE once the data and its file agree.
  void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  // Starts a walk over the views, continued with GetNextView until the position is null.
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  // The list holds void pointers, so this cast relies on AddView storing CView pointers. rPosition
  // has moved on already when the view is returned.
  CView* GetNextView(POSITION& rPosition) const { return (CView*)m_viewList.GetNext(rPosition); }
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr);

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
  virtual void OnCloseDocument();
  // Empty, as this class holds no data of its own. A derived document drops its contents here, so
  // that the same object can take up another file.
  virtual void DeleteContents() {}
  // Agrees without asking, even when m_bModified is set. A document whose changes should not be
  // lost without a question has to override this; FALSE means that it must not be closed.
  virtual BOOL SaveModified() { return TRUE; }
  virtual void OnChangedViewList();
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  BOOL m_bAutoDelete = TRUE;
  CDocTemplate* m_pDocTemplate = nullptr;

 protected:
  CString m_strTitle;
  CString m_strPathName;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;
  DECLARE_MESSAGE_MAP()
};

// The window that shows one document. Drawing for the screen and for the printer comes together in
// OnDraw, which is pure virtual and so must be supplied by a derived class. OnPrepareDC comes
// before it to set up the DC.
class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView() = default;
  ~CView() override;
  // Null until the view has been added to a document, so code that runs early in the window's
  // creation must allow for that. Derived classes usually hide this with a version that casts to
  // their own document.
  CDocument* GetDocument() const { return m_pDocument; }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  virtual void OnInitialUpdate();
  virtual void OnDraw(CDC* pDC) = 0;
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  // A view that prints overrides this to call DoPreparePrinting; without a
  // printer DC nothing is printed.
  virtual BOOL OnPreparePrinting(CPrintInfo*) { return TRUE; }
  // The print dialog (or, with m_bDirect, the chosen or default printer)
  // gives the printer DC; FALSE when cancelled or there is no printer.
  BOOL DoPreparePrinting(CPrintInfo* pInfo);
  // A view without bars of its own uses its splitter's shared ones.
  CScrollBar* GetScrollBarCtrl(int nBar) const override;
  // Prints the pages of GetFromPage to GetToPage, each through OnPrepareDC
  // and OnPrint, as one document named by the document's title.
  afx_msg void OnFilePrint();
  // With OnEndPrinting, the bracket around a print run: fonts and other objects made for the
  // printer DC here are given back there.
  virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
  // Draws the page as the screen is drawn. OnDraw is not given the CPrintInfo and so cannot tell
  // the pages apart; a view with several pages overrides this or moves the origin in OnPrepareDC
  // according to m_nCurPage.
  virtual void OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }
  virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void PostNcDestroy() override;

  // This handler and the next ones hide those of CWnd without overriding them, and are reached
  // through this class's message map.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  // Has the (WPARAM, LPARAM) form that ON_MESSAGE calls, with an answer that becomes the result of
  // the message.
  afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

 protected:
  CDocument* m_pDocument = nullptr;
  // AddView and RemoveView belong to CDocument but have to keep the view's m_pDocument in step
  // with the list, and that field is protected.
  friend class CDocument;
  DECLARE_MESSAGE_MAP()
};

// A style bit of the class library and not of Windows. It lies in the low 16 bits of the style,
// which the system leaves to the window classes. LoadFrame includes it by default.
#define FWS_ADDTOTITLE 0x00008000L

// What a frame sends its bars with WM_SIZEPARENT: each takes its part of
// rect and leaves the rest.
struct AFX_SIZEPARENTPARAMS {
  // The batch of window moves under way. DeferWindowPos may answer another handle than it was
  // given, so a bar has to store the answer back here for the next one.
  HDWP hDWP;
  // In and out: the free area as the bars before have left it. A bar that takes 20 units at the
  // top of (0,0,300,200) leaves (0,20,300,200).
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
};

// A top window around bars and a view. It passes commands on to the active view, keeps menus,
// prompts and the title up to date, and lays out its children whenever the size or the set of
// visible bars changes.
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  static const CRect rectDefault;
  CFrameWnd() = default;
  ~CFrameWnd() override;

  // Hides CWnd::Create instead of overriding it, as the arguments differ: a frame has a menu name
  // and an extended style but no child id. A call through a CWnd pointer reaches the inherited
  // version.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  // The frame's title (string nIDResource, up to its first '\n'), menu,
  // accelerators and icon all come from resource nIDResource.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  // The default id is the one that RecalcLayout looks for, so a view made with it fills what the
  // bars leave free. With another id it would have to be placed by other code.
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  // Lays out the bars (children answering WM_SIZEPARENT) and gives the rest
  // of the client area to the pane AFX_IDW_PANE_FIRST.
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  virtual void ActivateFrame(int nCmdShow = -1);
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  CView* GetActiveView() const { return m_pViewActive; }
  // The setter is the way to change the active view, since m_pViewActive alone would leave the
  // views uninformed. bNotify FALSE asks for the change without that.
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  // A plain frame is its own active frame. Virtual, so a frame that holds other frames can name
  // the one in use.
  virtual CFrameWnd* GetActiveFrame() { return this; }
  void ShowControlBar(CWnd* pBar, BOOL bShow, BOOL bDelay);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void SetMessageText(LPCSTR lpszText);
  // The frame's menu bar is brought up to date through CCmdUI.
  void UpdateFrameMenu(CMenu* pMenu);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  BOOL m_bAutoMenuEnable = TRUE;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  UINT m_nIDHelp = 0;
  UINT m_nIDTracking = 0;     // the prompt being shown
  UINT m_nIDLastMessage = 0;  // the prompt last shown
  CString m_strTitle;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnInitMenuPopup(CMenu* pMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  // This and the next handler have the (WPARAM, LPARAM) form of ON_MESSAGE, for the class
  // library's own messages defined above.
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  // Takes the command id, as a handler of ON_COMMAND_RANGE does; that macro ignores the BOOL.
  afx_msg BOOL OnBarCheck(UINT nID);

 protected:
  CView* m_pViewActive = nullptr;
  DECLARE_MESSAGE_MAP()
};

// Knows how to put together a document, its frame and its view: one resource id for title, menu
// and icon, and three run-time classes from which the objects are made. How many documents may be
// open is left to derived classes, which supply the pure virtual methods.
class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  // The order is that of the parts in the template's resource string, which are separated by '\n':
  // windowTitle is the part before the first '\n', docName the one after it. Inserting a name in
  // the middle would shift the meaning of the strings that follow.
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  ~CDocTemplate() override;
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);
  virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;

  // This field and the three class pointers have no initial values, so the constructor has to set
  // them. The class pointers own nothing.
  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;

 protected:
  // Protected, since a template is created through a derived class.
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

// A template with at most one document at a time, kept in m_pOnlyDoc. Opening another file
// therefore concerns the same slot and not a new entry in a list.
class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                     CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;
  // There is no list to take a position from, so a marker that is not null stands for "the one
  // document, not fetched yet", and null ends a walk before it starts when there is none.
  // GetNextDoc must set the position to null after answering, or the walk would not end.
  POSITION GetFirstDocPosition() const override { return m_pOnlyDoc ? BEFORE_START_POSITION : nullptr; }
  CDocument* GetNextDoc(POSITION& rPos) const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;

 protected:
  CDocument* m_pOnlyDoc = nullptr;
};

// ---- Dialogs --------------------------------------------------------------------------
class CDataExchange {
 public:
  // One exchange in one direction. TRUE moves values from the controls to the members and checks
  // them, FALSE fills the controls. The same DoDataExchange serves both, since the DDX_ and DDV_
  // functions look at this flag.
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control prepared last, which Fail goes back to. A DDV_ check must therefore follow the
  // DDX_ call of its own control directly; with another control in between, the focus would land
  // on the wrong one.
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  // The control nIDC of the dialog, noted for Fail; a missing control is a
  // mistake of the program and throws CNotSupportedException.
  HWND PrepareCtrl(int nIDC);
  // Like PrepareCtrl, but for a control with text, so that Fail knows from m_bEditLastControl to
  // select what was typed.
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus on the last control (its text selected) and ends the exchange.
  [[noreturn]] void Fail();
};

// A window made from a dialog template, run either modally with DoModal or beside the others with
// Create. Values go between controls and members through UpdateData, which runs DoDataExchange.
class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog() = default;  // modeless: Create names the template
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modal: runs until EndDialog and answers its result (-1 when the dialog
  // could not be made).
  virtual int DoModal();
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  // Turns the id into the form of a name and uses the overload above.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }
  void EndDialog(int nResult);
  // Converts dialog units, which depend on the dialog's font, to pixels in place, so the dialog's
  // window must exist.
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
  void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  // With lParam 0, wParam is a direction: 0 goes to the next control and 1 to the previous one.
  void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  // lParam 1 says that wParam is a window handle and not a direction. Unlike a bare SetFocus, the
  // message also keeps the mark of the default button right.
  void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)AfxGetSafeHwnd(pWndCtrl), 1L); }
  void SetDefID(UINT nID) { ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0); }
  // The id is in the low word; the high word tells whether there is a default button at all.
  DWORD GetDefID() const { return (DWORD)::SendMessage(m_hWnd, DM_GETDEFID, 0, 0); }

  // TRUE leaves the first focus to the system. An override that has set the focus itself answers
  // FALSE.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Moves the values of the members to the controls (FALSE) or back with
  // validation (TRUE); FALSE when a value was refused.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Empty, for dialogs without bound members. An override lists its DDX_ and DDV_ calls; it runs
  // in both directions, so it should hold nothing that is right in just one of them.
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnSetFont(CFont*) {}

  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  // May be a resource id in the form of a pointer (MAKEINTRESOURCE), so it must not be read as
  // text without checking. A real name is not copied and has to stay valid until the dialog is
  // made.
  LPCSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  BOOL m_bModal = FALSE;
  HWND PreModal();
  friend BOOL AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// The dialog procedure of the class library's dialogs.
BOOL AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A view whose window is a dialog template made as a child.
class CFormView : public CView {
  DECLARE_DYNAMIC(CFormView)
 public:
  // Stores the pointer, not the text, and the window is made later by Create. The name must still
  // be valid then, as a string literal is.
  explicit CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}
  explicit CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)) {}
  // Overrides the virtual Create of CWnd, so a frame that makes its view in the ordinary way gets
  // the dialog without knowing it.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr) override;
  void OnInitialUpdate() override;
  // The controls paint themselves, so there is nothing to draw. The inherited OnPrint calls this,
  // so a form prints nothing unless OnPrint is overridden.
  void OnDraw(CDC*) override {}
  // A form view derives from CView and not from CDialog, so it has its own UpdateData and
  // DoDataExchange with the same meaning.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  LPCSTR m_lpszTemplateName;
  CCreateContext* m_pCreateContext = nullptr;
  // The dialog procedure of form views needs the protected members above.
  friend BOOL AfxFormDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// Dialog data exchange: each moves one control's value to its member or back.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The member's type chooses the overload. The argument is a reference that is written to, so the
// type must match exactly: a short, for instance, fits none of them and needs an int in between.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
// (DWORD is UINT here: one overload serves both.)
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// The value is the check state as in CButton: 0, 1 or 2.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The index of the checked button of the group starting at nIDC, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// The index is -1 when nothing is selected, both ways.
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
// The Exact forms look for the whole text of an item, where the plain ones accept an item that
// begins with the value.
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
// Joins a CWnd object to the control instead of moving a value, so the object must live as long as
// the dialog's window.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The DDV_ functions check the member's value and do not fetch it, so the DDX_ call for the same
// control has to come first. A refused value ends the exchange through Fail, and the calls after
// it in DoDataExchange are not reached.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
// The checks differ in name, not by overloading, so the one that fits the member's type must be
// chosen by hand. A negative int given to an unsigned check would be converted to a huge value
// first.
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
// The value comes by reference but is const: like the other checks, this one cannot correct it.
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
