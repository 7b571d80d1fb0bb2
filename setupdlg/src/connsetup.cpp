// Connection Setup: the sheet over every connection file, its General page
// and the New Connection dialog.
#include "connsetup.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kxcmmn1.h"
#include "kxloc1.h"
#include "kxmbx1.h"
#include "termconfig.h"

// Defined elsewhere. OnBar passes FALSE for write and keeps the keys on the sheet, and it takes a
// result of 1 as acceptance.
WORD RunCommandKeySetup(CWnd* owner, CQTERMSETTINGS* conn, BOOL write, CQCOMMANDKEY* altKeys);

namespace {

// Control ids of the General page; kDescription, the last, is the edit field of the New Connection
// dialog. They have to match the dialog templates.
enum : int {
  kConnections = 1128, kUser = 1141, kPassword = 1142, kNumber = 1150, kAutoDial = 1617, kMethod = 1152,
  kTerminal = 1153, kTerminalButton = 1144, kProtocol = 1154, kNew = 1145, kDelete = 1148, kIcon = 1135,
  kPreview = 1140, kBar = 1146, kDescription = 1200
};

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can give.
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

std::string SuiteFolder() {
  CQSETUPPROFILE profile;
  char home[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  return home;
}

// The path the sheet's OK writes a connection to: its file name in the
// suite folder.
std::string SavedPath(const CQTERMSETTINGS& c) { return JOINPATH(SuiteFolder().c_str(), STRIPFILEPATH(c.Path().c_str())); }

// The string resource serves as the printf format and has to hold one %s for arg. Text beyond 599
// characters is cut off by snprintf.
std::string FormatText(UINT id, const std::string& arg) {
  char text[600];
  std::snprintf(text, sizeof text, LoadLibString(id).c_str(), arg.c_str());
  return text;
}

// A file the profile routines can write: its folder, and the file itself
// when it is there.
bool CanWrite(const std::string& path) {
  // The folder keeps its slash: "/a/b.pqc" gives "/a/". With no slash, find_last_of returns npos,
  // npos + 1 wraps to 0, the folder is empty and "." is tested instead.
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return false;
  // A file that does not exist yet passes, since the writable folder is enough to create it.
  return ::access(path.c_str(), F_OK) != 0 || ::access(path.c_str(), W_OK) == 0;
}

// Loading the default connection makes DEFAULT.PQC from the defaults when
// the suite folder has none.
void EnsureDefaultConnection() { CQTERMSETTINGS(DEFAULT_CONNECTION_FILE).LOAD(1); }

}  // namespace

BOOL IsDefaultConnectionFile(const std::string& path) {
  return strcasecmp(STRIPFILEPATH(path.c_str()), DEFAULT_CONNECTION_FILE) == 0;
}

// ---- Pages' access to the sheet --------------------------------------------------------------
CConnectSetupSheet* CConnectPage::ConnectSheet() const { return static_cast<CConnectSetupSheet*>(GetSheet()); }

// Null when the page has no sheet or the sheet has no current connection; the callers test for it.
CQTERMSETTINGS* CConnectPage::Current() const {
  CConnectSetupSheet* s = ConnectSheet();
  return s ? s->Current() : nullptr;
}

BOOL CConnectPage::IsDefaultConnection() const {
  CQTERMSETTINGS* c = Current();
  return c && IsDefaultConnectionFile(c->Path());
}

// ---- The sheet ---------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CConnectSetupSheet, CSetupSheet)
ON_WM_CREATE()
END_MESSAGE_MAP()

CConnectSetupSheet::CConnectSetupSheet(CWnd* pParent, UINT iSelectPage, const char* file)
    : CSetupSheet(IDS_CONNECTSETUP, pParent, iSelectPage, CheckAllThenSave, TRUE, CLookFeelDialog::PlaceBelowCaption),
      m_nOpeningPage(iSelectPage) {
  // This comes before the listing below, so that a default file made here is found and listed with
  // the others.
  EnsureDefaultConnection();
  CQTERMSETTINGS lister;
  char name[260];
  // GETSETTINGS is asked for file n until it reports no more; 10000 is a ceiling on the loop.
  for (int n = 0; n < 10000 && lister.GETSETTINGS(n, name); ++n) {
    auto c = std::make_unique<CQTERMSETTINGS>(name);
    c->LOAD(1);
    // The description is known only after LOAD, so the place in the list is worked out here and
    // the vector stays sorted as it grows.
    const int at = InsertPosition(c->Name());
    m_connections.insert(m_connections.begin() + at, std::move(c));
  }
  m_strSelectedFile = file ? STRIPFILEPATH(file) : "";
  // The position is chosen after the list is complete, because later insertions would shift the
  // indexes.
  m_nCurrent = StartPosition(m_strSelectedFile);
  m_pGeneral = new (std::nothrow) CConnectGeneralPage;
  AddOwnedPage(m_pGeneral);
  AddOwnedPage(new (std::nothrow) CConnectLogonPage);
  AddOwnedPage(new (std::nothrow) CConnectLinePage);
  AddOwnedPage(new (std::nothrow) CConnectModemPage);
}

CConnectSetupSheet::~CConnectSetupSheet() = default;

CQTERMSETTINGS* CConnectSetupSheet::Current() const {
  // The range test covers -1 and an empty list, so both give null. The pointer belongs to
  // m_connections and dies when its entry is erased.
  return m_nCurrent >= 0 && m_nCurrent < (int)m_connections.size() ? m_connections[(size_t)m_nCurrent].get() : nullptr;
}

// Equal descriptions are stepped over, so a new entry goes behind those with the same name. With
// "Alpha", "beta" and "Gamma" in the list, "BETA" gives 2.
int CConnectSetupSheet::InsertPosition(const std::string& description) const {
  const std::string key = Lower(description);
  int at = 0;
  while (at < (int)m_connections.size() && Lower(m_connections[(size_t)at]->Name()) <= key) ++at;
  return at;
}

int CConnectSetupSheet::FindFile(const std::string& file) const {
  // An empty name means no file was asked for; StartPosition can pass one when the profile holds
  // no last connection.
  if (file.empty()) return -1;
  const char* want = STRIPFILEPATH(file.c_str());
  for (size_t i = 0; i < m_connections.size(); ++i)
    if (strcasecmp(STRIPFILEPATH(m_connections[i]->Path().c_str()), want) == 0) return (int)i;
  return -1;
}

int CConnectSetupSheet::StartPosition(const std::string& named) const {
  char last[260] = "";
  CQSETUPPROFILE profile;
  profile.GETPROFILE(ESHORT_DEFCONNECTION, last, sizeof last);
  // The profile's connection is looked up only when no name was given. A name that is not in the
  // list goes straight on to DEFAULT.PQC, then to the first entry, and to -1 if the list is empty.
  int at = FindFile(named.empty() ? last : named);
  if (at < 0) at = FindFile(DEFAULT_CONNECTION_FILE);
  if (at < 0 && !m_connections.empty()) at = 0;
  return at;
}

int CConnectSetupSheet::OnCreate(LPCREATESTRUCT lpcs) {
  // The base class goes first: SetConnectCaption does nothing until the window exists. A nonzero
  // result is handed back at once.
  const int r = CSetupSheet::OnCreate(lpcs);
  if (r != 0) return r;
  CQTERMSETTINGS* c = Current();
  EnableDefault(c && !IsDefaultConnectionFile(c->Path()));
  SetConnectCaption();
  return r;
}

void CConnectSetupSheet::SetConnectCaption() {
  // Pages may call this before the sheet has its window; OnCreate sets the caption once it is
  // there.
  if (!m_hWnd) return;
  CQTERMSETTINGS* c = Current();
  // The description is cut to 40 characters for the caption. With no current connection the plain
  // sheet title is used.
  const std::string caption = c ? "Connect - " + c->Name().substr(0, 40) : LoadLibString(IDS_CONNECTSETUP);
  SetCaption(caption.c_str());
}

// A request to enable is granted only for a current connection other than DEFAULT.PQC, so callers
// can pass TRUE after any change of selection.
void CConnectSetupSheet::EnableDefaultFor(BOOL bEnable) {
  CQTERMSETTINGS* c = Current();
  EnableDefault(bEnable && c && !IsDefaultConnectionFile(c->Path()));
}

void CConnectSetupSheet::OnSheetOK() {
  // The page shown saves into the current connection; the others saved
  // when they were left.
  if (auto* page = static_cast<CSetupPage*>(GetActivePage()))
    if (page->IsInitialized() && !page->OnKillActive()) return;
  for (auto& c : m_connections) {
    const std::string path = SavedPath(*c);
    // The path is changed before SAVE so that a connection loaded by another path is written to
    // the suite folder under its own file name.
    c->SetText(termset::PathAt, termset::PathSize, path.c_str());
    if (!CanWrite(path) || !c->SAVE(0)) {
      PageMessageText(this, FormatText(IDS_SAVEFAILED, path).c_str());
      // The sheet stays open after a failure, and the command keys below are not written.
      return;
    }
  }
  // Keys accepted in the command key dialog wait in m_keys until the connections have all been
  // saved; cancelling the sheet drops them.
  if (m_bKeysChanged) {
    CQSETUPPROFILE profile;
    for (int j = 0; j < 10; ++j) {
      const CQCOMMANDKEY& k = m_keys[j];
      char line[300];
      // One profile line per key, for example "Dial,1,20,abc" for label Dial, kind 1, command 20
      // and text abc. Key j goes to item ELONG_COMMANDKEY1 + j, so the ten items must be
      // consecutive.
      std::snprintf(line, sizeof line, "%s,%d,%d,%s", k.label.c_str(), k.kind, k.command, k.text.c_str());
      profile.SETPROFILE((ESETUPLONGSTRITEMS)(ELONG_COMMANDKEY1 + j), line);
    }
  }
  EndDialog(IDOK);
}

// ---- New Connection ---------------------------------------------------------------------------
CNewConnectionDialog::CNewConnectionDialog(CWnd* pParent)
    : CLookFeelDialog(IDD_NEWCONNECTION, pParent, HID_NEWCONNECTION) {}

BOOL CNewConnectionDialog::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  // One less than the field size leaves room for the closing null in the connection record.
  SendDlgItemMessage(kDescription, EM_LIMITTEXT, termset::NameSize - 1, 0);
  ::SetFocus(::GetDlgItem(m_hWnd, kDescription));
  // FALSE tells the dialog manager that the focus has been set here and must not be moved to the
  // first control.
  return FALSE;
}

