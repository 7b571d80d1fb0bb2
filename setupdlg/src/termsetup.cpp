// Terminal Setup: the list of edited configurations, the General page with
// its blink and cursor samples, the New Terminal dialog, and the Font/Color
// page with its colour combo boxes and the fixed-pitch faces of the display.
#include "termsetup.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kxstdg1.h"
#include "screens.h"
#include "termconfig.h"
#include "win/bytes.h"

namespace {

constexpr UINT IDS_TERMSETUP = 607, IDS_NOMEMORY = 1093, IDS_COLOR0 = 1400, IDS_SAMPLE = 1502,
               IDS_DEFAULTNAME = 1503, IDS_INUSE = 1505, IDS_DELETEQ = 1506, IDS_CHAT = 1507,
               IDS_NOTWRITTEN = 1591;

// General page controls.
constexpr int kName = 1437, kType = 1438, kRows = 1427, kCols = 1428, kBackspace = 1425, kWrap = 1422,
              kBackWrap = 1423, kEcho = 1424, kStrip = 1426, kCrIn = 1565, kCrOut = 702, kBlinkBar = 1430,
              kBlinkSample = 1548, kCursorBar = 1429, kCursorSample = 1431, kNew = 1442, kDelete = 1443;
// Font/Color page controls.
constexpr int kAutoFont = 1441, kFace = 1420, kSize = 1421, kTextColor = 1432, kBackColor = 1433, kExample = 1440;
constexpr UINT kBlinkTimer = 0, kCursorTimer = 1;

// The terminal's 16 colours, by palette index.
constexpr COLORREF kPalette[16] = {
    RGB(0, 0, 0),     RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128), RGB(128, 0, 0),   RGB(128, 0, 128),
    RGB(128, 128, 0), RGB(192, 192, 192), RGB(0, 0, 255), RGB(0, 255, 0),   RGB(0, 255, 255), RGB(255, 0, 0),
    RGB(255, 0, 255), RGB(255, 255, 0), RGB(128, 128, 128), RGB(255, 255, 255)};
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A name as the file can keep it: the file reads names without their outer
// blanks, and a bracket would end the section's name.
std::string Trimmed(const std::string& name) {
  // For " VT " a is 1 and b is 2, so two characters are kept. A name of blanks alone gives an
  // empty string, which Storable refuses.
  const size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
}
bool Storable(const std::string& name) { return !name.empty() && name.find_first_of("[]") == std::string::npos; }

// One listed configuration as this run of the sheet has it.
struct CEditedConfig {
  CQTERMCONFIG rec;
  // StoreAll decides by these flags. changed means the file must be touched at all, isNew that the
  // file has no such section yet, and nameChanged that the section moves from stored to Name(). A
  // deleted entry counts as removed from the run but keeps its slot in the list.
  WORD changed = 0, isNew = 0, nameChanged = 0, deleted = 0;
  std::string stored;  // the name it has in the file
  std::string Name() const { return rec.Name(); }
};

class CTermGeneralPage;
class CTermFontPage;

// Settings pass through three places: the controls, the working record and the list. A page's Load
// fills its controls from working, its Store writes them back there, and Commit carries working
// into the selected list entry. The file is read when the General page is initialised and written
// in OnSheetOK, so until OK the edits live in memory alone. The General page must be initialised
// first, since it fills the list and sets the selection that the Font/Color page relies on.
class CTermSetupSheet : public CSetupSheet {
 public:
  CTermSetupSheet(CWnd* owner, const char* inUse);
  void OnSheetOK() override;
  void OnSheetCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT r = CSetupSheet::WindowProc(message, wParam, lParam);
    // "&Default" exists only once the sheet is made, after the first page.
    if (message == WM_CREATE && r == 0) FollowName();
    return r;
  }

  // The active page's controls into the working configuration, and from
  // there into the selected one (marked changed when they differ).
  void Commit();
  // The button copies settings from the first configuration of the list, so it is turned off while
  // "Default" itself is being edited.
  void FollowName() { EnableDefault(!SameName(working.Name(), LoadLibString(IDS_DEFAULTNAME))); }
  CEditedConfig* Selected() { return selected >= 0 && selected < (int)list.size() ? list[(size_t)selected].get() : nullptr; }
  // The first configuration of the list that is not deleted.
  CEditedConfig* First();
  // A name no other configuration of the run has (case ignored).
  bool Listed(const std::string& name, const CEditedConfig* except = nullptr);
  // Such a configuration can be neither renamed nor deleted. An empty inUse protects nothing
  // beyond "Default".
  bool IsProtected(const std::string& name) {
    return SameName(name, LoadLibString(IDS_DEFAULTNAME)) || (!inUse.empty() && SameName(name, inUse));
  }

  // In file order; a deleted one stays with its flag, so indexes (the name
  // box's item data) stay valid.
  std::vector<std::unique_ptr<CEditedConfig>> list;
  // Both pages edit this one copy, which is how an unsaved change on one page is still there when
  // the other page stores.
  CEditedConfig working;
  // Index into list, not a position in the name box; -1 when nothing is selected. Load of the
  // General page sets it from the item data.
  int selected = -1;
  std::string inUse;
  CTermGeneralPage* general = nullptr;
  CTermFontPage* font = nullptr;

 private:
  bool StoreAll();
};

// ---- Pages ---------------------------------------------------------------------------------
// Both pages show the selected configuration when turned to and keep what
// was typed when left (only the page on screen stores).
class CTermPage : public CSetupPage {
 public:
  using CSetupPage::CSetupPage;
  // The cast holds because these pages are added in the constructor of CTermSetupSheet and nowhere
  // else here.
  CTermSetupSheet* TermSheet() const { return static_cast<CTermSetupSheet*>(Sheet()); }

  BOOL OnSetActive() override {
    BOOL r = CSetupPage::OnSetActive();
    // Before initialisation there are no controls to fill; OnInitDialog of either page ends with
    // its own Load.
    if (IsInitialized()) Load();
    return r;
  }
  BOOL OnKillActive() override {
    if (!CSetupPage::OnKillActive()) return FALSE;
    if (TermSheet()->GetActivePage() == this) Store();
    return TRUE;
  }
  virtual void Load() = 0;
  virtual void Store() = 0;
};

// ---- General page ------------------------------------------------------------------------
class CTermGeneralPage : public CTermPage {
 public:
  CTermGeneralPage() : CTermPage(581, 20526) {}

