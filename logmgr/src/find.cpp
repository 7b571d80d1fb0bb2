// Find: the matching of records, the run that copies matches into "Find",
// its dialog and settings file.
#include "find.h"

#include "foldertree.h"
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "logmgr.h"
#include "resource.h"
#include "spin.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kFind[] = "Find";
constexpr char kSection[] = "Find";

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// wanted is a position in kTypes. Voice (3) takes in the two types that Memo (5) selects alone, so
// such a record matches both.
bool TypeMatches(uint16_t type, int wanted) {
  switch (wanted) {
    case 1: return type == LOGTYPE_OUTFAX || type == LOGTYPE_INFAX;
    case 2: return type == LOGTYPE_OUTDATA || type == LOGTYPE_INDATA;
    case 3: return type == LOGTYPE_OUTVOICE || type == LOGTYPE_INVOICE || type == LOGTYPE_OUTVOICE2 || type == LOGTYPE_INMEMO;
    case 4: return type == LOGTYPE_OUTEMAIL || type == LOGTYPE_INEMAIL;
    case 5: return type == LOGTYPE_OUTVOICE2 || type == LOGTYPE_INMEMO;
    case 6: return type == LOGTYPE_INSCAN;
    default: return true;  // 0 and anything outside the list test nothing
  }
}

// A bound of the period in local time; a date with no year is no bound.
bool Bound(const FindDate& d, bool end, int64_t* out) {
  if (!d.year) return false;
  *out = PelquinLocalTime(d.year, d.month, d.day, end ? 23 : 0, end ? 59 : 0, end ? 59 : 0);
  // -1 is the failed conversion; such a date limits nothing, like one without a year.
  return *out != -1;
}

FindDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts months from 0 and years from 1900: month 0 of year 99 becomes 1 and 1999.
  return FindDate{BYTE(tm.tm_mday), BYTE(tm.tm_mon + 1), WORD(tm.tm_year + 1900)};
}

// Copies a setting's text into a criterion of `size` bytes.
void ReadText(const std::string& path, const char* key, char* out, size_t size) {
  // The present value is passed as the default, so a missing key leaves the criterion as it was.
  // The separate buffer keeps source and target apart, and the copy back is cut to the field's
  // size.
  char buf[256] = {};
  GetPrivateProfileString(kSection, key, out, buf, sizeof buf, path.c_str());
  std::snprintf(out, size, "%s", buf);
}

}  // namespace

// Every criterion that is set must hold; an empty text tests nothing. Folder, name, number and
// company must be equal apart from case, while keywords, subject and owner need only occur in the
// field, with case counting.
bool FindMatches(const LOGRECORDFRAME& r, const char* folderName, const FindCriteria& c) {
  if (c.folder[0] && !SameText(folderName ? folderName : "", c.folder)) return false;
  if (c.name[0] && !SameText(r.Name(), c.name)) return false;
  if (c.number[0] && !SameText(r.Number(), c.number)) return false;
  if (c.company[0] && !SameText(r.Company(), c.company)) return false;
  if (c.keywords[0] && r.KeyWords().find(c.keywords) == std::string::npos) return false;
  if (c.subject[0] && r.Subject().find(c.subject) == std::string::npos) return false;
  if (c.owner[0] && r.Owner().find(c.owner) == std::string::npos) return false;
  if (!TypeMatches(r.Type(), c.type)) return false;
  // Status n tests bit n - 1: "Sent" is 3 and tests 1 << 2, which is 4. 0 (All) and -1 (no
  // selection) test nothing.
  if (c.status >= 1 && c.status <= 8 && !(r.Flags() & (1u << (c.status - 1)))) return false;
  const long stamp = GETDATETIMEFROMLOGRECORD(&r);
  int64_t t = 0;
  // Both bounds belong to the period: the start counts from 00:00:00 of its day and the end to
  // 23:59:59.
  if (Bound(c.start, false, &t) && stamp < t) return false;
  if (Bound(c.end, true, &t) && stamp > t) return false;
  return true;
}

std::string FindConfigPath() {
  CQSETUPPROFILE profile;
  char base[260] = {}, sub[260] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)0, base, sizeof base);
  profile.GETPROFILE((ESETUPLONGSTRITEMS)2, sub, sizeof sub);
  // With or without its leading backslash the subdirectory is the same one.
  const char* part = sub;
  while (*part == '\\' || *part == '/') ++part;
  return JOINPATH(JOINPATH(base, part).c_str(), "LOGFIND.CFG");
}

