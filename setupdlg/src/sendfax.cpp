// Send Fax Setup: the station and retry settings, the cover-page and header
// templates each kind of fax uses (made with the viewer program, which the
// template pages start), and the page layout of fax attachments.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "compat.h"
#include "kxcmmn1.h"
#include "pqtemplate.h"
#include "screens.h"

namespace {

// Timer id for polling a started viewer. StartViewer sets it to fire once a second, and WindowProc
// passes its ticks to OnViewerTimer.
constexpr int kViewerTimer = 100;

// Load fills the controls from the profile, or from its defaults when passed 1. Nothing is written
// back until OnOK, which the sheet calls after the page checks have passed.
class CSendGeneralPage : public CSetupPage {
 public:
  CSendGeneralPage() : CSetupPage(531, 20481) {}
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    // The limit matches the 20 characters OnOK reads back from this field.
    SendDlgItemMessage(731, EM_LIMITTEXT, 20, 0);
    SendDlgItemMessage(761, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessage(762, EM_LIMITTEXT, 3, 0);
    // Both spins go into time mode before Load hands them a SpinTime value.
    for (int id : {806, 807})
      if (CQSpin* s = Spin(id)) s->SetTimeDateMode(this, SPIN_TIME);
    // Without a menu program there is nothing to start at log-in.
    const int fd = ::open(Long(ELONG_MENUPROGRAM).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The open is just a test that the file can be read, so the descriptor is closed at once. When
    // it fails for whatever reason the check box is hidden, but Load still sets its state, which
    // OnOK compares.
    if (fd >= 0) ::close(fd);
    else Show(1578, FALSE);
    Load(0);
    return TRUE;
  }
  void Load(int defaults) {
    // 1071 and 1064 are two faces of one item and must stay opposites: OnOK looks at 1071 alone.
    const BOOL fine = Num(11, defaults) != 0;
    Check(1071, fine);
    Check(1064, !fine);
    Check(800, Num(15, defaults) != 0);
    Check(763, Num(14, defaults) != 0);
    Check(1578, Num(10, defaults) != 0);
    // The items hold "HHMM" text, so "0830" shows as 8:30. Text shorter than four characters shows
    // as 00:00.
    SetSpinTime(806, Short(0, defaults));
    SetSpinTime(807, Short(1, defaults));
    SetText(731, Short(71, defaults).c_str());
    SetText(761, std::to_string(Num(ENUM_DIALATTEMPTS, defaults)).c_str());
    SetText(762, std::to_string(Num(ENUM_RETRYINTERVAL, defaults)).c_str());
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    // StepTimeSpin returns FALSE for notifications other than a step up or down, and those go on
    // to the base class.
    if ((id == 806 || id == 807) && StepTimeSpin((int)id, HIWORD(lParam))) return TRUE;
    return CSetupPage::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    SetNum(11, Checked(1071));
    SetNum(15, Checked(800));
    SetNum(14, Checked(763));
    SetShort(0, SpinTimeText(806));
    SetShort(1, SpinTimeText(807));
    SetShort(71, Text(731, 20));
    // An empty or non-numeric field reads as 0. A typed minus sign is cut off at 0 before the
    // cast, which would otherwise turn -1 into a huge unsigned number.
    SetNum(ENUM_DIALATTEMPTS, (unsigned long)std::max(0L, Number(761)));
    SetNum(ENUM_RETRYINTERVAL, (unsigned long)std::max(0L, Number(762)));
    // Runs just when the box differs from stored item 10, so an unchanged OK leaves the program
    // group alone.
    if ((Num(10) != 0) != (Checked(1578) != 0)) ProgramGroupItem(FALSE, TRUE, Checked(1578));
  }
  // Refills the controls and leaves the profile as it is; Cancel after this still keeps the stored
  // settings.
  void OnDefault() override {
    Check(1071, FALSE);
    Check(1064, FALSE);
    Load(1);
  }
};

// The preview window: draws the template its text names, scaled to its
// client area; a double click is the page's (Modify).
LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // BeginPaint and EndPaint mark the window as painted, which keeps WM_PAINT from coming again at
  // once. The drawing follows them, on the window itself rather than on the paint DC.
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    ::BeginPaint(hwnd, &ps);
    ::EndPaint(hwnd, &ps);
    // CTemplatePage::Preview puts the template's path in the window text. With empty text nothing
    // is drawn and the erased background stays.
    char path[PqTemplateHeader::Size] = "";
    ::GetWindowText(hwnd, path, sizeof path);
    RECT r;
    ::GetClientRect(hwnd, &r);
    if (*path) DrawTemplatePreview(hwnd, path, &r);
    return 0;
  }
  if (message == WM_LBUTTONDBLCLK) {
    // The casts through short keep negative coordinates negative. The point is then mapped to the
    // parent, whose WindowProc tests it against PreviewBox in page coordinates.
    POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ::MapWindowPoints(hwnd, ::GetParent(hwnd), &p, 1);
    ::SendMessage(::GetParent(hwnd), WM_LBUTTONDBLCLK, wParam, MAKELPARAM(p.x, p.y));
    return 0;
  }
  return ::DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterPreviewClass() {
  WNDCLASS wc{};
  // Each template page calls this from its constructor; a class that is already registered is left
  // as it is.
  if (::GetClassInfo(AfxGetResourceHandle(), "PqTemplatePreview", &wc)) return;
  // Without this style Windows sends no WM_LBUTTONDBLCLK to the window, and double-clicking the
  // preview would do nothing.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PreviewProc;
  wc.hInstance = AfxGetResourceHandle();
  // Windows takes a system colour index plus one in place of a brush handle.
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
  wc.lpszClassName = "PqTemplatePreview";
  ::RegisterClass(&wc);
}

// The cover-page (kind 1) or header (kind 2) templates: which one each kind
// of fax uses, a preview, and the viewer program to make or change them.
class CTemplatePage : public CSetupPage {
 public:
  // The kind picks the dialog and help id here, and later the profile items, the template list and
  // the viewer's arguments. The preview class is registered now so that it exists before the
  // page's windows are made.
  explicit CTemplatePage(int kind) : CSetupPage(kind == 1 ? 534 : 533, kind == 1 ? 20483 : 20502), m_nKind(kind) {
    RegisterPreviewClass();
  }
  ~CTemplatePage() override {
    // WM_DESTROY normally destroys this list and clears the handle; this covers a list that is
    // still there.
    if (m_hTargets) ::DestroyWindow(m_hTargets);
  }