void CNewConnectionDialog::OnOK() {
  char text[260] = "";
  GetDlgItemText(kDescription, text, sizeof text);
  if (!text[0]) {
    ::MessageBeep(0);
    return;
  }
  // The text is copied before the base class closes the dialog, because OnNew reads it after
  // DoModal, when the edit control is gone.
  m_strDescription = text;
  CLookFeelDialog::OnOK();
}

// ---- General page ------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CConnectGeneralPage, CConnectPage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CConnectGeneralPage::CConnectGeneralPage() : CConnectPage(IDD_CONNGENERAL, HID_CONNGENERAL) {}

CConnectGeneralPage::~CConnectGeneralPage() {
  // OnDestroy normally has deleted the preview and left null here; this covers a page whose window
  // was never destroyed through it.
  delete m_pPreview;
  if (m_hIcon) ::DestroyIcon(m_hIcon);
}

BOOL CConnectGeneralPage::OnInitDialog() {
  if (!CConnectPage::OnInitDialog()) return FALSE;
  CConnectSetupSheet* sheet = ConnectSheet();
  // The preview takes the place of the static control.
  if (HWND placeholder = ::GetDlgItem(m_hWnd, kPreview)) {
    // The static control gives the rectangle and is then destroyed, so the preview can take over
    // its id. The two ScreenToClient calls treat the RECT as two points, left/top and
    // right/bottom.
    RECT r;
    ::GetWindowRect(placeholder, &r);
    ::ScreenToClient(m_hWnd, (LPPOINT)&r.left);
    ::ScreenToClient(m_hWnd, (LPPOINT)&r.right);
    ::DestroyWindow(placeholder);
    m_pPreview = new CIconPreview;
    m_pPreview->Create(r, this, kPreview);
  }
  const std::string location = Long(ELONG_LOCATIONPATH);
  if (!location.empty())
    if (KXLOCATIONSTRUCT* loc = READLOCATIONSTRUCT(location.c_str())) {
      char name[96];
      // The order of the codes is the order of the list: '0' to '9' are entries 0 to 9 and 'A' to
      // 'E' are 10 to 14. ShowCurrent and SavePage convert by that position, so the two must
      // change together.
      for (char code : std::string("0123456789ABCDE")) {
        GETDIALMETHODNAME(code, loc, name);
        SendDlgItemMessage(kMethod, CB_ADDSTRING, 0, (LPARAM)name);
      }
    }
  // The protocol names are ten consecutive strings, and the list position is the number stored in
  // the connection.
  for (UINT i = 0; i < 10; ++i) SendDlgItemMessage(kProtocol, CB_ADDSTRING, 0, (LPARAM)LoadLibString(IDS_PROTOCOL0 + i).c_str());
  SendDlgItemMessage(kConnections, CB_LIMITTEXT, termset::NameSize - 1, 0);
  SendDlgItemMessage(kUser, EM_LIMITTEXT, termset::UserSize - 1, 0);
  SendDlgItemMessage(kPassword, EM_LIMITTEXT, 80, 0);
  SendDlgItemMessage(kNumber, EM_LIMITTEXT, termset::NumberSize - 1, 0);
  // The combo is filled in the order of m_connections, and from here on an index in one is used as
  // the index in the other. The combo must therefore not sort its entries itself.
  if (sheet)
    for (auto& c : sheet->m_connections) SendDlgItemMessage(kConnections, CB_ADDSTRING, 0, (LPARAM)c->Name().c_str());
  FillTerminals();
  m_nPosition = sheet ? sheet->m_nCurrent : -1;
  Select(kConnections, m_nPosition);
  ShowCurrent();
  // Set last, once the controls are filled. OnSheetOK asks IsInitialized before it lets the active
  // page save.
  m_bInitialized = 1;
  return TRUE;
}

