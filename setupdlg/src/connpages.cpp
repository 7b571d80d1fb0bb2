// Connection Setup's Logon Script, Line Settings and Modem pages: each
// copies the current connection's fields in when it becomes active and
// back when it is left.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "connsetup.h"

namespace {

// Three property pages edit the record of the connection that Current returns, reaching its fields
// by termset offsets. Load fills the controls and Save reads them back, so most edits stay in the
// controls until OnKillActive; a logon step's action is the exception and is written as soon as it
// is chosen. m_bLoading keeps the logon page's own updates from being handled as typing. The Line
// Settings and Modem pages switch the sheet's default button on when entered and off when left,
// and their OnDefault copies fields from a freshly loaded settings object, then calls Load. Here
// the record changes in memory only.
constexpr int kSteps = 10;
// The row controls are numbered from a base plus the step index, so step 3 (index 2) has its
// action list at 1372 and its wait text at 1322. The blocks lie ten apart, from 1310 to 1379; more
// than ten steps would make them overlap.
enum : int { kAction = 1370, kSendText = 1340, kWaitText = 1320, kSeconds = 1350, kSecondsLabel = 1360,
             kForLabel = 1330, kLoginLabel = 1310, kRunScript = 1147, kScript = 1151, kBrowse = 1149, kNote = 1653 };
enum : int { kSpeed = 1021, kDataBits = 1022, kParity = 1023, kStopBits = 1024, kFlow = 1025 };
// The four protocol buttons (1210 to 1213) and the four V.42bis buttons (1214 to 1217) adjoin, and
// loops that run over eight ids from kProtocol0 rely on it.
enum : int { kInit = 1571, kProtocol0 = 1210, kV42bis0 = 1214, kMnp5 = 1572, kInactivity = 1570, kInactivityLabel = 1574 };

// Load compares these texts with the stored number written in decimal, so a new entry must be
// plain digits.
const char* const kSpeeds[] = {"110",  "150",  "300",   "600",   "1200",  "2400",  "4800",
                               "7200", "9600", "12000", "19200", "38400", "57600", "115200"};

// Does no range check; i must lie between 0 and kSteps - 1.
size_t StepAt(int i) { return termset::StepsAt + termset::StepSize * (size_t)i; }

}  // namespace

// ---- Logon Script ------------------------------------------------------------------------------
CConnectLogonPage::CConnectLogonPage() : CConnectPage(IDD_CONNLOGON, HID_CONNLOGON) {}

BOOL CConnectLogonPage::OnInitDialog() {
  if (!CConnectPage::OnInitDialog()) return FALSE;
  for (int i = 0; i < kSteps; ++i) {
    // The selected index is stored as the step's action, so the order of these strings must match
    // the cases in ShowStep and Save.
    for (UINT a = 0; a <= 5; ++a)
      SendDlgItemMessage(kAction + i, CB_ADDSTRING, 0, (LPARAM)LoadLibString(IDS_ACTION0 + a).c_str());
    // One character less than the field, leaving room for the ending null.
    SendDlgItemMessage(kSendText + i, EM_LIMITTEXT, termset::StepTextSize - 1, 0);
    SendDlgItemMessage(kWaitText + i, EM_LIMITTEXT, termset::StepTextSize - 1, 0);
    // Five digits are enough for 65535, the largest value the 16-bit field holds.
    SendDlgItemMessage(kSeconds + i, EM_LIMITTEXT, 5, 0);
  }
  SendDlgItemMessage(kScript, EM_LIMITTEXT, termset::ScriptSize - 1, 0);
  m_bInitialized = 1;
  return TRUE;
}

