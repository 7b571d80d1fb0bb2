// File Transfer Setup: directories and sounds, the existing-file rule, ASCII
// transfer and the Zmodem, X/Ymodem, Kermit and CompuServe B+ protocols.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "kxcmmn1.h"
#include "screens.h"

namespace {

// A field of a page that is one profile item.
struct XField {
  // The kind decides which of the members below count. Radio and BoolRadio rows give 0 for
  // control, since their buttons are listed in controls.
  enum Kind { Spin, Check, List, Radio, BoolRadio } kind;
  int control;
  int item;
  // Only InitSpin reads these four. Rows of another kind that need choices or controls still spell
  // them out as 0, 0, 1, 0 to reach those later members.
  int min = 0, max = 0, step = 1, initial = 0;
  std::vector<const char*> choices = {};  // List
  std::vector<int> controls = {};         // Radio: value i+1; BoolRadio: {on (1), off (0)}
};

// A page driven wholly by its table: set-up, Load and OnOK walk the same rows, so a plain field
// needs one new row and no new code. Pages with dependent controls override Load, OnOK or
// OnCommand and call these versions first or last.
class CXferTablePage : public CSetupPage {
 public:
  CXferTablePage(UINT id, UINT help, std::vector<XField> fields) : CSetupPage(id, help), m_fields(std::move(fields)) {}

  // Spin ranges and list texts must be in place before Load, which sets positions and selections
  // in them. Load is virtual, so a derived page's own controls are filled by the same call.
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    for (const XField& f : m_fields) {
      if (f.kind == XField::Spin) InitSpin(f.control, f.min, f.max, f.initial, f.step);
      if (f.kind == XField::List)
        for (const char* c : f.choices) SendDlgItemMessage(f.control, CB_ADDSTRING, 0, (LPARAM)c);
    }
    Load(0);
    return TRUE;
  }
  // Changes only what the controls show; the profile is written when OnOK runs.
  void OnDefault() override { Load(1); }

  virtual void Load(int defaults) {
    for (const XField& f : m_fields) LoadField(f, (int)Num(f.item, defaults));
  }
  void LoadField(const XField& f, int v) {
    switch (f.kind) {
      case XField::Spin: SetSpin(f.control, v); break;
      case XField::Check: Check(f.control, v != 0); break;
      // A stored value outside the list selects -1, which clears the combo box. With three
      // choices, 2 selects the last and 3 selects nothing.
      case XField::List: Select(f.control, v >= 0 && v < (int)f.choices.size() ? v : -1); break;
      case XField::Radio:
        // The stored value counts from 1: with controls 946, 947 and 948, a value of 2 gives i = 1
        // and checks 947. A value of 0, or one past the last button, leaves all of them clear.
        for (size_t i = 0; i < f.controls.size(); ++i) Check(f.controls[i], v == (int)i + 1);
        break;
      case XField::BoolRadio:
        Check(f.controls[0], v != 0);
        Check(f.controls[1], v == 0);
        break;
    }
  }
  void OnOK() override {
    for (const XField& f : m_fields) SaveField(f);
  }
  void SaveField(const XField& f) {
    switch (f.kind) {
      case XField::Spin: SetNum(f.item, (unsigned long)SpinNumber(f.control)); break;
      case XField::Check: SetNum(f.item, Checked(f.control)); break;
      case XField::List:
        // A list without a choice keeps the stored value.
        if (Selected(f.control) >= 0) SetNum(f.item, (unsigned long)Selected(f.control));
        break;
      case XField::Radio:
        // Writes the position of the first checked button plus 1. When no button is checked
        // nothing is written, so an out-of-range value that Load could not show survives OK.
        for (size_t i = 0; i < f.controls.size(); ++i)
          if (Checked(f.controls[i])) {
            SetNum(f.item, (unsigned long)(i + 1));
            break;
          }
        break;
      // Reading the "on" button is enough; the "off" button is its opposite.
      case XField::BoolRadio: SetNum(f.item, Checked(f.controls[0])); break;
    }
  }

 protected:
  std::vector<XField> m_fields;
};

