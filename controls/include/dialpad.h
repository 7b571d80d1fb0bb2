// The dial-pad edit: an edit field for a phone number that works with a
// dialog's dial-pad buttons.  A digit, phone-letter or dial-symbol key
// presses the matching button visibly (the button reports its click to the
// dialog as if clicked); the caret keys, Backspace and Delete edit the
// number; the field inserts nothing by itself.  After every key the dialog
// gets WM_PQ_DIALPADKEY with the key.
#pragma once

#include "afxwin.h"

// To the dialog after every key: wParam 0, lParam the key (its virtual key,
// or one of the DIALPAD_ codes for the shifted and comma keys).
#define WM_PQ_DIALPADKEY (WM_USER + 500)
#define DIALPAD_STAR 300
#define DIALPAD_POUND 301
#define DIALPAD_COMMA 302
#define DIALPAD_BANG 303

class CDialPadEdit : public CEdit {
 public:
  // buttons: 15 ids, the dialog's buttons for "0" to "9", "*", "#", ",",
  // "!" (the fifteenth is not used).
  CDialPadEdit(HWND dialog, const WORD* buttons);
  ~CDialPadEdit() override;

  void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly ? 1 : 0; }
  // Presses the character's button: it shows pressed and is released 50 ms
  // later on the tick clock, when it reports its click.  A character whose
  // button the dialog lacks is inserted instead; one without a button does
  // nothing.
  void PressDialButton(char ch);
  // Replaces the remembered selection with the character; the number holds
  // at most 99 characters (a further one only beeps).
  void InsertChar(char ch);
  // Keeps the current selection as the remembered one.
  void StoreSelection();
  // Deletes the remembered selection, or else the character before the caret.
  void DeleteBack();

  // The number's most characters.
  static constexpr int kMaxChars = 99;

 protected:
  // The refusal's sound (a test records it).
  virtual void Beep();

  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnTimer(UINT nIDEvent);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  WORD m_nSelStart = 0, m_nSelEnd = 0;
  WORD m_nButtons[15] = {};
  WORD m_bReadOnly = 0;
  WORD m_bExtendLeft = 0, m_bExtendRight = 0;
  HWND m_hDialog = nullptr;

 private:
  int ButtonIndex(char ch) const;
  void ReleaseButton();
  void Edit(int start, int end, const char* text, int caret);
  bool Shifted() const;
  void MoveCaret(int delta, bool extend);

  HWND m_hPressed = nullptr;  // the button shown pressed, until its timer
  bool m_bShift = false;      // Shift as this field saw it
};