// Lays out row i for the given action from the record, not from what the boxes hold. An action
// without a case, such as 0, leaves the row with just its action list.
void CConnectLogonPage::ShowStep(int i, int action) {
  CQTERMSETTINGS* c = Current();
  if (!c) return;
  const size_t at = StepAt(i);
  // A step has one text field for both sending and waiting, so the text is shown only when the
  // record's action is the one being laid out.
  const int stored = c->Get16(at);
  for (int id : {kSendText, kWaitText, kSeconds, kSecondsLabel, kForLabel, kLoginLabel}) Show(id + i, FALSE);
  const std::string text = c->Text(at + termset::StepTextAt, termset::StepTextSize);
  char seconds[16];
  // Puts the two bytes together low byte first, as an unsigned number: 0x2C and 0x01 give 44 + 256
  // = 300.
  std::snprintf(seconds, sizeof seconds, "%u", (unsigned)(c->RECORD()[at + termset::StepSecondsAt] |
                                                          c->RECORD()[at + termset::StepSecondsAt + 1] << 8));
  switch (action) {
    case 1:
      SetText(kLoginLabel + i, c->Text(termset::UserAt, termset::UserSize).c_str());
      Show(kLoginLabel + i, TRUE);
      break;
    case 2: {
      // Shown as one asterisk a character, never the password itself.
      const std::string password = c->Text(termset::PasswordAt, termset::PasswordSize);
      SetText(kLoginLabel + i, std::string(password.size(), '*').c_str());
      Show(kLoginLabel + i, TRUE);
      break;
    }
    case 3:
      SetText(kSendText + i, stored == 3 ? text.c_str() : "");
      Show(kSendText + i, TRUE);
      break;
    case 4:
      SetText(kSeconds + i, seconds);
      SetText(kWaitText + i, stored == 4 ? text.c_str() : "");
      for (int id : {kSeconds, kSecondsLabel, kForLabel, kWaitText}) Show(id + i, TRUE);
      break;
    case 5:
      SetText(kSeconds + i, seconds);
      Show(kSeconds + i, TRUE);
      Show(kSecondsLabel + i, TRUE);
      break;
    default: break;
  }
}

void CConnectLogonPage::Load() {
  CQTERMSETTINGS* c = Current();
  if (!c) return;
  // Selections and texts set below must not reach OnCommand's handlers as if the user had made
  // them.
  m_bLoading = TRUE;
  for (int i = 0; i < kSteps; ++i) {
    // A value outside the list is drawn to its nearest end, so 9 is shown as action 5.
    const int action = std::clamp(c->Get16(StepAt(i)), 0, 5);
    Select(kAction + i, action);
    ShowStep(i, action);
  }
  Check(kRunScript, c->Get16(termset::RunScriptAt) != 0);
  SetText(kScript, c->Text(termset::ScriptAt, termset::ScriptSize).c_str());
  m_bLoading = FALSE;
}

BOOL CConnectLogonPage::OnSetActive() {
  if (!CConnectPage::OnSetActive()) return FALSE;
  // Comes before the enabling, which reads the run-script box that Load sets.
  Load();
  CConnectSetupSheet* sheet = ConnectSheet();
  BOOL enable = FALSE;
  if (IsDefaultConnection()) {
    if (sheet) sheet->EnableDefault(FALSE);
  } else if (CQTERMSETTINGS* c = Current()) {
    // If the General page has a window, its check box 1617 decides, since it may differ from the
    // record; otherwise the stored auto-dial field does. With no current connection the steps stay
    // disabled.
    HWND general = sheet && sheet->m_pGeneral ? sheet->m_pGeneral->m_hWnd : nullptr;
    enable = general ? ::IsDlgButtonChecked(general, 1617) == 1 : c->Get16(termset::AutoDialAt) != 0;
  }
  // Hidden controls are set as well, so a control that ShowStep reveals later already has the
  // right state.
  for (int i = 0; i < kSteps; ++i)
    for (int id : {kAction, kSendText, kWaitText, kSeconds, kSecondsLabel, kForLabel, kLoginLabel}) Enable(id + i, enable);
  Enable(kRunScript, enable);
  // The script's name and its browse button need both the page enabled and the run-script box
  // checked.
  Enable(kScript, enable && Checked(kRunScript));
  Enable(kBrowse, enable && Checked(kRunScript));
  Show(kNote, !enable);
  return TRUE;
}

void CConnectLogonPage::Save() {
  CQTERMSETTINGS* c = Current();
  // Without a window there are no controls to read, and the record must keep its values.
  if (!c || !m_hWnd) return;
  for (int i = 0; i < kSteps; ++i) {
    const size_t at = StepAt(i);
    const int action = Selected(kAction + i);
    // With no action selected, the step's stored fields stay as they are.
    if (action < 0) continue;
    c->Set16(at, action);
    auto seconds = [&] {
      // Five digits can reach 99999, which does not fit 16 bits; it is stored as 65535.
      const long v = std::clamp(Number(kSeconds + i), 0L, 65535L);
      c->Set16(at + termset::StepSecondsAt, (int)v);
    };
    switch (action) {
      case 1:
      case 2:
      case 3:
        c->SetText(at + termset::StepTextAt, termset::StepTextSize, Text(kSendText + i, termset::StepTextSize - 1).c_str());
        break;
      case 4:
        c->SetText(at + termset::StepTextAt, termset::StepTextSize, Text(kWaitText + i, termset::StepTextSize - 1).c_str());
        seconds();
        break;
      case 5: seconds(); break;
      // Action 0 leaves the step's text and seconds in the record.
      default: break;
    }
  }
  c->Set16(termset::RunScriptAt, Checked(kRunScript) ? 1 : 0);
  c->SetText(termset::ScriptAt, termset::ScriptSize, Text(kScript, termset::ScriptSize - 1).c_str());
}