const std::vector<const char*> kCrChoices = {"Strip CR", "Add LF to CR", "Don't translate CR"};
const std::vector<const char*> kLfChoices = {"Strip LF", "Add CR to LF", "Don't translate LF"};

// Check box 974 and number 979 stay out of the table because they depend on each other: item 126
// holds the switch and item 127 the number.
class CXferAsciiPage : public CXferTablePage {
 public:
  CXferAsciiPage()
      : CXferTablePage(517, 20497,
                       {{XField::List, 972, 120, 0, 0, 1, 0, kCrChoices},
                        {XField::List, 973, 121, 0, 0, 1, 0, kLfChoices},
                        {XField::Spin, 978, 124, 0, 999},
                        {XField::Spin, 977, 125, 0, 999},
                        {XField::List, 975, 122, 0, 0, 1, 0, kCrChoices},
                        {XField::List, 976, 123, 0, 0, 1, 0, kLfChoices},
                        {XField::Spin, 971, 128, 1, 60, 1, 1}}) {}
  void Load(int defaults) override {
    CXferTablePage::Load(defaults);
    if (!Spin(979)) return;
    // The base page sets up only table rows, so the range of 979 is set here, before any value
    // goes in.
    InitSpin(979, 0, 99, 0, 1);
    BOOL expand = Num(126, defaults) != 0;
    Check(974, expand);
    if (expand) SetSpin(979, (int)Num(127, defaults));
    Enable(979, expand);
  }
  void OnOK() override {
    CXferTablePage::OnOK();
    if (Checked(974)) {
      SetNum(126, 1);
      SetNum(127, (unsigned long)SpinNumber(979));
    } else {
      // Only the switch is cleared. Item 127 keeps its last number, which returns when the box is
      // on at a later load.
      SetNum(126, 0);
    }
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The 16-bit layout of WM_COMMAND: the control's id in wParam, the notification code in the
    // high word of lParam. The message still goes on to the base class.
    if (LOWORD(wParam) == 974 && HIWORD(lParam) == BN_CLICKED) Enable(979, Checked(974));
    return CXferTablePage::OnCommand(wParam, lParam);
  }
};

// ---- Advanced Zmodem -----------------------------------------------------------------------
// What the dialog chose, stored only with the sheet's OK.
struct ZmodemChoice {
  // Stays false until the advanced dialog ends with OK; while it is false the page's OnOK leaves
  // the four items alone.
  bool set = false;
  int stream = 1, window = 1024, crc16 = 1, packet = 0;
};

// The position in this table is what item 103 stores (0 for 1024, 5 for 32), so reordering the
// entries would change the meaning of stored profiles.
const char* const kPacketSizes[] = {"1024", "512", "256", "128", "64", "32"};

