// The spin control: an edit field with a small vertical scroll bar that
// steps an integer, a real number, a time of day or a date.  Dialog
// templates place it by its window class "CQSpin"; the class's first-message
// procedure attaches a CQSpin object that lives as long as its window.
#pragma once

#include "afxwin.h"

#define SPIN_STEPUP 100
#define SPIN_STEPDOWN 101

#define IDC_SPIN_SCROLL 100
#define IDC_SPIN_EDIT 101

enum SpinMode : WORD { SPIN_INTEGER = 0, SPIN_REAL = 1, SPIN_TIME = 2, SPIN_DATE = 3 };

struct SpinTime {
  BYTE hour, minute, second, hundredths;
};

struct SpinDate {
  BYTE day, month;
  WORD year;
  BYTE dayOfWeek;
};

class CQSpinEdit : public CEdit {
  DECLARE_DYNCREATE(CQSpinEdit)
 public:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()
};

class CQSpin : public CWnd {
  DECLARE_DYNCREATE(CQSpin)
 public:
  CQSpin();
  ~CQSpin() override;

  // Each page that holds spins registers the class while it exists; the
  // class goes only when the last registration is given back.
  static ATOM RegisterWndClass();
  static BOOL UnregisterWndClass();
  static int RegistrationCount();
  static LRESULT CALLBACK FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  void SetIntRange(CWnd* pNotify, int nMin, int nMax, int nValue, int nStep);
  void SetRealRange(CWnd* pNotify, float fMin, float fMax, float fValue, float fStep);
  void SetTimeDateMode(CWnd* pNotify, SpinMode mode);
  // The pointer is to an int (integer mode), float, SpinTime or SpinDate.
  void SetValue(const void* pValue);
  void GetValue(void* pValue) const;
  void UpdateText();
  BOOL ReadText();
  void StepUp();
  void StepDown();
  void Notify(UINT nCode);

  SpinMode GetMode() const { return m_nMode; }
  int GetIntMin() const { return m_nMin; }
  int GetIntMax() const { return m_nMax; }

  void EnableControls(BOOL bEnable);
  void ShowControls(int nCmdShow, BOOL bWithEdit);
  void SetReadOnly(BOOL bReadOnly);
  void LimitText(int nChars);
  BOOL IsControlEnabled() const;
  void SetEditFocus();
  void SetEditFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetEditFont() const;
  CQSpinEdit* GetEdit() const { return m_pEdit; }
  BOOL IsSelfDeleting() const { return m_bSelfDelete; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);

 protected:
  WORD m_bSelfDelete = 0;
  CWnd* m_pNotify = nullptr;
  CQSpinEdit* m_pEdit = nullptr;
  CScrollBar* m_pScroll = nullptr;
  SpinMode m_nMode = SPIN_INTEGER;
  SHORT m_nMin = 0, m_nMax = 100, m_nValue = 0, m_nStep = 1;
  float m_fMin = 0, m_fMax = 100, m_fValue = 0, m_fStep = 1;
  SpinTime m_time{};
  SpinDate m_date{1, 1, 1980, 0};

  std::string EditText() const;
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()
};

// Days in a month of the stepping's calendar (1980-2099).
int SpinDaysInMonth(int month, int year);