  BOOL OnInitDialog() override;
  void OnDefault() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void Load() override;
  void Store() override;
  void StopTimers() {
    // Also called from the sheet when it closes, at which point the page may never have had a
    // window.
    if (m_hWnd) {
      ::KillTimer(m_hWnd, kBlinkTimer);
      ::KillTimer(m_hWnd, kCursorTimer);
    }
  }
  // A name typed into the name box becomes the selected configuration's.
  void TakeTypedName();
  bool HasTypedName() const { return !m_typed.empty(); }

 private:
  void OnNew();
  void OnDelete();
  void FollowSelection();
  void Scroll(int bar, int code, int pos);
  // The period is 1000 less the bar position, and a tick comes every half period, rounded up:
  // position 500 gives 501 / 2 = 250 ms. At position 1000 the division gives 0, so the tick is
  // held at 1 ms.
  void RestartBlink(int position) {
    ::SetTimer(m_hWnd, kBlinkTimer, (UINT)std::max(1, (1001 - position) / 2), nullptr);
  }
  void DrawCursorSample();
  void DrawBlinkSample();
  HWND Bar(int id) { return ::GetDlgItem(m_hWnd, id); }

  // Raw text of the name box since the last load or rename; empty means that the user typed
  // nothing. It is not the configuration's name until TakeTypedName accepts it.
  std::string m_typed;
  // What the next tick draws: 1 shows the cursor or the text, 0 hides it. Each drawing flips its
  // own phase.
  int m_cursorPhase = 1, m_blinkPhase = 1;
  // Store compares the bars with these, so a stored value that the bar cannot show is not replaced
  // by the clamped position unless the user moves the bar.
  int m_loadedBlink = 0, m_loadedCursor = 0;  // bar positions as loaded
};

// ---- New Terminal dialog -------------------------------------------------------------------
class CNewTerminalDialog : public CSetupDialog {
 public:
  explicit CNewTerminalDialog(CWnd* parent) : CSetupDialog(1538, parent, 20524) {}
  BOOL OnInitDialog() override {
    CSetupDialog::OnInitDialog();
    // The record holds 79 characters and the end.
    SetText(1539, "", termcfg::NameSize - 1);
    if (HWND edit = ::GetDlgItem(m_hWnd, 1539)) ::SetFocus(edit);
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
    // focus to its own first control.
    return FALSE;
  }
  // Checks just the form of the name. A bad one beeps and leaves the dialog open; whether the name
  // is already taken is checked by OnNew after the dialog has closed.
  void OnOK() override {
    std::string name = Trimmed(Text(1539, termcfg::NameSize - 1));
    if (!Storable(name)) {
      ::MessageBeep(0);
      return;
    }
    m_name = name;
    CSetupDialog::OnOK();
  }
  std::string m_name;
};

// ---- Font/Color page ---------------------------------------------------------------------
// A listed face: the sizes offered and the font as the enumeration gave it.
struct FACERECORD {
  // Decimal numbers, each followed by a comma, such as "10,12,15,". FillSizes reads this form and
  // ENUMALLFONTS builds it.
  char sizes[256];
  FACERECORD* next;
  LOGFONT lf;
};

// The enumeration block of the two callbacks: the face-name block (or the
// face record) and a count.
struct ENUMBLOCK {
  // ENUMALLFACES may put another handle here when it grows the block, so the caller has to lock
  // and free this one, not the handle it started with.
  HGLOBAL handle;
  int count;
};

// The colour combo box: 16 owner-drawn items, the palette indexes.
class CColorCombo {
 public:
  void Attach(HWND combo) { m_hWnd = combo; }
  void Fill() {
    for (int i = 0; i < 16; ++i) {
      std::string text = LoadLibString(IDS_COLOR0 + (UINT)i);
      int at = (int)::SendMessage(m_hWnd, CB_ADDSTRING, 0, (LPARAM)text.c_str());
      // The palette index travels as item data, so Select and Chosen do not depend on the position
      // an item gets in the box.
      if (at >= 0) ::SendMessage(m_hWnd, CB_SETITEMDATA, (WPARAM)at, i);
    }
  }
  // Searches by item data. An index that no item carries leaves the present choice as it is.
  void Select(int index) {
    int n = (int)::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
      if ((int)::SendMessage(m_hWnd, CB_GETITEMDATA, (WPARAM)i, 0) == index) {
        ::SendMessage(m_hWnd, CB_SETCURSEL, (WPARAM)i, 0);
        return;
      }
  }
  // The chosen palette index, or `keep` when none is chosen.
  int Chosen(int keep) const {
    int i = (int)::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0);
    return i < 0 ? keep : std::clamp((int)::SendMessage(m_hWnd, CB_GETITEMDATA, (WPARAM)i, 0), 0, 15);
  }
  // Static, as it needs no attached combo box: the measuring message for an owner-drawn combo box
  // can arrive before WM_INITDIALOG, and so before OnInitDialog has attached m_back and m_text.
  static void Measure(MEASUREITEMSTRUCT& m) { m.itemHeight = 20; }
  static void Draw(const DRAWITEMSTRUCT& d);

 private:
  HWND m_hWnd = nullptr;
};

