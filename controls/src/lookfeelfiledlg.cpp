// The look-and-feel file dialog.
#include "lookfeelfiledlg.h"

#include "kxcmmn1.h"
#include "kxlook1.h"

// Gives the common file dialog the suite's own frame where the system draws no caption. The
// constructor settles that once; from then on WindowProc offers messages to CUSTOMDLG before the
// MFC base class.
BEGIN_MESSAGE_MAP(CLookFeelFileDialog, CFileDialog)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(kCommDlgHelpButton, OnHelp)
END_MESSAGE_MAP()

CLookFeelFileDialog::CLookFeelFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd) {
  m_bSystemCaption = CLookFeelDialog::SystemDrawsCaption() ? 1 : 0;
  if (!m_bSystemCaption) {
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = _CommDlgProc;
  }
}

CLookFeelFileDialog::~CLookFeelFileDialog() {
  if (m_hFont) ::DeleteObject(m_hFont);
}

BOOL CLookFeelFileDialog::OnInitDialog() {
  CLookFeelDialog::SetNormalWeightFont(m_hWnd, &m_hFont);
  return CFileDialog::OnInitDialog();
}

LRESULT CLookFeelFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A nonzero result ends the message here; zero lets the base class handle it.
  if (!m_bSystemCaption)
    if (LRESULT r = CUSTOMDLG(m_hWnd, message, wParam, lParam, 0)) return r;
  return CFileDialog::WindowProc(message, wParam, lParam);
}

void CLookFeelFileDialog::OnHelp() {
  if (m_nHelpID) KXWINHELP(m_hWnd, (UINT)m_nHelpID, 0);
}

LPCSTR CLookFeelFileDialog::SetTitle(LPCSTR text) {
  // The record keeps a pointer: the dialog holds its own copy of the text.
  m_strTitle = text ? text : "";
  // Taken after the assignment above, which may move the string's buffer. Null text leaves the
  // field null, so Windows shows its default title.
  m_ofn.lpstrTitle = text ? (LPCSTR)m_strTitle : nullptr;
  return m_ofn.lpstrTitle;
}
