// Modem Setup.
#include "modemsetup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "kxcmmn1.h"

namespace {

// Library-wide: the block every modem page edits, the last detection's
// result, the pages alive, and whether detection must run again.
MODEMINFOSTRUCT* g_block = nullptr;
// Made by the first OnDefault that needs it and reused by all pages, so a detection runs again
// only when g_redetect asks for it.
MODEMINFOSTRUCT* g_detected = nullptr;
// The first page constructed creates g_block and the last one destroyed frees it together with
// g_detected.
int g_pages = 0;
// Set when another modem is chosen or a detection fails, and cleared by one that succeeds.
int g_redetect = 0;
// Whether the detection library filled the block; a block it never filled
// is never stored.
bool g_filled = false;

// The fax page stores an index into this table as item data, so its Save accepts 0 to 4 only.
const unsigned kPortSpeeds[5] = {9600, 19200, 38400, 57600, 115200};

using InitFn = int (*)();
using InitConfigFn = void (*)(MODEMINFOSTRUCT*, int);
using DetectFn = int (*)(HWND, const char*, MODEMINFOSTRUCT*);
using SaveFn = int (*)(const MODEMINFOSTRUCT*);
using DeInitFn = void (*)();

// The detection library for one run: loaded, bound, initialised.
class DetectLibrary {
 public:
  // A failed load or a missing entry is not reported here: the pointers stay null and Ready turns
  // that into false.
  DetectLibrary() {
    if (KXLOADLIBRARY(&lib_, 33, 0) != 0) lib_ = nullptr;
    if (!lib_) return;
    init_ = reinterpret_cast<InitFn>(::GetProcAddress(lib_, "InitDetectDLL"));
    config_ = reinterpret_cast<InitConfigFn>(::GetProcAddress(lib_, "InitConfigInfo"));
    detect_ = reinterpret_cast<DetectFn>(::GetProcAddress(lib_, "DoModemDetection"));
    save_ = reinterpret_cast<SaveFn>(::GetProcAddress(lib_, "SaveConfigInfo"));
    deinit_ = reinterpret_cast<DeInitFn>(::GetProcAddress(lib_, "DeInitDetectDLL"));
  }
  // The library's own shutdown has to run before FreeLibrary unmaps its code, and only if its
  // start succeeded.
  ~DetectLibrary() {
    if (ready_ && deinit_) deinit_();
    if (lib_) ::FreeLibrary(lib_);
  }
  // A copy would shut down and free the same library a second time.
  DetectLibrary(const DetectLibrary&) = delete;
  DetectLibrary& operator=(const DetectLibrary&) = delete;
  // Every entry of `need` bound and the library ready.
  bool Ready(bool config, bool detect, bool save) {
    // The entries are tested before init_ runs, so a library lacking a needed one is not started.
    // deinit_ is always required, because a started library must be closed again.
    if (!lib_ || !init_ || !deinit_ || (config && !config_) || (detect && !detect_) || (save && !save_)) return false;
    // init_ runs once per object after it succeeds; after a failure the next call tries again.
    if (!ready_) ready_ = init_() != 0;
    return ready_;
  }
  // These may be called only after Ready returned true with the matching flag, and only while this
  // object lives.
  InitConfigFn config_ = nullptr;
  DetectFn detect_ = nullptr;
  SaveFn save_ = nullptr;

 private:
  HINSTANCE lib_ = nullptr;
  InitFn init_ = nullptr;
  DeInitFn deinit_ = nullptr;
  bool ready_ = false;
};

std::string Port() {
  CQSETUPPROFILE profile;
  char port[260] = "";
  return profile.GETPROFILE(ELONG_COMMPORT, port, sizeof port);
}

// Mode 0 fills the block with the stored configuration; mode 1 completes
// it by detection (the table's entry of the current modem first).
int RunDetection(MODEMINFOSTRUCT* block, int mode, HWND owner) {
  DetectLibrary lib;
  // Returns 0 when the library is unusable; callers read 0 as failure and anything else as
  // success.
  if (!lib.Ready(true, true, false)) return 0;
  lib.config_(block, mode);
  // Mode 0 stops here, so neither the table nor the owner window is used for it.
  if (mode == 0) return 1;
  char path[260] = "";
  // Without a path or an open table the lookup is skipped and detection goes on with what config_
  // put in the block.
  if (MAKEDBFPATH(7, path)) {
    MODEMDBF table(path, 1);
    if (table.OPEN() == 1) {
      // The lookup goes by name, and the block passed by OnDefault is g_detected, so the current
      // modem's name has to be brought over from g_block first.
      block->SetText(mis::Name, g_block ? g_block->Text(mis::Name) : std::string());
      table.GETMATCHEDRECORD(block, MODEMINDEX_NAME);
      table.CLOSE();
    }
  }
  return lib.detect_(owner, Port().c_str(), block);
}

}  // namespace