  BOOL OnInitDialog() override {
    m_hViewer = nullptr;
    if (!CSetupPage::OnInitDialog()) return FALSE;
    if (HWND list = ::GetDlgItem(m_hWnd, 1560)) {
      HDC dc = ::GetDC(list);
      // The width is measured in the list's own font, and the old font goes back before the DC is
      // released. With an X of 8 pixels the list scrolls across 40 * 8 = 320.
      HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessage(list, WM_GETFONT, 0, 0));
      SIZE x{};
      ::GetTextExtentPoint(dc, "X", 1, &x);
      ::SelectObject(dc, old);
      ::ReleaseDC(list, dc);
      ::SendMessage(list, LB_SETHORIZONTALEXTENT, (WPARAM)(40 * x.cx), 0);
    }
    // A control paints over its parent here, so the preview is a window of
    // its own over the group box's inside.
    if (HWND preview = ::GetDlgItem(m_hWnd, kPreviewId)) {
      RECT r = PreviewBox(false);
      ::SetWindowPos(preview, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
    }
    // The template each target uses while the page lives ("init": the item as stored).
    m_hTargets = ::CreateWindow("LISTBOX", "", WS_POPUP, 100, 100, 100, 100, nullptr, nullptr,
                                AfxGetResourceHandle(), nullptr);
    // Just the second name depends on the kind.
    const UINT names[4] = {1751, m_nKind == 1 ? 1752u : 1753u, 1754, 1755};
    // The combo entry, the string in the hidden list and the profile item share the index i. The
    // hidden list has no sort style, so its strings keep that order.
    for (int i = 0; i < 4; ++i) {
      SendDlgItemMessage(1559, CB_ADDSTRING, 0, (LPARAM)LoadLibString(names[i]).c_str());
      const std::string stored = Short(FirstItem() + i);
      ::SendMessage(m_hTargets, LB_ADDSTRING, 0, (LPARAM)(stored.empty() ? kInit : stored.c_str()));
    }
    // The list must be filled before FindTemplate can look up the first target's template.
    FillList();
    UpdateButtons();
    Select(1559, 0);
    // FindTemplate gives -1 when the stored template is not in the folder, which leaves the list
    // without a selection.
    SelectList(FindTemplate(Short(FirstItem())));
    ::SetFocus(::GetDlgItem(m_hWnd, 1560));
    Preview();
    UpdateButtons();
    // FALSE tells the dialog that the focus was set here, so it does not move it to the first
    // control.
    return FALSE;
  }

