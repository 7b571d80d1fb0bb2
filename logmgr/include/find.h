// Find: criteria over every folder's log records; the matches are copied
// into the folder "Find".  The criteria's texts live in "LOGFIND.CFG".
#pragma once

#include "folderbase.h"
#include "kxdbf1.h"
#include "lookfeeldlg.h"

#include <memory>
#include <string>

class CFolderTreeList;

struct FindDate {
  BYTE day = 0, month = 0;
  WORD year = 0;
};

struct FindCriteria {
  char folder[FOLDER_SECTIONSIZE] = {};  // a section name whole
  char name[80 + 1] = {};
  char number[127 + 1] = {};
  char company[40 + 1] = {};
  char keywords[80 + 1] = {};
  char subject[80 + 1] = {};
  char owner[20 + 1] = {};
  short type = 0;    // 0 all, 1 fax, 2 data, 3 voice, 4 e-mail, 5 memo, 6 scan
  short status = 0;  // 0 all, 1 sending ... 8 printed
  FindDate start, end;
  short clear = 0;
};

// Whether the record of folder `folderName` meets every given criterion.
bool FindMatches(const LOGRECORDFRAME& record, const char* folderName, const FindCriteria& criteria);

// The settings file in the database directory.
std::string FindConfigPath();
// Reads the texts, type and status; a missing file leaves the criteria as they are.
void ReadFindConfig(FindCriteria* criteria);
void WriteFindConfig(const FindCriteria& criteria);
// The values Clear gives: nothing tested, 1 January 1980 to today.
void ClearFindCriteria(FindCriteria* criteria);

class CFolderTreeList;

class CFindDlg : public CLookFeelDialog {
 public:
  CFindDlg(CWnd* parent, FindCriteria* criteria);
  ~CFindDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnClear();
  afx_msg void OnTreeDblClk();
  afx_msg void OnTreeSelChange();
  CFolderTreeList* GetTree() { return tree.get(); }

 protected:
  void ShowCriteria();
  FindCriteria* criteria;
  std::unique_ptr<CFolderTreeList> tree;
  DECLARE_MESSAGE_MAP()
};
