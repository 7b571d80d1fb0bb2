// EDIT: single-line over QLineEdit, multi-line over QPlainTextEdit.  Typed
// characters arrive as WM_CHAR through the window procedure; only what the
// procedure lets through reaches the widget.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstring>

#include "ctl/ctl_internal.h"
#include "user/user_internal.h"
#include "gdi/gdi_internal.h"
#include "internal/surface.h"

namespace pelquin::ctl {

namespace {

// This stands in for a limit of 0 in Replace and is the least that WM_SETTEXT and the widget's
// maximum length allow. A limit of 10 therefore holds typing to 10 characters while a program may
// still set 30000.
constexpr int kDefaultLimit = 30000;

// A negative n means the text ends in a zero. WM_CHAR passes 1, because its single byte has no
// zero after it.
QString ToQ(const char* s, int n = -1) {
  if (!s) return QString();
  return gdi::DecodeAnsi(s, n < 0 ? int(std::strlen(s)) : n);
}
// One character above 0xFF turns the whole string into UTF-8; otherwise each character is one
// Latin-1 byte. "é" alone is one byte, but next to "€" it takes two.
std::string FromQ(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return s.toStdString();
  return s.toLatin1().toStdString();
}

struct EditView {
  QLineEdit* line = nullptr;
  QPlainTextEdit* multi = nullptr;
};

// At most one member is set, and neither is when the control is unknown or its widget has been
// destroyed. Handlers may therefore test line and multi without testing c first.
EditView View(Control* c) {
  EditView v;
  if (!c || !c->widget) return v;
  v.line = qobject_cast<QLineEdit*>(c->widget.data());
  v.multi = qobject_cast<QPlainTextEdit*>(c->widget.data());
  return v;
}

QString Text(const EditView& v) {
  if (v.line) return v.line->text();
  if (v.multi) return v.multi->toPlainText();
  return QString();
}

// Lines of a multi-line edit end in "\r\n" for the program, as in Windows.
std::string ProgramText(const EditView& v) {
  // The widget's text has a bare "\n" at line ends, so "a\nb" leaves here as four bytes.
  // WM_GETTEXT and WM_GETTEXTLENGTH both use this text, which keeps copy and length in step.
  std::string t = FromQ(Text(v));
  if (!v.multi) return t;
  std::string out;
  for (char ch : t) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// Without a selection both ends are the caret position, and callers take start == end to mean
// that. QLineEdit reports a selectionStart of -1 in that case, so it is asked first whether there
// is a selection. Offsets count a line end as one character.
void GetSel(const EditView& v, int* start, int* end) {
  *start = *end = 0;
  if (v.line) {
    if (v.line->hasSelectedText()) {
      *start = v.line->selectionStart();
      *end = *start + int(v.line->selectedText().size());
    } else {
      *start = *end = v.line->cursorPosition();
    }
  } else if (v.multi) {
    QTextCursor c = v.multi->textCursor();
    *start = c.selectionStart();
    *end = c.selectionEnd();
  }
}

void SetSel(const EditView& v, int start, int end) {
  int len = int(Text(v).size());
  if (start < 0) {
    // -1 start removes the selection.
    start = end = -1;
  }
  if (start == 0 && end == -1) end = len;
  start = std::clamp(start, -1, len);
  // A negative end means the end of the text: with 10 characters, (3, -1) selects 3 to 10 and (4,
  // 99) selects 4 to 10. A start of -1 survives its clamp, because the branches below read it as
  // "no selection".
  end = std::clamp(end < 0 ? len : end, 0, len);
  if (v.line) {
    if (start < 0) {
      v.line->deselect();
    } else {
      v.line->setSelection(start, end - start);
      if (start == end) v.line->setCursorPosition(start);
    }
  } else if (v.multi) {
    // textCursor() returns a copy, so the view changes only when setTextCursor hands it back. The
    // first setPosition moves anchor and caret together; KeepAnchor then stretches the selection
    // to the end.
    QTextCursor c = v.multi->textCursor();
    if (start < 0) {
      c.clearSelection();
    } else {
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
    }
    v.multi->setTextCursor(c);
  }
}

// Replaces the selection, keeping within the limit; false when nothing fit.
bool Replace(Control* c, const EditView& v, QString with) {
  int limit = c->limit > 0 ? c->limit : kDefaultLimit;
  int s, e;
  GetSel(v, &s, &e);
  int len = int(Text(v).size());
  // The selected characters are about to go, so their places count as free. With a limit of 10, a
  // full text and 3 characters selected, room is 10 - (10 - 3) = 3.
  int room = limit - (len - (e - s));
  bool cut = false;
  if (int(with.size()) > room) {
    // Room is negative when a program has set a text longer than the limit, hence the floor of 0.
    with = with.left(std::max(0, room));
    cut = true;
  }
  if (c->style & ES_UPPERCASE) with = with.toUpper();
  if (c->style & ES_LOWERCASE) with = with.toLower();
  if (v.multi) {
    with.replace("\r\n", "\n");
    // insertText replaces whatever the cursor has selected, so the multi-line branch needs neither
    // s nor e.
    QTextCursor cur = v.multi->textCursor();
    cur.insertText(with);
    v.multi->setTextCursor(cur);
  } else if (v.line) {
    with.remove('\r');
    with.remove('\n');
    QString t = v.line->text();
    t.replace(s, e - s, with);
    v.line->setText(t);
    // setText leaves the caret at the end, so it is put back behind the new text. Replacing 2 to 5
    // of "abcdefg" with "X" gives "abXfg" and a caret at 3.
    v.line->setCursorPosition(s + int(with.size()));
  }
  if (cut) Notify(c->hwnd, EN_MAXTEXT);
  // A plain deletion inserts nothing yet counts as done, because nothing was cut. Typing into a
  // full control gives false, and WM_CHAR then reports no change.
  return !with.isEmpty() || !cut;
}

// For edits that count as modifications. WM_SETTEXT sends the same two notifications itself,
// because it has to leave modified false.
void Changed(Control* c) {
  c->modified = true;
  Notify(c->hwnd, EN_UPDATE);
  Notify(c->hwnd, EN_CHANGE);
  Refresh(c->hwnd);
}

int LineCount(const EditView& v) { return v.multi ? v.multi->document()->blockCount() : 1; }

int LineIndex(const EditView& v, int line) {
  if (!v.multi) return line <= 0 ? 0 : -1;
  if (line < 0) line = v.multi->textCursor().blockNumber();
  QTextBlock b = v.multi->document()->findBlockByNumber(line);
  return b.isValid() ? b.position() : -1;
}

}  // namespace

// The control and its view are looked up afresh for each message, and both are empty until
// WM_CREATE has attached the widget. A case that breaks instead of returning goes on to Common and
// then to DefWindowProc.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  Control* c = Find(hwnd);
  EditView v = View(c);
  switch (msg) {
    case WM_CREATE: {
      QWidget* parent = WindowWidget(hwnd);
      if (!parent) return -1;
      DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      // At most 1023 bytes of the creation text reach the widget, since the buffer also holds the
      // ending zero.
      char buf[1024];
      GetWindowText(hwnd, buf, sizeof buf);
      QWidget* w;
      if (style & ES_MULTILINE) {
        auto* m = new QPlainTextEdit(parent);
        m->setPlainText(ToQ(buf));
        // Text wraps at the widget's width only when the style asks for neither a horizontal
        // scroll bar nor automatic horizontal scrolling.
        m->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
        m->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m->setReadOnly(style & ES_READONLY);
        w = m;
      } else {
        auto* l = new QLineEdit(parent);
        l->setText(ToQ(buf));
        l->setFrame(style & WS_BORDER);
        l->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD) l->setEchoMode(QLineEdit::Password);
        if (style & ES_RIGHT) l->setAlignment(Qt::AlignRight);
        else if (style & ES_CENTER) l->setAlignment(Qt::AlignHCenter);
        w = l;
      }
      Control* nc = Attach(hwnd, Kind::Edit, w);
      nc->ctlColor = CTLCOLOR_EDIT;
      // A nonzero password character does more than mark the field: WM_COPY and WM_CUT refuse
      // while it is set.
      if (style & ES_PASSWORD) nc->password = '*';
      return 0;
    }
    case WM_CHAR: {
      if (!c) return 0;
      unsigned ch = unsigned(wp & 0xFF);
      bool readOnly = c->style & ES_READONLY;
      if (ch == '\b') {
        if (readOnly) return 0;
        int s, e;
        GetSel(v, &s, &e);
        // With no selection, Backspace selects the character before the caret and deletes that: a
        // caret at 5 selects 4 to 5. At position 0 nothing changes and no notification goes out.
        if (s == e) {
          if (s == 0) return 0;
          SetSel(v, s - 1, s);
        }
        Replace(c, v, QString());
        Changed(c);
        return 0;
      }
      if (ch == '\r' || ch == '\n') {
        if (!v.multi || readOnly) return 0;
        Replace(c, v, QStringLiteral("\n"));
        Changed(c);
        return 0;
      }
      if (ch == '\t' && !v.multi) return 0;
      // Ctrl+C, Ctrl+V and Ctrl+X arrive as 3, 22 and 24. Copying stays possible in a read-only
      // edit, and other control codes such as Escape end here without becoming text.
      if (ch < 0x20 && ch != '\t') {
        // Control characters: the clipboard keys.
        if (ch == 3) SendMessage(hwnd, WM_COPY, 0, 0);
        else if (ch == 22 && !readOnly) SendMessage(hwnd, WM_PASTE, 0, 0);
        else if (ch == 24 && !readOnly) SendMessage(hwnd, WM_CUT, 0, 0);
        return 0;
      }
      if (readOnly) return 0;
      // This test comes after the control characters, so Backspace and the clipboard keys still
      // work in a number field.
      if ((c->style & ES_NUMBER) && (ch < '0' || ch > '9')) return 0;
      char byte = char(ch);
      if (Replace(c, v, ToQ(&byte, 1))) Changed(c);
      return 0;
    }
    case WM_KEYDOWN: {
      if (!c) return 0;
      int s, e;
      GetSel(v, &s, &e);
      int len = int(Text(v).size());
      bool shift = GetKeyState(VK_SHIFT) < 0;
      auto move = [&](int to) {
        to = std::clamp(to, 0, len);
        if (shift) {
          if (v.line) v.line->setSelection(s, to - s);
        } else {
          SetSel(v, to, to);
        }
      };
      switch (wp) {
        // Without Shift, an arrow key collapses a selection to its near edge instead of stepping
        // past it: with 2 to 5 selected, Left puts the caret at 2 and Right puts it at 5.
        case VK_LEFT: move((s == e || shift) ? (shift ? e : s) - 1 : s); break;
        case VK_RIGHT: move((s == e || shift) ? e + 1 : e); break;
        case VK_HOME: move(v.multi ? LineIndex(v, -1) : 0); break;
        case VK_END: move(len); break;
        case VK_DELETE:
          if (c->style & ES_READONLY) break;
          if (s == e) {
            if (s >= len) break;
            SetSel(v, s, s + 1);
          }
          Replace(c, v, QString());
          Changed(c);
          break;
        default: break;
      }
      return 0;
    }
    case WM_SETTEXT: {
      if (!c) break;
      // The default procedure gets the text as well, so the window's own record is updated along
      // with the widget.
      DefWindowProc(hwnd, msg, wp, lp);
      c->quiet = true;
      // The limit holds what the user types; a program may set a longer
      // text, up to what the control holds at all.
      QString t = ToQ(reinterpret_cast<const char*>(lp));
      if (int(t.size()) > std::max(c->limit, kDefaultLimit)) t = t.left(std::max(c->limit, kDefaultLimit));
      if (v.line) v.line->setText(t);
      if (v.multi) v.multi->setPlainText(QString(t).replace("\r\n", "\n"));
      // Quiet covers only the widget's update. It has to be off again before the two Notify calls
      // below.
      c->quiet = false;
      c->modified = false;
      Notify(hwnd, EN_UPDATE);
      Notify(hwnd, EN_CHANGE);
      Refresh(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!c) break;
      if (!lp || wp == 0) return 0;
      // A password field gives its text to no other program.
      if ((GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD) && pelquin::user::InInterProgramSendOf(hwnd, WM_GETTEXT)) {
        reinterpret_cast<char*>(lp)[0] = 0;
        return 0;
      }
      std::string t = ProgramText(v);
      // wp is the buffer's size including the zero: with wp 5, "hello" is copied as "hell" and the
      // result is 4.
      size_t n = std::min<size_t>(t.size(), size_t(wp) - 1);
      std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      if (!c) break;
      return LRESULT(ProgramText(v).size());
    case EM_GETSEL: {
      int s, e;
      GetSel(v, &s, &e);
      // Either pointer may be null. The packed return value has only 16 bits for each end, while
      // the pointers receive the full offsets.
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(s);
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(e);
      return MAKELRESULT(s, e);
    }
    // Each half is sign-extended, so a packed 0xFFFF becomes -1: no selection as a start, the end
    // of the text as an end.
    case EM_SETSEL:
      // Windows 3.1 packed both ends in lParam; wParam is "no scroll".
      SetSel(v, SHORT(LOWORD(lp)), SHORT(HIWORD(lp)));
      return TRUE;
    case EM_REPLACESEL:
      if (!c || !lp) return 0;
      if (Replace(c, v, ToQ(reinterpret_cast<const char*>(lp)))) Changed(c);
      return 0;
    case EM_LIMITTEXT:
      // The cap keeps a huge wp from turning negative when it becomes an int.
      if (c) c->limit = wp == 0 ? kDefaultLimit : int(std::min<WPARAM>(wp, 0x7FFFFFFE));
      // Typing is held to the limit by Replace; the widget only needs room
      // for what a program may set.
      if (v.line) v.line->setMaxLength(std::max(c->limit, kDefaultLimit));
      return 0;
    case EM_SETREADONLY:
      if (!c) return FALSE;
      // From the window's style as it is now (shown or hidden, enabled or
      // not), not as it was at creation.
      c->style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
      // WM_CHAR, WM_PASTE and others test the copy in c->style, so that copy and the window's
      // style must change together.
      if (wp) c->style |= ES_READONLY;
      else c->style &= ~ES_READONLY;
      SetWindowLong(hwnd, GWL_STYLE, LONG(c->style));
      if (v.line) v.line->setReadOnly(wp != 0);
      if (v.multi) v.multi->setReadOnly(wp != 0);
      Refresh(hwnd);
      return TRUE;
    case EM_GETMODIFY:
      return c && c->modified;
    case EM_SETMODIFY:
      if (c) c->modified = wp != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      if (!c) return 0;
      c->password = char(wp);
      if (v.line) v.line->setEchoMode(wp ? QLineEdit::Password : QLineEdit::Normal);
      Refresh(hwnd);
      return 0;
    case EM_GETPASSWORDCHAR:
      return c ? (unsigned char)c->password : 0;
    case EM_GETLINECOUNT:
      return LineCount(v);
    case EM_LINEINDEX:
      return LineIndex(v, int(SHORT(wp)));
    case EM_LINEFROMCHAR: {
      if (!v.multi) return 0;
      int pos = int(SHORT(wp));
      if (pos < 0) pos = v.multi->textCursor().selectionStart();
      return v.multi->document()->findBlock(pos).blockNumber();
    }
    case EM_LINELENGTH: {
      if (!v.multi) return LRESULT(Text(v).size());
      int pos = int(SHORT(wp));
      QTextBlock b = pos < 0 ? v.multi->textCursor().block() : v.multi->document()->findBlock(pos);
      // A block's length includes its separator: "abc" has length 4, and 3 is returned.
      return b.isValid() ? b.length() - 1 : 0;
    }
    case EM_GETLINE: {
      // The first word of the buffer is its size; the line is not ended by a zero.
      if (!lp) return 0;
      // The size has to be read before the copy, which overwrites this word.
      WORD size = *reinterpret_cast<WORD*>(lp);
      QString line;
      if (v.multi) {
        QTextBlock b = v.multi->document()->findBlockByNumber(int(wp));
        if (!b.isValid()) return 0;
        line = b.text();
      } else {
        line = Text(v);
      }
      std::string t = FromQ(line);
      size_t n = std::min<size_t>(t.size(), size);
      std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
      return LRESULT(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      // The vertical bar of a QPlainTextEdit counts lines, not pixels, so its value serves as a
      // line number.
      return v.multi ? v.multi->verticalScrollBar()->value() : 0;
    case EM_LINESCROLL:
      if (v.multi) v.multi->verticalScrollBar()->setValue(v.multi->verticalScrollBar()->value() + SHORT(LOWORD(lp)));
      return TRUE;
    case EM_CANUNDO:
      return v.line ? v.line->isUndoAvailable() : (v.multi ? v.multi->document()->isUndoAvailable() : FALSE);
    case EM_UNDO:
    case WM_UNDO:
      if (v.line) v.line->undo();
      if (v.multi) v.multi->undo();
      if (c) Changed(c);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      if (v.multi) v.multi->document()->clearUndoRedoStacks();
      return 0;
    case EM_SETTABSTOPS:
    case EM_FMTLINES:
      return TRUE;
    case WM_COPY:
      if (c && c->password) return 0;  // a password is never copied out
      if (v.line) v.line->copy();
      if (v.multi) v.multi->copy();
      return 0;
    case WM_CUT:
      if (!c || (c->style & ES_READONLY) || c->password) return 0;
      if (v.line) v.line->cut();
      if (v.multi) v.multi->cut();
      Changed(c);
      return 0;
    case WM_PASTE:
      if (!c || (c->style & ES_READONLY)) return 0;
      if (v.line) v.line->paste();
      if (v.multi) v.multi->paste();
      Changed(c);
      return 0;
    case WM_CLEAR:
      if (!c || (c->style & ES_READONLY)) return 0;
      Replace(c, v, QString());
      Changed(c);
      return 0;
    case WM_SETFOCUS:
      if (c) Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (c) Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // In a dialog, Enter then reaches a multi-line edit as a new line instead of pressing the
      // default button.
      if (c && (c->style & ES_MULTILINE)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    default:
      break;
  }
  if (Common(hwnd, msg, wp, lp, &r)) return r;
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace pelquin::ctl