  BOOL OnSetActive() override {
    BOOL r = CSetupPage::OnSetActive();
    // This page has no OnDefault of its own, so the sheet's Default button is off while the page
    // is active.
    if (CSetupSheet* s = Sheet()) s->EnableDefault(FALSE);
    return r;
  }
  BOOL OnKillActive() override {
    if (CSetupSheet* s = Sheet()) s->EnableDefault(TRUE);
    return TRUE;
  }
  void OnOK() override {
    for (int i = 0; i < 4; ++i) {
      const std::string t = Target(i);
      // A target still marked "init" had nothing stored and was not changed, so its item is left
      // alone. An empty string is different: it is written and clears the item.
      if (t != kInit) SetShort(FirstItem() + i, t);
    }
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(lParam);
    // Choosing a template assigns it to the current target at once, in the hidden list; the
    // profile follows on OK.
    if (id == 1560 && code == LBN_SELCHANGE) {
      RecordChoice();
      Preview();
      UpdateButtons();
      return TRUE;
    }
    if (id == 1559 && code == CBN_SELCHANGE) {
      OnTargetChange();
      return TRUE;
    }
    if (code == BN_CLICKED || LOWORD(lParam) == 0) {
      switch (id) {
        case 1562: StartViewer(nullptr); return TRUE;
        case 1563: if (const PqTemplateHeader* t = Current()) StartViewer(t->Path()); return TRUE;
        case 1564: DeleteTemplate(); return TRUE;
      }
    }
    return CSetupPage::OnCommand(wParam, lParam);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == kViewerTimer) {
      OnViewerTimer();
      return 0;
    }
    // Clicks reach this both from the page and, already mapped, from PreviewProc.
    if (message == WM_LBUTTONDBLCLK) {
      POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      RECT box = PreviewBox(false);
      if (::PtInRect(&box, p)) {
        if (const PqTemplateHeader* t = Current()) StartViewer(t->Path());
        return 0;
      }
    }
    if (message == WM_DESTROY) {
      // The timer goes with the window, but a running viewer is not closed.
      if (m_hViewer) KillTimer(kViewerTimer);
      // The target list goes with the page's window.
      if (m_hTargets) ::DestroyWindow(m_hTargets);
      // Cleared so that the destructor does not destroy the list a second time.
      m_hTargets = nullptr;
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
  }

 private:
  static constexpr const char* kInit = "init";
  static constexpr int kPreviewId = 1565;

  // Four consecutive items for each kind: 38 to 41 for cover pages, 42 to 45 for headers.
  int FirstItem() const { return m_nKind == 1 ? 38 : 42; }
  std::string Folder() { return JOINPATH(Long(ELONG_HOMEDIR).c_str(), Long(1).c_str()); }

