// The main window's Open and New commands: the File Open dialog with its
// "Open As" choice, the handing of the chosen file to the program for its
// kind, and the File New dialog's list of new-item kinds.
#pragma once

#include "afxdlgs.h"
#include "lookfeeldlg.h"
#include "lookfeelfiledlg.h"

// Resources (mainapp/rc/fileopen.rc; the message "Unable to execute", string
// 500, is the application's).
constexpr UINT IDD_FILEOPEN = 1537;
constexpr UINT IDD_FILENEW = 128;
constexpr UINT IDC_OPENAS_LABEL = 1092;
constexpr UINT IDC_OPENAS = 1138;
constexpr UINT IDC_NEWLIST = 1050;
constexpr UINT IDS_OPENAS_AUTO = 515;  // then 516 "Text", 517 "Script"
constexpr UINT IDS_NEW_FIRST = 520;    // 520 "Connection File" ... 525 "Text File"
constexpr UINT kFileOpenHelpId = 4102;
constexpr UINT kFileNewHelpId = 4097;

// What a chosen file is, by its extension.
enum PqFileType : int {
  FILETYPE_FAX = 0,         // PQX JVX REC: fax viewer
  FILETYPE_CONNECTION = 1,  // PQC: data terminal
  FILETYPE_SCRIPT = 2,      // SRP: data terminal, or the text editor
  FILETYPE_GRAPHIC = 3,     // BMP PCX GIF TIF TGA JPG WMF WPG: fax viewer
  FILETYPE_COVERPAGE = 4,   // CVR: cover-page designer
  FILETYPE_PHONEBOOK = 5,   // DBF LST: phone book
  FILETYPE_HEADER = 6,      // HDR: cover-page designer, header mode
  FILETYPE_TEXT = 7,        // TXT: the shell's default action
  FILETYPE_CAPTURE = 8,     // CAP: nothing is started
  FILETYPE_OTHER = 9,       // anything else: the shell's "open"
};

// "Open As" choices.
enum PqOpenAs : int { OPENAS_AUTO = 0, OPENAS_TEXT = 1, OPENAS_SCRIPT = 2 };

// The File Open dialog: an open dialog on template 1537 with the drop-down
// list "Open As" (1138).
class CFileOpenDlg : public CLookFeelFileDialog {
 public:
  explicit CFileOpenDlg(CWnd* pParentWnd);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int GetOpenAs() const { return openAs; }

  WORD openAs = OPENAS_AUTO;  // the choice when OK was pressed
};

// The type (0 to 9) of the file chosen in a file dialog, from its extension.
int FileType(const CFileDialog& dialog);
// The same for an extension without its dot, in any case.
int FileTypeOfExtension(const char* extension);

// The File New dialog: template 128, a list of six kinds of new item.
class CFileNewDlg : public CLookFeelDialog {
 public:
  explicit CFileNewDlg(CWnd* pParentWnd);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // 0 connection file, 1 cover page, 2 header, 3 phone book, 4 script file,
  // 5 text file: the entry chosen when OK was pressed.
  int GetChoice() const { return choice; }

  WORD choice = 0;

 protected:
  afx_msg void OnDblClkList();
  DECLARE_MESSAGE_MAP()
};

// The main frame's Open command: guarded by the frame's busy flag (a
// request while a command dialog is open does nothing), runs the File Open
// dialog and hands the chosen file to its program; a program that cannot be
// started gives the message "Unable to execute" once.
void FileOpenCommand(CWnd* frame, int& dialogBusy);
