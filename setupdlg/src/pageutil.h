// Routines the setup pages share: their message boxes, the checks of file
// and directory fields, the browse dialogs, the print set-up dialog with
// help, and the StartUp items of the main and menu programs.
#pragma once

#include <string>

#include "afxdlgs.h"
#include "lookfeelfiledlg.h"

void PageMessage(CWnd* pWnd, UINT nIDText);
void PageMessageText(CWnd* pWnd, const char* text);
int PageQuestion(CWnd* pWnd, UINT nIDText);
int PageQuestionText(CWnd* pWnd, const char* text);

// Non-zero when the field is acceptable (a disabled field always is).  The
// owner flag puts the message over the page's sheet (non-zero) or the page.
BOOL CheckFileField(CWnd* pPage, int nID, UINT nIDFieldName, BOOL bOwnerSheet);
BOOL CheckPathField(CWnd* pPage, int nID, BOOL bOwnerSheet, BOOL bQuiet);

void BrowseForDirectory(CWnd* pPage, int nID);
void BrowseForFile(CWnd* pPage, int nID, UINT nIDFilter, BOOL bOwnerSheet);

// A string of this library's resources.
std::string LoadLibString(UINT id);

// The Select Directory dialog: the directory list of the file dialog with
// an edit of the chosen directory.  The buffer (260 bytes) holds the start
// directory and gets the chosen one on OK.
class CSelectDirDialog : public CLookFeelFileDialog {
 public:
  CSelectDirDialog(char* pBuffer);
  ~CSelectDirDialog() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  char* m_pBuffer;
  std::string m_strDir;
  HFONT m_hLabelFont = nullptr;
};

// The print dialog with a help context id and the normal-weight font.
class CHelpPrintDialog : public CPrintDialog {
 public:
  CHelpPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd);
  ~CHelpPrintDialog() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  WORD m_nHelpID = 0;

 protected:
  WORD m_bLookActive = 0;
  HFONT m_hFont = nullptr;
};

// Adds (bOn) or removes the StartUp items of the main program and/or the
// menu program and keeps the result in numeric items 9 and 10.
void ProgramGroupItem(BOOL bMain, BOOL bMenu, BOOL bOn);
