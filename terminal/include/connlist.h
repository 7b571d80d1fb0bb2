// The list of stored connections: an owner-drawn combo box whose entries are
// connection settings loaded from the connection files, sorted by name
// (letter case counting), drawn with the connection's icon or names only.
#pragma once

#include "afxwin.h"
#include "kxtset1.h"
#include "lookfeeldlg.h"

#include <memory>
#include <string>
#include <vector>

class CConnectionCombo : public CComboBox {
 public:
  int showIcons = 1;

  // Item data is a key into the list's own table (the platform's item data
  // is 32 bits, too small for a pointer); 0 means no entry.
  DWORD Keep(std::unique_ptr<CQTERMSETTINGS> entry);
  CQTERMSETTINGS* Entry(DWORD key) const;
  CQTERMSETTINGS* Selected() const;
  // Deletes every entry's settings and empties the list.
  void Clear();

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
  int CompareItem(LPCOMPAREITEMSTRUCT cis) override;

 private:
  std::vector<std::unique_ptr<CQTERMSETTINGS>> entries_;
};

// Empties the list and, unless clearOnly, fills it with every connection
// file of the suite folder.
void FillConnectionList(CConnectionCombo* list, int clearOnly);

// The icon file of a connection: a name with a folder as given, else in the
// suite folder.
std::string ConnectionIconPath(const CQTERMSETTINGS& s);

class CConnectionDialog : public CLookFeelDialog {
 public:
  explicit CConnectionDialog(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CConnectionCombo list;
  char fileName[260] = "";
};