void CConnectGeneralPage::FillTerminals() {
  // Clearing the list also drops the selection, which is why the current connection's
  // configuration is looked up again at the end.
  SendDlgItemMessage(kTerminal, CB_RESETCONTENT, 0, 0);
  char name[termcfg::NameSize + 1];
  for (int i = 0; i < 1000 && GetConfigName(i, name); ++i) SendDlgItemMessage(kTerminal, CB_ADDSTRING, 0, (LPARAM)name);
  // An empty list still offers the configuration every connection starts with.
  if (SendDlgItemMessage(kTerminal, CB_GETCOUNT, 0, 0) <= 0) SendDlgItemMessage(kTerminal, CB_ADDSTRING, 0, (LPARAM)"Default");
  if (CQTERMSETTINGS* c = Current())
    Select(kTerminal, (int)SendDlgItemMessage(kTerminal, CB_FINDSTRINGEXACT, (WPARAM)-1,
                                              (LPARAM)c->Text(termset::ConfigAt, termset::ConfigSize).c_str()));
}

// Takes ownership of the icon and destroys the one shown before. The preview is switched first so
// that it never holds a destroyed handle, and passing the same icon again does not destroy it.
void CConnectGeneralPage::SetPreview(HICON icon) {
  if (m_pPreview) m_pPreview->SetIcon(icon);
  if (m_hIcon && m_hIcon != icon) ::DestroyIcon(m_hIcon);
  m_hIcon = icon;
}

