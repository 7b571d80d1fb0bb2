// The host users.
#include "hostusers.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kxcmmn1.h"
#include "kxstp1_secret.h"

// ---- The grid's row ------------------------------------------------------------------------
namespace hostgrid {

namespace {
bool IsText(int f) { return hur::kFields[f].size > 4; }
}  // namespace

size_t ColumnSize(int f) { return IsText(f) ? hur::kFields[f].size : 4; }

size_t ColumnOffset(int f) {
  size_t at = 0;
  for (int i = 0; i < f; ++i) at += ColumnSize(i);
  return at;
}

size_t RowSize() { return ColumnOffset(kColumns); }

void ToGrid(const HOSTUSERRECORDFRAME& r, uint8_t* row) {
  std::memset(row, 0, RowSize());
  for (int f = 0; f < kColumns; ++f) {
    const hur::Field& field = hur::kFields[f];
    uint8_t* b = row + ColumnOffset(f);
    if (IsText(f)) std::memcpy(b, r.bytes + field.at, field.size);
    else le::Put32(b, 0, field.size == 2 ? (uint32_t)r.Get16(field.at) : (uint32_t)r.Get32(field.at));
  }
  // The password is not in the frame; its cell stays empty.
  std::memset(row + ColumnOffset(3), 0, ColumnSize(3));
}

void FromGrid(const uint8_t* row, HOSTUSERRECORDFRAME* r, std::string* password) {
  auto number = [&](int f) { return le::Get32(row + ColumnOffset(f), 0); };
  auto text = [&](int f) { return le::GetText(row + ColumnOffset(f), 0, ColumnSize(f)); };
  r->Set16(hur::StatusAt, (uint16_t)std::min<uint32_t>(number(1) & 0xFF, 3));
  r->SetName(text(2).c_str());
  if (password) *password = text(3);
  r->Set16(hur::UseCallbackAt, number(18) ? 1 : 0);
  r->SetText(hur::CallbackAt, hur::CallbackSize, text(19).c_str());
}

}  // namespace hostgrid

bool ValidUserName(const std::string& name) {
  if (name.empty() || (unsigned char)name[0] <= ' ') return false;
  return name != LoadLibString(120);
}

bool ValidPassword(const std::string& password) { return !password.empty() && (unsigned char)password[0] > ' '; }

// ---- The data source -----------------------------------------------------------------------
CHostUserGridBuffer::CHostUserGridBuffer() {}

void CHostUserGridBuffer::Open() {
  if (m_pTable) return;
  char path[260] = "";
  m_map.SetMapName("HOST");
  m_map.Load(hostgrid::kColumns);
  if (MAKEDBFPATH(ESHORT_HOSTUSERTABLE, path)) {
    m_pTable = new HOSTUSERDBF(path, 3);
    if (m_pTable->OPEN() != 1) {
      delete m_pTable;
      m_pTable = nullptr;
    }
  }
}

CHostUserGridBuffer::~CHostUserGridBuffer() {
  if (m_pTable) m_pTable->CLOSE();
  delete m_pTable;
}

bool CHostUserGridBuffer::Record(long row, HOSTUSERRECORDFRAME* r) {
  return m_pTable && row >= 0 && row < Count() && m_pTable->GETRECORDFROMOFFSET(r, row, 1, m_nIndex) == 1;
}

WORD CHostUserGridBuffer::GetRow(DWORD row, LPARAM values) {
  HOSTUSERRECORDFRAME r;
  if (!values || !Record((long)row, &r)) return 0;
  hostgrid::ToGrid(r, reinterpret_cast<uint8_t*>(values));
  return 1;
}

WORD CHostUserGridBuffer::UpdateRow(DWORD row, LPARAM values) { return CommitRow(row, values); }