// Edits a choice that belongs to the page and never writes the profile itself. Show fills the
// controls, from the earlier choice or from the profile, and OnOK copies them back.
class CAdvancedZmodemDialog : public CSetupDialog {
 public:
  CAdvancedZmodemDialog(CWnd* parent, ZmodemChoice* choice) : CSetupDialog(1575, parent, 20536), m_pChoice(choice) {}
  BOOL OnInitDialog() override {
    CSetupDialog::OnInitDialog();
    for (const char* s : kPacketSizes) SendDlgItemMessage(1001, CB_ADDSTRING, 0, (LPARAM)s);
    if (auto* s = SpinOf()) s->SetIntRange(this, 1024, 15360, 1024, 1024);
    // Opened again in the same sheet, the dialog shows what was chosen before, although the
    // profile does not have it yet.
    if (m_pChoice->set) Show(*m_pChoice);
    else Load(0);
    return TRUE;
  }
  // Null when no CQSpin object is attached to the control's window, so callers test the result
  // before use.
  CQSpin* SpinOf() { return dynamic_cast<CQSpin*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, 1016))); }
  void Load(int defaults) {
    ZmodemChoice c;
    c.stream = m_profile.GETPROFILE((ESETUPNUMITEMS)106, defaults) != 0;
    c.window = (int)m_profile.GETPROFILE((ESETUPNUMITEMS)107, defaults);
    c.crc16 = m_profile.GETPROFILE((ESETUPNUMITEMS)105, defaults) != 0;
    c.packet = (int)m_profile.GETPROFILE((ESETUPNUMITEMS)103, defaults);
    Show(c);
  }
  void Show(const ZmodemChoice& c) {
    CheckDlgButton(1011, c.stream ? 1 : 0);
    CheckDlgButton(1012, c.stream ? 0 : 1);
    // Brings a stored size into the spin's range: 0 shows as 1024 and 20000 as 15360.
    int w = std::clamp(c.window, 1024, 15360);
    if (auto* s = SpinOf()) s->SetValue(&w);
    CheckDlgButton(1013, c.crc16 ? 1 : 0);
    CheckDlgButton(1014, c.crc16 ? 0 : 1);
    SendDlgItemMessage(1001, CB_SETCURSEL, (WPARAM)(c.packet >= 0 && c.packet < 6 ? c.packet : 0), 0);
    UpdateWindowField();
    ::SetFocus(::GetDlgItem(m_hWnd, c.stream ? 1011 : 1012));
  }
  // The window size can be edited only while 1012 is checked. Show and each click on the radio
  // pair must call this to keep the field in step.
  void UpdateWindowField() { ::EnableWindow(::GetDlgItem(m_hWnd, 1016), IsDlgButtonChecked(1012) == 1); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    UINT id = LOWORD(wParam);
    // Accepts a button click or a command that carries no control window, such as one from a menu
    // or accelerator.
    if (HIWORD(lParam) == BN_CLICKED || LOWORD(lParam) == 0) {
      if (id == 1011 || id == 1012) UpdateWindowField();
      if (id == 3) {
        Load(1);
        return TRUE;
      }
    }
    return CSetupDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    long window = ReadDecimal(Text(1016, 8).c_str());
    // The range matters only with 1012 checked. The early return skips the base OnOK, so the
    // dialog stays open and the choice is unchanged.
    if (IsDlgButtonChecked(1012) == 1 && (window < 1024 || window > 15360)) {
      char text[120];
      std::snprintf(text, sizeof text, LoadLibString(IDS_SPINRANGE).c_str(), 1024, 15360);
      PageMessageText(this, text);
      return;
    }
    m_pChoice->set = true;
    m_pChoice->stream = IsDlgButtonChecked(1011) == 1;
    // With 1011 checked the number was not tested above, so it is clamped instead: 500 is kept as
    // 1024.
    m_pChoice->window = (int)std::clamp(window, 1024L, 15360L);
    m_pChoice->crc16 = IsDlgButtonChecked(1013) == 1;
    int packet = (int)SendDlgItemMessage(1001, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 without a selection; that becomes 0, the first size.
    m_pChoice->packet = packet >= 0 ? packet : 0;
    CSetupDialog::OnOK();
  }

 private:
  ZmodemChoice* m_pChoice;
};

class CXferZmodemPage : public CXferTablePage {
 public:
  CXferZmodemPage()
      : CXferTablePage(512, 20493,
                       {{XField::Check, 1009, 100},
                        {XField::Spin, 1017, 104, 0, 60},
                        {XField::Radio, 0, 101, 0, 0, 1, 0, {}, {1002, 1003, 1004, 1005, 1006, 1007, 1008}},
                        {XField::BoolRadio, 0, 102, 0, 0, 1, 0, {}, {1015, 1010}}}) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 1590 && (HIWORD(lParam) == BN_CLICKED || LOWORD(lParam) == 0)) {
      // The result of DoModal is not needed: the dialog fills m_choice only on OK, and Cancel
      // leaves any earlier choice as it was.
      CAdvancedZmodemDialog dlg(GetParent(), &m_choice);
      dlg.DoModal();
      return TRUE;
    }
    return CXferTablePage::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    CXferTablePage::OnOK();
    if (!m_choice.set) return;
    SetNum(106, (unsigned long)m_choice.stream);
    SetNum(107, (unsigned long)m_choice.window);
    SetNum(105, (unsigned long)m_choice.crc16);
    SetNum(103, (unsigned long)m_choice.packet);
  }

 private:
  ZmodemChoice m_choice;
};