void CConnectGeneralPage::ShowCurrent() {
  CQTERMSETTINGS* c = Current();
  // The default connection can be edited but not deleted, so its button is disabled; OnDelete
  // tests the same condition again.
  Enable(kDelete, c && !IsDefaultConnection());
  for (int id : {kUser, kPassword, kNumber, kAutoDial, kMethod, kTerminal, kTerminalButton, kProtocol, kIcon, kBar})
    Enable(id, c != nullptr);
  // With no connection the fields keep their text but are disabled; the icon is cleared and the
  // caption goes back to the sheet title.
  if (!c) {
    SetPreview(nullptr);
    if (ConnectSheet()) ConnectSheet()->SetConnectCaption();
    return;
  }
  // The edit shows the description as it now stands (the list entries keep
  // the text they were read with).
  m_strDescription = c->Name();
  ::SetDlgItemText(m_hWnd, kConnections, m_strDescription.c_str());
  SetText(kUser, c->Text(termset::UserAt, termset::UserSize).c_str());
  SetText(kPassword, c->Text(termset::PasswordAt, termset::PasswordSize).c_str());
  SetText(kNumber, c->Text(termset::NumberAt, termset::NumberSize).c_str());
  const BOOL autoDial = c->Get16(termset::AutoDialAt) != 0;
  Check(kAutoDial, autoDial);
  // A stored number outside the list is brought to the nearest end: 12 selects entry 9 and -1
  // selects entry 0.
  Select(kProtocol, std::clamp(c->Get16(termset::ProtocolAt), 0, 9));
  Select(kTerminal, (int)SendDlgItemMessage(kTerminal, CB_FINDSTRINGEXACT, (WPARAM)-1,
                                            (LPARAM)c->Text(termset::ConfigAt, termset::ConfigSize).c_str()));
  const char m = (char)c->RECORD()[termset::DialMethodAt];
  // 'C' gives 'C' - 'A' + 10 = 12. A byte that is no known code gives -1, which leaves the list
  // without a selection, and SavePage then keeps the stored byte.
  Select(kMethod, m >= '0' && m <= '9' ? m - '0' : m >= 'A' && m <= 'E' ? m - 'A' + 10 : -1);
  // Number and dial method count only with automatic dialling, so they follow its check box;
  // OnCommand does the same on a click.
  Enable(kNumber, autoDial);
  Enable(kMethod, autoDial);
  const std::string icon = c->Text(termset::IconAt, termset::IconSize);
  const int index = c->Get16(termset::IconIndexAt);
  SetPreview(icon.empty() ? nullptr : ExtractIconFromFile(IconFilePath(icon).c_str(), index));
  if (ConnectSheet()) ConnectSheet()->SetConnectCaption();
}