void CColorCombo::Draw(const DRAWITEMSTRUCT& d) {
  RECT item = d.rcItem;
  HBRUSH white = (HBRUSH)::GetStockObject(WHITE_BRUSH), black = (HBRUSH)::GetStockObject(BLACK_BRUSH);
  // An itemID of -1 means that there is no item to draw, as when an empty box gets the focus; then
  // just the frame below is drawn.
  if ((int)d.itemID >= 0) {
    ::FillRect(d.hDC, &item, white);
    const int index = std::clamp((int)d.itemData, 0, 15);
    // The swatch is 30 pixels wide and, in an item 20 high, 18 high. The text starts at 40, which
    // leaves 9 pixels between the two.
    RECT swatch{item.left + 1, item.top + 1, item.left + 31, item.bottom - 1};
    HBRUSH colour = ::CreateSolidBrush(kPalette[index]);
    ::FillRect(d.hDC, &swatch, colour);
    ::DeleteObject(colour);
    ::FrameRect(d.hDC, &swatch, black);
    char text[64] = "";
    ::SendMessage(d.hwndItem, CB_GETLBTEXT, d.itemID, (LPARAM)text);
    RECT t = item;
    t.left += 40;
    ::SetBkMode(d.hDC, TRANSPARENT);
    ::SetTextColor(d.hDC, RGB(0, 0, 0));
    ::DrawText(d.hDC, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  // The selection is a black frame round the item; a white one clears it.
  ::FrameRect(d.hDC, &item, (d.itemState & ODS_SELECTED) ? black : white);
}

class CTermFontPage : public CTermPage {
 public:
  CTermFontPage() : CTermPage(584, 20527) {}
  ~CTermFontPage() override { FreeFaces(); }

  BOOL OnInitDialog() override;
  void OnDefault() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void Load() override;
  void Store() override;

 private:
  void ListFaces();
  void FreeFaces();
  void FillSizes();
  void FollowAutoFont();
  void DrawSample();
  void PaintSample(const DRAWITEMSTRUCT& d);
  FACERECORD* Face(int index);

  CColorCombo m_back, m_text;
  // The size in effect, which Store writes. FillSizes may change it to one the chosen face offers.
  int m_size = 10;
  // The face records, locked while the page lives; item data = position.
  std::vector<HGLOBAL> m_faces;
  // Runs parallel to m_faces: m_records[i] is the locked address of m_faces[i], so both must grow
  // and be cleared together.
  std::vector<FACERECORD*> m_records;
};

// ---- Sheet ---------------------------------------------------------------------------------

CTermSetupSheet::CTermSetupSheet(CWnd* owner, const char* use)
    : CSetupSheet(IDS_TERMSETUP, owner, 0, CheckAllThenSave, TRUE), inUse(use ? use : "") {
  // Gives the working record its path and a name before any page loads. StoreAll later takes the
  // file to write from this record.
  InitConfigRecord(&working.rec);
  general = new CTermGeneralPage;
  font = new CTermFontPage;
  AddOwnedPage(general);
  AddOwnedPage(font);
}

CEditedConfig* CTermSetupSheet::First() {
  for (auto& e : list)
    if (!e->deleted) return e.get();
  return nullptr;
}

// Deleted entries do not count, so a name is free again in the same run once its configuration is
// deleted. except lets a configuration be tested against all the others without meeting itself.
bool CTermSetupSheet::Listed(const std::string& name, const CEditedConfig* except) {
  // The chat terminal's configuration is in the file though not shown here.
  if (SameName(name, LoadLibString(IDS_CHAT))) return true;
  for (auto& e : list)
    if (!e->deleted && e.get() != except && SameName(e->Name(), name)) return true;
  return false;
}

// Has to run before anything that replaces the working record, since Load copies the selected
// entry over it. The byte comparison keeps an unedited entry unchanged, so OK need not write it;
// changed is set here but never cleared.
void CTermSetupSheet::Commit() {
  CPropertyPage* active = GetActivePage();
  if (active == general && general->IsInitialized()) general->Store();
  if (active == font && font->IsInitialized()) font->Store();
  CEditedConfig* s = Selected();
  if (!s) return;
  if (std::memcmp(s->rec.RECORD(), working.rec.RECORD(), termcfg::Size) != 0) s->changed = 1;
  std::memcpy(s->rec.RECORD(), working.rec.RECORD(), termcfg::Size);
}

// Works in a fixed order: removals, renames in two passes, then plain writes. A failed step makes
// the result false but does not stop the others, so one refused name does not cost the remaining
// edits.
bool CTermSetupSheet::StoreAll() {
  const std::string file = working.rec.Path();
  bool ok = true;
  // Removals first, so their names are free for the renames and new ones.
  for (auto& e : list)
    if (e->deleted && e->changed) ok = DeleteConfig(e->stored.c_str(), file.c_str()) && ok;
  // Renames go through names nobody has: A to B while B becomes Z then
  // moves neither onto the other.
  std::vector<std::pair<CEditedConfig*, std::string>> renames;
  for (auto& e : list)
    if (!e->deleted && e->changed && e->nameChanged && !e->isNew && !e->stored.empty())
      renames.emplace_back(e.get(), e->Name());
  int serial = 0;
  // A name is taken if this run or the file has it; the file is asked too, as it can hold names
  // the list does not show. serial keeps counting between calls, so no candidate is tried twice.
  auto freeName = [&] {
    for (;;) {
      std::string name = "~Terminal" + std::to_string(serial++);
      bool taken = Listed(name);
      char listed[81];
      for (int i = 0; !taken && GetConfigName(i, listed); ++i) taken = SameName(listed, name);
      if (!taken) return name;
    }
  };
  std::vector<std::string> temporary;
  // First pass, to temporary names. For a swap of A and B it moves them to ~Terminal0 and
  // ~Terminal1, and the second pass moves those to B and A. Renaming A to B directly would be
  // refused while B is still listed. RenameConfig saves the whole record, so edited settings go
  // along with the name.
  for (auto& [e, final] : renames) {
    std::string tmp = freeName();
    bool moved = RenameConfig(e->stored.c_str(), tmp.c_str(), &e->rec) != 0;
    ok = moved && ok;
    temporary.push_back(moved ? tmp : std::string());
    // RenameConfig left the temporary name in the record. The final one is put back so that
    // Listed, which freeName calls, sees the names of this run again.
    e->rec.SetName(final.c_str());
  }
  for (size_t i = 0; i < renames.size(); ++i) {
    // An empty string marks a first move that failed. That configuration was counted as a failure
    // there and is not moved any further.
    if (temporary[i].empty()) continue;
    CEditedConfig* e = renames[i].first;
    if (RenameConfig(temporary[i].c_str(), renames[i].second.c_str(), &e->rec)) continue;
    // Refused: it goes back to the name it had rather than keep a made-up one.
    ok = false;
    RenameConfig(temporary[i].c_str(), e->stored.c_str(), &e->rec);
  }
  for (auto& e : list) {
    if (e->deleted || !e->changed) continue;
    if (e->nameChanged && !e->isNew && !e->stored.empty()) continue;  // written by its rename
    ok = WriteConfig(FALSE, &e->rec) && ok;
  }
  return ok;
}

// CheckPages comes first and may keep the sheet open. Commit then saves the controls before
// TakeTypedName, which handles a name still in the box when OK comes before the box has lost the
// focus. StoreAll needs both done, as it reads the list and not the controls.
void CTermSetupSheet::OnSheetOK() {
  if (!CheckPages()) return;
  Commit();
  if (general->IsInitialized() && general->HasTypedName()) general->TakeTypedName();
  general->StopTimers();
  bool ok = StoreAll();
  // With the list empty and selected at -1, Selected() gives null, so a Store or Commit that still
  // runs while the sheet closes changes no configuration.
  list.clear();
  selected = -1;
  // "Default" is written last, with the notice that makes a running
  // terminal take the new settings.
  working.rec.SetName(LoadLibString(IDS_DEFAULTNAME).c_str());
  // The working record still holds the settings of the configuration last selected. Without this
  // read they would be written over those of "Default".
  ReadConfig(&working.rec);
  ok = WriteConfig(TRUE, &working.rec) && ok;
  if (!ok) PageMessage(this, IDS_NOTWRITTEN);
  EndDialog(IDOK);
}

// Nothing has to be undone in the file: the edits were in the list and the working record, and
// dropping them is enough.
void CTermSetupSheet::OnSheetCancel() {
  general->StopTimers();
  list.clear();
  selected = -1;
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->OnCancel();
  EndDialog(IDCANCEL);
}

// ---- General page --------------------------------------------------------------------------

BOOL CTermGeneralPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  CTermSetupSheet* sheet = TermSheet();
  InitSpin(kRows, termcfg::MinRows, termcfg::MaxRows, 25, 1);
  InitSpin(kCols, termcfg::MinCols, termcfg::MaxCols, 80, 1);
  // The position in this list is the stored type: 0 is TTY, 1 ANSI, 2 VT100 and 3 the blank entry.
  // Reordering the entries would change what existing files mean.
  for (const char* t : {"TTY", "ANSI", "VT100", ""}) SendDlgItemMessage(kType, CB_ADDSTRING, 0, (LPARAM)t);
  SendDlgItemMessage(kName, CB_LIMITTEXT, 79, 0);
  const std::string chat = LoadLibString(IDS_CHAT);
  char name[81];
  // The chat configuration is left out, so an index in the list can differ from the position in
  // the file. If it stands at position 1 of three, file position 2 becomes list index 1.
  for (int i = 0; GetConfigName(i, name); ++i) {
    if (SameName(name, chat)) continue;
    auto e = std::make_unique<CEditedConfig>();
    InitConfigRecord(&e->rec);
    // The name has to be set before the read, since it selects the section that ReadConfig loads.
    e->rec.SetName(name);
    ReadConfig(&e->rec);
    e->stored = name;
    sheet->list.push_back(std::move(e));
  }
  // A file without configurations gets its "Default", written with OK.
  if (sheet->list.empty()) {
    auto e = std::make_unique<CEditedConfig>();
    InitConfigRecord(&e->rec);
    ReadConfig(&e->rec);
    // Both flags are needed: changed makes StoreAll write the entry, and isNew tells it that there
    // is no section in the file to rename or remove.
    e->changed = e->isNew = 1;
    sheet->list.push_back(std::move(e));
  }
  // The item data carries the list index, so the entry is found whatever position the box gives
  // the name.
  for (size_t i = 0; i < sheet->list.size(); ++i) AddItem(kName, sheet->list[i]->Name().c_str(), (LPARAM)i);
  // -1 stands for no configuration in use. A name that the box does not hold also comes back
  // negative, and in both cases the first item is selected.
  int use = sheet->inUse.empty() ? -1
                                 : (int)SendDlgItemMessage(kName, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)sheet->inUse.c_str());
  Select(kName, use >= 0 ? use : 0);
  ::SetScrollRange(Bar(kBlinkBar), SB_CTL, 1, 1000, FALSE);
  ::SetScrollRange(Bar(kCursorBar), SB_CTL, 1, 10, FALSE);
  Load();
  return TRUE;
}