// ---- The page base -------------------------------------------------------------------------
CModemPage::CModemPage(UINT nIDTemplate, UINT nHelpID, std::vector<Field> fields, std::vector<Range> defaultRanges)
    : CSetupPage(nIDTemplate, nHelpID), m_fields(std::move(fields)), m_defaults(std::move(defaultRanges)) {
  // The first page fills the shared block during its construction, before any window exists. Code
  // that runs after a page is made can therefore read Block() at once.
  ++g_pages;
  if (!g_block) {
    g_block = new MODEMINFOSTRUCT;
    g_block->Clear();
    // If this fails the pages still show and edit the cleared block, but OnSheetOK refuses to
    // store it because g_filled is false.
    g_filled = RunDetection(g_block, 0, nullptr) != 0;
  }
}

// Once the last page is gone, pointers obtained from Block() are dead. The null g_block makes the
// next first page read the stored configuration again.
CModemPage::~CModemPage() {
  if (--g_pages > 0) return;
  delete g_block;
  g_block = nullptr;
  delete g_detected;
  g_detected = nullptr;
  g_filled = false;
}

MODEMINFOSTRUCT* CModemPage::Block() { return g_block; }

// The cast is unchecked, so the page must sit on a CModemSetupSheet; callers still test for null.
CModemSetupSheet* CModemPage::ModemSheet() const { return static_cast<CModemSetupSheet*>(GetSheet()); }

BOOL CModemPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  for (const Field& f : m_fields) SendDlgItemMessage(f.control, EM_LIMITTEXT, (WPARAM)f.limit, 0);
  // Load is virtual: a derived page's version runs here and fills its extra controls, so a derived
  // OnInitDialog need not call it.
  Load();
  return TRUE;
}

void CModemPage::Load() {
  if (!g_block) return;
  for (const Field& f : m_fields) SetText(f.control, g_block->Text(f.field).c_str());
}

// Callers test IsInitialized first. A page not yet shown has no controls to read, and its fields
// in the block must stay as they are.
void CModemPage::Save() {
  if (!g_block) return;
  for (const Field& f : m_fields) g_block->SetText(f.field, Text(f.control, f.limit));
}

// Copies detected values for this page alone; the values of the other pages stay as they are. The
// detection itself is shared, so pressing the button on a second page normally reuses the first
// result.
void CModemPage::OnDefault() {
  if (!g_block) return;
  if (g_redetect || !g_detected) {
    if (!g_detected) g_detected = new MODEMINFOSTRUCT;
    g_detected->Clear();
    int ok = RunDetection(g_detected, 1, GetParent() ? GetParent()->m_hWnd : m_hWnd);
    // After a failure g_detected exists but holds no usable result. Setting g_redetect makes the
    // next click detect again instead of copying it, and the page is left unchanged.
    g_redetect = ok ? 0 : 1;
    if (!ok) return;
  }
  // The bytes go over at the full size of each field, since both blocks have the same layout. The
  // ranges add numbers that no text control holds, such as CanAdjust on the general page.
  for (const Field& f : m_fields) std::memcpy(g_block->bytes + f.field.at, g_detected->bytes + f.field.at, f.field.size);
  for (const Range& r : m_defaults) std::memcpy(g_block->bytes + r.at, g_detected->bytes + r.at, r.size);
  Load();
}

// ---- General -------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CModemGeneralPage, CModemPage)
ON_BN_CLICKED(1555, OnModems)
ON_BN_CLICKED(1614, OnMode)
END_MESSAGE_MAP()