WORD CHostUserGridBuffer::InsertRow(DWORD, LPARAM) {
  HOSTUSERRECORDFRAME r;
  if (!Record(0, &r)) return 1;
  // A copy of the first user's rights, not of its password, counters or calls.
  r.SetName(LoadLibString(121).c_str());
  r.Set32(hur::RecordNumberAt, 0);
  for (size_t at : {hur::LastCallAt, hur::LastDurationAt}) r.Set32(at, 0);
  for (size_t at : {hur::LogonsAt, hur::FaxesAt, hur::UploadsAt, hur::DownloadsAt}) r.Set16(at, 0);
  r.Set32(hur::RemainingAt, r.Get32(hur::TimeLimitAt));
  m_pTable->CREATERECORD(&r);
  return 1;
}

WORD CHostUserGridBuffer::DeleteRow(DWORD row, LPARAM) {
  HOSTUSERRECORDFRAME r;
  if (m_bDeleteConfirmed && Record((long)row, &r)) m_pTable->DELETERECORD(&r);
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->Refresh(TRUE);
  return m_bDeleteConfirmed;
}

WORD CHostUserGridBuffer::CommitRow(DWORD row, LPARAM values) {
  m_nRefused = 0;
  HOSTUSERRECORDFRAME r, edited;
  if (!values || !Record((long)row, &r)) return 0;
  edited = r;
  std::string password;
  hostgrid::FromGrid(reinterpret_cast<const uint8_t*>(values), &edited, &password);
  // The first user (the default user) keeps its name, password and status.
  if (row == 0 && (edited.Name() != r.Name() || !password.empty() || edited.Get16(hur::StatusAt) != r.Get16(hur::StatusAt))) {
    WIPESECRET(password.data(), password.size());
    return 0;
  }
  // The checks of the Edit Host User dialog.
  if (row != 0 && !ValidUserName(edited.Name())) m_nRefused = 116;
  else if (!password.empty() && !ValidPassword(password)) m_nRefused = 117;
  else if (row != 0 && m_bPasswordsRequired && password.empty() && !m_pTable->HASPASSWORD(r.Name().c_str()))
    m_nRefused = 117;
  if (m_nRefused || m_pTable->UPDATERECORD(&edited) != 1) {
    if (!m_nRefused) m_nRefused = 1703;
    WIPESECRET(password.data(), password.size());
    return 0;
  }
  if (!password.empty()) m_pTable->SETPASSWORD(edited.Name().c_str(), password.c_str());
  WIPESECRET(password.data(), password.size());
  return 1;
}

WORD CHostUserGridBuffer::IsCellEditable(WORD field, WORD, LPARAM row) {
  if (row == 0 && (field == 1 || field == 2 || field == 3)) return 0;
  return field == 1 || field == 2 || field == 3 || field == 18 || field == 19;
}

// ---- The page ------------------------------------------------------------------------------
namespace {
constexpr int kGrid = 904;
const int kComboColumns[3] = {1, 20, 22};
}  // namespace

CHostUsersPage::CHostUsersPage() : CSetupPage(IDD_HOSTUSERS, HID_HOSTUSERS) {}

CHostUsersPage::~CHostUsersPage() {
  m_buffer.Detach();
  for (CHComb& c : m_combos) c.Detach();
  m_grid.Detach();
}

CSetupPage* CreateHostUsersPage() { return new CHostUsersPage; }

BOOL CHostUsersPage::PasswordsRequired() {
  auto* sheet = static_cast<CHostSetupSheet*>(GetSheet());
  return sheet ? sheet->m_bPasswordsRequired : FALSE;
}

