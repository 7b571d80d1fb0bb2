// The dial-pad edit.
#include "dialpad.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr UINT kPressTimer = 1;
constexpr UINT kPressMs = 50;
constexpr UINT kVkComma = 188;
const char kButtonChars[] = "0123456789*#,!";  // the first 14 of the table

// The phone-keypad digit of a letter.
char DigitOfLetter(char letter) {
  static const char kDigits[] = "22233344455566677778889999";
  const int i = std::toupper((unsigned char)letter) - 'A';
  return i >= 0 && i < 26 ? kDigits[i] : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialPadEdit, CEdit)
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDialPadEdit::CDialPadEdit(HWND dialog, const WORD* buttons) : m_hDialog(dialog) {
  if (buttons) std::memcpy(m_nButtons, buttons, sizeof m_nButtons);
}

CDialPadEdit::~CDialPadEdit() = default;

void CDialPadEdit::Beep() { ::MessageBeep(0); }

UINT CDialPadEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

int CDialPadEdit::ButtonIndex(char ch) const {
  const char* p = ch ? std::strchr(kButtonChars, ch) : nullptr;
  return p ? int(p - kButtonChars) : -1;
}

void CDialPadEdit::PressDialButton(char ch) {
  const int index = ButtonIndex(ch);
  if (index < 0) return;
  HWND button = m_hDialog ? ::GetDlgItem(m_hDialog, m_nButtons[index]) : nullptr;
  if (!button) {
    InsertChar(ch);
    return;
  }
  // A press still showing is finished first, so each key clicks once.
  ReleaseButton();
  ::SendMessage(button, WM_LBUTTONDOWN, 1, 0);
  // Released by a timer rather than a wait that runs messages: a key or a
  // close that comes meanwhile never finds this field or the button freed
  // under a running loop.
  if (m_hWnd && ::IsWindow(button)) {
    m_hPressed = button;
    ::SetTimer(m_hWnd, kPressTimer, kPressMs, nullptr);
  }
}

void CDialPadEdit::ReleaseButton() {
  if (m_hWnd) ::KillTimer(m_hWnd, kPressTimer);
  HWND button = m_hPressed;
  m_hPressed = nullptr;
  if (button && ::IsWindow(button)) ::SendMessage(button, WM_LBUTTONUP, 1, 0);
}

void CDialPadEdit::OnTimer(UINT nIDEvent) {
  if (nIDEvent == kPressTimer)
    ReleaseButton();
  else
    CEdit::OnTimer(nIDEvent);
}

void CDialPadEdit::OnDestroy() {
  if (m_hWnd) ::KillTimer(m_hWnd, kPressTimer);
  m_hPressed = nullptr;
  CEdit::OnDestroy();
}

void CDialPadEdit::Edit(int start, int end, const char* text, int caret) {
  SetSel(start, end, TRUE);
  ReplaceSel(text);
  SetSel(caret, caret, TRUE);
  m_nSelStart = m_nSelEnd = WORD(caret);
}

void CDialPadEdit::InsertChar(char ch) {
  if (!m_hWnd) return;
  const int length = GetWindowTextLength();
  int start = m_nSelStart, end = m_nSelEnd;
  if (start > end) std::swap(start, end);
  if (end > length) end = length;
  if (start > end) start = end;
  // The selection is replaced, so only what stays counts against the limit.
  if (length - (end - start) >= kMaxChars) {
    Beep();
    return;
  }
  const char text[2] = {ch, 0};
  Edit(start, end, text, start + 1);
  SetFocus();
}

void CDialPadEdit::StoreSelection() {
  if (!m_hWnd) return;
  int start = 0, end = 0;
  GetSel(start, end);
  m_nSelStart = WORD(start);
  m_nSelEnd = WORD(end);
}

void CDialPadEdit::DeleteBack() {
  if (!m_hWnd) return;
  int start = m_nSelStart, end = m_nSelEnd;
  if (start > end) std::swap(start, end);
  if (start == end) {
    if (start == 0) return;
    --start;
  }
  Edit(start, end, "", start);
}