// ---- General -------------------------------------------------------------------------------
class CXferGeneralPage : public CSetupPage {
 public:
  CXferGeneralPage() : CSetupPage(511, 20498) {}
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    SendDlgItemMessage(981, EM_LIMITTEXT, 260, 0);
    SendDlgItemMessage(983, EM_LIMITTEXT, 260, 0);
    Load(0);
    // The button names the mode it switches to, so it reads "Simple" when item 6 says the advanced
    // pages are shown.
    if (Num(6)) SetDlgItemText(1614, "Simple");
    return TRUE;
  }
  void OnDefault() override { Load(1); }
  // The defaults flag reaches only the numeric items. The two directories are read from the
  // profile either way, so Default puts back the stored paths over typed ones.
  void Load(int defaults) {
    SetText(981, Long(47).c_str());
    SetText(983, Long(49).c_str());
    Check(982, Num(87, defaults) != 0);
    Check(984, Num(91, defaults) != 0);
    int rule = (int)Num(86, defaults);
    for (int i = 0; i < 4; ++i) Check(990 + i, rule == i + 1);
    Check(994, Num(90, defaults) != 0);
    Refresh();
  }
  // The "Setup..." buttons and the sound labels follow their check boxes;
  // a sound chosen in this sheet shows before it is stored.
  void Refresh() {
    // Built anew on each call because it holds plain pointers into m_send and m_receive, which
    // OnCommand may replace.
    const struct {
      int check, button, label;
      const CSoundSetupDialog* chosen;
      int beep, path;
    } kSounds[] = {{982, 986, 987, m_send.get(), 88, 48}, {984, 996, 989, m_receive.get(), 92, 50}};
    for (auto& s : kSounds) {
      BOOL on = Checked(s.check);
      Enable(s.button, on);
      std::string label;
      if (on) {
        // Until a sound dialog has been accepted in this sheet, the beep flag and the path come
        // from the profile.
        bool beep = s.chosen && s.chosen->Chosen() ? s.chosen->ChosenBeep() : Num(s.beep) != 0;
        std::string path = s.chosen && s.chosen->Chosen() ? s.chosen->ChosenPath() : Long(s.path);
        label = beep ? LoadLibString(423) : std::string(STRIPFILEPATH(path.c_str()));
      }
      SetText(s.label, label.c_str());
    }
  }
  BOOL OnKillActive() override {
    if (!CSetupPage::OnKillActive()) return FALSE;
    // The second directory is checked only when the first passes.
    return CheckPathField(this, 981, TRUE, FALSE) && CheckPathField(this, 983, TRUE, FALSE);
  }
  void OnOK() override {
    for (int i = 0; i < 4; ++i)
      if (Checked(990 + i)) {
        SetNum(86, (unsigned long)(i + 1));
        break;
      }
    SetLong(47, Text(981));
    SetLong(49, Text(983));
    SetNum(87, Checked(982));
    SetNum(90, Checked(994));
    SetNum(91, Checked(984));
    // The sounds reach the profile only with the sheet's OK.
    if (m_send) m_send->Store();
    if (m_receive) m_receive->Store();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // Null until the matching sound dialog ends with OK; OnOK then stores from the kept dialog
  // object.
  std::unique_ptr<CSoundSetupDialog> m_send, m_receive;
};

}  // namespace