BOOL CConnectLogonPage::OnKillActive() {
  // The fields are stored before the script file is checked, so they are in the record even when
  // the check fails and FALSE keeps the page active. The file matters only while the run-script
  // box is checked.
  Save();
  if (Checked(kRunScript) && !CheckFileField(this, kScript, IDS_SCRIPTFILE, TRUE)) return FALSE;
  return CConnectPage::OnKillActive();
}

// Removes other characters after they are typed or pasted and puts the caret where the last one
// stood: "12a3" becomes "123" with the caret at 2, between the 2 and the 3.
void CConnectLogonPage::DigitsOnly(int id) {
  const std::string text = Text(id, 16);
  std::string digits;
  int caret = -1;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9') {
      digits += text[k];
    } else {
      ::MessageBeep(0);
      caret = (int)digits.size();
    }
  }
  // Nothing was removed, so the box is left alone; rewriting it would move the caret during
  // ordinary typing.
  if (caret < 0) return;
  // SetText raises EN_CHANGE again, and the flag stops that from calling this method a second
  // time.
  m_bLoading = TRUE;
  SetText(id, digits.c_str());
  SendDlgItemMessage(id, EM_SETSEL, (WPARAM)caret, (LPARAM)caret);
  m_bLoading = FALSE;
}

BOOL CConnectLogonPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(lParam);
  if (!m_bLoading && id >= kAction && id < kAction + kSteps && (code == CBN_SELCHANGE || code == CBN_SETFOCUS)) {
    const int i = id - kAction, action = Selected(id);
    if (action >= 0) {
      // Written before ShowStep, which compares the record's action with the one it lays out. A
      // mere focus change writes nothing.
      if (code == CBN_SELCHANGE)
        if (CQTERMSETTINGS* c = Current()) c->Set16(StepAt(i), action);
      ShowStep(i, action);
    }
    return TRUE;
  }
  if (!m_bLoading && id >= kSeconds && id < kSeconds + kSteps && code == EN_CHANGE) {
    DigitsOnly(id);
    return TRUE;
  }
  // An lParam of 0 is a command without a notification code, as the window tool's "command" posts
  // it; it counts as a click here.
  if (id == kRunScript && (code == BN_CLICKED || lParam == 0)) {
    Enable(kScript, Checked(kRunScript));
    Enable(kBrowse, Checked(kRunScript));
  }
  if (id == kBrowse && (code == BN_CLICKED || lParam == 0)) {
    BrowseForFile(this, kScript, IDS_SCRIPTFILTER, TRUE);
    return TRUE;
  }
  return CConnectPage::OnCommand(wParam, lParam);
}

// ---- Line Settings -------------------------------------------------------------------------
CConnectLinePage::CConnectLinePage() : CConnectPage(IDD_CONNLINE, HID_CONNLINE) {}

BOOL CConnectLinePage::OnInitDialog() {
  if (!CConnectPage::OnInitDialog()) return FALSE;
  for (const char* s : kSpeeds) SendDlgItemMessage(kSpeed, CB_ADDSTRING, 0, (LPARAM)s);
  for (const char* s : {"4", "5", "6", "7", "8"}) SendDlgItemMessage(kDataBits, CB_ADDSTRING, 0, (LPARAM)s);
  for (const char* s : {"1", "1.5", "2"}) SendDlgItemMessage(kStopBits, CB_ADDSTRING, 0, (LPARAM)s);
  for (const char* s : {"None", "Odd", "Even", "Mark"}) SendDlgItemMessage(kParity, CB_ADDSTRING, 0, (LPARAM)s);
  // Listed in the order of the stored values 0 to 2, because Load and Save use the index itself.
  for (const char* s : {"None", "Hardware (RTS/CTS)", "Software (XON/XOFF)"})
    SendDlgItemMessage(kFlow, CB_ADDSTRING, 0, (LPARAM)s);
  Load();
  m_bInitialized = 1;
  return TRUE;
}

