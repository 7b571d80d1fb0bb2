// Receive Fax Setup: where received faxes go, how the user hears of them,
// what follows (view, print, forward, OCR) and the forwarding rules.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kxcmmn1.h"
#include "pqtemplate.h"
#include "screens.h"

CSetupPage* CreateOcrPage(BOOL inOcrSheet);
CSetupPage* CreateMiscOcrPage(BOOL inOcrSheet);

namespace {

class CReceiveFaxSetupSheet;

struct Printer {
  std::string driver, device, port;
  unsigned long orientation = 0, paper = 0, source = 0;  // device-mode values
};
// The device-mode block's layout: name, size, field mask and the three
// paper settings, little-endian.
constexpr DWORD kDevModeSize = 68;
constexpr size_t kDevModeNameSize = 32, kDmSize = 36, kDmFields = 40;
constexpr size_t kDmOrientation = 44, kDmPaperSize = 46, kDmDefaultSource = 56;
constexpr uint32_t kDmFieldsSet = 0x203;  // orientation, paper size, default source

class CReceiveGeneralPage : public CSetupPage {
 public:
  CReceiveGeneralPage() : CSetupPage(521, 20482) {}
  CReceiveFaxSetupSheet* RxSheet() const;
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    std::string text = LoadLibString(1521);
    size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, LoadLibString(IDS_PROGRAMITEM));
    SetDlgItemText(1040, text.c_str());
    SendDlgItemMessage(1558, EM_LIMITTEXT, 260, 0);
    Check(1040, Num(9) != 0);
    SetText(1558, Long(5).c_str());
    for (auto [id, item] : kChecks) Check(id, Num(item) != 0);
    m_printer = {Long(35), Long(36), Short(78), Num(32), Num(33), Num(34)};
    UpdateStates();
    return TRUE;
  }
  void UpdateStates() {
    BOOL sound = Checked(1580);
    Enable(1046, sound);
    std::string label;
    if (sound) {
      bool chosen = m_sound && m_sound->Chosen();
      bool beep = chosen ? m_sound->ChosenBeep() : Num(ENUM_RXSOUNDBEEP) != 0;
      std::string path = chosen ? m_sound->ChosenPath() : Long(ELONG_RXSOUNDFILE);
      label = beep ? LoadLibString(423) : std::string(STRIPFILEPATH(path.c_str()));
    }
    SetText(1586, label.c_str());
    BOOL print = Checked(1043);
    Enable(1047, print);
    SetText(1050, print && !m_printer.device.empty() ? (m_printer.device + " on " + m_printer.port).c_str() : "");
  }
  BOOL OnKillActive() override;
  void OnOK() override {
    for (auto [id, item] : kChecks) SetNum(item, Checked(id));
    SetLong(5, Text(1558));
    if ((Num(9) != 0) != (Checked(1040) != 0)) ProgramGroupItem(TRUE, FALSE, Checked(1040));
    if (m_sound) m_sound->Store();
    if (m_printerChosen) {
      SetLong(35, m_printer.driver);
      SetLong(36, m_printer.device);
      SetShort(78, m_printer.port);
      SetNum(32, m_printer.orientation);
      SetNum(33, m_printer.paper);
      SetNum(34, m_printer.source);
    }
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    UINT id = LOWORD(wParam);
    if (HIWORD(lParam) == BN_CLICKED || LOWORD(lParam) == 0) {
      switch (id) {
        case 1580: case 1043: UpdateStates(); break;
        case 1048: BrowseForDirectory(this, 1558); return TRUE;
        case 1046: {
          auto next = std::make_unique<CSoundSetupDialog>(GetParent(), ENUM_RXSOUNDBEEP, 23, ELONG_RXSOUNDFILE);
          next->m_bWriteOnOK = FALSE;
          if (m_sound && m_sound->Chosen()) next->Preset(*m_sound);
          if (next->DoModal() == IDOK) m_sound = std::move(next);
          UpdateStates();
          return TRUE;
        }
        case 1047: ChoosePrinter(); return TRUE;
      }
    }
    return CSetupPage::OnCommand(wParam, lParam);
  }
  // The printer blocks the dialog starts from: the stored printer and its
  // paper settings, when one is stored.
  static HGLOBAL MakeDevNames(const Printer& p) {
    const size_t size = 8 + p.driver.size() + 1 + p.device.size() + 1 + p.port.size() + 1;
    if (size > 0xFFFF) return nullptr;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)size);
    char* b = g ? static_cast<char*>(GlobalLock(g)) : nullptr;
    if (!b) return g;
    size_t at = 8;
    int field = 0;
    for (const std::string* text : {&p.driver, &p.device, &p.port}) {
      le::Put16(b, size_t(2 * field++), uint16_t(at));
      std::memcpy(b + at, text->c_str(), text->size() + 1);
      at += text->size() + 1;
    }
    GlobalUnlock(g);
    return g;
  }
  static HGLOBAL MakeDevMode(const Printer& p) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDevModeSize);
    uint8_t* b = g ? static_cast<uint8_t*>(GlobalLock(g)) : nullptr;
    if (!b) return g;
    le::SetText(b, 0, kDevModeNameSize, p.device.c_str());
    le::Put16(b, kDmSize, uint16_t(kDevModeSize));
    le::Put32(b, kDmFields, kDmFieldsSet);
    le::Put16(b, kDmOrientation, uint16_t(p.orientation));
    le::Put16(b, kDmPaperSize, uint16_t(p.paper));
    le::Put16(b, kDmDefaultSource, uint16_t(p.source));
    GlobalUnlock(g);
    return g;
  }
  // What the returned device-mode block says, checked against its size.
  static void ReadDevMode(HGLOBAL g, Printer& p) {
    const DWORD size = g ? (DWORD)GlobalSize(g) : 0;
    const uint8_t* b = size >= kDevModeSize ? static_cast<const uint8_t*>(GlobalLock(g)) : nullptr;
    if (!b) return;
    p.orientation = le::Get16(b, kDmOrientation);
    p.paper = le::Get16(b, kDmPaperSize);
    p.source = le::Get16(b, kDmDefaultSource);
    GlobalUnlock(g);
  }
  void ChoosePrinter() {
    CHelpPrintDialog dlg(TRUE, 0x2840, GetParent());
    dlg.m_nHelpID = (WORD)50773;
    // Blocks set here are freed with the dialog, as are the ones it returns.
    if (!m_printer.driver.empty()) {
      dlg.m_pd.hDevNames = MakeDevNames(m_printer);
      dlg.m_pd.hDevMode = MakeDevMode(m_printer);
    }
    if (dlg.DoModal() != IDOK) {
      if (CommDlgExtendedError() != 0) std::fputs("\nPrint CommDlg Error", stderr);
      return;
    }
    Printer chosen = m_printer;
    chosen.device = (const char*)dlg.GetDeviceName();
    chosen.driver = "WINSPOOL";
    chosen.port.clear();
    if (HGLOBAL names = dlg.m_pd.hDevNames) {
      DWORD size = (DWORD)GlobalSize(names);
      if (auto* p = static_cast<const char*>(GlobalLock(names))) {
        // The block's three offsets, each checked against its size.
        auto text = [&](size_t at) {
          size_t off = size >= at + 2 ? le::Get16(p, at) : size;
          return off < size ? std::string(p + off, strnlen(p + off, size - off)) : std::string();
        };
        chosen.driver = text(0);
        chosen.port = text(4);
        GlobalUnlock(names);
      }
    }
    // The device name is kept as a device-mode block holds it: 31 characters.
    chosen.device = chosen.device.substr(0, kDevModeNameSize - 1);
    ReadDevMode(dlg.m_pd.hDevMode, chosen);
    m_printer = chosen;
    m_printerChosen = TRUE;
    UpdateStates();
  }

 private:
  static constexpr std::pair<int, int> kChecks[] = {{1580, 21}, {1581, 24}, {1582, 25}, {1042, 26},
                                                    {1043, 27}, {1579, 31}, {1044, 28}};
  Printer m_printer;
  BOOL m_printerChosen = FALSE;
  std::unique_ptr<CSoundSetupDialog> m_sound;
};