void ClearFindCriteria(FindCriteria* c) {
  *c = FindCriteria{};
  // The fields go day, month, year. Together with today as the end, this is the period a new
  // search starts with.
  c->start = FindDate{1, 1, 1980};
  c->end = Today();
}

// Overwrites only what the file holds, so the criteria must have been initialised before. Without
// a file they stay untouched.
void ReadFindConfig(FindCriteria* c) {
  const std::string path = FindConfigPath();
  if (access(path.c_str(), F_OK) != 0) return;
  ReadText(path, "Name", c->name, sizeof c->name);
  ReadText(path, "Number", c->number, sizeof c->number);
  ReadText(path, "Company", c->company, sizeof c->company);
  ReadText(path, "Keywords", c->keywords, sizeof c->keywords);
  ReadText(path, "Subject", c->subject, sizeof c->subject);
  ReadText(path, "Owner", c->owner, sizeof c->owner);
  c->type = short(GetPrivateProfileInt(kSection, "Type", 0, path.c_str()));
  c->status = short(GetPrivateProfileInt(kSection, "Status", 0, path.c_str()));
}

// The period, the folder and the clear option are not stored; the dialog starts with fresh ones
// each time.
void WriteFindConfig(const FindCriteria& c) {
  const std::string path = FindConfigPath();
  const char* p = path.c_str();
  WritePrivateProfileString(kSection, "Name", c.name, p);
  WritePrivateProfileString(kSection, "Number", c.number, p);
  WritePrivateProfileString(kSection, "Company", c.company, p);
  WritePrivateProfileString(kSection, "Keywords", c.keywords, p);
  WritePrivateProfileString(kSection, "Subject", c.subject, p);
  WritePrivateProfileString(kSection, "Owner", c.owner, p);
  char v[16];
  std::snprintf(v, sizeof v, "%d", c.type);
  WritePrivateProfileString(kSection, "Type", v, p);
  std::snprintf(v, sizeof v, "%d", c.status);
  WritePrivateProfileString(kSection, "Status", v, p);
}

// ---- The run ----------------------------------------------------------------------------------
void CFolderTreeList::RunFind(const FindCriteria& criteria) {
  auto find = std::make_unique<CFolderBase>();
  find->SetName(kFind);
  find->Read(1);
  // Raises the wait count, which the -1 after the table work lowers again. A return added in
  // between would leave the wait cursor on.
  AfxGetApp()->DoWaitCursor(1);
  char path[MAX_PATH] = {};
  MAKEDBFPATH(2, path);
  auto table = std::make_unique<LOGDBF>(path, 3);
  if (table->OPEN() == 1) {
    if (criteria.clear) {
      // The folder's records are taken first, then deleted: the order moves
      // with each deletion.
      std::vector<LOGRECORDFRAME> found;
      const long n = table->GETCOUNT(kFind, LOGINDEX_DATETIME, 0, (DATATYPES)0);
      for (long k = 0; k < n; ++k) {
        LOGRECORDFRAME r;
        r.Clear();
        // The folder goes in with the record, since the call has no other argument to name it; k
        // then runs over that folder's count.
        r.SetFolder(kFind);
        if (table->GETRECORDFROMOFFSET(&r, k, 1, LOGINDEX_DATETIME) == 1) found.push_back(r);
      }
      for (LOGRECORDFRAME& r : found) {
        // The list file is removed only once its record is gone, so a record that could not be
        // deleted keeps its attachments.
        if (table->DELETERECORD(&r) != 1) continue;
        // A copy's list is its own; fax files are shared with the originals.
        const std::string list = r.AttachmentList();
        if (!list.empty()) std::remove(list.c_str());
      }
      table->CLOSE();
      table->OPEN();
    }
    // Entry 0 is passed over, and so is "Find" itself: its records would otherwise be matched and
    // copied into it again.
    for (int i = 1; i < count; ++i) {
      CFolderBase* folder = folders[i].get();
      if (!folder || strcasecmp(folder->GetName(), kFind) == 0) continue;
      const std::string name = folder->GetName();
      const long n = table->GETCOUNT(name.c_str(), LOGINDEX_DATETIME, 0, (DATATYPES)0);
      // Matches are held in memory for one folder at a time and written before the next folder is
      // read.
      std::vector<LOGRECORDFRAME> matches;
      for (long k = 0; k < n; ++k) {
        LOGRECORDFRAME r;
        r.Clear();
        r.SetFolder(name.c_str());
        if (table->GETRECORDFROMOFFSET(&r, k, 1, LOGINDEX_DATETIME) == 1 && FindMatches(r, name.c_str(), criteria))
          matches.push_back(r);
      }
      // Stored after the reading: a new record would move the offsets.
      for (LOGRECORDFRAME& r : matches) {
        // Changes only the copy in memory. CREATERECORD below adds it as a new record, and the
        // original stays in its folder.
        r.SetFolder(kFind);
        // A copy is never sent: no send record, nothing scheduled or in progress.
        r.SetSendKey("");
        r.SetSchedule(LOGSCHED_NONE);
        r.SetFlags(uint16_t(r.Flags() & ~LOGFLAG_INPROGRESS));
        const std::string old = r.AttachmentList();
        if (!old.empty()) {
          char fresh[256];
          // Each copy gets its own list file, because clearing "Find" deletes the lists of its
          // records and would take a shared one from the original. If the name or the copy fails,
          // the match is left out altogether.
          if (!MAKEPQAFILENAME(fresh, sizeof fresh) || !_KXCOPYFILE(old.c_str(), fresh, nullptr, 0, 0, 1)) continue;
          r.SetAttachmentList(fresh);
        }
        table->CREATERECORD(&r);
      }
    }
    table->CLOSE();
  }
  table.reset();
  AfxGetApp()->DoWaitCursor(-1);
  // Reached even when the table could not be opened. By then the table is closed and freed, so
  // showing the folder does not meet it still open.
  SelectByName(kFind);
}