// Starts from the name box: its item data sets the sheet's selection, that entry is copied into
// the working record, and the controls are filled from there. Control values not yet committed are
// lost, so callers that want to keep them run Commit first. The timers are stopped at the start
// and set again at the end with the new blink rate.
void CTermGeneralPage::Load() {
  CTermSetupSheet* sheet = TermSheet();
  StopTimers();
  m_typed.clear();
  int sel = Selected(kName);
  if (sel < 0) {
    sel = 0;
    Select(kName, 0);
  }
  LPARAM data = SendDlgItemMessage(kName, CB_GETITEMDATA, (WPARAM)sel, 0);
  sheet->selected = data >= 0 && data < (LPARAM)sheet->list.size() ? (int)data : -1;
  if (CEditedConfig* s = sheet->Selected()) {
    sheet->working.rec = s->rec;
    sheet->working.changed = s->changed, sheet->working.isNew = s->isNew;
    sheet->working.nameChanged = s->nameChanged, sheet->working.deleted = s->deleted;
    sheet->working.stored = s->stored;
  }
  const CQTERMCONFIG& r = sheet->working.rec;
  int type = r.Type();
  // A type outside 0 to 3 leaves the box without a choice, and Store then keeps the stored number.
  Select(kType, type >= 0 && type < 4 ? type : -1);
  SetSpin(kRows, r.Rows());
  SetSpin(kCols, r.Cols());
  Check(kBackspace, r.Get(termcfg::DestructiveBackSpaceAt));
  Check(kWrap, r.Get(termcfg::LineWrapAt));
  Check(kBackWrap, r.Get(termcfg::BackWrapAt));
  Check(kEcho, r.Get(termcfg::LocalEchoAt));
  Check(kStrip, r.Get(termcfg::StripHighBitAt));
  Check(kCrIn, r.Get(termcfg::CRLFInAt));
  Check(kCrOut, r.Get(termcfg::CRLFOutAt));
  // The bar runs against the period, so further right is faster: a rate of 300 gives position 700.
  // A rate of 1200 gives -200, which is held at 1.
  m_loadedBlink = std::clamp(1000 - r.Get(termcfg::BlinkRateAt), 1, 1000);
  m_loadedCursor = std::clamp(r.Get(termcfg::CursorWidthAt), 1, 10);
  ::SetScrollPos(Bar(kBlinkBar), SB_CTL, m_loadedBlink, TRUE);
  ::SetScrollPos(Bar(kCursorBar), SB_CTL, m_loadedCursor, TRUE);
  m_cursorPhase = m_blinkPhase = 1;
  ::SetTimer(m_hWnd, kCursorTimer, 250, nullptr);
  ::SetTimer(m_hWnd, kBlinkTimer, (UINT)std::max(1, r.Get(termcfg::BlinkRateAt) / 2), nullptr);
  FollowSelection();
}

// "&Default" and "&Delete" as the working name allows.
void CTermGeneralPage::FollowSelection() {
  CTermSetupSheet* sheet = TermSheet();
  sheet->FollowName();
  Enable(kDelete, sheet->Selected() && !sheet->IsProtected(sheet->working.Name()));
}