void CConnectGeneralPage::SavePage(BOOL leaving) {
  CConnectSetupSheet* sheet = ConnectSheet();
  CQTERMSETTINGS* c = Current();
  if (!sheet || !c || !m_hWnd) return;
  // Remembers the file of the connection last saved from this page; SelectConnection goes back to
  // it after a deletion.
  sheet->m_strSelectedFile = STRIPFILEPATH(c->Path().c_str());
  // Once another entry is chosen the combo shows that one's text: what was
  // typed for the connection being left is the text kept from before.
  if (!leaving) m_strDescription = Text(kConnections, termset::NameSize - 1);
  // Only the record in memory changes here; the file is written by the sheet's OK.
  c->SetText(termset::NameAt, termset::NameSize, m_strDescription.c_str());
  c->SetText(termset::UserAt, termset::UserSize, Text(kUser, termset::UserSize - 1).c_str());
  c->SetText(termset::PasswordAt, termset::PasswordSize, Text(kPassword, 80).c_str());
  c->SetText(termset::NumberAt, termset::NumberSize, Text(kNumber, termset::NumberSize - 1).c_str());
  const std::string terminal = SelectedText(kTerminal);
  // Without a selection, as when the stored configuration is no longer listed, the old name stays
  // in the record. The cut leaves room for the closing null.
  if (!terminal.empty()) c->SetText(termset::ConfigAt, termset::ConfigSize, terminal.substr(0, termset::ConfigSize - 1).c_str());
  c->Set16(termset::AutoDialAt, Checked(kAutoDial) ? 1 : 0);
  const int protocol = Selected(kProtocol);
  if (protocol >= 0) c->Set16(termset::ProtocolAt, protocol);
  const int method = Selected(kMethod);
  // The reverse of the conversion in ShowCurrent: entry 7 is stored as '7', and entry 12 as 'A' +
  // 2 = 'C'.
  if (method >= 0 && method < 15) c->RECORD()[termset::DialMethodAt] = (unsigned char)(method < 10 ? '0' + method : 'A' + method - 10);
}

BOOL CConnectGeneralPage::OnKillActive() {
  SavePage();
  return TRUE;
}

void CConnectGeneralPage::SelectConnection() {
  CConnectSetupSheet* sheet = ConnectSheet();
  if (!sheet) return;
  // An erased file is no longer found, so the choice then falls to DEFAULT.PQC or the first entry.
  sheet->m_nCurrent = sheet->StartPosition(sheet->m_strSelectedFile);
  m_nPosition = sheet->m_nCurrent;
  Select(kConnections, m_nPosition);
}