  std::string Target(int i) const {
    char text[261] = "";
    // LB_GETTEXT takes no buffer size, so the length is checked first. A missing entry or a text
    // over 260 characters comes back as "".
    const LRESULT n = ::SendMessage(m_hTargets, LB_GETTEXTLEN, (WPARAM)i, 0);
    if (n >= 0 && n < (LRESULT)sizeof text) ::SendMessage(m_hTargets, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    return text;
  }
  void SetTarget(int i, const char* name) {
    ::SendMessage(m_hTargets, LB_DELETESTRING, (WPARAM)i, 0);
    ::SendMessage(m_hTargets, LB_INSERTSTRING, (WPARAM)i, (LPARAM)name);
  }

  int ListCount() { return (int)SendDlgItemMessage(1560, LB_GETCOUNT, 0, 0); }
  int ListSelected() { return (int)SendDlgItemMessage(1560, LB_GETCURSEL, 0, 0); }
  void SelectList(int i) { SendDlgItemMessage(1560, LB_SETCURSEL, (WPARAM)i, 0); }
  const PqTemplateHeader* At(int i) {
    // ListSelected gives -1 without a selection, so Current yields null in that case.
    if (i < 0 || i >= ListCount()) return nullptr;
    // Item data is 32 bits: the block's slot, not its address.
    const size_t slot = (size_t)SendDlgItemMessage(1560, LB_GETITEMDATA, (WPARAM)i, 0);
    // Null for a slot DeleteTemplate has emptied; a failed item-data query becomes a huge slot and
    // is refused here too.
    return slot < m_templates.size() ? m_templates[slot].get() : nullptr;
  }
  const PqTemplateHeader* Current() { return At(ListSelected()); }

  // The entry of the template with this file name (case ignored), -1 for none.
  int FindTemplate(const std::string& name) {
    // Neither an empty name nor the "init" mark can match a file. For real names the folders are
    // ignored and the first match wins.
    if (name.empty() || name == kInit) return -1;
    for (int i = 0; i < ListCount(); ++i)
      if (const PqTemplateHeader* t = At(i); t && strcasecmp(STRIPFILEPATH(t->Path()), STRIPFILEPATH(name.c_str())) == 0)
        return i;
    return -1;
  }

  void FillList() {
    // Taken before the reset, which drops the selection. It is restored by position, not by
    // template.
    const int selected = ListSelected();
    SendDlgItemMessage(1560, LB_RESETCONTENT, 0, 0);
    m_templates.clear();
    for (const PqTemplateHeader& h : PqListTemplates(Folder().c_str(), m_nKind == 2)) {
      auto block = std::make_unique<PqTemplateHeader>(h);
      // Each header is copied to its own block because the listed ones go away after the loop. The
      // returned index is used, as the list box decides where the entry goes.
      const int i = (int)SendDlgItemMessage(1560, LB_ADDSTRING, 0, (LPARAM)block->Description());
      if (i < 0) continue;
      // Set before push_back, when size() is still the slot the block is about to get: the third
      // template gets slot 2.
      SendDlgItemMessage(1560, LB_SETITEMDATA, (WPARAM)i, (LPARAM)m_templates.size());
      m_templates.push_back(std::move(block));
    }
    if (selected >= 0) SelectList(selected);
  }

  // The selected template becomes the current target's.
  void RecordChoice() {
    const int target = Selected(1559);
    const PqTemplateHeader* t = Current();
    // Just the file name is kept, without its folder. With no template selected the target keeps
    // what it had.
    if (target >= 0 && target < 4 && t) SetTarget(target, STRIPFILEPATH(t->Path()));
  }

  void OnTargetChange() {
    const int target = Selected(1559);
    if (target < 0 || target >= 4) return;
    const int i = FindTemplate(Target(target));
    if (i >= 0) SelectList(i);
    // A target whose template is not here takes the one that stays selected.
    RecordChoice();
    Preview();
    UpdateButtons();
  }

  // The preview's place: the group box's client area less a margin, in the
  // page's (or the box's own) coordinates.
  RECT PreviewBox(bool own) {
    // Without the group box the rectangle stays empty, and no click can fall inside it.
    RECT r{};
    HWND box = ::GetDlgItem(m_hWnd, 1561);
    if (!box) return r;
    ::GetClientRect(box, &r);
    if (!own) ::MapWindowPoints(box, m_hWnd, (LPPOINT)&r, 2);
    // The top margin is larger because the group box draws its caption there. A 200 by 150 box at
    // (10, 20) gives left 14, top 30, right 206, bottom 166.
    r.left += 4, r.top += 10, r.right -= 4, r.bottom -= 4;
    return r;
  }

  // The preview window's text is the template it shows ("" none).
  void Preview() {
    const PqTemplateHeader* t = Current();
    SetText(1613, t ? t->Description() : "");
    if (HWND preview = ::GetDlgItem(m_hWnd, kPreviewId)) {
      ::SetWindowText(preview, t ? t->Path() : "");
      ::InvalidateRect(preview, nullptr, TRUE);
      ::UpdateWindow(preview);
    }
  }

  void UpdateButtons() {
    // All three buttons are off while a viewer runs, so the template files are not deleted or
    // opened twice from this page meanwhile.
    const BOOL idle = m_hViewer == nullptr;
    Enable(1562, idle);
    Enable(1563, idle && Current());
    Enable(1564, idle && Current());
  }

  // The viewer's cover-page designer, one argument a word: new, or the template to change.
  void StartViewer(const char* path) {
    // The buttons are disabled then, but a double click on the preview still gets here.
    if (m_hViewer) {
      PageMessage(this, 114);
      return;
    }
    // Changing a header gives COVERPAGE HEADER MAXCHILD and the path; a new cover page gives
    // COVERPAGE NEW MAXCHILD. The path is one element, whatever spaces it holds.
    std::vector<std::string> args{"COVERPAGE"};
    if (m_nKind == 2) args.push_back("HEADER");
    if (!path) args.push_back("NEW");
    args.push_back("MAXCHILD");
    if (path) args.push_back(path);
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    HINSTANCE viewer = nullptr;
    const DWORD error = RunProgram(&viewer, Long(ELONG_VIEWERPROGRAM).c_str(), args, SW_SHOW);
    ::SetCursor(old);
    if (error || !viewer) {
      PageMessage(this, 111);
    } else {
      // From here until OnViewerTimer sees the program end, the page counts as busy.
      m_hViewer = viewer;
      SetTimer(kViewerTimer, 1000, nullptr);
    }
    UpdateButtons();
  }

  void OnViewerTimer() {
    // The tick after the one that saw the viewer end stops the timer.
    if (!m_hViewer) {
      KillTimer(kViewerTimer);
      return;
    }
    if (GetProgramStatus(m_hViewer) != 0) {
      // Cleared before UpdateButtons, which reads it to turn the buttons on again. The list is
      // reloaded because the viewer may have added or changed templates; header pointers taken
      // earlier are invalid after that.
      m_hViewer = nullptr;
      FillList();
      Preview();
      UpdateButtons();
    }
  }

  void DeleteTemplate() {
    const int i = ListSelected();
    const PqTemplateHeader* t = At(i);
    if (!t) return;
    const std::string confirm = Short(ESHORT_CONFIRMDELETE).substr(0, 20);
    // The question is asked when the setting starts with y or Y; an empty or other value deletes
    // without asking.
    if (!confirm.empty() && (confirm[0] == 'y' || confirm[0] == 'Y') && PageQuestion(this, 20) != IDYES) return;
    const std::string path = t->Path();
    // The file goes first. If that fails, the list and the targets are still untouched when the
    // message is shown.
    if (std::remove(path.c_str()) != 0) {
      std::string text = LoadLibString(1750);
      const size_t at = text.find("%1");
      if (at != std::string::npos) text.replace(at, 2, path + "\n\n  " + std::strerror(errno));
      PageMessageText(this, text.c_str());
      return;
    }
    // No target keeps naming a template that is gone.
    const std::string name = STRIPFILEPATH(path.c_str());
    // The name becomes "" and not "init", so OnOK writes the empty value over the stored one.
    for (int k = 0; k < 4; ++k)
      if (strcasecmp(Target(k).c_str(), name.c_str()) == 0) SetTarget(k, "");
    SendDlgItemMessage(1560, LB_DELETESTRING, (WPARAM)i, 0);
    // The entry above is selected next: deleting entry 3 selects 2, and deleting the first leaves
    // none selected.
    SelectList(i > 0 ? i - 1 : -1);
    for (auto& b : m_templates)
      if (b.get() == t) b.reset();  // the slot stays: the other entries keep theirs
    Preview();
    UpdateButtons();
  }

  int m_nKind;
  // String i is the file name for target i. Null before OnInitDialog and after WM_DESTROY.
  HWND m_hTargets = nullptr;
  // Not null while a started viewer is taken to be running.
  HINSTANCE m_hViewer = nullptr;
  // Owns the headers; the index is the slot kept as list item data, so entries may be emptied but
  // not erased or moved.
  std::vector<std::unique_ptr<PqTemplateHeader>> m_templates;
};

// A margin in 1/196 inch as decimal inches: the whole inches, a point and
// two digits of (remainder / 2); read back the same way.
std::string MarginText(unsigned long v) {
  char text[32];
  // 300 is 1 and 104 over, shown as "1.52"; 206 shows as "1.05". The largest remainder, 195, gives
  // 97, so two digits suffice.
  std::snprintf(text, sizeof text, "%lu.%02lu", v / 196, (v % 196) / 2);
  return text;
}

unsigned long ReadMargin(const std::string& typed) {
  // Text of nothing but spaces becomes an empty string here and ends up as margin 0.
  std::string s = typed.substr(std::min(typed.find_first_not_of(' '), typed.size()));
  if (!s.empty() && s[0] == '.') s = "0" + s;
  // Cuts at an inch mark, if there is one.
  s = s.substr(0, s.find('"'));
  unsigned long whole = 0;
  size_t at = 0;
  // Stopping at 1000 limits the number to four digits, so the multiplication below cannot
  // overflow.
  for (; at < s.size() && std::isdigit((unsigned char)s[at]) && whole < 1000; ++at) whole = whole * 10 + (s[at] - '0');
  unsigned long fraction = 0;
  if (at < s.size() && s[at] == '.') {
    const char* f = s.c_str() + at + 1;
    // Two digits are doubled and a single one counts as tenths: "1.52" gives 196 + 104 = 300,
    // "1.5" gives 196 + 100 = 296. Further digits are ignored.
    if (std::isdigit((unsigned char)f[0]) && std::isdigit((unsigned char)f[1])) fraction = ((f[0] - '0') * 10 + (f[1] - '0')) * 2;
    else if (std::isdigit((unsigned char)f[0])) fraction = (f[0] - '0') * 20;
  }
  return whole * 196 + fraction;
}

class CPageLayoutPage : public CSetupPage {
 public:
  CPageLayoutPage() : CSetupPage(532, 20501) {}
  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    // Also records the range 0 to 99, which the base OnKillActive checks before the sheet saves.
    InitSpin(1077, 0, 99, 0, 1);
    for (int id : kMargins) SendDlgItemMessage(id, EM_LIMITTEXT, 6, 0);
    Load(0);
    return TRUE;
  }
  void Load(int defaults) {
    const BOOL full = Num(78, defaults) != 0;
    Check(1072, full);
    Check(1612, !full);
    // Load runs again for Default; without the reset the three sizes would be added a second time.
    SendDlgItemMessage(1073, CB_RESETCONTENT, 0, 0);
    for (UINT id = 1074; id <= 1076; ++id) SendDlgItemMessage(1073, CB_ADDSTRING, 0, (LPARAM)LoadLibString(id).c_str());
    // A stored size the list does not hold shows none, and stays as it is.
    const unsigned long size = Num(70, defaults);
    Select(1073, size < 3 ? (int)size : -1);
    for (size_t i = 0; i < 4; ++i) SetText(kMargins[i], MarginText(Num(kMarginItems[i], defaults)).c_str());
    // Limited while still unsigned, so a huge stored value cannot turn negative in the cast to
    // int.
    SetSpin(1077, (int)std::min(Num(77, defaults), 99UL));
  }
  void OnOK() override {
    SetNum(78, Checked(1072));
    const int size = Selected(1073);
    // With no size selected, items 70 to 72 all keep their stored values.
    if (size >= 0 && size < 3) {
      static const unsigned long kLength[3] = {2156, 2744, 2292};
      SetNum(70, (unsigned long)size);
      // A number item, separate from the short text item 71 on the general page. Choosing size 1
      // writes 1, 1728 and 2744 together.
      SetNum(71, 1728);
      SetNum(72, kLength[size]);
    }
    for (size_t i = 0; i < 4; ++i) SetNum(kMarginItems[i], ReadMargin(Text(kMargins[i], 6)));
    SetNum(77, (unsigned long)std::max(0L, SpinNumber(1077)));
  }
  void OnDefault() override { Load(1); }

 private:
  static constexpr int kMargins[4] = {1085, 1086, 1083, 1084};      // top, bottom, left, right
  // Runs parallel to kMargins: entry i here is the profile item for control i there.
  static constexpr int kMarginItems[4] = {75, 76, 73, 74};
};

class CSendFaxSetupSheet : public CSetupSheet {
 public:
  // With CheckAllThenSave, one page that refuses keeps all of them from saving.
  explicit CSendFaxSetupSheet(CWnd* parent) : CSetupSheet(602, parent, 0, CheckAllThenSave, TRUE) {
    // A failed allocation gives null, which AddOwnedPage skips, so the sheet opens without that
    // page.
    AddOwnedPage(new (std::nothrow) CSendGeneralPage);
    AddOwnedPage(new (std::nothrow) CTemplatePage(1));
    AddOwnedPage(new (std::nothrow) CTemplatePage(2));
    AddOwnedPage(new (std::nothrow) CPageLayoutPage);
  }
};

}  // namespace

WORD RunSendFaxSetup(CWnd* parent) {
  CSendFaxSetupSheet sheet(parent);
  // 1 for OK, 2 for any other result. The sheet's destructor deletes the pages on return.
  return sheet.DoModal() == IDOK ? 1 : 2;
}
