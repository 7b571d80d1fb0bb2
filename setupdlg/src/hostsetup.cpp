// Host Setup: uploads, the welcome screen, logon limits, who may log on and
// the line settings of host calls.
#include <cstdio>

#include "kxcmmn1.h"
#include "screens.h"

// Rate 7 sits between 9600 and 14400: 12000 keeps the table ascending.
const unsigned long HostLineRates[14] = {300,   600,   1200,  2400,  4800,  7200,   9600,
                                         12000, 14400, 19200, 38400, 57600, 115200, 230400};

// ---- General -------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CHostGeneralPage, CSetupPage)
ON_BN_CLICKED(1036, OnBrowseDirectory)
ON_BN_CLICKED(1037, OnBrowseFile)
END_MESSAGE_MAP()

CHostGeneralPage::CHostGeneralPage() : CSetupPage(IDD_HOSTGENERAL, HID_HOSTGENERAL) {}

CHostSetupSheet* CHostGeneralPage::HostSheet() const { return static_cast<CHostSetupSheet*>(GetSheet()); }

BOOL CHostGeneralPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  SendDlgItemMessage(1031, EM_LIMITTEXT, 260, 0);
  SendDlgItemMessage(1030, EM_LIMITTEXT, 260, 0);
  InitSpin(1658, 0, 600, 10, 5);
  SetSpin(1658, (int)Num(45));
  InitSpin(852, 0, 1800, 300, 10);
  SetSpin(852, (int)Num(44));
  SetText(1031, Long(44).c_str());
  SetText(1030, Long(43).c_str());
  BOOL passwords = Num(48) != 0;
  if (CHostSetupSheet* s = HostSheet()) s->m_bPasswordsRequired = (WORD)passwords;
  Check(1035, passwords);
  Check(1556, Num(51) != 0);
  Check(900, Num(46) != 0);
  Check(1034, Num(47) != 0);
  return TRUE;
}

BOOL CHostGeneralPage::OnKillActive() {
  if (CHostSetupSheet* s = HostSheet()) s->m_bPasswordsRequired = (WORD)Checked(1035);
  if (!CSetupPage::OnKillActive()) return FALSE;
  if (!CheckPathField(this, 1031, TRUE, FALSE)) return FALSE;
  // No welcome file is no welcome screen; a name given must be a file.
  return Text(1030).empty() || CheckFileField(this, 1030, IDS_WELCOMEFILE, TRUE);
}

void CHostGeneralPage::OnOK() {
  SetLong(44, Text(1031));
  SetLong(43, Text(1030));
  SetNum(45, (unsigned long)SpinNumber(1658));
  SetNum(44, (unsigned long)SpinNumber(852));
  SetNum(51, Checked(1556));
  SetNum(46, Checked(900));
  SetNum(48, Checked(1035));
  SetNum(47, Checked(1034));
}

void CHostGeneralPage::OnBrowseDirectory() { BrowseForDirectory(this, 1031); }
void CHostGeneralPage::OnBrowseFile() { BrowseForFile(this, 1030, IDS_TEXTFILTER, TRUE); }

// ---- Host Line Settings --------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CHostLinePage, CSetupPage)
END_MESSAGE_MAP()

CHostLinePage::CHostLinePage() : CSetupPage(IDD_HOSTLINE, HID_HOSTLINE) {}

BOOL CHostLinePage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  unsigned long offered = Num(159);
  char text[16];
  for (int i = 0; i < 14; ++i)
    if (offered & (1UL << i)) {
      std::snprintf(text, sizeof text, "%lu", HostLineRates[i]);
      AddItem(1659, text, (LPARAM)HostLineRates[i]);
    }
  for (int bits = 4; bits <= 8; ++bits) {
    std::snprintf(text, sizeof text, "%d", bits);
    AddItem(1660, text, bits);
  }
  for (const char* t : {"1", "1.5", "2"}) AddItem(1661, t, 0);
  for (const char* t : {"None", "Odd", "Even", "Mark"}) AddItem(1662, t, 0);
  for (UINT id = IDS_FLOWNONE; id <= IDS_FLOWSOFT; ++id) AddItem(1663, LoadLibString(id).c_str(), id - IDS_FLOWNONE);
  Load();
  return TRUE;
}

void CHostLinePage::Load() {
  auto pick = [&](int list, unsigned long value, int fallback) {
    char text[16];
    if (list == 1661 && value == 3) std::snprintf(text, sizeof text, "1.5");
    else std::snprintf(text, sizeof text, "%lu", value);
    int i = FindPrefix(list, text);
    Select(list, i >= 0 ? i : fallback);
  };
  pick(1659, Num(ENUM_HOSTBAUD), 0);
  pick(1660, Num(ENUM_HOSTDATABITS), 4);
  pick(1661, Num(ENUM_HOSTSTOPBITS), 0);
  int parity = FindPrefix(1662, Short(ESHORT_HOSTPARITY).c_str());
  Select(1662, parity >= 0 ? parity : 0);
  int flow = STRINGTOFLOWCONTROLS(Short(ESHORT_HOSTFLOW).c_str());
  Select(1663, flow == 0 ? 0 : flow == 2 ? 2 : 1);
}

void CHostLinePage::OnOK() {
  // A list with nothing chosen (no rate offered) keeps the stored value.
  LPARAM rate = SelectedData(1659);
  if (rate != CB_ERR) SetNum(ENUM_HOSTBAUD, (unsigned long)rate);
  LPARAM bits = SelectedData(1660);
  if (bits != CB_ERR) SetNum(ENUM_HOSTDATABITS, (unsigned long)bits);
  std::string stop = SelectedText(1661);
  if (!stop.empty()) SetNum(ENUM_HOSTSTOPBITS, stop.size() > 1 && stop[1] == '.' ? 3UL : (unsigned long)ReadDecimal(stop.c_str()));
  std::string parity = SelectedText(1662);
  if (!parity.empty()) SetShort(ESHORT_HOSTPARITY, parity);
  LPARAM flow = SelectedData(1663);
  if (flow != CB_ERR) {
    char text[16];
    SetShort(ESHORT_HOSTFLOW, FLOWCONTROLSTOSTRING((int)flow, text));
  }
}

// ---- Sheet ---------------------------------------------------------------------------------
CHostSetupSheet::CHostSetupSheet(CWnd* pParent) : CSetupSheet(IDS_HOSTSETUP, pParent, 0, CheckAllThenSave, FALSE) {
  AddOwnedPage(new CHostGeneralPage);
  AddOwnedPage(CreateHostUsersPage());
  AddOwnedPage(new CHostLinePage);
}