BOOL CHostUsersPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  // The table is opened when the page is first shown, so a sheet left
  // without showing it leaves the table's file as it was.
  m_buffer.Open();
  if (!m_grid.BorrowDlgItem(m_hWnd, kGrid)) return TRUE;
  m_grid.SetFont(CFont::FromHandle((HFONT)::GetStockObject(ANSI_VAR_FONT)), TRUE);
  m_grid.SetGridMode(1, 2);
  m_buffer.m_nIndex = HOSTUSERINDEX_NAME;
  if (HOSTUSERDBF* t = m_buffer.Table(); t && t->GETCOUNT() == 0) {
    // The default user: no password, so it cannot log on until one is set.
    HOSTUSERRECORDFRAME r;
    r.Clear();
    r.Set16(hur::StatusAt, 1);
    r.SetName(LoadLibString(120).c_str());
    r.SetText(hur::DirectoryAt, hur::DirectorySize, Long(44).c_str());
    r.Set32(hur::TimeLimitAt, 30);
    r.Set32(hur::RemainingAt, 30);
    for (size_t at : {hur::UploadAt, hur::MailAt, hur::PageOperatorAt}) r.Set16(at, 1);
    r.Set16(hur::ProtocolAt, 9);
    r.Set16(hur::RowsAt, 25);
    t->CREATERECORD(&r);
  }
  m_buffer.Attach(&m_grid);
  m_grid.SetRowCount(m_buffer.Count());
  const UINT kLists[3][2] = {{270, 273}, {200, 209}, {280, 282}};
  for (int i = 0; i < 3; ++i) {
    if (CWnd* editor = m_grid.GetColumnEditor(kComboColumns[i])) {
      m_combos[i].BorrowHwnd(editor->m_hWnd);
      m_combos[i].ResetContent();
      for (UINT id = kLists[i][0]; id <= kLists[i][1]; ++id)
        m_combos[i].AddItemEx(LoadLibString(id).c_str(), id - kLists[i][0]);
      m_combos[i].SetDropSize(60);
    }
  }
  // The layout the map keeps; a map without names takes the grid's.
  CDBMAP& map = m_buffer.m_map;
  bool changed = false;
  for (int f = 0; f < hostgrid::kColumns; ++f) {
    CDBMAP::FieldRecord& rec = map.fields[f];
    if (rec.name.empty()) {
      char name[HG_NAMESIZE] = "";
      m_grid.GetColumnName(f, name);
      rec.name = name;
      for (char& c : rec.name)
        if (c == ' ') c = '_';
      int type = m_grid.GetColumnType(f), sub = m_grid.GetColumnSubType(f);
      rec.values[0] = (short)m_grid.GetColumnAttr(f);
      rec.values[1] = (short)((type == 's' && (sub == 'l' || sub == 'i')) || type == 'n' ? 2 : 0);
      rec.values[2] = (short)f;
      rec.values[3] = (short)(f == 0 || f == 3 ? 0 : m_grid.GetColumnWidth(f));
      changed = true;
    }
  }
  for (int f = 0; f < hostgrid::kColumns; ++f) m_grid.SetColumnWidth(f, map.fields[f].values[3]);
  m_grid.SetRowHeight(map.height, TRUE);
  m_grid.Refresh(TRUE);
  if (changed) map.Save(hostgrid::kColumns);
  return TRUE;
}

BOOL CHostUsersPage::OnSetActive() {
  BOOL r = CSetupPage::OnSetActive();
  m_buffer.m_bPasswordsRequired = PasswordsRequired();
  return r;
}

void CHostUsersPage::ReadAll() {
  if (!m_grid.m_hWnd) return;
  m_grid.ResetRows(TRUE);
  m_grid.SetRowCount(m_buffer.Count());
  m_grid.Refresh(TRUE);
}

BOOL CHostUsersPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  WORD code = HIWORD(lParam);
  if (id == kGrid) {
    switch (code) {
      case HGN_REFRESHREQUEST: ReadAll(); break;
      case HGN_ROWEDITED:
        if (m_buffer.m_nRefused) {
          PageMessage(GetParent(), m_buffer.m_nRefused);
          m_buffer.m_nRefused = 0;
        }
        if (HIWORD(m_grid.GetEditStatus()) == 2) ReadAll();
        break;
      case HGN_DELETEREQUEST: OnDelete(); break;
      case HGN_LAYOUTCHANGE: case HGN_22: case HGN_23: SaveLayout(); break;
    }
    return TRUE;
  }
  if (code == BN_CLICKED || LOWORD(lParam) == 0) {
    switch (id) {
      case 1036: OnNew(); return TRUE;
      case 1037: OnEdit(); return TRUE;
      case 903: OnDelete(); return TRUE;
      case 905: OnPrint(); return TRUE;
      case 913: OnStatistics(); return TRUE;
    }
  }
  return CSetupPage::OnCommand(wParam, lParam);
}