CModemGeneralPage::CModemGeneralPage()
    : CModemPage(IDD_MODEMGENERAL, 20507,
                 {{1129, mis::Init, 80}, {750, mis::Answer, 20}, {802, mis::HangUp, 20}, {805, mis::Reset, 20},
                  {1619, mis::NoCallWaiting, 10}},
                 {{mis::CanAdjust, 2}, {mis::Adjust, 2}}) {}

BOOL CModemGeneralPage::OnInitDialog() {
  if (!CModemPage::OnInitDialog()) return FALSE;
  // The button names the mode that a click leads to, not the present one.
  if (CModemSetupSheet* s = ModemSheet()) SetDlgItemText(1614, s->m_bAdvanced ? "Simple" : "Advanced");
  return TRUE;
}

void CModemGeneralPage::Load() {
  CModemPage::Load();
  if (!Block()) return;
  SetText(1220, Block()->Text(mis::DisplayName).c_str());
  SetText(1221, Block()->Text(mis::Name).c_str());
  SetText(1222, Block()->Text(mis::Maker).c_str());
  // The box is shown only if CanAdjust is set, and is cleared when hidden. Save reads the box
  // either way, so a stored Adjust of 1 becomes 0 for a modem that cannot adjust.
  BOOL adjust = Block()->Get16(mis::CanAdjust) != 0;
  Check(702, adjust && Block()->Get16(mis::Adjust) != 0);
  Show(702, adjust);
}

void CModemGeneralPage::Save() {
  CModemPage::Save();
  if (!Block()) return;
  Block()->SetText(mis::DisplayName, Text(1220, 20));
  Block()->SetText(mis::Name, Text(1221, 40));
  Block()->SetText(mis::Maker, Text(1222, 40));
  Block()->Set16(mis::Adjust, (uint16_t)Checked(702));
}

// The dialog writes the chosen modem straight into the shared block. After IDOK the earlier
// detection is therefore out of date, and the initialised pages are loaded again, which replaces
// anything typed on them since the last Save.
void CModemGeneralPage::OnModems() {
  if (!Block()) return;
  CModemsDialog dlg(this, Block());
  if (dlg.DoModal() != IDOK) return;
  g_redetect = 1;
  if (CModemSetupSheet* s = ModemSheet()) s->ReloadPages();
}

void CModemGeneralPage::OnMode() {
  if (CModemSetupSheet* s = ModemSheet()) {
    s->SetAdvanced(!s->m_bAdvanced);
    SetDlgItemText(1614, s->m_bAdvanced ? "Simple" : "Advanced");
  }
}

// ---- Fax -----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CModemFaxPage, CModemPage)
ON_CBN_SELCHANGE(1062, OnClassChange)
END_MESSAGE_MAP()

CModemFaxPage::CModemFaxPage()
    : CModemPage(IDD_MODEMFAX, 20508, {{1061, mis::FaxInit, 40}},
                 {{mis::PortSpeed, 4}, {mis::FaxClasses, 2}, {mis::FaxClass, 2}, {mis::RxLow, 4}, {mis::RxHigh, 4},
                  {mis::Speed932, 4}, {mis::RxMax, 4}, {mis::TxLow, 4}, {mis::TxHigh, 4}, {mis::Speed924, 4},
                  {mis::TxMax, 4}, {mis::Ecm, 2}}) {}

