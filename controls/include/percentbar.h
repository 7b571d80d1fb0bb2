// A progress bar showing a percentage.  Dialog templates place it by its
// window class "CQPercentBar": the class's first-message procedure makes
// the object, which then lives as long as its window.
#pragma once

#include "afxwin.h"

class CQPercentBar : public CWnd {
  DECLARE_DYNCREATE(CQPercentBar)
 public:
  CQPercentBar();
  ~CQPercentBar() override;

  static BOOL RegisterWndClass();
  static BOOL UnregisterWndClass();
  static LRESULT CALLBACK FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  // Clamped to 0..100; the caller repaints.
  void SetPercent(int nValue);
  int GetPercent() const { return m_nPercent; }
  BOOL IsSelfDeleting() const { return m_bSelfDelete; }

  afx_msg void OnPaint();

 protected:
  WORD m_nPercent = 0;
  CBrush m_brDone;
  CBrush m_brRest;
  WORD m_bSelfDelete = 0;
  static WNDPROC s_pfnStatic;  // the "static" class's procedure, under the class library's
  WNDPROC* GetSuperWndProcAddr() override { return &s_pfnStatic; }
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()
};