// ---- The dialog --------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFindDlg, CLookFeelDialog)
  ON_BN_CLICKED(IDC_FIND_CLEAR, OnClear)
  ON_LBN_DBLCLK(IDC_FIND_TREE, OnTreeDblClk)
  ON_LBN_SELCHANGE(IDC_FIND_TREE, OnTreeSelChange)
END_MESSAGE_MAP()

namespace {
// The order is the meaning: a position here is the value stored in type and tested by TypeMatches.
const char* const kTypes[] = {"All", "Fax", "Data", "Voice", "EMail", "Memo", "Scan"};
// Position n stands for flag bit n - 1, so these must keep the order of the record's flags.
const char* const kStatus[] = {"All", "Sending", "Failed", "Sent", "Received", "Read", "Replyed", "Forwarded", "Printed"};
}  // namespace

CFindDlg::CFindDlg(CWnd* parent, FindCriteria* c)
    : CLookFeelDialog(IDD_FIND, parent, 0x3006), criteria(c), tree(std::make_unique<CFolderTreeList>()) {
  // The spin class must exist before the dialog's controls are created from the template. The
  // destructor gives the registration back.
  CQSpin::RegisterWndClass();
}

CFindDlg::~CFindDlg() { CQSpin::UnregisterWndClass(); }

namespace {
CQSpin* SpinOf(CWnd* dlg, int id) {
  HWND h = ::GetDlgItem(dlg->m_hWnd, id);
  // Looks only among windows that already have an object of their own, so a plain control gives
  // null and callers skip it.
  return h ? dynamic_cast<CQSpin*>(CWnd::FromHandlePermanent(h)) : nullptr;
}
}  // namespace

BOOL CFindDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  if (tree->SubclassDlgItem(IDC_FIND_TREE, this)) tree->LoadTree(FALSE, FALSE);
  for (int id : {IDC_FIND_START, IDC_FIND_END})
    if (CQSpin* s = SpinOf(this, id)) s->SetTimeDateMode(this, SPIN_DATE);
  // Each limit is one less than the buffer size in OnOK, which leaves room for the terminating
  // zero: 80 characters against 81 bytes.
  const std::pair<int, int> limits[] = {{IDC_FIND_NAME, 80},     {IDC_FIND_NUMBER, 127}, {IDC_FIND_COMPANY, 40},
                                        {IDC_FIND_KEYWORDS, 80}, {IDC_FIND_SUBJECT, 80}, {IDC_FIND_OWNER, 20}};
  for (auto [id, limit] : limits) SendDlgItemMessage(id, EM_LIMITTEXT, limit);
  for (const char* t : kTypes) SendDlgItemMessage(IDC_FIND_TYPE, CB_ADDSTRING, 0, (LPARAM)t);
  for (const char* t : kStatus) SendDlgItemMessage(IDC_FIND_STATUS, CB_ADDSTRING, 0, (LPARAM)t);
  CheckDlgButton(IDC_FIND_CLEARFOLDER, 1);
  // The defaults come first, then the stored settings over them, and only then are the controls
  // filled. In another order, the defaults would wipe out what was read.
  ClearFindCriteria(criteria);
  ReadFindConfig(criteria);
  ShowCriteria();
  return TRUE;
}