bool CDialPadEdit::Shifted() const { return m_bShift || ::GetKeyState(VK_SHIFT) < 0; }

void CDialPadEdit::MoveCaret(int delta, bool extend) {
  int start = 0, end = 0;
  GetSel(start, end);
  const int length = GetWindowTextLength();
  if (!extend) {
    int at = (delta < 0 ? start : end) + delta;
    if (start != end) at = delta < 0 ? start : end;  // a selection collapses to its side
    at = at < 0 ? 0 : at > length ? length : at;
    m_bExtendLeft = m_bExtendRight = 0;
    SetSel(at, at, TRUE);
    return;
  }
  // The selection grows or shrinks on the side it was last extended.
  if (start == end) {
    m_bExtendLeft = delta < 0;
    m_bExtendRight = delta > 0;
  }
  if (m_bExtendLeft) {
    start += delta;
  } else {
    end += delta;
  }
  start = start < 0 ? 0 : start > length ? length : start;
  end = end < 0 ? 0 : end > length ? length : end;
  if (start > end) std::swap(start, end);
  SetSel(start, end, TRUE);
}

void CDialPadEdit::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_SHIFT) {
    m_bShift = true;
    return;
  }
  UINT key = nChar;
  const bool shift = Shifted();
  if (shift && nChar == '8') key = DIALPAD_STAR;
  else if (shift && nChar == '3') key = DIALPAD_POUND;
  else if (shift && nChar == '1') key = DIALPAD_BANG;
  else if (nChar == kVkComma) key = DIALPAD_COMMA;

  StoreSelection();
  int start = m_nSelStart, end = m_nSelEnd;
  if (start > end) std::swap(start, end);
  switch (key) {
    case VK_BACK:
      if (m_bReadOnly) {
        Beep();
      } else if (start != end) {
        Edit(start, end, "", start);  // a selection goes as Delete takes it
      } else if (start > 0) {
        Edit(start - 1, start, "", start - 1);
      }
      break;
    case VK_DELETE:
      if (m_bReadOnly) {
        Beep();
      } else if (start != end) {
        Edit(start, end, "", start);
      } else if (start < GetWindowTextLength()) {
        Edit(start, start + 1, "", start);
      }
      break;
    case VK_HOME:
      SetSel(0, 0, TRUE);
      break;
    case VK_END: {
      const int length = GetWindowTextLength();
      SetSel(length, length, TRUE);
      break;
    }
    case VK_LEFT:
    case VK_RIGHT:
      MoveCaret(key == VK_LEFT ? -1 : 1, shift);
      break;
    case DIALPAD_STAR: PressDialButton('*'); break;
    case DIALPAD_POUND: PressDialButton('#'); break;
    case DIALPAD_COMMA: PressDialButton(','); break;
    case DIALPAD_BANG: PressDialButton('!'); break;
    case VK_MULTIPLY: PressDialButton('*'); break;
    default:
      if (key >= '0' && key <= '9')
        PressDialButton(char(key));
      else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        PressDialButton(char('0' + (key - VK_NUMPAD0)));
      else if (key >= 'A' && key <= 'Z')
        PressDialButton(DigitOfLetter(char(key)));
      break;
  }
  if (m_hWnd) StoreSelection();
  if (m_hDialog && ::IsWindow(m_hDialog)) ::SendMessage(m_hDialog, WM_PQ_DIALPADKEY, 0, LPARAM(key));
}

void CDialPadEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_SHIFT) m_bShift = false;
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

// The field inserts nothing by itself: the buttons and InsertChar do.
void CDialPadEdit::OnChar(UINT, UINT, UINT) {}

void CDialPadEdit::OnKillFocus(CWnd* pNewWnd) {
  StoreSelection();
  CEdit::OnKillFocus(pNewWnd);
}