bool CHostUsersPage::Selection(long* start, long* end) {
  if (!m_grid.m_hWnd) return false;
  HGSELECTION a{}, b{};
  m_grid.GetSelStart(&a);
  m_grid.GetSelEnd(&b);
  if (a.row == HG_NOROW) return false;
  *start = a.row;
  *end = b.row == HG_NOROW ? a.row : b.row;
  if (*end < *start) std::swap(*start, *end);
  return true;
}

void CHostUsersPage::OnNew() {
  HOSTUSERRECORDFRAME r;
  r.Clear();
  m_buffer.Record(0, &r);
  r.SetName(LoadLibString(121).c_str());
  r.Set32(hur::RecordNumberAt, 0);
  for (size_t at : {hur::LastCallAt, hur::LastDurationAt}) r.Set32(at, 0);
  for (size_t at : {hur::LogonsAt, hur::FaxesAt, hur::UploadsAt, hur::DownloadsAt}) r.Set16(at, 0);
  CEditHostUserDlg dlg(GetParent(), &r, PasswordsRequired(), TRUE, FALSE);
  if (dlg.DoModal() != IDOK || !m_buffer.Table()) return;
  if (m_buffer.Table()->CREATERECORD(&r) != 1) {
    PageMessage(GetParent(), 1703);
    return;
  }
  if (dlg.m_bPasswordTyped) m_buffer.Table()->SETPASSWORD(r.Name().c_str(), dlg.m_strPassword.c_str());
  ReadAll();
}

void CHostUsersPage::OnEdit() {
  long start = 0, end = 0;
  if (!Selection(&start, &end)) start = 0;
  HOSTUSERRECORDFRAME r;
  if (!m_buffer.Record(start, &r)) return;
  HOSTUSERDBF* t = m_buffer.Table();
  const std::string oldName = r.Name();
  CEditHostUserDlg dlg(GetParent(), &r, PasswordsRequired(), FALSE, t && t->HASPASSWORD(oldName.c_str()));
  if (dlg.DoModal() != IDOK || !t) return;
  if (t->UPDATERECORD(&r) != 1) {
    PageMessage(GetParent(), 1703);
    return;
  }
  if (dlg.m_bPasswordTyped) t->SETPASSWORD(r.Name().c_str(), dlg.m_strPassword.c_str());
  ReadAll();
}

void CHostUsersPage::OnDelete() {
  m_buffer.m_bDeleteConfirmed = 0;
  long start, end;
  // Nothing selected: nothing is deleted.
  if (!Selection(&start, &end)) return;
  if (end == 0) {
    PageMessage(GetParent(), 112);
    return;
  }
  if (start < 1) start = 1;
  long count = m_buffer.Count();
  if (end >= count) end = count - 1;
  if (start > end) return;
  // Every record is taken before the first goes, so the rows cannot move
  // under the deletion.
  std::vector<HOSTUSERRECORDFRAME> doomed;
  for (long row = start; row <= end; ++row) {
    HOSTUSERRECORDFRAME r;
    if (m_buffer.Record(row, &r)) doomed.push_back(r);
  }
  if (doomed.empty()) return;
  std::string confirm = Short(ESHORT_CONFIRMDELETE);
  if (!confirm.empty() && (confirm[0] == 'n' || confirm[0] == 'N')) {
    m_buffer.m_bDeleteConfirmed = 1;
  } else {
    std::string text = LoadLibString(113) + doomed.front().Name();
    if (doomed.size() > 1) text += " to " + doomed.back().Name();
    m_buffer.m_bDeleteConfirmed = PageQuestionText(GetParent(), text.c_str()) == IDYES ? 1 : 0;
  }
  if (!m_buffer.m_bDeleteConfirmed || !m_buffer.Table()) return;
  for (HOSTUSERRECORDFRAME& r : doomed) m_buffer.Table()->DELETERECORD(&r);
  m_buffer.Table()->PACKRECORDS();
  ReadAll();
}