// Writes to the working record alone; Commit, or Store of the Font/Color page, takes it on to the
// selected entry. It also stops the timers, which the next Load starts again.
void CTermGeneralPage::Store() {
  StopTimers();
  CQTERMCONFIG& r = TermSheet()->working.rec;
  int type = Selected(kType);
  if (type >= 0) r.Set(termcfg::TypeAt, type);
  r.Set(termcfg::DestructiveBackSpaceAt, Checked(kBackspace));
  r.Set(termcfg::LineWrapAt, Checked(kWrap));
  r.Set(termcfg::BackWrapAt, Checked(kBackWrap));
  r.Set(termcfg::LocalEchoAt, Checked(kEcho));
  r.Set(termcfg::StripHighBitAt, Checked(kStrip));
  r.Set(termcfg::CRLFInAt, Checked(kCrIn));
  r.Set(termcfg::CRLFOutAt, Checked(kCrOut));
  // The number in the spin field may have been typed, so it is brought into the limits before it
  // is stored.
  r.Set(termcfg::RowsAt, std::clamp((int)SpinNumber(kRows), termcfg::MinRows, termcfg::MaxRows));
  r.Set(termcfg::ColsAt, std::clamp((int)SpinNumber(kCols), termcfg::MinCols, termcfg::MaxCols));
  // A bar left where it was loaded keeps the stored value; the blink period
  // is never 0 (a timer without pause).
  int blink = ::GetScrollPos(Bar(kBlinkBar), SB_CTL), cursor = ::GetScrollPos(Bar(kCursorBar), SB_CTL);
  // Position 700 stores a period of 300, and position 1000 stores 1 instead of 0. A stored 1200,
  // loaded at position 1, stays 1200 while the bar is untouched; without the test it would become
  // 999.
  if (blink != m_loadedBlink) r.Set(termcfg::BlinkRateAt, std::max(1, 1000 - blink));
  if (cursor != m_loadedCursor) r.Set(termcfg::CursorWidthAt, cursor);
}

// Copies the settings of this page from the first configuration that is not deleted. The name and
// the font fields are not among the offsets, so they stay. The selected entry has to be updated
// before Load, which would otherwise copy its old values back over the working record.
void CTermGeneralPage::OnDefault() {
  CTermSetupSheet* sheet = TermSheet();
  CEditedConfig* first = sheet->First();
  CEditedConfig* s = sheet->Selected();
  if (!first || !s) return;
  for (size_t at : {termcfg::TypeAt, termcfg::DestructiveBackSpaceAt, termcfg::LineWrapAt, termcfg::BackWrapAt,
                    termcfg::LocalEchoAt, termcfg::StripHighBitAt, termcfg::CRLFInAt, termcfg::CRLFOutAt,
                    termcfg::RowsAt, termcfg::ColsAt, termcfg::CursorWidthAt, termcfg::BlinkRateAt})
    sheet->working.rec.Set(at, first->rec.Get(at));
  s->rec = sheet->working.rec;
  s->changed = 1;
  Load();
}

// Ends in one of three ways: the same name with other blanks just restores the text, a refused
// name beeps and restores it, and an accepted one renames the entry in memory. The file learns of
// it in StoreAll. A change of case alone is refused.
void CTermGeneralPage::TakeTypedName() {
  CTermSetupSheet* sheet = TermSheet();
  const std::string raw = m_typed, typed = Trimmed(raw);
  // Cleared at once, so whichever way this ends the same text is not taken a second time.
  m_typed.clear();
  CEditedConfig* s = sheet->Selected();
  if (!s || raw.empty()) return;
  if (typed == s->Name()) {
    ::SetDlgItemText(m_hWnd, kName, s->Name().c_str());
    return;
  }
  // "Default" and the configuration in use keep their names; a name another
  // configuration has is not taken.
  if (!Storable(typed) || sheet->Listed(typed, s) || SameName(typed, s->Name()) || sheet->IsProtected(s->Name())) {
    ::MessageBeep(0);
    ::SetDlgItemText(m_hWnd, kName, s->Name().c_str());
    return;
  }
  // Both copies need the name: StoreAll reads it from the list entry, while FollowName and
  // FollowSelection read it from the working record.
  s->rec.SetName(typed.c_str());
  sheet->working.rec.SetName(typed.c_str());
  s->changed = s->nameChanged = 1;
  int sel = Selected(kName);
  if (sel >= 0) SendDlgItemMessage(kName, CB_DELETESTRING, (WPARAM)sel, 0);
  // The box has no way to change an item's text, so the item is removed and added again. It keeps
  // the same list index as its data, since the entry has not moved in the list.
  int at = AddItem(kName, typed.c_str(), (LPARAM)sheet->selected);
  Select(kName, at);
}

BOOL CTermGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  CTermSetupSheet* sheet = TermSheet();
  // The control's id is the low word of wParam, while the notification code is the high word of
  // lParam, with the control's handle in the low word.
  const int id = LOWORD(wParam), code = HIWORD(lParam);
  if (id == kName) {
    switch (code) {
      case CBN_SELCHANGE:
        Load();
        return TRUE;
      case CBN_EDITCHANGE:
        m_typed = Text(kName, 80);
        sheet->FollowName();
        return TRUE;
      case CBN_KILLFOCUS:
        // The order matters: Commit saves the other controls under the selected entry,
        // TakeTypedName may then rename that entry, and Load, which overwrites the controls, comes
        // last.
        sheet->Commit();
        if (!m_typed.empty()) TakeTypedName();
        m_typed.clear();
        Load();
        return TRUE;
      default:
        break;
    }
  }
  // A low word of 0 means that the command did not come from a control, as with a keyboard
  // shortcut; it is treated like a click.
  if (id == kNew && (code == BN_CLICKED || LOWORD(lParam) == 0)) {
    OnNew();
    return TRUE;
  }
  if (id == kDelete && (code == BN_CLICKED || LOWORD(lParam) == 0)) {
    OnDelete();
    return TRUE;
  }
  return CSetupPage::OnCommand(wParam, lParam);
}

void CTermGeneralPage::OnNew() {
  CTermSetupSheet* sheet = TermSheet();
  // Committed first because the new configuration is copied from the first one, which may be the
  // one with edits still in the controls.
  sheet->Commit();
  for (;;) {
    CNewTerminalDialog dlg(sheet);
    if (dlg.DoModal() != IDOK) return;
    if (sheet->Listed(dlg.m_name)) {
      ::MessageBeep(0);
      PageMessageText(sheet, (dlg.m_name + LoadLibString(IDS_INUSE)).c_str());
      // A taken name opens a fresh dialog, until a free name is given or the user cancels.
      continue;
    }
    auto e = std::make_unique<CEditedConfig>();
    InitConfigRecord(&e->rec);
    if (CEditedConfig* first = sheet->First()) e->rec = first->rec;
    // The copy above brought the first configuration's name along, so the new name has to be set
    // after it.
    e->rec.SetName(dlg.m_name.c_str());
    e->changed = e->isNew = 1;
    sheet->list.push_back(std::move(e));
    // The entry was just appended, so its index is the size less one. Selecting the item and
    // calling Load then makes it the edited configuration.
    int at = AddItem(kName, dlg.m_name.c_str(), (LPARAM)(sheet->list.size() - 1));
    Select(kName, at);
    Load();
    return;
  }
}