void CFindDlg::ShowCriteria() {
  SetDlgItemText(IDC_FIND_NAME, criteria->name);
  SetDlgItemText(IDC_FIND_NUMBER, criteria->number);
  SetDlgItemText(IDC_FIND_COMPANY, criteria->company);
  SetDlgItemText(IDC_FIND_KEYWORDS, criteria->keywords);
  SetDlgItemText(IDC_FIND_SUBJECT, criteria->subject);
  SetDlgItemText(IDC_FIND_OWNER, criteria->owner);
  // A stored value outside the lists leaves the combo without a selection.
  SendDlgItemMessage(IDC_FIND_TYPE, CB_SETCURSEL, criteria->type >= 0 && criteria->type <= 6 ? criteria->type : -1);
  SendDlgItemMessage(IDC_FIND_STATUS, CB_SETCURSEL, criteria->status >= 0 && criteria->status <= 8 ? criteria->status : -1);
  const std::pair<int, FindDate*> dates[] = {{IDC_FIND_START, &criteria->start}, {IDC_FIND_END, &criteria->end}};
  for (auto [id, d] : dates)
    if (CQSpin* s = SpinOf(this, id)) {
      SpinDate v{d->day, d->month, d->year, 0};
      s->SetValue(&v);
    }
  // With no row selected OnOK leaves the folder criterion empty, and the search covers all
  // folders.
  tree->SetCurSel(-1);
}

// Resets the criteria and the controls but not the settings file, which changes only on OK. The
// box for emptying the folder keeps its state.
void CFindDlg::OnClear() {
  ClearFindCriteria(criteria);
  ShowCriteria();
}

void CFindDlg::OnTreeDblClk() { tree->ToggleSelected(); }

void CFindDlg::OnTreeSelChange() {
  // The selection notice carries no position, so the cursor's is fetched and converted to the
  // tree's own coordinates to find what was clicked.
  POINT p{};
  ::GetCursorPos(&p);
  tree->ScreenToClient(&p);
  tree->ToggleAtPoint(CPoint(p));
}

void CFindDlg::OnOK() {
  const std::pair<int, std::pair<char*, int>> texts[] = {
      {IDC_FIND_NAME, {criteria->name, 81}},         {IDC_FIND_NUMBER, {criteria->number, 128}},
      {IDC_FIND_COMPANY, {criteria->company, 41}},   {IDC_FIND_KEYWORDS, {criteria->keywords, 81}},
      {IDC_FIND_SUBJECT, {criteria->subject, 81}},   {IDC_FIND_OWNER, {criteria->owner, 21}}};
  for (auto [id, field] : texts) GetDlgItemText(id, field.first, field.second);
  // A combo without a selection gives -1, which the matching treats like "All" and ShowCriteria
  // shows as no selection.
  criteria->type = short(SendDlgItemMessage(IDC_FIND_TYPE, CB_GETCURSEL));
  criteria->status = short(SendDlgItemMessage(IDC_FIND_STATUS, CB_GETCURSEL));
  const std::pair<int, FindDate*> dates[] = {{IDC_FIND_START, &criteria->start}, {IDC_FIND_END, &criteria->end}};
  for (auto [id, d] : dates)
    if (CQSpin* s = SpinOf(this, id)) {
      // The typed text is taken in before the value is fetched; GetValue alone could miss an edit
      // just made.
      s->ReadText();
      SpinDate v{};
      s->GetValue(&v);
      *d = FindDate{v.day, v.month, v.year};
    }
  criteria->clear = short(IsDlgButtonChecked(IDC_FIND_CLEARFOLDER) ? 1 : 0);
  // Without a selected folder the field keeps the empty text that ClearFindCriteria gave it.
  if (FolderTreeNode* node = tree->SelectedNode(); node && node->folder)
    std::snprintf(criteria->folder, sizeof criteria->folder, "%s", node->folder->GetName());
  WriteFindConfig(*criteria);
  CLookFeelDialog::OnOK();
}

void CFoldView::OnFind() {
  // The dialog writes straight into this local, so it must outlive the dialog. After a cancel it
  // is simply dropped and no search runs.
  FindCriteria criteria;
  CFindDlg dlg(this, &criteria);
  if (dlg.DoModal() == IDOK) tree.RunFind(criteria);
}
