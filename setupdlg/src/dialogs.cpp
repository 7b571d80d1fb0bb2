// The small dialogs: Sound Setup, Mobile and Remote Access.
#include <cstring>

#include "kxcmmn1.h"
#include "kxdbf1_modem.h"
#include "kxloc1.h"
#include "kxmbx1.h"
#include "kxstp1_secret.h"
#include "screens.h"

CSetupDialog::CSetupDialog(UINT nIDTemplate, CWnd* pParent, UINT nHelpID)
    : CLookFeelDialog(nIDTemplate, pParent, nHelpID, PlaceOnParent), m_profile(0) {}

std::string CSetupDialog::Text(int id, int limit) {
  std::string buf((size_t)limit + 1, '\0');
  ::GetDlgItemText(m_hWnd, id, buf.data(), limit + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void CSetupDialog::SetText(int id, const std::string& text, int limit) {
  if (limit >= 0) SendDlgItemMessage(id, EM_LIMITTEXT, (WPARAM)limit, 0);
  ::SetDlgItemText(m_hWnd, id, text.c_str());
}

std::string CSetupDialog::Short(int item, int limit, int defaults) {
  char buf[300] = "";
  m_profile.GETPROFILE((ESETUPSHORTSTRITEMS)item, buf, (unsigned short)std::min<int>(limit + 1, sizeof buf), defaults);
  return buf;
}

std::string CSetupDialog::Long(int item, int limit, int defaults) {
  char buf[300] = "";
  m_profile.GETPROFILE((ESETUPLONGSTRITEMS)item, buf, (unsigned short)std::min<int>(limit + 1, sizeof buf), defaults);
  return buf;
}

// ---- Sound Setup ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSoundSetupDialog, CSetupDialog)
ON_BN_CLICKED(1583, OnChoice)
ON_BN_CLICKED(1584, OnChoice)
ON_BN_CLICKED(1585, OnBrowse)
END_MESSAGE_MAP()

CSoundSetupDialog::CSoundSetupDialog(CWnd* pParent, int beepItem, int waveItem, int pathItem)
    : CSetupDialog(IDD_SOUND, pParent, HID_SOUND), m_nBeepItem(beepItem), m_nWaveItem(waveItem), m_nPathItem(pathItem) {}

void CSoundSetupDialog::Preset(const CSoundSetupDialog& other) {
  m_bChosen = other.m_bChosen;
  m_beep = other.m_beep;
  m_wave = other.m_wave;
  m_path = other.m_path;
}

BOOL CSoundSetupDialog::OnInitDialog() {
  CSetupDialog::OnInitDialog();
  BOOL beep = m_bChosen ? m_beep : m_profile.GETPROFILE((ESETUPNUMITEMS)m_nBeepItem) != 0;
  CheckDlgButton(1583, beep ? 1 : 0);
  CheckDlgButton(1584, beep ? 0 : 1);
  SetText(764, m_bChosen ? m_path : Long(m_nPathItem, 260), 260);
  OnChoice();
  return TRUE;
}

void CSoundSetupDialog::OnChoice() {
  BOOL wave = IsDlgButtonChecked(1584) == 1;
  ::EnableWindow(::GetDlgItem(m_hWnd, 764), wave);
  ::EnableWindow(::GetDlgItem(m_hWnd, 1585), wave);
}

void CSoundSetupDialog::OnBrowse() {
  std::string filter = LoadLibString(IDS_WAVEFILTER), title = LoadLibString(IDS_SELECTWAV);
  CLookFeelFileDialog dlg(TRUE, "*.wav", nullptr, 0x34, filter.c_str(), this);
  dlg.SetTitle(title.c_str());
  dlg.SetHelpID(HID_SELECTWAV);
  if (dlg.DoModal() == IDOK) SetDlgItemText(764, dlg.GetPathName());
}

void CSoundSetupDialog::OnOK() {
  if (!CheckFileField(this, 764, IDS_WAVEFILE, TRUE)) return;
  m_beep = IsDlgButtonChecked(1583) == 1;
  m_wave = IsDlgButtonChecked(1584) == 1;
  m_path = Text(764, 260);
  m_bChosen = TRUE;
  if (m_bWriteOnOK) Store();
  CSetupDialog::OnOK();
}

void CSoundSetupDialog::Store() {
  if (!m_bChosen) return;
  m_profile.SETPROFILE((ESETUPNUMITEMS)m_nBeepItem, (unsigned long)m_beep);
  m_profile.SETPROFILE((ESETUPNUMITEMS)m_nWaveItem, (unsigned long)m_wave);
  m_profile.SETPROFILE((ESETUPLONGSTRITEMS)m_nPathItem, m_path.c_str());
}

// ---- Mobile --------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMobileDialog, CSetupDialog)
ON_BN_CLICKED(1224, OnDefault)
END_MESSAGE_MAP()

namespace {
const char* const kFaxSpeeds[] = {"2400", "4800", "7200", "9600", "12000", "14400"};
}

CMobileDialog::CMobileDialog(CWnd* pParent) : CSetupDialog(IDD_MOBILE, pParent, HID_MOBILE) {}

BOOL CMobileDialog::OnInitDialog() {
  CSetupDialog::OnInitDialog();
  SetText(1607, Short(ESHORT_MODEMNAME, 40));
  SetText(1609, Short(110, 40));
  SetText(1608, Short(111, 40));
  SetText(1601, Long(ELONG_MOBILEINIT, 260), 260);
  CheckDlgButton(701, m_profile.GETPROFILE(ENUM_MOBILEMODE) ? 1 : 0);
  for (int list : {812, 1598})
    for (const char* s : kFaxSpeeds) SendDlgItemMessage(list, CB_ADDSTRING, 0, (LPARAM)s);
  SendDlgItemMessage(812, CB_SETCURSEL, (WPARAM)UINTTOFAXBAUDS((unsigned)m_profile.GETPROFILE((ESETUPNUMITEMS)174)), 0);
  SendDlgItemMessage(1598, CB_SETCURSEL, (WPARAM)UINTTOFAXBAUDS((unsigned)m_profile.GETPROFILE((ESETUPNUMITEMS)176)), 0);
  SetText(1602, Short(ESHORT_MOBILEANSWER, 40), 40);
  SetText(1605, Short(168, 40), 40);
  return TRUE;
}

void CMobileDialog::OnOK() {
  m_profile.SETPROFILE(ELONG_MOBILEINIT, Text(1601, 260).c_str());
  m_profile.SETPROFILE(ENUM_MOBILEMODE, (unsigned long)(IsDlgButtonChecked(701) == 1));
  int tx = (int)SendDlgItemMessage(812, CB_GETCURSEL, 0, 0), rx = (int)SendDlgItemMessage(1598, CB_GETCURSEL, 0, 0);
  if (tx >= 0) m_profile.SETPROFILE((ESETUPNUMITEMS)174, (unsigned long)FAXBAUDSTOUINT(tx));
  if (rx >= 0) m_profile.SETPROFILE((ESETUPNUMITEMS)176, (unsigned long)FAXBAUDSTOUINT(rx));
  m_profile.SETPROFILE(ESHORT_MOBILEANSWER, Text(1602, 40).c_str());
  m_profile.SETPROFILE((ESETUPSHORTSTRITEMS)168, Text(1605, 40).c_str());
  CSetupDialog::OnOK();
}

void CMobileDialog::OnDefault() {
  std::string init;
  char path[260] = "";
  if (MAKEDBFPATH(7, path)) {
    MODEMDBF table(path, 1);
    if (table.OPEN() == 1) {
      MODEMINFOSTRUCT record;
      record.Clear();
      record.SetText(mis::Name, Short(110, 40));
      if (table.GETMATCHEDRECORD(&record, MODEMINDEX_NAME) == 1) init = record.Text(mis::MobileInit);
      table.CLOSE();
    }
  }
  SetText(1601, init);
  SetText(1602, Short(ESHORT_MOBILEANSWER, 40, 1));
  SetText(1605, Short(168, 40, 1));
}

// ---- Remote Access -------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CRemoteAccessDialog, CSetupDialog)
ON_EN_CHANGE(765, OnPasswordChange)
END_MESSAGE_MAP()

namespace {
// Shown in the password field while a password is stored; it is never the
// password itself.
const char kStoredPlaceholder[] = "**********";
}  // namespace

CRemoteAccessDialog::CRemoteAccessDialog(CWnd* pParent) : CSetupDialog(IDD_REMOTEACCESS, pParent, HID_REMOTEACCESS) {}

BOOL CRemoteAccessDialog::OnInitDialog() {
  CSetupDialog::OnInitDialog();
  std::string user = Short(83, 20), sealed = Short(84, 250), number = Long(41, 40), location = Long(ELONG_LOCATIONPATH, 259);
  if (!location.empty()) {
    if (KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(location.c_str())) {
      char name[80];
      for (int i = 0; i < KXLOC_METHODCOUNT; ++i)
        SendDlgItemMessage(812, CB_ADDSTRING, 0, (LPARAM)GETDIALMETHODNAME(KXLOCMETHODCODE(i), loc, name));
    } else {
      std::string text = LoadLibString(IDS_LOCATIONERROR);
      _KXMESSAGEBOX(m_hWnd, text.c_str(), "", 0x30, 0, 1, 0);
    }
  }
  SetText(766, user, 20);
  m_bLoading = TRUE;
  SetText(765, sealed.empty() ? std::string() : std::string(kStoredPlaceholder), 10);
  m_bLoading = FALSE;
  m_bPasswordTyped = FALSE;
  SetText(764, number, 40);
  SendDlgItemMessage(812, CB_SETCURSEL, (WPARAM)m_profile.GETPROFILE((ESETUPNUMITEMS)53), 0);
  return TRUE;
}

void CRemoteAccessDialog::OnPasswordChange() {
  if (!m_bLoading) m_bPasswordTyped = TRUE;
}

void CRemoteAccessDialog::OnOK() {
  std::string user = Text(766, 20), number = Text(764, 40);
  // Only typing replaces the stored password; an emptied field clears it.
  if (m_bPasswordTyped) {
    std::string typed = Text(765, 10);
    char sealed[256] = "";
    if (!typed.empty() && !SEALSECRET(typed.c_str(), sealed, sizeof sealed)) {
      WIPESECRET(typed.data(), typed.size());
      PageMessage(this, IDS_PASSWORDSTORED);
      return;
    }
    WIPESECRET(typed.data(), typed.size());
    m_profile.SETPROFILE((ESETUPSHORTSTRITEMS)84, sealed);
  }
  m_profile.SETPROFILE((ESETUPSHORTSTRITEMS)83, user.c_str());
  m_profile.SETPROFILE((ESETUPLONGSTRITEMS)41, number.c_str());
  int method = (int)SendDlgItemMessage(812, CB_GETCURSEL, 0, 0);
  if (method >= 0) m_profile.SETPROFILE((ESETUPNUMITEMS)53, (unsigned long)method);
  CSetupDialog::OnOK();
}