// Runs when the page is created, at each activation and after OnDefault, so the controls follow
// the record as it then stands.
void CConnectLinePage::Load() {
  CQTERMSETTINGS* c = Current();
  if (!c || !m_hWnd) return;
  // Each list takes the entry equal to the stored value, else none.
  auto pick = [&](int id, const std::string& text) {
    const int n = (int)SendDlgItemMessage(id, CB_GETCOUNT, 0, 0);
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i) {
      char item[32] = "";
      // An entry that would not fit the 32-byte buffer is not fetched. The comparison below
      // ignores case, so a parity stored as "NONE" still finds "None".
      if (SendDlgItemMessage(id, CB_GETLBTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof item)
        SendDlgItemMessage(id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)item);
      if (strcasecmp(item, text.c_str()) == 0) found = i;
    }
    Select(id, found);
  };
  pick(kSpeed, std::to_string(c->Get32(termset::SpeedAt)));
  pick(kDataBits, std::to_string(c->RECORD()[termset::DataBitsAt]));
  // The byte holds 1 or 2 for that many stop bits and 3 for one and a half; Save turns "1.5" back
  // into 3.
  const int stop = c->RECORD()[termset::StopBitsAt];
  pick(kStopBits, stop == 3 ? "1.5" : std::to_string(stop));
  pick(kParity, c->Text(termset::ParityAt, termset::ParitySize));
  const int flow = c->Get16(termset::FlowAt);
  Select(kFlow, flow >= 0 && flow <= 2 ? flow : -1);
}

void CConnectLinePage::Save() {
  CQTERMSETTINGS* c = Current();
  if (!c || !m_hWnd) return;
  const std::string speed = SelectedText(kSpeed), bits = SelectedText(kDataBits), stop = SelectedText(kStopBits),
                    parity = SelectedText(kParity);
  // An empty text leaves the field alone. A stored speed of 14400 is not in the list, so Load
  // selects nothing, and leaving the page does not replace the value.
  if (!speed.empty()) c->Set32(termset::SpeedAt, ReadDecimal(speed.c_str()));
  if (!bits.empty()) c->RECORD()[termset::DataBitsAt] = (unsigned char)ReadDecimal(bits.c_str());
  if (!stop.empty()) c->RECORD()[termset::StopBitsAt] = stop == "1.5" ? 3 : (unsigned char)ReadDecimal(stop.c_str());
  if (!parity.empty()) c->SetText(termset::ParityAt, termset::ParitySize, parity.c_str());
  const int flow = Selected(kFlow);
  if (flow >= 0) c->Set16(termset::FlowAt, flow);
}

BOOL CConnectLinePage::OnSetActive() {
  if (!CConnectPage::OnSetActive()) return FALSE;
  // Read again at each activation, since the record may have changed while another page was shown.
  Load();
  if (ConnectSheet()) ConnectSheet()->EnableDefaultFor(TRUE);
  return TRUE;
}

BOOL CConnectLinePage::OnKillActive() {
  if (ConnectSheet()) ConnectSheet()->EnableDefault(FALSE);
  Save();
  return TRUE;
}

void CConnectLinePage::OnDefault() {
  CQTERMSETTINGS* c = Current();
  if (!c) return;
  CQTERMSETTINGS factory;
  factory.LOAD(1);
  // Replaces one run of StatusSize bytes in the record; bytes outside it keep their values. Load
  // must follow, or the next Save would write the old choices back from the controls.
  std::memcpy(c->RECORD() + termset::StatusAt, factory.RECORD() + termset::StatusAt, termset::StatusSize);
  Load();
}

// ---- Modem ------------------------------------------------------------------------------------
CConnectModemPage::CConnectModemPage() : CConnectPage(IDD_CONNMODEM, HID_CONNMODEM) {}

BOOL CConnectModemPage::OnInitDialog() {
  if (!CConnectPage::OnInitDialog()) return FALSE;
  SendDlgItemMessage(kInit, EM_LIMITTEXT, termset::InitSize - 1, 0);
  InitSpin(kInactivity, 0, 60, 0, 1);
  Load();
  m_bInitialized = 1;
  return TRUE;
}

// Protocol 0 allows the V.42bis buttons, the inactivity time and MNP5; 1 allows the first two, 2
// only MNP5, and 3 none of them.
void CConnectModemPage::ApplyEnabling() {
  for (int id = kV42bis0; id < kV42bis0 + 4; ++id) Enable(id, FALSE);
  for (int id : {kInactivityLabel, kInactivity, kMnp5}) Enable(id, FALSE);
  const BOOL v42 = m_nProtocol == 0 || m_nProtocol == 1;
  for (int id = kV42bis0; id < kV42bis0 + 4; ++id) Enable(id, v42);
  Enable(kInactivityLabel, v42);
  Enable(kInactivity, v42);
  Enable(kMnp5, m_nProtocol == 0 || m_nProtocol == 2);
}

