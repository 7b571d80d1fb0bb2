// The programs' toolbar: while the mouse rests on a button its prompt goes
// to the frame's status bar and, after a delay, a small tip window shows a
// short name of the command.  All of it runs in the frame's idle time.
#pragma once

#include "afxcoll.h"
#include "afxext.h"

// The tip window: paints its text on light yellow and deletes its own
// object when its window goes.
class CToolTipWnd : public CWnd {
  DECLARE_DYNAMIC(CToolTipWnd)
 public:
  explicit CToolTipWnd(LPCSTR lpszClassName);
  void SetText(LPCSTR lpszText) { m_strText = lpszText ? lpszText : ""; }
  const CString& GetText() const { return m_strText; }
  void SetTipFont(CFont* pFont) { m_pFont = pFont; }
  CFont* GetTipFont() const { return m_pFont; }
  int GetShape() const { return m_nShape; }
  // Sizes the window to the text and shows it at the point without
  // activating it, kept on the screen.
  BOOL ShowAt(CPoint point, int nShape);

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

 protected:
  void PostNcDestroy() override;
  CString m_strText;
  CString m_strClassName;
  CFont* m_pFont = nullptr;  // not owned
  int m_nShape = 0;
  DECLARE_MESSAGE_MAP()
};

class CToolTipBar : public CToolBar {
  DECLARE_DYNCREATE(CToolTipBar)
 public:
  CToolTipBar();
  ~CToolTipBar() override;

  void SetFlyby(BOOL bOn) { m_bFlyby = bOn ? 1 : 0; }
  BOOL GetFlyby() const { return m_bFlyby; }
  void SetShowTips(BOOL bOn) { m_bShowTips = bOn ? 1 : 0; }
  BOOL GetShowTips() const { return m_bShowTips; }
  void SetTipDelay(UINT nMilliseconds) { m_nTipDelay = (WORD)nMilliseconds; }
  UINT GetTipDelay() const { return m_nTipDelay; }
  // 0 rectangle, 1 rounded rectangle, 2 rectangle set 5 pixels higher above a button.
  void SetTipStyle(UINT nStyle) { m_nTipStyle = (WORD)nStyle; }
  UINT GetTipStyle() const { return m_nTipStyle; }
  // 0: the tip font takes the face "MS Sans Serif"; 1: the system font's face.
  void SetSystemFont(BOOL bSystem);
  BOOL GetSystemFont() const { return m_bSystemFont; }
  void ShowBar(BOOL bShow);
  BOOL IsBarShown() const { return m_bShowBar; }

  // A button index whose place on the bar a child control takes.
  void AddControlButton(int nIndex) { m_controlButtons.Add((WORD)nIndex); }

  // One idle step; TRUE while it wants more idle time.
  BOOL UpdateTip();
  void HideTip(BOOL bForget);
  CPoint GetTipPosition(const CRect& rcButton);
  void RecreateTipFont();
  CFont* MakeTipFont() const;
  // The short name shown in the tip for a command.
  CString GetTipText(UINT nID) const;

  CToolTipWnd* GetTipWnd() const;
  // Made when a tip first needs it: most runs never show one.
  CFont* GetTipFont() const;
  int GetCurrentID() const { return m_nCurrentID; }

  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);

  // The short name of a menu text ("&Open...\tCtrl+O" gives "Open") and of a
  // string resource ("... (Open)" gives "Open", "Print all" gives "Print").
  static CString TipFromMenuText(LPCSTR lpszText);
  static CString TipFromString(LPCSTR lpszText);

 protected:
  CWordArray m_controlButtons;
  WORD m_bFlyby = 1;
  WORD m_bShowTips = 1;
  WORD m_nTipDelay = 500;
  WORD m_nTipStyle = 0;
  WORD m_bShowBar = 1;
  WORD m_bSystemFont = 0;
  WORD m_bPromptShown = 0;
  DWORD m_dwRestStart = 0;  // 0: not waiting
  // Kept wider than 16 bits: the class library's own commands lie above
  // 0x7FFF and would read as "no button" in a signed word.
  int m_nCurrentID = 0;  // 0 none, -1 after the cursor left all buttons
  CString m_strTipClass;
  CToolTipWnd* m_pTipWnd = nullptr;  // not owned: the window deletes itself
  HWND m_hTipWnd = nullptr;          // to tell whether m_pTipWnd still lives
  mutable CFont* m_pTipFont = nullptr;
  mutable bool m_bTipFontMade = false;
  WORD m_bSuspended = 0;

  int ButtonFromPoint(CPoint client, bool* isControl);
  void CloseTipWnd();
  DECLARE_MESSAGE_MAP()
};