void CTermGeneralPage::OnDelete() {
  CTermSetupSheet* sheet = TermSheet();
  sheet->Commit();
  CEditedConfig* s = sheet->Selected();
  if (!s || sheet->IsProtected(s->Name())) return;
  char question[200];
  std::snprintf(question, sizeof question, LoadLibString(IDS_DELETEQ).c_str(), s->Name().c_str());
  if (PageQuestionText(sheet, question) != IDYES) return;
  s->deleted = 1;
  // A configuration made in this run was never in the file, so there is nothing to remove on OK,
  // and with changed at 0 StoreAll passes it over.
  s->changed = s->isNew ? 0 : 1;
  int sel = Selected(kName);
  if (sel >= 0) SendDlgItemMessage(kName, CB_DELETESTRING, (WPARAM)sel, 0);
  // The selection must leave the deleted entry. It goes to "Default", or to the first item if the
  // box has none, and Load then makes that one the working configuration.
  int def = (int)SendDlgItemMessage(kName, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)LoadLibString(IDS_DEFAULTNAME).c_str());
  Select(kName, def >= 0 ? def : 0);
  Load();
}

// The bar does not move by itself, so the new position is worked out and set here. Codes not
// listed, such as the end of scrolling, change nothing.
void CTermGeneralPage::Scroll(int bar, int code, int pos) {
  HWND h = Bar(bar);
  const bool blink = bar == kBlinkBar;
  // A line and a page move by the same step. From 980 a step right on the blink bar gives 1030,
  // which is held at 1000.
  const int step = blink ? 50 : 1, top = blink ? 1000 : 10;
  int at = ::GetScrollPos(h, SB_CTL);
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT: at = std::max(1, at - step); break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: at = std::min(top, at + step); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: at = std::clamp(pos, 1, top); break;
    default: return;
  }
  ::SetScrollPos(h, SB_CTL, at, TRUE);
  // The sample takes the new speed at once. The cursor sample needs no such call, as it reads the
  // bar's position each time it draws.
  if (blink) RestartBlink(at);
}

void CTermGeneralPage::DrawCursorSample() {
  HWND sample = ::GetDlgItem(m_hWnd, kCursorSample);
  if (!sample) return;
  HDC dc = ::GetDC(sample);
  if (m_cursorPhase) {
    // A bar as high as the cursor is wide.
    const int width = ::GetScrollPos(Bar(kCursorBar), SB_CTL);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    for (int y = 10; y <= 9 + width; ++y) {
      ::MoveToEx(dc, 3, y, nullptr);
      ::LineTo(dc, 19, y);
    }
    ::SelectObject(dc, old);
  } else {
    // The other phase wipes the sample with grey; the 2 pixels left at each side keep the
    // control's border.
    RECT rc{};
    ::GetClientRect(sample, &rc);
    ::InflateRect(&rc, -2, -2);
    HBRUSH grey = ::CreateSolidBrush(kLightGrey);
    ::FillRect(dc, &rc, grey);
    ::DeleteObject(grey);
  }
  ::ReleaseDC(sample, dc);
  m_cursorPhase = !m_cursorPhase;
}

// Two ticks make one full blink, which is why the timer runs at half the stored period: a rate of
// 500 ticks every 250 ms. In the hidden phase the text is drawn in the colour of its background.
void CTermGeneralPage::DrawBlinkSample() {
  HWND sample = ::GetDlgItem(m_hWnd, kBlinkSample);
  if (!sample) return;
  HDC dc = ::GetDC(sample);
  RECT rc{};
  ::GetClientRect(sample, &rc);
  ::InflateRect(&rc, -2, -2);
  HBRUSH grey = ::CreateSolidBrush(kLightGrey);
  ::FillRect(dc, &rc, grey);
  ::DeleteObject(grey);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
  ::SetBkColor(dc, kLightGrey);
  ::SetBkMode(dc, OPAQUE);
  ::SetTextColor(dc, m_blinkPhase ? RGB(0, 0, 0) : kLightGrey);
  const std::string text = LoadLibString(IDS_SAMPLE);
  ::DrawText(dc, text.c_str(), -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  ::SelectObject(dc, old);
  ::ReleaseDC(sample, dc);
  m_blinkPhase = !m_blinkPhase;
}

LRESULT CTermGeneralPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL) {
    HWND from = HandleFromValue<HWND>(HIWORD(lParam));
    if (from == Bar(kBlinkBar) || from == Bar(kCursorBar)) {
      // The scroll code is in wParam, the bar's handle in the high word of lParam and the thumb
      // position in the low word.
      Scroll(from == Bar(kBlinkBar) ? kBlinkBar : kCursorBar, (int)wParam, (int)(short)LOWORD(lParam));
      return 0;
    }
  }
  if (message == WM_TIMER) {
    if (wParam == kCursorTimer) DrawCursorSample();
    if (wParam == kBlinkTimer) DrawBlinkSample();
    return 0;
  }
  if (message == WM_DESTROY) StopTimers();
  return CSetupPage::WindowProc(message, wParam, lParam);
}

// ---- Font/Color page -----------------------------------------------------------------------

BOOL CTermFontPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  m_back.Attach(::GetDlgItem(m_hWnd, kBackColor));
  m_text.Attach(::GetDlgItem(m_hWnd, kTextColor));
  m_back.Fill();
  m_text.Fill();
  // The faces have to be listed before Load, which looks up the stored face in the box.
  ListFaces();
  Load();
  return TRUE;
}

// Works in two rounds: the first enumeration collects the names of the families, and the second
// runs once for each name to get its font and sizes. Earlier records are freed first, so it can be
// called again.
void CTermFontPage::ListFaces() {
  FreeFaces();
  SendDlgItemMessage(kFace, CB_RESETCONTENT, 0, 0);
  ENUMBLOCK block{::GlobalAlloc(GMEM_MOVEABLE, 32), 0};
  if (!block.handle) {
    PageMessage(GetParent(), IDS_NOMEMORY);
    return;
  }
  HDC ic = ::CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  if (!ic) {
    ::GlobalFree(block.handle);
    return;
  }
  // A callback that runs out of memory ends the enumeration with 0. The user is told, and the
  // names collected up to then are still used.
  if (!::EnumFontFamilies(ic, nullptr, ENUMALLFACES, (LPARAM)&block)) PageMessage(GetParent(), IDS_NOMEMORY);
  const char* names = static_cast<const char*>(::GlobalLock(block.handle));
  FACERECORD* previous = nullptr;
  for (int i = 0; names && i < block.count; ++i) {
    char face[LF_FACESIZE];
    lstrcpyn(face, names + 32 * i, LF_FACESIZE);
    // The zeroed memory matters: ENUMALLFONTS appends to sizes, which has to start empty, and the
    // next of the last record has to be null.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FACERECORD));
    if (!h) continue;
    ENUMBLOCK one{h, 0};
    ::EnumFontFamilies(ic, face, ENUMALLFONTS, (LPARAM)&one);
    auto* record = static_cast<FACERECORD*>(::GlobalLock(h));
    if (!record) {
      ::GlobalFree(h);
      continue;
    }
    if (previous) previous->next = record;
    previous = record;
    // Records of faces that are not offered are kept too, so the item data counts over all the
    // records: if the second of three faces is proportional, the items carry 0 and 2.
    m_faces.push_back(h);
    m_records.push_back(record);
    // Only fixed-pitch faces: the terminal draws a grid of cells.
    if ((record->lf.lfPitchAndFamily & 3) == FIXED_PITCH)
      AddItem(kFace, record->lf.lfFaceName, (LPARAM)(m_faces.size() - 1));
  }
  if (names) ::GlobalUnlock(block.handle);
  ::GlobalFree(block.handle);
  ::DeleteDC(ic);
}

