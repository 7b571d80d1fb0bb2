// The setup-sheet pattern every screen of the library follows: the
// look-and-feel sheet with "&Default" in Apply Now's place, and pages that
// load from the setup profile, check, and save only on the sheet's OK.
#pragma once

#include <string>
#include <vector>

#include "kxstdg1.h"
#include "kxstp1.h"
#include "lookfeelsheet.h"
#include "spin.h"

class CSetupPage;

class CSetupSheet : public CLookFeelPropertySheet {
 public:
  // How OK treats the pages before it saves them.
  enum OkStyle : WORD {
    CheckAllThenSave = 0,  // every initialised page's check, then every save
    CheckEachThenSave = 1,  // page by page: its check, then its save
  };
  CSetupSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, OkStyle style, BOOL bDefaultEnabled,
              WORD placement = 0);
  ~CSetupSheet() override;

  // The sheet owns its pages; a null page (not allocated) is left out.
  void AddOwnedPage(CSetupPage* pPage);
  CWnd* DefaultButton() { return GetDlgItem(IDC_DEFAULT_BUTTON); }
  void EnableDefault(BOOL bEnable);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnClose();

  // Runs every initialised page's check (the current one first); FALSE with
  // the failing page brought up when one refused.
  virtual BOOL CheckPages();
  virtual void OnSheetOK();
  virtual void OnSheetCancel();
  void OnSheetDefault();

  static constexpr int IDC_DEFAULT_BUTTON = 1525;

 protected:
  std::vector<CSetupPage*> m_owned;
  HFONT m_hDefaultFont = nullptr;
  OkStyle m_nOkStyle;
  BOOL m_bDefaultEnabled;
  DECLARE_MESSAGE_MAP()
};

class CSetupPage : public CLookFeelPropertyPage {
 public:
  CSetupPage(UINT nIDTemplate, UINT nHelpID);
  ~CSetupPage() override;

  BOOL OnInitDialog() override;
  // The base check: every spin's number within its range.
  BOOL OnKillActive() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL IsInitialized() const { return m_hWnd && m_bInitialized; }
  CSetupSheet* Sheet() const;

 protected:
  CQSETUPPROFILE m_profile;
  struct SpinRange {
    int id, min, max;
  };
  std::vector<SpinRange> m_spins;

  // Integer spin in the page (template class "CQSpin").
  CQSpin* Spin(int id);
  void InitSpin(int id, int min, int max, int value, int step);
  void SetSpin(int id, int value);
  // The spin's number as typed (leading digits; 0 when there are none).
  long SpinNumber(int id);
  // A time spin and the "HHMM" items it edits: shown and stored as the same
  // hour; a step is ten minutes (the spin's own one, then nine more).
  void SetSpinTime(int id, const std::string& hhmm);
  std::string SpinTimeText(int id);
  BOOL StepTimeSpin(int id, WORD code);

  std::string Text(int id, int limit = 260);
  void SetText(int id, const char* text, int limit = -1);
  long Number(int id);
  BOOL Checked(int id) { return IsDlgButtonChecked(id) == 1; }
  void Check(int id, BOOL on) { CheckDlgButton(id, on ? 1 : 0); }
  void Enable(int id, BOOL on);
  void Show(int id, BOOL on);
  // Combo boxes.
  int AddItem(int id, const char* text, LPARAM data);
  int Selected(int id);
  LPARAM SelectedData(int id);
  std::string SelectedText(int id);
  void Select(int id, int index);
  int FindPrefix(int id, const char* text);

  unsigned long Num(int item, int defaults = 0) { return m_profile.GETPROFILE((ESETUPNUMITEMS)item, defaults); }
  std::string Short(int item, int defaults = 0);
  std::string Long(int item, int defaults = 0);
  void SetNum(int item, unsigned long v) { m_profile.SETPROFILE((ESETUPNUMITEMS)item, v); }
  void SetShort(int item, const std::string& v) { m_profile.SETPROFILE((ESETUPSHORTSTRITEMS)item, v.c_str()); }
  void SetLong(int item, const std::string& v) { m_profile.SETPROFILE((ESETUPLONGSTRITEMS)item, v.c_str()); }
};

// Decimal text as the pages read it: leading digits (after an optional
// sign), 0 when there are none.
long ReadDecimal(const char* text);
