// The suite's base of the Open and Save As dialogs: help through the help
// window, the normal-weight font and, where the system does not draw the
// new-style look, the suite's common-dialog hook so the look library sees
// every message first.
#pragma once

#include "afxdlgs.h"
#include "lookfeeldlg.h"

// The common dialog's own Help button.
constexpr UINT kCommDlgHelpButton = 1038;

class CLookFeelFileDialog : public CFileDialog {
 public:
  CLookFeelFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                      DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                      CWnd* pParentWnd = nullptr);
  ~CLookFeelFileDialog() override;

  BOOL OnInitDialog() override;
  // The dialog's window is subclassed to this object, so messages that the
  // object's map would answer are offered to the look here first.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnHelp();
  void SetHelpID(UINT nID) { m_nHelpID = (WORD)nID; }
  UINT GetHelpID() const { return m_nHelpID; }
  LPCSTR SetTitle(LPCSTR text);
  BOOL HasSystemCaption() const { return m_bSystemCaption; }

 protected:
  WORD m_nHelpID = 0;
  WORD m_bSystemCaption = 0;
  HFONT m_hFont = nullptr;
  CString m_strTitle;
  DECLARE_MESSAGE_MAP()
};