const char* const kIntervals[] = {"15 Minutes", "30 Minutes", "Hour", "2 Hours", "4 Hours"};

class CForwardPage : public CSetupPage {
 public:
  CForwardPage() : CSetupPage(524, 20485) {}
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    InitSpin(1082, 1, 99, 1, 1);
    if (CQSpin* s = Spin(1079)) s->SetTimeDateMode(this, SPIN_TIME);
    for (const char* s : kIntervals) SendDlgItemMessage(1087, CB_ADDSTRING, 0, (LPARAM)s);
    BOOL bySender = Num(ENUM_FWDBYSENDER) != 0;
    Check(1060, bySender);
    Check(1065, !bySender);
    SetText(1088, Short(ESHORT_FWDSENDERID).c_str());
    int when = (int)Num(ENUM_FWDWHEN);
    for (int i = 0; i < 3; ++i) Check(1057 + i, when == i);
    SetSpin(1082, (int)Num(ENUM_FWDAFTERCOUNT));
    int interval = (int)Num(ENUM_FWDINTERVAL);
    Select(1087, interval >= 0 && interval < 5 ? interval : 0);
    SetSpinTime(1079, Short(ESHORT_FWDTIME));
    SetText(1056, Long(ELONG_FWDNUMBER).c_str(), 259);
    Check(1054, Num(ENUM_FWDCOVERPAGE) != 0);
    FillCovers();
    UpdateStates();
    return TRUE;
  }
  // The cover pages: *.CVR templates of the template folder with their tag.
  void FillCovers() {
    SendDlgItemMessage(857, CB_RESETCONTENT, 0, 0);
    m_covers.clear();
    std::string folder = JOINPATH(Long(ELONG_HOMEDIR).c_str(), Long(1).c_str());
    for (const PqTemplateHeader& h : PqListTemplates(folder.c_str(), false)) {
      int i = (int)SendDlgItemMessage(857, CB_ADDSTRING, 0, (LPARAM)h.Description());
      if (i >= 0) {
        m_covers.push_back(h.Path());
        SendDlgItemMessage(857, CB_SETITEMDATA, (WPARAM)i, (LPARAM)(m_covers.size() - 1));
      }
    }
    // The stored cover page, matched by its whole file name.
    std::string stored = Short(ESHORT_FWDCOVERPAGE);
    int count = (int)SendDlgItemMessage(857, CB_GETCOUNT, 0, 0);
    int chosen = -1;
    for (int i = 0; i < count && !stored.empty(); ++i) {
      size_t k = (size_t)SendDlgItemMessage(857, CB_GETITEMDATA, (WPARAM)i, 0);
      if (k < m_covers.size() && strcasecmp(STRIPFILEPATH(m_covers[k].c_str()), STRIPFILEPATH(stored.c_str())) == 0) chosen = i;
    }
    if (chosen < 0 && count > 0 && Checked(1054)) chosen = 0;
    Select(857, chosen);
  }
  void UpdateStates() {
    Enable(1088, !Checked(1065));
    Enable(857, Checked(1054));
    Enable(1082, Checked(1057));
    Enable(1087, Checked(1058));
    if (CQSpin* s = Spin(1079)) s->EnableControls(Checked(1059));
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    UINT id = LOWORD(wParam);
    WORD code = HIWORD(lParam);
    // Ten minutes a click: the spin moved one, the page nine more.
    if (id == 1079 && StepTimeSpin(1079, code)) return TRUE;
    if (code == BN_CLICKED || LOWORD(lParam) == 0)
      if (id == 1065 || id == 1060 || id == 1054 || id == 1057 || id == 1058 || id == 1059) UpdateStates();
    return CSetupPage::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    SetNum(ENUM_FWDBYSENDER, Checked(1060));
    SetShort(ESHORT_FWDSENDERID, Text(1088, 40));
    for (int i = 0; i < 3; ++i)
      if (Checked(1057 + i)) SetNum(ENUM_FWDWHEN, (unsigned long)i);
    SetNum(ENUM_FWDAFTERCOUNT, (unsigned long)SpinNumber(1082));
    if (Selected(1087) >= 0) SetNum(ENUM_FWDINTERVAL, (unsigned long)Selected(1087));
    if (Spin(1079)) SetShort(ESHORT_FWDTIME, SpinTimeText(1079));
    SetLong(ELONG_FWDNUMBER, Text(1056, 259));
    SetNum(ENUM_FWDCOVERPAGE, Checked(1054));
    LPARAM k = SelectedData(857);
    if (Checked(1054) && k != CB_ERR && (size_t)k < m_covers.size())
      SetShort(ESHORT_FWDCOVERPAGE, STRIPFILEPATH(m_covers[(size_t)k].c_str()));
  }

 private:
  std::vector<std::string> m_covers;
};