void CHostUsersPage::OnPrint() {
  if (!m_buffer.Table()) return;
  long start, end;
  long count = m_buffer.Count();
  if (!Selection(&start, &end)) start = 0, end = count - 1;
  if (end >= count) end = count - 1;
  if (start < 0) start = 0;
  if (end < start) return;
  PRTHOSTUSERDBF print(GetParent() ? GetParent()->m_hWnd : m_hWnd, AfxGetResourceHandle());
  for (int f = 1; f < hostgrid::kColumns; ++f) print.SETFIELDNAME(f, m_buffer.m_map.fields[f].name.c_str());
  print.SETHOSTUSERDBFIDX(m_buffer.m_nIndex);
  print.SETHOSTUSERDBF(m_buffer.Table());
  print.BEGINPRINT(LoadLibString(260).c_str(), start, end - start + 1, (int)Num(ENUM_DBPRINTOPTION));
  print.PRINT();
  print.ENDPRINT();
}

void CHostUsersPage::OnStatistics() {
  long start, end;
  if (!Selection(&start, &end)) start = 0;
  HOSTUSERRECORDFRAME r;
  if (!m_buffer.Record(start, &r)) return;
  CHostUserStatsDlg dlg(GetParent(), &r);
  dlg.DoModal();
}

void CHostUsersPage::SaveLayout() {
  if (!m_grid.m_hWnd) return;
  CDBMAP& map = m_buffer.m_map;
  for (int f = 0; f < hostgrid::kColumns; ++f) {
    map.fieldMap[f] = (short)std::clamp(m_grid.MapColumn(f), 0, CDBMAP::kFields - 1);
    if (!map.fields[f].name.empty()) map.fields[f].values[3] = (short)m_grid.GetColumnWidth(f);
  }
  map.height = (short)m_grid.GetRowHeight();
  map.Save(hostgrid::kColumns);
}

// ---- Edit Host User ------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CEditHostUserDlg, CSetupDialog)
ON_BN_CLICKED(853, OnNoLimit)
ON_BN_CLICKED(1036, OnBrowse)
ON_EN_CHANGE(1030, OnPasswordChange)
END_MESSAGE_MAP()

namespace {
const char kStoredPlaceholder[] = "**********";
struct CheckField {
  int control;
  size_t at;
};
const CheckField kChecks[] = {{1556, hur::DownloadAt}, {900, hur::UploadAt},      {1035, hur::ChangeDriveAt},
                              {1034, hur::ChangeDirAt}, {709, hur::SendFaxAt},    {707, hur::MailAt},
                              {708, hur::PageOperatorAt}, {908, hur::UseCallbackAt}, {706, hur::SingleKeyAt}};
// The protocol list in value order: the grid column's names.
const char* const kProtocols[] = {"ASCII",  "CompuServe B", "Kermit",  "Super Kermit", "Xmodem",
                                  "Xmodem CRC", "Xmodem 1K", "Ymodem", "Ymodem G",     "Zmodem"};
}  // namespace

CEditHostUserDlg::CEditHostUserDlg(CWnd* pParent, HOSTUSERRECORDFRAME* record, BOOL passwordsRequired, BOOL newUser,
                                   BOOL hasPassword)
    : CSetupDialog(502, pParent, 20499),
      m_pRecord(record),
      m_bPasswordsRequired(passwordsRequired),
      m_bNewUser(newUser),
      m_bHasPassword(hasPassword) {}