BOOL CConnectGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // The notification code is taken from the high word of lParam, with the control id in wParam. A
  // zero lParam, which comes with no control, counts as a click too.
  const WORD code = HIWORD(lParam);
  const bool click = code == BN_CLICKED || lParam == 0;
  CConnectSetupSheet* sheet = ConnectSheet();
  if (id == kConnections && code == CBN_SELCHANGE) {
    const int chosen = Selected(kConnections);
    // Choosing the entry already shown does nothing, so typed text is not replaced by a reload.
    if (sheet && chosen >= 0 && chosen != m_nPosition) {
      // The order matters: SavePage writes to the sheet's current connection, so it must run
      // before the index moves. ShowCurrent then fills the controls from the new one.
      SavePage(TRUE);
      m_nPosition = sheet->m_nCurrent = chosen;
      ShowCurrent();
      sheet->EnableDefaultFor(TRUE);
    }
    return TRUE;
  }
  // Kept at every edit, because by the time CBN_SELCHANGE arrives the combo no longer holds the
  // text typed for the old connection.
  if (id == kConnections && code == CBN_EDITCHANGE) m_strDescription = Text(kConnections, termset::NameSize - 1);
  if (id == kAutoDial && click) {
    Enable(kNumber, Checked(kAutoDial));
    Enable(kMethod, Checked(kAutoDial));
  }
  if (click) {
    switch (id) {
      case kNew: OnNew(); return TRUE;
      case kDelete: OnDelete(); return TRUE;
      case kIcon: OnIcon(); return TRUE;
      case kBar: OnBar(); return TRUE;
      case kTerminalButton: OnTerminal(); return TRUE;
      default: break;
    }
  }
  return CConnectPage::OnCommand(wParam, lParam);
}

void CConnectGeneralPage::OnNew() {
  CConnectSetupSheet* sheet = ConnectSheet();
  if (!sheet) return;
  CNewConnectionDialog dlg(sheet);
  if (dlg.DoModal() != IDOK) return;
  // What was typed for the connection shown is stored first, since ShowCurrent below replaces the
  // controls' contents.
  SavePage();
  // "%X.PQC" of the clock's low 16 bits; a name in use is never taken:
  // the next free number is.
  const std::string folder = SuiteFolder();
  std::string path;
  const unsigned start = (unsigned)(PelquinTime() & 0xFFFF);
  // One pass over all 65536 numbers, wrapping at the top: from FFFF the next name is "0.PQC". It
  // ends at the first file created.
  for (unsigned k = 0; k <= 0xFFFF && path.empty(); ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "%X.PQC", (start + k) & 0xFFFF);
    // The list is searched ignoring case, which also catches a listed name that differs from this
    // one in case and that the open below could miss.
    if (sheet->FindFile(name) >= 0) continue;
    const std::string candidate = JOINPATH(folder.c_str(), name);
    // O_EXCL makes the test for existence and the creation one step, so another process cannot
    // take the name in between. The empty file, open to its owner alone, holds the name until SAVE
    // fills it.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      path = candidate;
    } else if (errno != EEXIST) {
      // EEXIST moves on to the next number. Other errors, such as a folder that cannot be written,
      // would most likely repeat for each name, so the search stops with an empty path.
      break;
    }
  }
  auto c = path.empty() ? nullptr : std::unique_ptr<CQTERMSETTINGS>(new (std::nothrow) CQTERMSETTINGS(path.c_str()));
  if (c) {
    c->LOAD(1);
    c->SetText(termset::NameAt, termset::NameSize, dlg.m_strDescription.c_str());
  }
  if (!c || !c->SAVE(0)) {
    // Removes the file created above, so that a failed attempt leaves no empty connection behind
    // to be listed next time.
    if (!path.empty()) ::unlink(path.c_str());
    PageMessageText(sheet, LoadLibString(IDS_NEWFAILED).c_str());
    return;
  }
  // The entry for the list is read back from the saved file, like those the constructor loads.
  auto added = std::make_unique<CQTERMSETTINGS>(path.c_str());
  added->LOAD(1);
  // One position serves both the combo and the vector. CB_INSERTSTRING puts the text exactly there
  // without sorting, which keeps their indexes equal.
  const int at = sheet->InsertPosition(added->Name());
  SendDlgItemMessage(kConnections, CB_INSERTSTRING, (WPARAM)at, (LPARAM)added->Name().c_str());
  sheet->m_connections.insert(sheet->m_connections.begin() + at, std::move(added));
  m_nPosition = sheet->m_nCurrent = at;
  Select(kConnections, at);
  ShowCurrent();
  sheet->EnableDefaultFor(TRUE);
}

void CConnectGeneralPage::OnDelete() {
  CConnectSetupSheet* sheet = ConnectSheet();
  CQTERMSETTINGS* c = Current();
  if (!sheet || !c || IsDefaultConnection()) return;
  if (_KXMESSAGEBOX(sheet->m_hWnd, LoadLibString(IDS_DELETE).c_str(), LoadLibString(IDS_WARNING).c_str(), 36, 0, 1, 0) !=
      IDYES)
    return;
  // The file OK would write is the one that goes.
  const std::string path = SavedPath(*c);
  // A file that is already gone counts as deleted. On other errors the entry stays in the list.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    PageMessageText(sheet, FormatText(IDS_DELETEFAILED, path).c_str());
    return;
  }
  const int at = m_nPosition;
  // Combo entry and vector element are removed at the same index, so the two lists keep matching;
  // c must not be used after the erase.
  SendDlgItemMessage(kConnections, CB_DELETESTRING, (WPARAM)at, 0);
  sheet->m_connections.erase(sheet->m_connections.begin() + at);
  sheet->m_nCurrent = -1;
  SelectConnection();
  ShowCurrent();
  sheet->EnableDefaultFor(TRUE);
}