void CModemFaxPage::Load() {
  CModemPage::Load();
  MODEMINFOSTRUCT* b = Block();
  if (!b) return;
  // Load also runs for "&Default" and ReloadPages, so the lists are emptied first or their entries
  // would double.
  for (int id : {1062, 1066, 813, 1557}) SendDlgItemMessage(id, CB_RESETCONTENT, 0, 0);
  unsigned classes = b->Get16(mis::FaxClasses);
  AddItem(1062, LoadLibString(IDS_CLASSNONE).c_str(), 0);
  // Each bit of FaxClasses admits one class, whose item data is the value kept in FaxClass. With
  // classes = 5 the list holds the data 0, 1 and 3.
  const struct {
    unsigned bit;
    UINT text;
    int value;
  } kClasses[] = {{1, IDS_CLASS1, 1}, {2, IDS_CLASS2, 2}, {4, IDS_CLASS20, 3}, {8, IDS_CLASSMWAVE, 4}};
  for (auto& c : kClasses)
    if (classes & c.bit) AddItem(1062, LoadLibString(c.text).c_str(), c.value);
  // Positions depend on which classes were admitted, so the stored class is searched by item data.
  // With data 0, 1 and 3, FaxClass 3 is found at position 2, while FaxClass 2 is not found and
  // position 0 is chosen.
  int chosen = 0, n = (int)SendDlgItemMessage(1062, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if ((int)SendDlgItemMessage(1062, CB_GETITEMDATA, (WPARAM)i, 0) == b->Get16(mis::FaxClass)) chosen = i;
  Select(1062, chosen);
  char text[16];
  // A stored speed that is not in kPortSpeeds shows as 9600, and Save then stores 9600.
  int port = 0;
  for (int i = 0; i < 5; ++i) {
    std::snprintf(text, sizeof text, "%u", kPortSpeeds[i]);
    AddItem(1066, text, i);
    if (kPortSpeeds[i] == b->Get32(mis::PortSpeed)) port = i;
  }
  Select(1066, port);
  // Turns the low and high speeds into codes and lists every code between them, keeping the code
  // as item data. A wanted speed outside the range falls back to the first entry. If the low code
  // is above the high one, the list stays empty.
  auto speeds = [&](int list, size_t low, size_t high, size_t chosenAt) {
    int from = UINTTOFAXBAUDS(b->Get32(low)), to = UINTTOFAXBAUDS(b->Get32(high)), want = UINTTOFAXBAUDS(b->Get32(chosenAt));
    int pick = 0;
    for (int code = from; code <= to; ++code) {
      std::snprintf(text, sizeof text, "%u", FAXBAUDSTOUINT(code));
      int i = AddItem(list, text, code);
      if (code == want) pick = i;
    }
    Select(list, pick);
  };
  speeds(813, mis::RxLow, mis::RxHigh, mis::RxMax);
  speeds(1557, mis::TxLow, mis::TxHigh, mis::TxMax);
  UpdateEcm();
}

void CModemFaxPage::UpdateEcm() {
  MODEMINFOSTRUCT* b = Block();
  if (!b) return;
  LPARAM value = SelectedData(1062);
  unsigned ecm = b->Get16(mis::EcmClasses);
  // The item data 1, 2 and 3 are matched with the bits 1, 2 and 4. With EcmClasses = 5 the box
  // appears for 1 and 3 but not for 2; for 0 and 4 it is hidden in any case.
  BOOL shown = (value == 1 && (ecm & 1)) || (value == 2 && (ecm & 2)) || (value == 3 && (ecm & 4));
  // The state comes from the block, so changing the class discards a click that was not saved. A
  // hidden box is cleared, which makes Save store 0.
  Check(1063, shown && b->Get16(mis::Ecm) != 0);
  Show(1063, shown);
}

void CModemFaxPage::OnClassChange() { UpdateEcm(); }

void CModemFaxPage::Save() {
  CModemPage::Save();
  MODEMINFOSTRUCT* b = Block();
  if (!b) return;
  b->Set16(mis::Ecm, (uint16_t)Checked(1063));
  LPARAM value = SelectedData(1062);
  // No selection is stored as 0, the same value as the "none" entry; the speeds below keep their
  // old value instead.
  b->Set16(mis::FaxClass, value == CB_ERR ? 0 : (uint16_t)value);
  LPARAM port = SelectedData(1066);
  if (port != CB_ERR && port >= 0 && port < 5) b->Set32(mis::PortSpeed, kPortSpeeds[port]);
  LPARAM rx = SelectedData(813), tx = SelectedData(1557);
  // The item data is a code, not a speed, and has to be converted back before it is stored.
  if (rx != CB_ERR) b->Set32(mis::RxMax, FAXBAUDSTOUINT((int)rx));
  if (tx != CB_ERR) b->Set32(mis::TxMax, FAXBAUDSTOUINT((int)tx));
}

// ---- The text pages ------------------------------------------------------------------------
namespace {

CModemPage* CommandsPage() {
  // Entry i belongs to Command(i), so the order matters. Too many ids do not compile, but a
  // missing one would silently become 0. Id 813 also occurs on the fax page, which works because
  // ids need to be unique only within one dialog.
  const int ids[mis::CommandCount] = {1120, 760, 1121, 1122, 1123, 1124, 801, 1125, 1126,
                                      1127, 810, 811,  813,  815,  820,  821, 822, 823};
  std::vector<CModemPage::Field> f;
  for (size_t i = 0; i < mis::CommandCount; ++i) f.push_back({ids[i], MODEMINFOSTRUCT::Command(i), 10});
  return new CModemPage(IDD_MODEMCOMMANDS, 20509, f, {});
}

CModemPage* ResponsePage() {
  std::vector<CModemPage::Field> f;
  // The controls must be numbered without gaps in the order of Response(i): response 0 is 1110 and
  // response 3 is 1113.
  for (size_t i = 0; i < mis::ResponseCount; ++i) f.push_back({1110 + (int)i, MODEMINFOSTRUCT::Response(i), 15});
  f.push_back({1106, mis::Ring, 10});
  return new CModemPage(IDD_MODEMRESPONSE, 20510, f, {});
}

// "&Default" also takes over the CallerId number that decides whether this page is shown. The page
// does not vanish at once, since that number is read only when the advanced pages are added.
CModemPage* CallerIdPage() {
  return new CModemPage(IDD_MODEMCALLERID, 20511,
                        {{1100, mis::CallerIdOn, 20}, {1101, mis::CallerIdOff, 20}, {1102, mis::CidName, 10},
                         {1103, mis::CidNumber, 10}, {1104, mis::CidDate, 10}, {1105, mis::CidTime, 10}},
                        {{mis::CallerId, 2}});
}

// The DistRing number works here as CallerId does for the page above.
CModemPage* DistRingPage() {
  return new CModemPage(IDD_MODEMDISTRING, 20512,
                        {{1094, mis::DistRingOn, 20}, {1095, mis::DistRingOff, 20}, {1090, mis::RingA, 10},
                         {1091, mis::RingB, 10}, {1092, mis::RingC, 10}, {1093, mis::RingD, 10}},
                        {{mis::DistRing, 2}});
}

}  // namespace

// ---- Sheet ---------------------------------------------------------------------------------
CModemSetupSheet::CModemSetupSheet(CWnd* pParent) : CSetupSheet(IDS_MODEMSETUP, pParent, 0, CheckAllThenSave, TRUE) {
  CQSETUPPROFILE profile;
  m_bAdvanced = profile.GETPROFILE((ESETUPNUMITEMS)7) != 0;
  // All six pages are made in either mode, because the mode button may add the last four later.
  // This must come before AddAdvancedPages, which reads the block that the first page fills.
  m_pages[0] = new CModemGeneralPage;
  m_pages[1] = new CModemFaxPage;
  m_pages[2] = CommandsPage();
  m_pages[3] = ResponsePage();
  m_pages[4] = CallerIdPage();
  m_pages[5] = DistRingPage();
  // Every page is entered here, including those not added to the sheet now.
  for (CModemPage* p : m_pages) m_owned.push_back(p);
  AddPage(m_pages[0]);
  AddPage(m_pages[1]);
  if (m_bAdvanced) AddAdvancedPages();
}

void CModemSetupSheet::AddAdvancedPages() {
  AddPage(m_pages[2]);
  AddPage(m_pages[3]);
  MODEMINFOSTRUCT* b = CModemPage::Block();
  // The two flags record which pages were really added. The block can change afterwards, so
  // SetAdvanced goes by the flags when it removes pages.
  m_bCallerId = b && b->Get16(mis::CallerId) != 0;
  m_bDistRing = b && b->Get16(mis::DistRing) != 0;
  if (m_bCallerId) AddPage(m_pages[4]);
  if (m_bDistRing) AddPage(m_pages[5]);
}

void CModemSetupSheet::SetAdvanced(BOOL bAdvanced) {
  if (bAdvanced == m_bAdvanced) return;
  if (m_bAdvanced) {
    // What was typed on a page that goes stays in the block.
    for (int i : {5, 4, 3, 2}) {
      // These pages were not added, so there is nothing to remove.
      if ((i == 5 && !m_bDistRing) || (i == 4 && !m_bCallerId)) continue;
      if (m_pages[i]->IsInitialized()) m_pages[i]->Save();
      RemovePage(m_pages[i]);
    }
    m_bCallerId = m_bDistRing = FALSE;
    m_bAdvanced = FALSE;
  } else {
    AddAdvancedPages();
    m_bAdvanced = TRUE;
  }
}

// Pages not yet initialised are left out, as their OnInitDialog loads the block when they are
// first shown.
void CModemSetupSheet::ReloadPages() {
  for (CModemPage* p : m_pages)
    if (p->IsInitialized()) p->Load();
}

void CModemSetupSheet::OnSheetOK() {
  if (!CheckPages()) return;
  // Goes through the pages now on the sheet; SetAdvanced already saved those it removed.
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* p = static_cast<CModemPage*>(GetPage(i));
    if (p->IsInitialized()) p->Save();
  }
  DetectLibrary lib;
  MODEMINFOSTRUCT* b = CModemPage::Block();
  // The tests run from left to right, so save_ is called only with a filled block and a started
  // library. All failures take the same way out, including one reported by save_.
  if (!g_filled || !b || !lib.Ready(false, false, true) || !lib.save_(b)) {
    // Nothing is stored, and the caller is not told it was.
    m_bNotStored = TRUE;
    PageMessage(this, IDS_NODETECTLIB);
    EndDialog(IDCANCEL);
    return;
  }
  // The mode is remembered only after the block was stored, so a cancelled or failed run leaves it
  // as it was.
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPNUMITEMS)7, (unsigned long)m_bAdvanced);
  EndDialog(IDOK);
}