CEditHostUserDlg::~CEditHostUserDlg() { WIPESECRET(m_strPassword.data(), m_strPassword.size()); }

BOOL CEditHostUserDlg::OnInitDialog() {
  CSetupDialog::OnInitDialog();
  HOSTUSERRECORDFRAME& r = *m_pRecord;
  if (m_bNewUser) SetWindowText(LoadLibString(5).c_str());
  SetText(1031, r.Name(), 21);
  m_bLoading = TRUE;
  SetText(1030, m_bHasPassword ? kStoredPlaceholder : "", 11);
  m_bLoading = FALSE;
  SetText(741, r.Text(hur::DirectoryAt, hur::DirectorySize), 260);
  SetText(907, r.Text(hur::CallbackAt, hur::CallbackSize), 41);
  for (const CheckField& c : kChecks) CheckDlgButton(c.control, r.Get16(c.at) ? 1 : 0);
  for (const char* s : {"Inactive", "Active", "Time expired", "Suspended"}) SendDlgItemMessage(1659, CB_ADDSTRING, 0, (LPARAM)s);
  for (const char* s : kProtocols) SendDlgItemMessage(1660, CB_ADDSTRING, 0, (LPARAM)s);
  for (const char* s : {"Auto Detect", "Always On", "Always Off"}) SendDlgItemMessage(1661, CB_ADDSTRING, 0, (LPARAM)s);
  SendDlgItemMessage(1659, CB_SETCURSEL, r.Get16(hur::StatusAt), 0);
  SendDlgItemMessage(1660, CB_SETCURSEL, r.Get16(hur::ProtocolAt), 0);
  SendDlgItemMessage(1661, CB_SETCURSEL, r.Get16(hur::AnsiAt), 0);
  auto spin = [&](int id) { return dynamic_cast<CQSpin*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id))); };
  int limit = r.Get32(hur::TimeLimitAt), rows = r.Get16(hur::RowsAt);
  if (CQSpin* s = spin(1658)) s->SetIntRange(this, 0, 240, 30, 1), s->SetValue(&limit);
  if (CQSpin* s = spin(852)) s->SetIntRange(this, 5, 100, 25, 1), s->SetValue(&rows);
  CheckDlgButton(853, limit == 0 ? 1 : 0);
  if (limit == 0) ::EnableWindow(::GetDlgItem(m_hWnd, 1658), FALSE);
  if (r.Name() == LoadLibString(120)) {
    m_bDefaultUser = TRUE;
    for (int id : {922, 920, 926, 925, 1031, 1030, 1659, 907, 908}) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
  }
  return TRUE;
}

void CEditHostUserDlg::OnPasswordChange() {
  if (!m_bLoading) m_bPasswordTyped = TRUE;
}

void CEditHostUserDlg::OnNoLimit() {
  HWND spinWnd = ::GetDlgItem(m_hWnd, 1658);
  auto* s = dynamic_cast<CQSpin*>(CWnd::FromHandlePermanent(spinWnd));
  if (IsDlgButtonChecked(853)) {
    int zero = 0;
    if (s) s->SetValue(&zero);
    ::EnableWindow(spinWnd, FALSE);
  } else {
    ::EnableWindow(spinWnd, TRUE);
    int limit = m_pRecord->Get32(hur::TimeLimitAt);
    if (limit == 0) limit = 30;
    if (s) s->SetValue(&limit);
  }
}

void CEditHostUserDlg::OnBrowse() { BrowseForDirectory(this, 741); }