// Each block was left locked by ListFaces, so it is unlocked before it is freed. The addresses in
// m_records are invalid from then on, hence both vectors are cleared.
void CTermFontPage::FreeFaces() {
  for (HGLOBAL h : m_faces) {
    ::GlobalUnlock(h);
    ::GlobalFree(h);
  }
  m_faces.clear();
  m_records.clear();
}

// Takes a position in the face box, not in m_records. A negative position, as with no face chosen,
// gives null, which the callers have to expect.
FACERECORD* CTermFontPage::Face(int index) {
  if (index < 0) return nullptr;
  LPARAM data = SendDlgItemMessage(kFace, CB_GETITEMDATA, (WPARAM)index, 0);
  if (data < 0 || data >= (LPARAM)m_records.size()) return nullptr;
  return m_records[(size_t)data];
}

// Reads the working record as it stands, without copying from the list, so edits just stored by
// the General page are kept.
void CTermFontPage::Load() {
  CTermSetupSheet* sheet = TermSheet();
  sheet->FollowName();
  const CQTERMCONFIG& r = sheet->working.rec;
  Check(kAutoFont, r.Get(termcfg::AutoFontAt));
  int face = (int)SendDlgItemMessage(kFace, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)r.FontName().c_str());
  Select(kFace, face);
  // Has to be set before FillSizes, which chooses the size to select by it.
  m_size = r.Get(termcfg::FontSizeAt);
  m_back.Select(r.Get(termcfg::BackGroundColorAt));
  m_text.Select(r.Get(termcfg::TextColorOutAt));
  FillSizes();
  // The controls are all enabled first; FollowAutoFont then turns off those that an automatic font
  // does not use.
  for (int id : {kAutoFont, kFace, kSize, kTextColor, kBackColor, kExample}) Enable(id, TRUE);
  FollowAutoFont();
}

void CTermFontPage::Store() {
  CTermSetupSheet* sheet = TermSheet();
  CQTERMCONFIG& r = sheet->working.rec;
  r.Set(termcfg::BackGroundColorAt, m_back.Chosen(r.Get(termcfg::BackGroundColorAt)));
  r.Set(termcfg::TextColorOutAt, m_text.Chosen(r.Get(termcfg::TextColorOutAt)));
  // Without a face chosen (the stored one is not on this display) the
  // stored face stays.
  std::string face = SelectedText(kFace);
  if (!face.empty()) le::SetText(r.RECORD(), termcfg::FontNameAt, termcfg::FontNameSize, face.c_str());
  r.Set(termcfg::FontSizeAt, m_size);
  r.Set(termcfg::AutoFontAt, Checked(kAutoFont));
  // The entry is updated here and not left to Commit, because turning back to the General page
  // calls its Load, which copies the selected entry over the working record and would lose the
  // font and colours. It is marked changed without a comparison, so OK writes it even if nothing
  // was altered.
  if (CEditedConfig* s = sheet->Selected()) {
    s->rec = r;
    s->changed = 1;
  }
}