// ---- Sheet ---------------------------------------------------------------------------------
class CXferSetupSheet : public CSetupSheet {
 public:
  CXferSetupSheet(CWnd* parent, UINT page) : CSetupSheet(601, parent, page, CheckAllThenSave, TRUE) {
    m_pages[0] = new CXferGeneralPage;
    m_pages[1] = new CXferAsciiPage;
    m_pages[2] = new CXferZmodemPage;
    m_pages[3] = new CXferTablePage(513, 20528,
                                    {{XField::Spin, 931, 94, 0, 60}, {XField::Spin, 932, 95, 0, 60},
                                     {XField::Spin, 933, 96, 0, 20}, {XField::Spin, 952, 97, 0, 60},
                                     {XField::Spin, 953, 98, 0, 60}, {XField::Spin, 954, 99, 0, 20}});
    m_pages[4] = new CXferTablePage(515, 20495,
                                    {{XField::Spin, 950, 109, 20, 94, 1, 20}, {XField::Spin, 949, 110, 0, 60},
                                     {XField::Spin, 945, 112, 0, 20}, {XField::Spin, 941, 115, 0, 99},
                                     {XField::Spin, 942, 116, 0, 255}, {XField::Spin, 943, 113, 0, 255},
                                     {XField::Spin, 944, 114, 0, 255},
                                     {XField::Radio, 0, 111, 0, 0, 1, 0, {}, {946, 947, 948}}});
    m_pages[5] = new CXferTablePage(516, 20496,
                                    {{XField::Spin, 961, 117, 128, 1024, 128, 128}, {XField::Spin, 962, 118, 1, 20},
                                     {XField::Spin, 963, 119, 1, 60}});
    // All six pages go in here, including the four that are added to the sheet only in advanced
    // mode.
    for (CSetupPage* p : m_pages) m_owned.push_back(p);
    AddPage(m_pages[0]);
    AddPage(m_pages[1]);
    CQSETUPPROFILE profile;
    if (profile.GETPROFILE((ESETUPNUMITEMS)6)) SetAdvanced(TRUE);
    // A position of a page that is not there opens the first page.
    if ((int)page >= GetPageCount()) m_nSelectPage = 0;
  }
  void SetAdvanced(BOOL on) {
    // Without this test a repeated call would add or remove the same pages twice.
    if (on == m_bAdvanced) return;
    // Pages 0 and 1 are always present; 2 to 5 come and go together, added in array order behind
    // them.
    for (int i = 2; i < 6; ++i) {
      if (on) AddPage(m_pages[i]);
      else RemovePage(m_pages[i]);
    }
    m_bAdvanced = on;
  }
  void OnSheetOK() override {
    // Every shown page is checked before any is saved.
    if (!CheckPages()) return;
    // Walks the pages now in the sheet, so advanced pages removed by the "Simple" button are not
    // saved.
    for (int i = 0; i < GetPageCount(); ++i) {
      auto* p = static_cast<CSetupPage*>(GetPage(i));
      // A page that was never opened has no controls to read; its items keep their stored values.
      if (p->IsInitialized()) p->OnOK();
    }
    CQSETUPPROFILE profile;
    // The mode is stored only here, so switching it and then cancelling leaves item 6 as it was.
    profile.SETPROFILE((ESETUPNUMITEMS)6, (unsigned long)m_bAdvanced);
    EndDialog(IDOK);
  }
  BOOL m_bAdvanced = FALSE;

 private:
  CSetupPage* m_pages[6] = {};
};

// Defined after the sheet because the 1614 case needs the complete CXferSetupSheet type.
BOOL CXferGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  if (HIWORD(lParam) == BN_CLICKED || LOWORD(lParam) == 0) {
    switch (id) {
      case 982: case 984: Refresh(); break;
      case 985: BrowseForDirectory(this, 981); return TRUE;
      case 995: BrowseForDirectory(this, 983); return TRUE;
      case 986: case 996: {
        // A reference to the owning pointer, so the move below replaces the right sound.
        auto& dlg = id == 986 ? m_send : m_receive;
        auto next = std::make_unique<CSoundSetupDialog>(this, id == 986 ? 88 : 92, id == 986 ? 89 : 93, id == 986 ? 48 : 50);
        // Keeps the dialog's own OK from writing the profile; the page's OnOK calls Store later.
        next->m_bWriteOnOK = FALSE;
        if (dlg && dlg->Chosen()) next->Preset(*dlg);
        // On Cancel the new dialog object is dropped and the earlier choice, if any, stays.
        if (next->DoModal() == IDOK) dlg = std::move(next);
        Refresh();
        return TRUE;
      }
      case 1614: {
        auto* sheet = static_cast<CXferSetupSheet*>(GetSheet());
        sheet->SetAdvanced(!sheet->m_bAdvanced);
        SetDlgItemText(1614, sheet->m_bAdvanced ? "Simple" : "Advanced");
        return TRUE;
      }
    }
  }
  return CSetupPage::OnCommand(wParam, lParam);
}

WORD RunXferSetup(CWnd* parent, UINT page) {
  CXferSetupSheet sheet(parent, page);
  return sheet.DoModal() == IDOK ? 1 : 2;
}