void CConnectModemPage::Load() {
  CQTERMSETTINGS* c = Current();
  if (!c || !m_hWnd) return;
  SetText(kInit, c->Text(termset::InitAt, termset::InitSize).c_str());
  // The cast reads the 16 bits as signed, so 0xFFFF is shown as -1; Save clamps to the same signed
  // range.
  SetSpin(kInactivity, (int16_t)c->Get16(termset::InactivityAt));
  Check(kMnp5, c->Get16(termset::Mnp5At) != 0);
  // Clamped so that the sums below name one of the four buttons in each group.
  m_nProtocol = std::clamp(c->Get16(termset::ProtocolTypeAt), 0, 3);
  m_nV42bis = std::clamp(c->Get16(termset::V42bisAt), 0, 3);
  // Both groups are cleared first, so that no button from an earlier connection stays checked
  // beside the new one.
  for (int id = kProtocol0; id < kProtocol0 + 8; ++id) Check(id, FALSE);
  Check(kV42bis0 + m_nV42bis, TRUE);
  Check(kProtocol0 + m_nProtocol, TRUE);
  ApplyEnabling();
  // Has to come after ApplyEnabling, which would switch some of these controls on again. When the
  // option's low word is 0, the eight buttons and the other fields named here are disabled, while
  // the init string stays open to editing.
  if ((m_profile.GETPROFILE(ENUM_RPIOPTIONS, 0) & 0xFFFF) == 0) {
    for (int id : {1575, 1576, 1577, (int)kMnp5, (int)kInactivity, (int)kInactivityLabel}) Enable(id, FALSE);
    for (int id = kProtocol0; id < kProtocol0 + 8; ++id) Enable(id, FALSE);
  }
}

void CConnectModemPage::Save() {
  CQTERMSETTINGS* c = Current();
  if (!c || !m_hWnd) return;
  c->SetText(termset::InitAt, termset::InitSize, Text(kInit, termset::InitSize - 1).c_str());
  c->Set16(termset::InactivityAt, (int)std::clamp(SpinNumber(kInactivity), -32768L, 32767L));
  c->Set16(termset::Mnp5At, Checked(kMnp5) ? 1 : 0);
  // The two button groups are stored from the members, not read from the buttons, so OnCommand
  // must keep the members in step with each click.
  c->Set16(termset::ProtocolTypeAt, m_nProtocol);
  c->Set16(termset::V42bisAt, m_nV42bis);
}

BOOL CConnectModemPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(lParam);
  if (code == BN_CLICKED || lParam == 0) {
    if (id >= kProtocol0 && id < kProtocol0 + 4) {
      m_nProtocol = id - kProtocol0;
      // Only the protocol decides what is enabled; a V.42bis choice needs no such update.
      ApplyEnabling();
    } else if (id >= kV42bis0 && id < kV42bis0 + 4) {
      m_nV42bis = id - kV42bis0;
    }
  }
  return CConnectPage::OnCommand(wParam, lParam);
}

BOOL CConnectModemPage::OnSetActive() {
  if (!CConnectPage::OnSetActive()) return FALSE;
  Load();
  if (ConnectSheet()) ConnectSheet()->EnableDefaultFor(TRUE);
  return TRUE;
}

BOOL CConnectModemPage::OnKillActive() {
  // The inactivity time is checked against its range first.
  if (!CConnectPage::OnKillActive()) return FALSE;
  if (ConnectSheet()) ConnectSheet()->EnableDefault(FALSE);
  Save();
  return TRUE;
}

void CConnectModemPage::OnDefault() {
  CQTERMSETTINGS* c = Current();
  if (!c) return;
  CQTERMSETTINGS factory;
  factory.LOAD(1);
  // Just the fields this page edits are taken over, one by one; the rest of the connection's
  // record is not touched.
  c->SetText(termset::InitAt, termset::InitSize, factory.Text(termset::InitAt, termset::InitSize).c_str());
  for (size_t at : {termset::InactivityAt, termset::Mnp5At, termset::ProtocolTypeAt, termset::V42bisAt})
    c->Set16(at, factory.Get16(at));
  Load();
}
