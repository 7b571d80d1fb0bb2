// Modem Setup: every page edits one shared modem configuration block,
// filled and stored by the modem detection library.
#pragma once

#include <vector>

#include "kxdbf1_modem.h"
#include "screens.h"

class CModemSetupSheet;

class CModemPage : public CSetupPage {
 public:
  struct Field {
    int control;
    mis::TextField field;
    int limit;
  };
  // A byte range of the block: offset and size.
  struct Range {
    size_t at, size;
  };
  CModemPage(UINT nIDTemplate, UINT nHelpID, std::vector<Field> fields, std::vector<Range> defaultRanges);
  ~CModemPage() override;
  BOOL OnInitDialog() override;
  void OnDefault() override;
  // Between the controls and the current block.
  virtual void Load();
  virtual void Save();
  static MODEMINFOSTRUCT* Block();
  CModemSetupSheet* ModemSheet() const;

 protected:
  std::vector<Field> m_fields;
  std::vector<Range> m_defaults;  // what "&Default" takes over besides the fields
};

class CModemGeneralPage : public CModemPage {
 public:
  CModemGeneralPage();
  BOOL OnInitDialog() override;
  void Load() override;
  void Save() override;
  afx_msg void OnModems();
  afx_msg void OnMode();
  DECLARE_MESSAGE_MAP()
};

class CModemFaxPage : public CModemPage {
 public:
  CModemFaxPage();
  void Load() override;
  void Save() override;
  afx_msg void OnClassChange();
  void UpdateEcm();
  DECLARE_MESSAGE_MAP()
};

class CModemSetupSheet : public CSetupSheet {
 public:
  explicit CModemSetupSheet(CWnd* pParent);
  void OnSheetOK() override;
  void SetAdvanced(BOOL bAdvanced);
  void ReloadPages();
  BOOL m_bAdvanced = FALSE;
  // OK found no detection library to store the block with.
  BOOL m_bNotStored = FALSE;

 protected:
  CModemPage* m_pages[6] = {};
  BOOL m_bCallerId = FALSE, m_bDistRing = FALSE;
  void AddAdvancedPages();
};

class CModemsDialog : public CSetupDialog {
 public:
  CModemsDialog(CWnd* pParent, MODEMINFOSTRUCT* block);
  ~CModemsDialog() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDblClk();

 protected:
  MODEMINFOSTRUCT* m_pBlock;
  std::string m_strOldName;
  MODEMDBF* m_pTable = nullptr;
  DECLARE_MESSAGE_MAP()
};