// ---- Modems --------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CModemsDialog, CSetupDialog)
ON_LBN_DBLCLK(1036, OnDblClk)
END_MESSAGE_MAP()

CModemsDialog::CModemsDialog(CWnd* pParent, MODEMINFOSTRUCT* block)
    : CSetupDialog(IDD_MODEMS, pParent, 20524), m_pBlock(block), m_strOldName(block ? block->Text(mis::Name) : "") {}

CModemsDialog::~CModemsDialog() {
  if (m_pTable) m_pTable->CLOSE();
  delete m_pTable;
}

BOOL CModemsDialog::OnInitDialog() {
  CSetupDialog::OnInitDialog();
  char path[260] = "";
  // Without a usable table the dialog still opens, with an empty list.
  if (!MAKEDBFPATH(7, path)) return TRUE;
  m_pTable = new MODEMDBF(path, 1);
  if (m_pTable->OPEN() != 1) return TRUE;
  long count = m_pTable->GETCOUNT();
  MODEMINFOSTRUCT r;
  // Records are numbered from 1 to count; one that cannot be read is skipped.
  for (long n = 1; n <= count; ++n)
    if (m_pTable->GETRECORDFROMOFFSET(&r, n, 1, MODEMINDEX_NAME) == 1) {
      std::string name = r.Text(mis::Name);
      int i = (int)SendDlgItemMessage(1036, LB_ADDSTRING, 0, (LPARAM)name.c_str());
      if (name == m_strOldName) SendDlgItemMessage(1036, LB_SETCURSEL, (WPARAM)i, 0);
    }
  return TRUE;
}

void CModemsDialog::OnDblClk() { OnOK(); }

void CModemsDialog::OnOK() {
  int i = (int)SendDlgItemMessage(1036, LB_GETCURSEL, 0, 0);
  char name[64] = "";
  // The length excludes the terminator, so at most 63 characters fit. A longer name is not fetched
  // and counts as no choice.
  if (i >= 0 && SendDlgItemMessage(1036, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof name)
    SendDlgItemMessage(1036, LB_GETTEXT, (WPARAM)i, (LPARAM)name);
  // Choosing the same modem again ends as a cancel, so OnModems neither asks for a new detection
  // nor reloads the pages.
  if (!*name || name == m_strOldName || !m_pTable) {
    EndDialog(IDCANCEL);
    return;
  }
  // The name has to be in the block first, as it is the key for the lookup on the next line.
  m_pBlock->SetText(mis::Name, name);
  m_pTable->GETMATCHEDRECORD(m_pBlock, MODEMINDEX_NAME);
  DetectLibrary lib;
  // Detection only adds to the table's record: if the library is missing or finds nothing, the
  // dialog still ends with IDOK.
  if (lib.Ready(false, true, false)) lib.detect_(m_hWnd, Port().c_str(), m_pBlock);
  EndDialog(IDOK);
}
