// OCR Setup: the OCR and Miscellaneous OCR pages (also pages of Receive Fax
// Setup, where they enable "&Default" while they are shown).
#include <cstdio>

#include "kxcmmn1.h"
#include "screens.h"

namespace {

// The extension string of each file format (strings 300 to 326).
UINT FormatExtension(int format) {
  // The format is a position in the list, 0 for string 300. The tests build on one another: 9
  // fails the first two and gives 332, and anything above 23 gives 337.
  if (format <= 1) return 330;
  if (format <= 8) return 331;
  if (format <= 13) return 332;
  if (format <= 17) return 333;
  if (format <= 19) return 334;
  if (format == 20) return 335;
  if (format <= 23) return 336;
  return 337;
}

// Load and OnOK pair the same item numbers with the same controls, so a number changed in one must
// be changed in the other.
class COcrPage : public CSetupPage {
 public:
  explicit COcrPage(BOOL inOcrSheet) : CSetupPage(522, 20500), m_bInOcrSheet(inOcrSheet) {}
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    InitSpin(388, 0, 99, 0, 1);
    for (UINT id = 300; id <= 326; ++id) SendDlgItemMessage(372, CB_ADDSTRING, 0, (LPARAM)LoadLibString(id).c_str());
    SendDlgItemMessage(369, EM_LIMITTEXT, 1, 0);
    Load(0);
    return TRUE;
  }
  void OnDefault() override { Load(1); }
  // d is 0 for the stored values and 1 for "&Default". Items 52, 53 and 62 are read without d, so
  // their result is the same in both cases.
  void Load(int d) {
    SetSpin(388, (int)Num(57, d));
    char replace[2] = {(char)(Num(58, d) & 0xFF), 0};
    // Codes below the space, 0 among them, show as an empty field, which OnOK stores as 0. A
    // stored 9 thus becomes 0.
    if ((unsigned char)replace[0] < ' ') replace[0] = 0;
    SetText(369, replace);
    for (int i = 0; i < 3; ++i) Check(362 + i, Num(59 + i, d) != 0);
    SetText(370, Long(52).c_str());
    int layout = (int)Num(62);
    Check(365, layout == 1);
    Check(366, layout == 2);
    SetText(371, Short(98, d).c_str());
    int format = (int)Num(63, d);
    // The list has 27 entries, positions 0 to 26. Any other value selects nothing, and OnOK then
    // leaves item 63 as it is.
    Select(372, format >= 0 && format <= 26 ? format : -1);
    Check(373, Num(64, d) != 0);
    SetText(374, Long(53).c_str());
    UpdateStates();
  }
  // The program field and its browse button need both 362 and 373 checked, so this runs after
  // either one changes.
  void UpdateStates() {
    BOOL toFile = Checked(362);
    Enable(372, toFile);
    Enable(373, toFile);
    BOOL program = toFile && Checked(373);
    Enable(374, program);
    Enable(384, program);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    UINT id = LOWORD(wParam);
    WORD code = HIWORD(lParam);
    if (id == 372 && code == CBN_SELCHANGE) {
      int f = Selected(372);
      // Picking a format replaces the extension, even a typed one. Load does not do this, so a
      // stored extension of the user's own survives reopening.
      if (f >= 0) SetText(371, LoadLibString(FormatExtension(f)).c_str());
      return TRUE;
    }
    if (code == BN_CLICKED || LOWORD(lParam) == 0) {
      if (id == 362 || id == 373) UpdateStates();
      if (id == 382) BrowseForDirectory(this, 370);
      if (id == 384) BrowseForFile(this, 374, 501, TRUE);
    }
    return CSetupPage::OnCommand(wParam, lParam);
  }
  BOOL OnSetActive() override {
    BOOL r = CSetupPage::OnSetActive();
    if (!m_bInOcrSheet && Sheet()) Sheet()->EnableDefault(TRUE);
    return r;
  }
  BOOL OnKillActive() override {
    if (!CSetupPage::OnKillActive()) return FALSE;
    // The program is checked only while its field is enabled, which follows from UpdateStates.
    BOOL program = ::IsWindowEnabled(::GetDlgItem(m_hWnd, 374));
    if (!CheckPathField(this, 370, TRUE, FALSE) || (program && !CheckFileField(this, 374, IDS_PROGRAMFILE, TRUE)))
      return FALSE;
    // "&Default" goes off only once the page may be left.
    if (!m_bInOcrSheet && Sheet()) Sheet()->EnableDefault(FALSE);
    return TRUE;
  }
  void OnOK() override {
    SetNum(57, (unsigned long)SpinNumber(388));
    std::string replace = Text(369, 1);
    // The cast to unsigned char keeps codes above 127 positive: 0xE9 is stored as 233 and not as a
    // huge number.
    SetNum(58, replace.empty() ? 0UL : (unsigned long)(unsigned char)replace[0]);
    for (int i = 0; i < 3; ++i) SetNum(59 + i, Checked(362 + i));
    SetLong(52, Text(370));
    // With neither button checked item 62 keeps its value; Load shows that state for values other
    // than 1 and 2.
    if (Checked(365)) SetNum(62, 1);
    else if (Checked(366)) SetNum(62, 2);
    SetShort(98, Text(371, 40));
    if (Selected(372) >= 0) SetNum(63, (unsigned long)Selected(372));
    SetNum(64, Checked(373));
    SetLong(53, Text(374));
  }