void CTermFontPage::FillSizes() {
  SendDlgItemMessage(kSize, CB_RESETCONTENT, 0, 0);
  FACERECORD* face = Face(Selected(kFace));
  // With no face chosen the size box stays empty and m_size keeps the stored value, so Store
  // writes the same size back.
  if (!face) {
    DrawSample();
    return;
  }
  int chosen = -1, first = -1;
  int firstSize = 0, chosenSize = 0;
  const char* p = face->sizes;
  // With "10,12,15," and m_size 13 the loop adds three items and ends with 12 chosen, the last
  // size not above 13. The comma after the last number leaves p at the end of the string, which
  // stops the loop.
  while (*p) {
    int size = std::atoi(p);
    if (size > 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", size);
      int at = AddItem(kSize, text, size);
      if (first < 0) first = at, firstSize = size;
      if (size <= m_size) chosen = at, chosenSize = size;
    }
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  // If each size is above the wanted one, the first is taken: an m_size of 8 with "10,12,15,"
  // becomes 10.
  if (chosen < 0) chosen = first, chosenSize = firstSize;
  if (chosen >= 0) {
    Select(kSize, chosen);
    m_size = chosenSize;
  }
  DrawSample();
}

void CTermFontPage::FollowAutoFont() {
  // An automatic font makes the face, the size and the sample meaningless, so they are turned off.
  // The colour boxes stay in use.
  const BOOL manual = !Checked(kAutoFont);
  for (int id : {kFace, kSize, kExample}) Enable(id, manual);
  DrawSample();
}

// The sample is an owner-drawn control, so it is drawn again whenever it is
// shown; a change only asks for that.
void CTermFontPage::DrawSample() {
  if (HWND sample = ::GetDlgItem(m_hWnd, kExample)) ::InvalidateRect(sample, nullptr, FALSE);
}

void CTermFontPage::PaintSample(const DRAWITEMSTRUCT& d) {
  const CQTERMCONFIG& r = TermSheet()->working.rec;
  // The colours come from the boxes, so a choice shows at once though the working record gets it
  // only with Store.
  const int back = m_back.Chosen(r.Get(termcfg::BackGroundColorAt)), text = m_text.Chosen(r.Get(termcfg::TextColorOutAt));
  RECT rc = d.rcItem;
  ::FrameRect(d.hDC, &rc, (HBRUSH)::GetStockObject(BLACK_BRUSH));
  ::InflateRect(&rc, -1, -1);
  HBRUSH brush = ::CreateSolidBrush(kPalette[back]);
  ::FillRect(d.hDC, &rc, brush);
  ::DeleteObject(brush);
  HFONT font = nullptr;
  if (FACERECORD* face = Face(Selected(kFace))) {
    LOGFONT lf = face->lf;
    // A positive height asks for a cell of that many units, and a width of 0 lets the system pick
    // the width that fits it.
    lf.lfHeight = m_size;
    lf.lfWidth = 0;
    font = ::CreateFontIndirect(&lf);
  }
  HGDIOBJ old = font ? ::SelectObject(d.hDC, font) : nullptr;
  ::SetBkColor(d.hDC, kPalette[back]);
  ::SetBkMode(d.hDC, OPAQUE);
  ::SetTextColor(d.hDC, kPalette[text]);
  const std::string s = LoadLibString(IDS_SAMPLE);
  ::DrawText(d.hDC, s.c_str(), -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  // The font has to be out of the device context before it is deleted.
  if (old) ::SelectObject(d.hDC, old);
  if (font) ::DeleteObject(font);
}

void CTermFontPage::OnDefault() {
  CTermSetupSheet* sheet = TermSheet();
  CEditedConfig* first = sheet->First();
  if (!first) return;
  CQTERMCONFIG& r = sheet->working.rec;
  // Changes the working record alone, unlike the same button on the General page. The selected
  // entry gets the values when this page stores.
  for (size_t at : {termcfg::BackGroundColorAt, termcfg::TextColorOutAt, termcfg::AutoFontAt, termcfg::FontSizeAt})
    r.Set(at, first->rec.Get(at));
  le::SetText(r.RECORD(), termcfg::FontNameAt, termcfg::FontNameSize, first->rec.FontName().c_str());
  Load();
}

BOOL CTermFontPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(lParam);
  if (id == kFace && code == CBN_SELCHANGE) {
    FillSizes();
    return TRUE;
  }
  if (id == kSize && code == CBN_SELCHANGE) {
    int sel = Selected(kSize);
    // The size is read from the item data, where FillSizes put the number.
    if (sel >= 0) m_size = (int)SendDlgItemMessage(kSize, CB_GETITEMDATA, (WPARAM)sel, 0);
    DrawSample();
    return TRUE;
  }
  if ((id == kTextColor || id == kBackColor) && code == CBN_SELCHANGE) {
    DrawSample();
    return TRUE;
  }
  if (id == kExample) return TRUE;  // the sample is no button
  if (id == kAutoFont && (code == BN_CLICKED || LOWORD(lParam) == 0)) {
    FollowAutoFont();
    return TRUE;
  }
  return CSetupPage::OnCommand(wParam, lParam);
}

LRESULT CTermFontPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (m && (m->CtlID == (UINT)kTextColor || m->CtlID == (UINT)kBackColor)) {
      CColorCombo::Measure(*m);
      return TRUE;
    }
  }
  if (message == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (d && (d->CtlID == (UINT)kTextColor || d->CtlID == (UINT)kBackColor)) {
      CColorCombo::Draw(*d);
      return TRUE;
    }
    if (d && d->CtlID == (UINT)kExample) {
      PaintSample(*d);
      return TRUE;
    }
  }
  return CSetupPage::WindowProc(message, wParam, lParam);
}

// Sizes a raster face offers, by name; other raster faces offer their height.
const char* RasterSizes(const char* face) {
  // The lists have the same form as those built from an enumeration, with a comma after each
  // number, so FillSizes reads both alike. Case is ignored in the lookup.
  static const struct {
    const char* face;
    const char* sizes;
  } table[] = {{"System", "10,"},
               {"Fixedsys", "9,"},
               {"Terminal", "9,"},
               {"MS Sans Serif", "8,10,12,14,18,24,"},
               {"Courier", "10,12,15,"},
               {"MS Serif", "6,7,8,10,12,14,18,24,"},
               {"Small Fonts", "2,3,4,5,6,7,"}};
  for (auto& t : table)
    if (strcasecmp(face, t.face) == 0) return t.sizes;
  return nullptr;
}

}  // namespace

// Appends each family's face name to the block (32 bytes a name).
int ENUMALLFACES(const LOGFONT* lf, const TEXTMETRIC*, int, LPARAM data) {
  auto* block = reinterpret_cast<ENUMBLOCK*>(data);
  if (!lf || !block) return 0;
  // With two names present the block grows to 96 bytes and the new name goes to offset 64. If
  // growing fails the old block stays valid, so returning 0 ends the enumeration with the names so
  // far still usable.
  HGLOBAL grown = ::GlobalReAlloc(block->handle, (DWORD)(32 * (block->count + 1)), GMEM_MOVEABLE);
  if (!grown) return 0;
  // Stored before anything else can fail, as growing may have moved the block and ended the old
  // handle.
  block->handle = grown;
  char* names = static_cast<char*>(::GlobalLock(grown));
  if (!names) return 0;
  lstrcpyn(names + 32 * block->count, lf->lfFaceName, 32);
  ::GlobalUnlock(grown);
  ++block->count;
  return 1;
}

// Keeps the face's font and the sizes it offers in the face record.
int ENUMALLFONTS(const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM data) {
  auto* block = reinterpret_cast<ENUMBLOCK*>(data);
  if (!lf || !block) return 0;
  auto* record = static_cast<FACERECORD*>(::GlobalLock(block->handle));
  if (!record) return 0;
  // Runs once for each font of the face, and the last one given is the one that stays. A record
  // that no call reached keeps a pitch of 0, so ListFaces does not offer it.
  record->lf = *lf;
  record->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  std::string sizes;
  if (type & RASTER_FONTTYPE) {
    if (const char* known = RasterSizes(lf->lfFaceName)) {
      sizes = known;
    } else {
      // Collects one height per call: fonts of 13 and 16 give "13," and then "13,16,". The known
      // lists above are complete and replace the text instead.
      sizes = std::string(record->sizes) + std::to_string(tm ? tm->tmHeight : lf->lfHeight) + ",";
    }
  } else {
    // A font that is not raster can be scaled, so a fixed range is offered. The text is 2 * 2 + 63
    // * 3 = 193 characters long and fits in the 256 bytes of the record.
    for (int size = 8; size <= 72; ++size) sizes += std::to_string(size) + ",";
  }
  lstrcpyn(record->sizes, sizes.c_str(), sizeof record->sizes);
  ::GlobalUnlock(block->handle);
  ++block->count;
  return 1;
}

WORD RunTerminalSetup(CWnd* owner, const char* inUse) {
  CTermSetupSheet sheet(owner, inUse);
  // Any result other than OK, a dialog that could not be shown included, is returned as 2.
  return sheet.DoModal() == IDOK ? 1 : 2;
}
