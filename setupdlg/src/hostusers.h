// The Users page of Host Setup, its data source over the host-user table,
// and the Edit Host User and Statistics dialogs.
#pragma once

#include <string>

#include "fldmap.h"
#include "gridwrap.h"
#include "kxdbf1_host.h"
#include "screens.h"

// The grid's row: each field of the frame (after the record number's own
// column) as a column, texts at their size, numbers as 32-bit values.
namespace hostgrid {
constexpr int kColumns = (int)hur::FieldCount;  // 30, column 0 the record number
size_t ColumnSize(int field);
size_t ColumnOffset(int field);
size_t RowSize();
void ToGrid(const HOSTUSERRECORDFRAME& r, uint8_t* row);
// The editable columns (status, name, password, use-callback, callback
// number) from the row into the frame; the password column's text, when
// one was typed, into *password.
void FromGrid(const uint8_t* row, HOSTUSERRECORDFRAME* r, std::string* password);
}  // namespace hostgrid

// A user name as the table may hold it: not empty, no blank or control
// character in front, not the default user's.
bool ValidUserName(const std::string& name);
// Whether the password can log a user on: not empty, no blank or control
// character in front.
bool ValidPassword(const std::string& password);

class CHostUserGridBuffer : public CHGridBuffer {
 public:
  CHostUserGridBuffer();
  ~CHostUserGridBuffer() override;
  void Open();
  WORD GetRow(DWORD row, LPARAM values) override;
  WORD UpdateRow(DWORD row, LPARAM values) override;
  WORD InsertRow(DWORD row, LPARAM values) override;
  WORD DeleteRow(DWORD row, LPARAM values) override;
  WORD CommitRow(DWORD row, LPARAM values) override;
  WORD IsCellEditable(WORD field, WORD flag, LPARAM row) override;

  long Count() { return m_pTable ? m_pTable->GETCOUNT() : 0; }
  bool Record(long row, HOSTUSERRECORDFRAME* r);
  HOSTUSERDBF* Table() { return m_pTable; }
  CDBMAP m_map;
  HOSTUSERINDEX m_nIndex = HOSTUSERINDEX_NAME;
  WORD m_bDeleteConfirmed = 0;
  BOOL m_bPasswordsRequired = FALSE;
  // A message for the last refused in-cell edit, shown by the page.
  UINT m_nRefused = 0;

 protected:
  HOSTUSERDBF* m_pTable = nullptr;
};

class CHostUsersPage : public CSetupPage {
 public:
  CHostUsersPage();
  ~CHostUsersPage() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ReadAll();
  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnPrint();
  void OnStatistics();
  void SaveLayout();
  CHostUserGridBuffer m_buffer;
  CHGrid m_grid;
  CHComb m_combos[3];

 protected:
  BOOL PasswordsRequired();
  // The selected rows, in order; none when nothing is selected.
  bool Selection(long* start, long* end);
};

class CEditHostUserDlg : public CSetupDialog {
 public:
  CEditHostUserDlg(CWnd* pParent, HOSTUSERRECORDFRAME* record, BOOL passwordsRequired, BOOL newUser,
                   BOOL hasPassword);
  ~CEditHostUserDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnNoLimit();
  afx_msg void OnBrowse();
  afx_msg void OnPasswordChange();
  // Typed in the password field (only when typed); wiped with the dialog.
  BOOL m_bPasswordTyped = FALSE;
  std::string m_strPassword;

 protected:
  HOSTUSERRECORDFRAME* m_pRecord;
  BOOL m_bPasswordsRequired, m_bNewUser, m_bDefaultUser = FALSE, m_bHasPassword, m_bLoading = FALSE;
  DECLARE_MESSAGE_MAP()
};

class CHostUserStatsDlg : public CSetupDialog {
 public:
  CHostUserStatsDlg(CWnd* pParent, const HOSTUSERRECORDFRAME* record);
  BOOL OnInitDialog() override;

 protected:
  const HOSTUSERRECORDFRAME* m_pRecord;
};
