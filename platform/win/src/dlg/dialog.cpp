// Dialog boxes: templates (bounds-checked as they are read), the "#32770"
// class and DefDlgProc, modal loops with the message-filter hooks, keyboard
// handling, the item helpers, accelerators and message boxes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"
#include "internal/children.h"
#include "internal/focus.h"

namespace {

// ---- Templates -----------------------------------------------------------------

struct ItemT {
  // Position and size are in dialog units, as stored in the template. They become pixels only when
  // the dialog is built.
  int x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DWORD style = 0, exStyle = 0;
  std::string cls;
  std::string text;
  // Stays -1 when the text is a string. Otherwise it holds the ordinal that followed 0xFF, and
  // text is empty.
  int textId = -1;
};

// The parsed template, independent of the source bytes once filled. menuId of -1 means that menu
// holds a name or is empty. weight and italic keep these defaults unless the PQEX tail overrides
// them.
struct DialogT {
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;
  int menuId = -1;
  std::string cls, caption, face;
  int pointSize = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  std::vector<ItemT> items;
};

// A forward cursor over the template bytes whose failure is sticky. The first read past the end
// clears ok_ and moves the cursor to the end, so later reads yield zeros or empty strings. Parse
// can therefore read a whole run of fields and test ok() once afterwards.
class Reader {
 public:
  Reader(const BYTE* p, DWORD n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  DWORD at() const { return at_; }
  BYTE Byte() {
    if (at_ + 1 > n_) return Bad();
    return p_[at_++];
  }
  // Little-endian and free of alignment needs, since it is built from single bytes: 0x34 0x12
  // gives 0x1234.
  WORD Word() {
    if (at_ + 2 > n_) return Bad();
    WORD v = WORD(p_[at_] | p_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  DWORD Dword() {
    // The low word has to be read in its own statement first. Inside a single expression, the
    // order of the two reads would not be fixed.
    DWORD lo = Word();
    return lo | DWORD(Word()) << 16;
  }
  // Reads up to and including the terminating zero. If the data ends before a zero is found, the
  // reader is marked bad, though the characters gathered so far are still returned.
  std::string Str() {
    std::string s;
    while (ok_) {
      if (at_ >= n_) {
        Bad();
        break;
      }
      char c = char(p_[at_++]);
      if (!c) break;
      s += c;
    }
    return s;
  }
  // A text, or 0xFF and an ordinal.
  std::string StrOrId(int* id) {
    *id = -1;
    // The bounds test comes first so that an exhausted or failed reader never looks at p_[at_]; it
    // then falls through to Str, which deals with the end of data.
    if (at_ < n_ && p_[at_] == 0xFF) {
      ++at_;
      *id = Word();
      return std::string();
    }
    return Str();
  }
  // Peeks without moving the cursor, so the caller must skip the four bytes itself after a match.
  // Too few remaining bytes count as no match, not as a failure.
  bool Has(const char* tag) const { return at_ + 4 <= n_ && std::memcmp(p_ + at_, tag, 4) == 0; }
  void Skip(DWORD k) {
    if (at_ + k > n_) Bad();
    else at_ += k;
  }

 private:
  BYTE Bad() {
    ok_ = false;
    // Moving to the end is what makes the failure stick: later reads of one byte or more fail
    // their bounds test too.
    at_ = n_;
    return 0;
  }
  const BYTE* p_;
  DWORD n_;
  DWORD at_ = 0;
  bool ok_ = true;
};

// Decodes a 16-bit style template in stored order: header, optional font, items, then an optional
// PQEX tail with extended styles. *out is written only on success, so a caller's DialogT is
// untouched when this returns false.
bool Parse(const void* data, DWORD size, DialogT* out) {
  // 13 bytes is the fixed header: 4 for the style, 1 for the item count and 8 for the four
  // coordinates.
  if (!data || size < 13) return false;
  Reader r(static_cast<const BYTE*>(data), size);
  DialogT d;
  d.style = r.Dword();
  int count = r.Byte();
  // The cast through SHORT restores the sign, so a stored 0xFFFF becomes -1 and not 65535.
  d.x = SHORT(r.Word());
  d.y = SHORT(r.Word());
  d.cx = SHORT(r.Word());
  d.cy = SHORT(r.Word());
  d.menu = r.StrOrId(&d.menuId);
  d.cls = r.Str();
  d.caption = r.Str();
  // The point size and face name are present in the data only when DS_SETFONT is set. Reading them
  // without the flag would shift everything that follows.
  if (d.style & DS_SETFONT) {
    d.pointSize = r.Word();
    d.face = r.Str();
  }
  static const char* kClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  // Testing ok() here stops a large count on truncated data from adding blank items. The failure
  // itself is reported after the loop.
  for (int i = 0; i < count && r.ok(); ++i) {
    ItemT it;
    it.x = SHORT(r.Word());
    it.y = SHORT(r.Word());
    it.cx = SHORT(r.Word());
    it.cy = SHORT(r.Word());
    it.id = r.Word();
    it.style = r.Dword();
    DWORD at = r.at();
    BYTE b = r.Byte();
    // A byte from 0x80 to 0x85 selects a predefined class, so 0x82 gives STATIC. Higher values are
    // rejected because they would index past the table.
    if (b >= 0x80) {
      if (b > 0x85) return false;
      it.cls = kClasses[b - 0x80];
    } else {
      // A class name: read it from where the byte was.
      Reader back = r;
      (void)back;
      (void)at;
      // The first letter was already consumed as b, so it is put back in front of the rest: 'E'
      // followed by "DIT" gives "EDIT". When b is zero the name is empty and no further string is
      // read.
      std::string rest = b ? std::string(1, char(b)) + r.Str() : std::string();
      it.cls = rest;
    }
    it.text = r.StrOrId(&it.textId);
    // A length byte precedes the item's creation data, which is stepped over so that the next item
    // starts in the right place.
    BYTE extra = r.Byte();
    r.Skip(extra);
    d.items.push_back(it);
  }
  if (!r.ok()) return false;
  // The tail is optional. Without the tag the extended styles stay 0 and the weight stays
  // FW_NORMAL; once the tag is there, a truncated tail makes the whole parse fail.
  if (r.Has("PQEX")) {
    r.Skip(4);
    d.exStyle = r.Dword();
    d.weight = r.Word();
    d.italic = r.Byte() != 0;
    r.Byte();
    for (ItemT& it : d.items) {
      it.exStyle = r.Dword();
      r.Dword();
    }
    if (!r.ok()) return false;
  }
  *out = d;
  return true;
}

// ---- Dialog state -----------------------------------------------------------------

struct Dialog {
  // Everything below lives from the window's creation to WM_NCDESTROY, where the map entry is
  // erased.
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  // True only for a font made from the template. The stock font used otherwise must not be deleted
  // with the dialog.
  bool ownFont = false;
  // With 4 and 8 a dialog unit equals one pixel, since the mappings divide by 4 across and by 8
  // down.
  int baseX = 4, baseY = 8;
  int result = 0;
  bool ended = false;
  bool modal = false;
  // Zero means no default is recorded, and DefaultButton then asks the children.
  WORD defId = 0;
  HWND focus = nullptr;
  // The modal loop's own flag: it outlives the dialog, which may be
  // destroyed while the loop runs.
  volatile bool* stop = nullptr;
  // Points, like stop, at a local of the modal function's frame, so both are set to null before
  // that function returns.
  int* resultOut = nullptr;
};

// The map owns the Dialog objects. It is allocated once and never freed, so lookups stay valid
// even while static objects are being destroyed at exit.
std::map<HWND, std::unique_ptr<Dialog>>& Dialogs() {
  static auto* m = new std::map<HWND, std::unique_ptr<Dialog>>;
  return *m;
}

// Returns a borrowed pointer that dies with the window. Look it up again after sending a message,
// because a handler may destroy the dialog.
Dialog* FindDialog(HWND h) {
  auto it = Dialogs().find(h);
  return it == Dialogs().end() ? nullptr : it->second.get();
}

// Made by CreateDialog before the window exists; taken by WM_NCCREATE... the
// window procedure finds it through this while the window is being made.
Dialog* g_creating = nullptr;

// Dialog units: a quarter of the average width, an eighth of the height.
// Measuring shapes the alphabet, and a program's forms share a few fonts:
// kept per font description and screen resolution, which decide them.
struct BaseUnits {
  int x = 4, y = 8;
};

// Returns the cached units for this font and resolution, or measures and stores them. The lock is
// not held while measuring, so two threads may both measure the same font; they then store equal
// results.
BaseUnits BaseUnitsOf(HFONT font) {
  static std::mutex m;
  static auto* known = new std::map<std::string, BaseUnits>;
  HDC dc = PelquinScreenDC();
  LOGFONT lf{};
  std::string key;
  // If the font can't be described, the key stays empty and the result is measured without being
  // cached. Otherwise different fonts would share one entry.
  if (GetObject(font, sizeof lf, &lf) == int(sizeof lf)) {
    const int fields[] = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight,
                          lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                          lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily, GetDeviceCaps(dc, LOGPIXELSY)};
    for (int f : fields) key += std::to_string(f) + ',';
    key.append(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
  }
  if (!key.empty()) {
    std::lock_guard lock(m);
    if (auto it = known->find(key); it != known->end()) {
      DeleteDC(dc);
      return it->second;
    }
  }
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE sz{};
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint(dc, alphabet, 52, &sz);
  SelectObject(dc, old);
  DeleteDC(dc);
  BaseUnits units;
  // The 52 letters' width divided by 26 is twice the average width, and adding 1 before halving
  // rounds it. A width of 364 gives 14, then 15 / 2 = 7. The minimum of 1 keeps the mapping from
  // collapsing to zero.
  units.x = std::max(1, int((sz.cx / 26 + 1) / 2));
  units.y = std::max(1, int(tm.tmHeight));
  if (!key.empty()) {
    std::lock_guard lock(m);
    (*known)[key] = units;
  }
  return units;
}

bool IsTabStop(HWND h) {
  DWORD s = DWORD(GetWindowLong(h, GWL_STYLE));
  // Styles, not visibility: a dialog not yet shown still has its tab order.
  return (s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

std::vector<HWND> Children(HWND dlg) {
  std::vector<HWND> v;
  for (HWND k = GetWindow(dlg, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) v.push_back(k);
  return v;
}

// A recorded id takes precedence, even if no child has it, in which case the result is null. Only
// when no id is recorded does the first child that reports itself as default win.
HWND DefaultButton(HWND dlg) {
  Dialog* d = FindDialog(dlg);
  if (d && d->defId) return GetDlgItem(dlg, d->defId);
  for (HWND k : Children(dlg))
    if (SendMessage(k, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return k;
  return nullptr;
}

bool IsPlainPushButton(HWND h) {
  char cls[16] = "";
  GetClassName(h, cls, sizeof cls);
  if (lstrcmpi(cls, "BUTTON") != 0) return false;
  const UINT t = UINT(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK;
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON;
}

// A focused push button looks like the default (Return presses it); when
// the focus leaves the push buttons, the dialog's default gets the look back.
void FocusMoved(HWND to) {
  HWND dlg = GetParent(to);
  Dialog* d = FindDialog(dlg);
  if (!d) return;
  HWND def = d->defId ? GetDlgItem(dlg, d->defId) : nullptr;
  HWND shown = IsPlainPushButton(to) ? to : def;
  // Old default looks are removed before the new one is given, so two buttons don't show it at
  // once. Checking the current style first avoids needless restyling.
  for (HWND k : Children(dlg))
    if (k != shown && IsPlainPushButton(k) && (GetWindowLong(k, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      SendMessage(k, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (shown && IsPlainPushButton(shown) && (GetWindowLong(shown, GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON)
    SendMessage(shown, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The dialog manager's focus: an edit reached so has all its text selected.
void FocusItem(HWND to) {
  SetFocus(to);
  // Focus is checked again because a handler run by SetFocus may have moved it elsewhere. The
  // range is packed in lParam in the 16-bit form: start 0, end -1, meaning the whole text.
  if (GetFocus() == to && (SendMessage(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessage(to, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

// Sends the command as if the button had been clicked. A disabled item blocks it, but a missing
// one does not: Escape still delivers IDCANCEL to a dialog without a Cancel button, with a null
// handle.
void Command(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  if (item && !IsWindowEnabled(item)) return;
  SendMessage(dlg, WM_COMMAND, (WPARAM)id, MAKELPARAM(HandleValue(item), BN_CLICKED));
}

// The control whose text underlines ch ("&N"): a label gives the focus to
// the next control, a button is pressed.
bool Mnemonic(HWND dlg, char ch) {
  if (!ch || ch == ' ') return false;
  char want = char(std::tolower((unsigned char)ch));
  for (HWND k : Children(dlg)) {
    DWORD st = DWORD(GetWindowLong(k, GWL_STYLE));
    if (!(st & WS_VISIBLE) || (st & WS_DISABLED)) continue;
    char text[256];
    GetWindowText(k, text, sizeof text);
    bool hit = false;
    for (const char* p = text; *p; ++p) {
      if (*p != '&') continue;
      // A doubled ampersand is a literal one, so both are passed over. In "R&&D &Next" the
      // mnemonic is N.
      if (p[1] == '&') {
        ++p;
        continue;
      }
      // The first single ampersand decides, and later ones are not looked at.
      hit = p[1] && std::tolower((unsigned char)p[1]) == want;
      break;
    }
    if (!hit) continue;
    LRESULT code = SendMessage(k, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
      if (HWND next = GetNextDlgTabItem(dlg, k, FALSE)) SetFocus(next);
    } else if (code & DLGC_BUTTON) {
      SetFocus(k);
      // Push buttons are reported to the dialog directly as a command. Check boxes and radio
      // buttons get a click, so that they change their own state too.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) Command(dlg, GetDlgCtrlID(k));
      else SendMessage(k, BM_CLICK, 0, 0);
    } else {
      SetFocus(k);
    }
    return true;
  }
  return false;
}

// Handles one message for the dialog. FALSE means the message belongs to some other window and the
// caller must dispatch it; TRUE means it was consumed or has already been dispatched here. A break
// in the key switch leads to normal dispatch, which is how a control keeps the keys it asked for.
BOOL DialogKeys(HWND dlg, LPMSG msg) {
  if (!msg || !(msg->hwnd == dlg || IsChild(dlg, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = msg->hwnd ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg) : 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        // A negative key state means Shift is down, so the search runs backward.
        if (HWND next = GetNextDlgTabItem(dlg, msg->hwnd, GetKeyState(VK_SHIFT) < 0)) FocusItem(next);
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        // A focused push button is pressed; else the default button; else IDOK.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          Command(dlg, GetDlgCtrlID(msg->hwnd));
          return TRUE;
        }
        DWORD def = DWORD(SendMessage(dlg, DM_GETDEFID, 0, 0));
        // The high word tells a real default id from the plain 0 returned when there is none; in
        // that case Return sends IDOK.
        Command(dlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
        return TRUE;
      }
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        Command(dlg, IDCANCEL);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        // Arrows move within a group; a radio button moved to is chosen.
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
        HWND next = GetNextDlgGroupItem(dlg, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (next && next != msg->hwnd) {
          SetFocus(next);
          if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      default:
        break;
    }
  }
  if (msg->message == WM_SYSCHAR || msg->message == WM_CHAR) {
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
    // A control that wants characters receives plain typing, so letters typed into an edit don't
    // trigger mnemonics. Alt combinations arrive as WM_SYSCHAR and are tried as mnemonics
    // regardless.
    bool wantsChars = msg->message == WM_CHAR && (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS));
    if (!wantsChars && Mnemonic(dlg, char(msg->wParam))) return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

// Gives the program's dialog procedure the first look at a message and passes it to DefDlgProc if
// the procedure returns FALSE.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* d = FindDialog(hwnd);
  // The first message comes before CreateWindowEx has returned a handle, so the waiting state is
  // attached here. Ownership passes to the map, and clearing g_creating tells the creator that
  // this happened.
  if (!d && g_creating) {
    Dialogs()[hwnd].reset(g_creating);
    d = g_creating;
    g_creating = nullptr;
  }
  if (d && d->proc) {
    BOOL handled = d->proc(hwnd, msg, wp, lp);
    d = FindDialog(hwnd);
    if (handled) {
      switch (msg) {
        case WM_CTLCOLOR:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
          // For these messages the procedure's return value is itself the answer, such as a brush
          // or an item index. Other handled messages answer through DWL_MSGRESULT.
          return handled;
        default:
          // The procedure may have destroyed the window while handling the message, and its extra
          // bytes are then gone.
          return IsWindow(hwnd) ? GetWindowLong(hwnd, DWL_MSGRESULT) : 0;
      }
    }
  }
  return DefDlgProc(hwnd, msg, wp, lp);
}

// Runs its body once, before the first dialog is created: it registers the control classes,
// installs the keyboard and focus hooks, and registers the dialog class.
void RegisterDialogClass() {
  static bool done = false;
  if (done) return;
  done = true;
  PelquinRegisterControlClasses();
  PelquinSetDialogMessageHandler(DialogKeys);
  pelquin::SetFocusWatcher(FocusMoved);
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = DialogWndProc;
  // Reserves the per-window bytes in which DWL_MSGRESULT is kept.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
  wc.lpszClassName = "#32770";
  RegisterClass(&wc);
}

}  // namespace

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* d = FindDialog(hwnd);
  switch (msg) {
    case WM_CLOSE:
      Command(hwnd, IDCANCEL);
      return 0;
    case DM_GETDEFID: {
      HWND b = DefaultButton(hwnd);
      if (d && d->defId) return MAKELRESULT(d->defId, DC_HASDEFID);
      return b ? MAKELRESULT(GetDlgCtrlID(b), DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      if (!d) return FALSE;
      // The old default has to be found before defId changes, because DefaultButton reads that
      // field.
      HWND old = DefaultButton(hwnd);
      if (old) SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      d->defId = WORD(wp);
      if (HWND b = GetDlgItem(hwnd, int(wp)); b && (SendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_ERASEBKGND: {
      // The dialog's face has the colour the dialog answers for itself, as
      // its controls have theirs: one surface.
      HDC dc = (HDC)wp;
      // The dialog asks itself for the brush, so a procedure that answers WM_CTLCOLOR also colours
      // the background. A null brush leaves the erasing to DefWindowProc.
      HBRUSH br = dc ? (HBRUSH)SendMessage(hwnd, WM_CTLCOLOR, wp, MAKELPARAM(HandleValue(hwnd), CTLCOLOR_DLG)) : nullptr;
      if (!br) return DefWindowProc(hwnd, msg, wp, lp);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, br);
      return 1;
    }
    case WM_GETFONT:
      return d ? (LRESULT)d->font : 0;
    case WM_SETFOCUS: {
      HWND to = d && d->focus && IsWindow(d->focus) ? d->focus : GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (to) SetFocus(to);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero low word means wParam is the window to focus. Otherwise wParam is a direction:
      // zero for the next tab stop, nonzero for the previous one.
      HWND to = LOWORD(lp) ? (HWND)wp : GetNextDlgTabItem(hwnd, GetFocus(), wp != 0);
      if (to) FocusItem(to);
      return 0;
    }
    case WM_NCDESTROY: {
      auto it = Dialogs().find(hwnd);
      if (it != Dialogs().end()) {
        // Lets a modal loop end even if the dialog is destroyed without EndDialog. This must come
        // before the erase, which frees the object holding the pointer.
        if (it->second->stop) *it->second->stop = true;
        if (it->second->ownFont) DeleteObject(it->second->font);
        Dialogs().erase(it);
      }
      return DefWindowProc(hwnd, msg, wp, lp);
    }
    default:
      return DefWindowProc(hwnd, msg, wp, lp);
  }
}

// Walks the direct children in z-order and wraps around. A null or unknown control starts from the
// first child, or from the last when going backward. If there is no tab stop, control itself comes
// back, which may be null.
HWND GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous) {
  std::vector<HWND> kids = Children(dlg);
  if (kids.empty()) return nullptr;
  int n = int(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[size_t(i)] == control) at = i;
  for (int k = 1; k <= n; ++k) {
    // The extra + n keeps the index from going negative: with n = 5 and at = 0, one step back
    // gives (-1 + 5) % 5 = 4.
    int i = at < 0 ? (previous ? n - k : k - 1) : ((at + (previous ? -k : k)) % n + n) % n;
    if (IsTabStop(kids[size_t(i)])) return kids[size_t(i)];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous) {
  std::vector<HWND> kids = Children(dlg);
  auto it = std::find(kids.begin(), kids.end(), control);
  if (it == kids.end()) return nullptr;
  size_t i = size_t(it - kids.begin());
  // A group runs from a child with WS_GROUP up to, but not including, the next child with that
  // style. The ends of the child list also bound it.
  size_t start = i, end = i;
  while (start > 0 && !(GetWindowLong(kids[start], GWL_STYLE) & WS_GROUP)) --start;
  while (end + 1 < kids.size() && !(GetWindowLong(kids[end + 1], GWL_STYLE) & WS_GROUP)) ++end;
  size_t len = end - start + 1;
  for (size_t k = 1; k <= len; ++k) {
    // Steps stay inside the group and wrap. For a group at 2 to 4 with i = 4, the next index is 2
    // + (2 + 1) % 3 = 2. The last step returns to the control itself.
    size_t j = start + ((i - start) + (previous ? len - k : k)) % len;
    DWORD st = DWORD(GetWindowLong(kids[j], GWL_STYLE));
    if ((st & WS_VISIBLE) && !(st & WS_DISABLED)) return kids[j];
  }
  return control;
}

// Builds a modeless dialog: parse, font, units, window, children, default button, WM_INITDIALOG,
// and last of all showing it. Returns null if the template is bad, if the window or a child can't
// be made, or if the dialog is gone after WM_INITDIALOG.
HWND PelquinCreateDialogIndirect(HINSTANCE inst, const void* data, DWORD size, HWND parent, DLGPROC proc,
                                 LPARAM param) {
  DialogT t;
  if (!Parse(data, size, &t)) return nullptr;
  RegisterDialogClass();
  auto* d = new Dialog;
  d->proc = proc;
  if (t.style & DS_SETFONT) {
    HDC screen = PelquinScreenDC();
    // Converts points to pixels, with 36 added to round to nearest: 8 points at 96 per inch is
    // (768 + 36) / 72 = 11. The negative height passed to CreateFont asks for character height,
    // not cell height.
    int px = (t.pointSize * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72;
    DeleteDC(screen);
    d->font = CreateFont(-px, 0, 0, 0, t.weight, t.italic, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, t.face.c_str());
    d->ownFont = d->font != nullptr;
  }
  if (!d->font) d->font = (HFONT)GetStockObject(SYSTEM_FONT);
  const BaseUnits units = BaseUnitsOf(d->font);
  d->baseX = units.x;
  d->baseY = units.y;
  // With a base width of 7, a template width of 40 becomes 40 * 7 / 4 = 70 pixels. Multiplying
  // first keeps the precision that dividing first would lose.
  auto mapX = [&](int v) { return v * d->baseX / 4; };
  auto mapY = [&](int v) { return v * d->baseY / 8; };
  RECT rc{0, 0, mapX(t.cx), mapY(t.cy)};
  // The window is created hidden so that it doesn't appear before its children exist and
  // WM_INITDIALOG has run.
  DWORD style = t.style & ~WS_VISIBLE;
  // The template gives the client area, so the frame, caption and menu bar are added around it.
  AdjustWindowRectEx(&rc, style, t.menuId >= 0 || !t.menu.empty(), t.exStyle);
  int x = mapX(t.x), y = mapY(t.y);
  if (parent && !(t.style & WS_CHILD) && !(t.style & DS_ABSALIGN)) {
    // Template coordinates are relative to the parent's client area, while a window that is not a
    // child is placed in screen coordinates.
    POINT p{x, y};
    ClientToScreen(parent, &p);
    x = p.x;
    y = p.y;
  }
  HMENU menu = nullptr;
  if (t.menuId >= 0) menu = LoadMenu(inst, MAKEINTRESOURCE(t.menuId));
  else if (!t.menu.empty()) menu = LoadMenu(inst, t.menu.c_str());
  g_creating = d;
  const char* cls = t.cls.empty() ? "#32770" : t.cls.c_str();
  HWND dlg = CreateWindowEx(t.exStyle, cls, t.caption.c_str(), style, x, y, rc.right - rc.left, rc.bottom - rc.top,
                            parent, menu, inst, nullptr);
  if (g_creating) {
    // A class of its own that never called DefDlgProc still gets the state.
    if (dlg) Dialogs()[dlg].reset(g_creating);
    else delete g_creating;
    g_creating = nullptr;
  }
  if (!dlg) return nullptr;
  SendMessage(dlg, WM_SETFONT, (WPARAM)d->font, FALSE);
  for (const ItemT& it : t.items) {
    std::string text = it.text;
    // A numeric text is handed to the control in "#number" form, so ordinal 5 becomes "#5".
    if (it.textId >= 0) text = "#" + std::to_string(it.textId);
    // Template order is z-order, first on top: the order of Tab and of groups.
    HWND h = pelquin::CreateChildBehind(it.exStyle, it.cls.c_str(), text.c_str(), it.style | WS_CHILD, mapX(it.x),
                                        mapY(it.y), mapX(it.cx), mapY(it.cy), dlg, (HMENU)(uintptr_t)it.id, inst);
    // One control that can't be created fails the whole dialog. Destroying the dialog also removes
    // the children already made.
    if (!h) {
      DestroyWindow(dlg);
      return nullptr;
    }
    SendMessage(h, WM_SETFONT, (WPARAM)d->font, FALSE);
  }
  // The template's default push button is the dialog's default, whichever
  // button looks like it while the focus is on another.
  if (Dialog* made = FindDialog(dlg); made && !made->defId)
    for (HWND k : Children(dlg))
      if (IsPlainPushButton(k) && (GetWindowLong(k, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        made->defId = WORD(GetDlgCtrlID(k));
        break;
      }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  // A TRUE answer asks for the default focus; FALSE means the procedure has placed the focus
  // itself. The first control is checked again because the procedure may have destroyed it.
  if (SendMessage(dlg, WM_INITDIALOG, (WPARAM)first, param) && first && IsWindow(first)) FocusItem(first);
  if (!IsWindow(dlg)) return nullptr;
  if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const void* data, HWND parent, DLGPROC proc, LPARAM param) {
  // Without a size the template is read up to 64K, as a 16-bit segment held.
  return PelquinCreateDialogIndirect(inst, data, 0xFFFF, parent, proc, param);
}

HWND CreateDialogIndirect(HINSTANCE inst, const void* data, HWND parent, DLGPROC proc) {
  return CreateDialogIndirectParam(inst, data, parent, proc, 0);
}

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  HRSRC r = FindResource(inst, name, RT_DIALOG);
  if (!r) return nullptr;
  const void* p = LockResource(LoadResource(inst, r));
  return PelquinCreateDialogIndirect(inst, p, SizeofResource(inst, r), parent, proc, param);
}

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
  return CreateDialogParam(inst, name, parent, proc, 0);
}

namespace {

struct Modal {
  HWND dlg;
  HWND owner;
  bool idleMsg;
};

// Runs before normal dispatch. The message filter hook goes first and can swallow the message, and
// it may also destroy the dialog, hence the window check before the keyboard handling.
BOOL ModalPre(LPMSG msg, void* ctx) {
  auto* m = static_cast<Modal*>(ctx);
  if (CallMsgFilter(msg, MSGF_DIALOGBOX)) return TRUE;
  if (!IsWindow(m->dlg)) return FALSE;
  return IsDialogMessage(m->dlg, msg);
}

BOOL ModalIdle(LONG count, void* ctx) {
  auto* m = static_cast<Modal*>(ctx);
  // The owner is told on the first idle pass, when count is 0, and not on later passes.
  // DS_NOIDLEMSG in the template turns this off.
  if (count == 0 && m->idleMsg && m->owner && IsWindow(m->dlg))
    SendMessage(m->owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)HandleValue(m->dlg));
  return FALSE;
}

}  // namespace

// Creates the dialog, disables its owner and runs a message loop until stop is set, then tears
// everything down. Returns the value given to EndDialog, or -1 if the dialog could not be created
// or was destroyed without EndDialog.
int PelquinDialogBoxIndirect(HINSTANCE inst, const void* data, DWORD size, HWND parent, DLGPROC proc,
                             LPARAM param) {
  DialogT t;
  if (!Parse(data, size, &t)) return -1;
  // The owner is the top-level window of the parent, disabled while the box runs.
  HWND owner = parent;
  while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  std::vector<BYTE> copy(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  // Shown by us after WM_INITDIALOG, and modal.
  DWORD style = t.style;
  // The style is the template's first field, stored little-endian, so it is patched byte by byte.
  // The change goes into a copy because the caller's template must stay as it was.
  copy[0] = BYTE(style & ~WS_VISIBLE);
  copy[1] = BYTE((style & ~WS_VISIBLE) >> 8);
  copy[2] = BYTE((style & ~WS_VISIBLE) >> 16);
  copy[3] = BYTE((style & ~WS_VISIBLE) >> 24);
  HWND dlg = PelquinCreateDialogIndirect(inst, copy.data(), size, owner, proc, param);
  if (!dlg) return -1;
  Dialog* d = FindDialog(dlg);
  if (!d) return -1;
  d->modal = true;
  // Remembered so that an owner that was already disabled is not enabled when the box closes.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // EndDialog may already have been called during WM_INITDIALOG, before these pointers were set.
  // Starting from the stored state then skips the loop and keeps the result.
  volatile bool stop = d->ended;
  int result = d->ended ? d->result : -1;
  d->stop = &stop;
  d->resultOut = &result;
  if (!stop) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    Modal m{dlg, owner, !(t.style & DS_NOIDLEMSG)};
    PelquinRunMessageLoop(ModalIdle, &m, ModalPre, &m, &stop);
  }
  // The dialog may have been destroyed inside the loop, so it is looked up again. If it survives,
  // its pointers to this frame's locals are cleared before the window is destroyed.
  if ((d = FindDialog(dlg))) {
    d->stop = nullptr;
    d->resultOut = nullptr;
  }
  // The owner is enabled before the dialog goes away; otherwise the system could not activate it
  // and might pick another program's window.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    ShowWindow(dlg, SW_HIDE);
    DestroyWindow(dlg);
  }
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

int DialogBoxIndirectParam(HINSTANCE inst, const void* data, HWND parent, DLGPROC proc, LPARAM param) {
  return PelquinDialogBoxIndirect(inst, data, 0xFFFF, parent, proc, param);
}

int DialogBoxIndirect(HINSTANCE inst, const void* data, HWND parent, DLGPROC proc) {
  return DialogBoxIndirectParam(inst, data, parent, proc, 0);
}

int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  HRSRC r = FindResource(inst, name, RT_DIALOG);
  if (!r) return -1;
  const void* p = LockResource(LoadResource(inst, r));
  return PelquinDialogBoxIndirect(inst, p, SizeofResource(inst, r), parent, proc, param);
}

int DialogBox(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
  return DialogBoxParam(inst, name, parent, proc, 0);
}

// Records the result and asks the modal loop to stop, but destroys nothing: the modal function
// does that once its loop returns. A modeless dialog is merely hidden and still needs
// DestroyWindow from its owner.
BOOL EndDialog(HWND dlg, int result) {
  Dialog* d = FindDialog(dlg);
  if (!d) return FALSE;
  d->result = result;
  d->ended = true;
  if (d->resultOut) *d->resultOut = result;
  if (d->stop) *d->stop = true;
  if (!d->modal) ShowWindow(dlg, SW_HIDE);
  PostMessage(dlg, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

// Converts dialog units to pixels in place, with the same formula used for the controls. With base
// units 7 and 16, the point (8, 8) becomes (14, 16).
void MapDialogRect(HWND dlg, LPRECT r) {
  Dialog* d = FindDialog(dlg);
  if (!d || !r) return;
  r->left = r->left * d->baseX / 4;
  r->right = r->right * d->baseX / 4;
  r->top = r->top * d->baseY / 8;
  r->bottom = r->bottom * d->baseY / 8;
}

// ---- Item helpers -------------------------------------------------------------------

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetDlgItem(dlg, id);
  return h ? SendMessage(h, msg, wp, lp) : 0;
}

UINT GetDlgItemText(HWND dlg, int id, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  // Emptied first, so a missing control leaves the caller with an empty string.
  buf[0] = 0;
  HWND h = GetDlgItem(dlg, id);
  return h ? UINT(SendMessage(h, WM_GETTEXT, (WPARAM)size, (LPARAM)buf)) : 0;
}

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
  if (HWND h = GetDlgItem(dlg, id)) SendMessage(h, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

// Returns 0 both for a real zero and for a failure; *translated tells them apart. Blanks around
// the number are accepted, but other trailing text is not: " 42 " gives 42, while "42px" fails.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buf[64];
  if (!GetDlgItemText(dlg, id, buf, sizeof buf)) return 0;
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (isSigned && *p == '-') {
    neg = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + unsigned(*p++ - '0');
    // Checking after every digit also keeps v from overflowing on a long run of digits.
    if (v > 0xFFFFFFFFull) return 0;  // too big: not translated
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  // UINT is 32 bits here: speeds such as 115200 must come through.
  if (isSigned ? (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) : v > 0xFFFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  // Negative values come back in two's complement, so "-5" gives 0xFFFFFFFB, which the caller
  // casts to int.
  return neg ? UINT(-int(v)) : UINT(v);
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  char buf[16];
  if (isSigned) std::snprintf(buf, sizeof buf, "%d", int(value));
  else std::snprintf(buf, sizeof buf, "%u", value);
  SetDlgItemText(dlg, id, buf);
}

void CheckDlgButton(HWND dlg, int id, UINT check) { SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0); }

// A missing control yields 0, the same as an unchecked button.
UINT IsDlgButtonChecked(HWND dlg, int id) { return UINT(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0)); }

void CheckRadioButton(HWND dlg, int first, int last, int check) {
  // The bounds may come in either order, and gaps in the id range are skipped. If check lies
  // outside the range, the existing buttons in it are all cleared.
  for (int id = std::min(first, last); id <= std::max(first, last); ++id)
    if (GetDlgItem(dlg, id)) CheckDlgButton(dlg, id, id == check ? BST_CHECKED : BST_UNCHECKED);
}

// ---- Accelerators ----------------------------------------------------------------------

int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg) {
  if (!hwnd || !msg) return 0;
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  // The first call, with no buffer, gets the count, and the second fills a vector of that size.
  int n = PelquinAcceleratorEntries(accel, nullptr, 0);
  if (n <= 0) return 0;
  std::vector<ACCEL> entries(static_cast<size_t>(n));
  PelquinAcceleratorEntries(accel, entries.data(), n);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = (msg->lParam & 0x20000000) != 0 || GetKeyState(VK_MENU) < 0;
  for (const ACCEL& a : entries) {
    if (a.fVirt & FVIRTKEY) {
      if (!key || a.key != (msg->wParam & 0xFFFF)) continue;
      // Modifiers must match exactly: an entry for Ctrl+S does not fire for Ctrl+Shift+S.
      if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt)
        continue;
    } else {
      if (!chr || a.key != (msg->wParam & 0xFF)) continue;
      // Shift and Ctrl are not compared here because the character already reflects them: Shift+A
      // arrives as 'A'.
      if (bool(a.fVirt & FALT) != alt) continue;
    }
    // Win16 form: the command id, lParam 1 in the high word for an accelerator.
    SendMessage(hwnd, WM_COMMAND, a.cmd, MAKELPARAM(0, 1));
    return 1;
  }
  return 0;
}