 private:
  BOOL m_bInOcrSheet;
};

class CMiscOcrPage : public CSetupPage {
 public:
  explicit CMiscOcrPage(BOOL inOcrSheet) : CSetupPage(523, 20484), m_bInOcrSheet(inOcrSheet) {}
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    for (UINT id = 340; id <= 351; ++id) SendDlgItemMessage(368, LB_ADDSTRING, 0, (LPARAM)LoadLibString(id).c_str());
    Load(0);
    return TRUE;
  }
  void OnDefault() override { Load(1); }
  void Load(int d) {
    Check(379, Num(65, d) != 0);
    // 379 and 380 exclude each other. If both are stored 379 wins, and OnCommand keeps the rule
    // for clicks.
    Check(380, Num(66, d) != 0 && !Checked(379));
    // Each box is one bit: 386 is 1, 367 is 2 and 385 is 4. A value of 5 checks 385 and 386, and
    // OnOK builds the number the same way.
    unsigned long fonts = Num(67, d);
    Check(367, (fonts & 0x2) != 0);
    Check(385, (fonts & 0x4) != 0);
    Check(386, (fonts & 0x1) != 0);
    SetText(375, Long(54).c_str());
    // The codes do not follow the order of the controls: 376 is 3, 377 is 1 and 378 is 2.
    int threshold = (int)Num(68, d);
    Check(376, threshold == 3);
    Check(377, threshold == 1);
    Check(378, threshold == 2);
    unsigned long languages = Num(69, d);
    // Index -1 addresses all entries. Clearing them is needed because "&Default" loads into a list
    // that already has selections.
    SendDlgItemMessage(368, LB_SETSEL, FALSE, -1);
    // All bits set means the last entry alone; the loop below would select all twelve.
    if (languages == 0xFFFFFFFFUL) SendDlgItemMessage(368, LB_SETSEL, TRUE, 11);
    else
      for (int i = 0; i < 12; ++i)
        if (languages & (1UL << i)) SendDlgItemMessage(368, LB_SETSEL, TRUE, i);
    // If no bit matched, as with 0, the first entry is selected, and OK then stores 1.
    if (SendDlgItemMessage(368, LB_GETSELCOUNT, 0, 0) <= 0) SendDlgItemMessage(368, LB_SETSEL, TRUE, 0);
    UpdateStates();
  }
  void UpdateStates() {
    BOOL learned = Checked(385) || Checked(386);
    for (int id : {375, 383, 376, 377, 378}) Enable(id, learned);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    UINT id = LOWORD(wParam);
    if (HIWORD(lParam) == BN_CLICKED || LOWORD(lParam) == 0) {
      if (id == 379 && Checked(379)) Check(380, FALSE);
      if (id == 380 && Checked(380)) Check(379, FALSE);
      if (id == 385 || id == 386) UpdateStates();
      if (id == 383) BrowseForDirectory(this, 375);
    }
    return CSetupPage::OnCommand(wParam, lParam);
  }
  BOOL OnSetActive() override {
    BOOL r = CSetupPage::OnSetActive();
    if (!m_bInOcrSheet && Sheet()) Sheet()->EnableDefault(TRUE);
    return r;
  }
  BOOL OnKillActive() override {
    if (!CSetupPage::OnKillActive() || !CheckPathField(this, 375, TRUE, FALSE)) return FALSE;
    if (!m_bInOcrSheet && Sheet()) Sheet()->EnableDefault(FALSE);
    return TRUE;
  }
  void OnOK() override {
    SetNum(65, Checked(379));
    SetNum(66, Checked(380));
    SetNum(67, (Checked(367) ? 0x2UL : 0) | (Checked(385) ? 0x4UL : 0) | (Checked(386) ? 0x1UL : 0));
    SetLong(54, Text(375));
    if (Checked(376)) SetNum(68, 3);
    else if (Checked(377)) SetNum(68, 1);
    else if (Checked(378)) SetNum(68, 2);
    // Entry i becomes bit i, so entries 0 and 3 give 1 + 8 = 9. Entry 11 overrides the others and
    // sets all bits, which Load turns back into entry 11 alone.
    unsigned long languages = 0;
    for (int i = 0; i < 12; ++i)
      if (SendDlgItemMessage(368, LB_GETSEL, (WPARAM)i, 0) > 0) {
        if (i == 11) {
          languages = 0xFFFFFFFFUL;
          break;
        }
        languages |= 1UL << i;
      }
    SetNum(69, languages);
  }

 private:
  BOOL m_bInOcrSheet;
};

class COcrSetupSheet : public CSetupSheet {
 public:
  explicit COcrSetupSheet(CWnd* parent) : CSetupSheet(604, parent, 0, CheckAllThenSave, TRUE) {
    AddOwnedPage(new COcrPage(TRUE));
    AddOwnedPage(new CMiscOcrPage(TRUE));
  }
};

}  // namespace

// With FALSE the page switches the "&Default" button of its sheet on when shown and off when left.
CSetupPage* CreateOcrPage(BOOL inOcrSheet) { return new COcrPage(inOcrSheet); }
CSetupPage* CreateMiscOcrPage(BOOL inOcrSheet) { return new CMiscOcrPage(inOcrSheet); }

// Returns 1 for OK and 2 for any other end of the dialog.
WORD RunOcrSetup(CWnd* parent) {
  COcrSetupSheet sheet(parent);
  return sheet.DoModal() == IDOK ? 1 : 2;
}