void CConnectGeneralPage::OnIcon() {
  CQTERMSETTINGS* c = Current();
  if (!c) return;
  CSelectIconDialog dlg(this);
  // The dialog opens on the stored file and icon number, and hands back its choice in the same
  // members.
  dlg.m_strFileName = IconFilePath(c->Text(termset::IconAt, termset::IconSize));
  dlg.m_nSelected = c->Get16(termset::IconIndexAt);
  if (dlg.DoModal() != IDOK) return;
  if (dlg.m_hChosen) {
    c->Set16(termset::IconIndexAt, dlg.m_nSelected);
    c->SetText(termset::IconAt, termset::IconSize, dlg.m_strFileName.c_str());
    // The chosen icon now belongs to the page, and SetPreview destroys it when another replaces
    // it.
    SetPreview(dlg.m_hChosen);
  } else {
    // OK without an icon clears both the file name and the number, so ShowCurrent shows an empty
    // preview for this connection from then on.
    c->Set16(termset::IconIndexAt, 0);
    c->SetText(termset::IconAt, termset::IconSize, "");
    SetPreview(nullptr);
  }
}

void CConnectGeneralPage::OnBar() {
  CConnectSetupSheet* sheet = ConnectSheet();
  CQTERMSETTINGS* c = Current();
  if (!sheet || !c) return;
  // The page's fields go into the record first, so the command key dialog works on what is on the
  // screen.
  SavePage();
  CQCOMMANDKEY keys[10];
  // The sheet writes them with its OK.
  if (RunCommandKeySetup(sheet, c, FALSE, keys) != 1) return;
  // Marks the keys for OnSheetOK. Accepting the dialog again replaces the whole set of ten.
  sheet->m_bKeysChanged = TRUE;
  for (int i = 0; i < 10; ++i) sheet->m_keys[i] = keys[i];
}

void CConnectGeneralPage::OnTerminal() {
  CConnectSetupSheet* sheet = ConnectSheet();
  CQTERMSETTINGS* c = Current();
  if (!sheet || !c) return;
  // Stores the terminal selected on the page, because its name is read back from the record below
  // and passed to Terminal Setup.
  SavePage();
  // Terminal Setup is an entry of this same library, taken by name, so
  // that a library without it leaves the button doing nothing.
  HINSTANCE self = ::GetModuleHandle("KXSTDG1.DLL");
  // The name is looked up at run time, so the compiler cannot check the signature; it must match
  // the exported function's exactly.
  auto run = self ? reinterpret_cast<WORD (*)(HWND, const char*)>(::GetProcAddress(self, "DoTermSetupDlgModal")) : nullptr;
  if (!run) return;
  const std::string config = c->Text(termset::ConfigAt, termset::ConfigSize);
  // A result of 1 means the configurations may have changed, so the list is read again and the
  // connection's own entry reselected.
  if (run(sheet->m_hWnd, config.c_str()) == 1) FillTerminals();
}

void CConnectGeneralPage::OnDestroy() {
  if (m_pPreview) {
    // The child window goes before its object is deleted, and the null afterwards keeps the
    // destructor from deleting it twice.
    if (m_pPreview->m_hWnd) m_pPreview->DestroyWindow();
    delete m_pPreview;
    m_pPreview = nullptr;
  }
  CConnectPage::OnDestroy();
}

// ---- Entries ---------------------------------------------------------------------------------
WORD RunConnectSetup(CWnd* parent, UINT page, const char* file) {
  auto sheet = std::unique_ptr<CConnectSetupSheet>(new (std::nothrow) CConnectSetupSheet(parent, page, file));
  // Failure to build the sheet and leaving it without OK both give 2; 1 means that OK saved
  // everything.
  if (!sheet || sheet->PageCount() == 0) return 2;
  return sheet->DoModal() == IDOK ? 1 : 2;
}
