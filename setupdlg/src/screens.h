// The screens of the setup library: sheets, pages and dialogs.
#pragma once

#include <string>

#include "kxstp1.h"
#include "lookfeeldlg.h"
#include "pageutil.h"
#include "resource.h"
#include "setupsheet.h"

// ---- Preferences Setup ----
// The radio button that shows a short-string item's word (0 for an item
// without buttons).
int WordToControl(int item, int defaults);

class CAnswerPage : public CSetupPage {
 public:
  CAnswerPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDefault() override;
  void Load(int defaults);
  DECLARE_MESSAGE_MAP()
};

class CDialPage : public CSetupPage {
 public:
  CDialPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDefault() override;
  void Load(int defaults);
  DECLARE_MESSAGE_MAP()
};

class CUserInfoPage : public CSetupPage {
 public:
  CUserInfoPage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  DECLARE_MESSAGE_MAP()
};

class CPrefSetupSheet : public CSetupSheet {
 public:
  explicit CPrefSetupSheet(CWnd* pParent);
};

// ---- Host Setup ----
extern const unsigned long HostLineRates[14];

class CHostSetupSheet : public CSetupSheet {
 public:
  explicit CHostSetupSheet(CWnd* pParent);
  WORD m_bPasswordsRequired = 0;
};

class CHostGeneralPage : public CSetupPage {
 public:
  CHostGeneralPage();
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  afx_msg void OnBrowseDirectory();
  afx_msg void OnBrowseFile();
  CHostSetupSheet* HostSheet() const;
  DECLARE_MESSAGE_MAP()
};

class CHostLinePage : public CSetupPage {
 public:
  CHostLinePage();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void Load();
  DECLARE_MESSAGE_MAP()
};

CSetupPage* CreateHostUsersPage();
// The OCR pages, of OCR Setup (flag 1) or of Receive Fax Setup (flag 0).
CSetupPage* CreateOcrPage(BOOL inOcrSheet);
CSetupPage* CreateMiscOcrPage(BOOL inOcrSheet);

// ---- Dialogs ----
class CSetupDialog : public CLookFeelDialog {
 public:
  CSetupDialog(UINT nIDTemplate, CWnd* pParent, UINT nHelpID);

 protected:
  CQSETUPPROFILE m_profile;
  std::string Text(int id, int limit);
  void SetText(int id, const std::string& text, int limit = -1);
  std::string Short(int item, int limit, int defaults = 0);
  std::string Long(int item, int limit, int defaults = 0);
};

class CSoundSetupDialog : public CSetupDialog {
 public:
  CSoundSetupDialog(CWnd* pParent, int beepItem, int waveItem, int pathItem);
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnChoice();
  afx_msg void OnBrowse();
  // A page that opens the dialog stores the choice with its sheet's OK.
  void Store();
  BOOL m_bWriteOnOK = TRUE;
  // The choice made with OK (before it is stored), and starting from one.
  BOOL Chosen() const { return m_bChosen; }
  BOOL ChosenBeep() const { return m_beep; }
  const std::string& ChosenPath() const { return m_path; }
  void Preset(const CSoundSetupDialog& other);

 protected:
  int m_nBeepItem, m_nWaveItem, m_nPathItem;
  BOOL m_bChosen = FALSE, m_beep = FALSE, m_wave = FALSE;
  std::string m_path;
  DECLARE_MESSAGE_MAP()
};

class CMobileDialog : public CSetupDialog {
 public:
  explicit CMobileDialog(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDefault();
  DECLARE_MESSAGE_MAP()
};

class CRemoteAccessDialog : public CSetupDialog {
 public:
  explicit CRemoteAccessDialog(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnPasswordChange();

 protected:
  BOOL m_bLoading = FALSE, m_bPasswordTyped = FALSE;
  DECLARE_MESSAGE_MAP()
};