void CEditHostUserDlg::OnOK() {
  HOSTUSERRECORDFRAME& r = *m_pRecord;
  std::string name = Text(1031, 21);
  if (!m_bDefaultUser) {
    if (!ValidUserName(name)) {
      PageMessage(this, 116);
      ::SetFocus(::GetDlgItem(m_hWnd, 1031));
      return;
    }
    std::string typed = m_bPasswordTyped ? Text(1030, 11) : std::string();
    bool none = m_bPasswordTyped ? typed.empty() : !m_bHasPassword;
    if ((m_bPasswordsRequired && none) || (!typed.empty() && !ValidPassword(typed))) {
      WIPESECRET(typed.data(), typed.size());
      PageMessage(this, 117);
      ::SetFocus(::GetDlgItem(m_hWnd, 1030));
      return;
    }
    WIPESECRET(m_strPassword.data(), m_strPassword.size());
    m_strPassword = typed;
    WIPESECRET(typed.data(), typed.size());
  } else {
    m_bPasswordTyped = FALSE;
  }
  if (!CheckPathField(this, 741, TRUE, FALSE)) return;
  // A number outside its spin's range is refused.
  long limit = IsDlgButtonChecked(853) ? 0 : ReadDecimal(Text(1658, 16).c_str());
  long rows = ReadDecimal(Text(852, 16).c_str());
  if (limit < 0 || limit > 240 || rows < 5 || rows > 100) {
    char text[120];
    std::snprintf(text, sizeof text, LoadLibString(IDS_SPINRANGE).c_str(), limit < 0 || limit > 240 ? 0 : 5,
                  limit < 0 || limit > 240 ? 240 : 100);
    PageMessageText(this, text);
    return;
  }
  if (!m_bDefaultUser) {
    r.SetName(name.c_str());
    r.Set16(hur::StatusAt, (uint16_t)std::max<LRESULT>(0, SendDlgItemMessage(1659, CB_GETCURSEL, 0, 0)));
    r.SetText(hur::CallbackAt, hur::CallbackSize, Text(907, 41).c_str());
  }
  r.SetText(hur::DirectoryAt, hur::DirectorySize, Text(741, 255).c_str());
  r.Set32(hur::TimeLimitAt, (int32_t)limit);
  for (const CheckField& c : kChecks)
    if (!m_bDefaultUser || c.control != 908) r.Set16(c.at, IsDlgButtonChecked(c.control) ? 1 : 0);
  r.Set16(hur::RowsAt, (uint16_t)rows);
  LRESULT protocol = SendDlgItemMessage(1660, CB_GETCURSEL, 0, 0), ansi = SendDlgItemMessage(1661, CB_GETCURSEL, 0, 0);
  if (protocol >= 0) r.Set16(hur::ProtocolAt, (uint16_t)protocol);
  if (ansi >= 0) r.Set16(hur::AnsiAt, (uint16_t)ansi);
  CSetupDialog::OnOK();
}

// ---- Statistics ----------------------------------------------------------------------------
CHostUserStatsDlg::CHostUserStatsDlg(CWnd* pParent, const HOSTUSERRECORDFRAME* record)
    : CSetupDialog(503, pParent, 20504), m_pRecord(record) {}

BOOL CHostUserStatsDlg::OnInitDialog() {
  CSetupDialog::OnInitDialog();
  const HOSTUSERRECORDFRAME& r = *m_pRecord;
  SetText(922, r.Name());
  long t = r.Get32(hur::LastCallAt);
  char text[96];
  if (t <= 0) SetText(920, LoadLibString(118));
  else {
    std::string date = FORMATDATESTRING(t, 1);
    std::snprintf(text, sizeof text, "%s  %s", date.c_str(), FORMATTIMESTRING(t));
    SetText(920, text);
  }
  const struct {
    int id;
    size_t at;
    bool wide;
  } kValues[] = {{926, hur::LastDurationAt, true}, {925, hur::TimeLimitAt, true}, {927, hur::RemainingAt, true},
                 {928, hur::LogonsAt, false},      {921, hur::FaxesAt, false},    {923, hur::UploadsAt, false},
                 {924, hur::DownloadsAt, false}};
  for (auto& v : kValues) {
    std::snprintf(text, sizeof text, "%ld", v.wide ? (long)r.Get32(v.at) : (long)r.Get16(v.at));
    SetText(v.id, text);
  }
  return TRUE;
}