class CReceiveFaxSetupSheet : public CSetupSheet {
 public:
  explicit CReceiveFaxSetupSheet(CWnd* parent) : CSetupSheet(603, parent, 0, CheckAllThenSave, FALSE) {
    AddOwnedPage(m_general = new CReceiveGeneralPage);
    AddOwnedPage(m_forward = new CForwardPage);
    AddOwnedPage(CreateOcrPage(FALSE));
    AddOwnedPage(CreateMiscOcrPage(FALSE));
  }
  // Forwarding on needs a number, whichever pages were shown.
  BOOL ForwardNumberCheck() {
    CQSETUPPROFILE profile;
    BOOL forward = m_general->IsInitialized() ? m_general->IsDlgButtonChecked(1579) == 1
                                              : profile.GETPROFILE(ENUM_RXFORWARD) != 0;
    std::string number;
    if (m_forward->IsInitialized()) {
      char text[261] = "";
      ::GetDlgItemText(m_forward->m_hWnd, 1056, text, sizeof text);
      number = text;
    } else {
      char text[261] = "";
      number = profile.GETPROFILE(ELONG_FWDNUMBER, text, sizeof text);
    }
    if (!forward || number.find_first_not_of(' ') != std::string::npos) return TRUE;
    if (!m_forward->IsInitialized()) SetActivePage(m_forward);
    PageMessage(m_forward->m_hWnd ? m_forward : nullptr, 413);
    if (HWND field = ::GetDlgItem(m_forward->m_hWnd, 1056)) {
      ::SetFocus(field);
      ::SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, -1));
    }
    return FALSE;
  }
  void OnSheetOK() override {
    if (!ForwardNumberCheck()) return;
    CSetupSheet::OnSheetOK();
  }
  BOOL m_bForward = FALSE;

 private:
  CReceiveGeneralPage* m_general;
  CForwardPage* m_forward;
};

CReceiveFaxSetupSheet* CReceiveGeneralPage::RxSheet() const { return static_cast<CReceiveFaxSetupSheet*>(GetSheet()); }

BOOL CReceiveGeneralPage::OnKillActive() {
  if (CReceiveFaxSetupSheet* s = RxSheet()) s->m_bForward = Checked(1579);
  if (!CSetupPage::OnKillActive()) return FALSE;
  return CheckPathField(this, 1558, TRUE, FALSE);
}

}  // namespace

WORD RunReceiveFaxSetup(CWnd* parent) {
  CReceiveFaxSetupSheet sheet(parent);
  return sheet.DoModal() == IDOK ? 1 : 2;
}
