// The connection list of the toolbar and of the Connection dialog.
#include "connlist.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "../rc/resource.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

DWORD CConnectionCombo::Keep(std::unique_ptr<CQTERMSETTINGS> entry) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i]) {
      entries_[i] = std::move(entry);
      return DWORD(i + 1);
    }
  entries_.push_back(std::move(entry));
  return DWORD(entries_.size());
}

CQTERMSETTINGS* CConnectionCombo::Entry(DWORD key) const {
  return key >= 1 && key <= entries_.size() ? entries_[key - 1].get() : nullptr;
}

CQTERMSETTINGS* CConnectionCombo::Selected() const {
  if (!m_hWnd) return nullptr;
  const int at = GetCurSel();
  return at < 0 ? nullptr : Entry(GetItemData(at));
}

void CConnectionCombo::Clear() {
  if (m_hWnd) ResetContent();
  entries_.clear();
}

void CConnectionCombo::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  if (mis) mis->itemHeight = showIcons ? 36 : 18;
}

int CConnectionCombo::CompareItem(LPCOMPAREITEMSTRUCT cis) {
  const CQTERMSETTINGS* a = cis ? Entry(cis->itemData1) : nullptr;
  const CQTERMSETTINGS* b = cis ? Entry(cis->itemData2) : nullptr;
  if (!a || !b) return 0;
  const int c = std::strcmp(a->Name().c_str(), b->Name().c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string ConnectionIconPath(const CQTERMSETTINGS& s) {
  const std::string icon = s.Text(termset::IconAt, termset::IconSize);
  if (icon.empty() || icon.find_first_of("/\\") != std::string::npos) return icon;
  CQSETUPPROFILE profile;
  char folder[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, folder, sizeof folder);
  return JOINPATH(folder, icon.c_str());
}

void CConnectionCombo::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  if ((dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && int(dis->itemID) >= 0) {
    const bool selected = dis->itemState & ODS_SELECTED;
    HBRUSH brush = selected ? CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)) : nullptr;
    HGDIOBJ old = brush ? SelectObject(dc, brush) : nullptr;
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    if (brush) {
      SelectObject(dc, old);
      DeleteObject(brush);
    }
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (CQTERMSETTINGS* s = Entry(dis->itemData)) {
      // Each paint reads the file again: the setup screens may have changed it.
      s->LOAD(0);
      SetBkMode(dc, TRANSPARENT);
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
      if (showIcons) {
        const std::string path = ConnectionIconPath(*s);
        HICON icon = path.empty() ? nullptr
                                  : ExtractIcon(AfxGetInstanceHandle(), path.c_str(), UINT(s->Get16(termset::IconIndexAt)));
        // 1 is the answer for a file that holds no icons.
        if (reinterpret_cast<uintptr_t>(icon) > 1) {
          DrawIcon(dc, r.left + 1, r.top + 1, icon);
          DestroyIcon(icon);
        }
      }
      RestoreDC(dc, saved);
      RECT text = r;
      if (showIcons) text.left += 36;
      const std::string name = s->Name();
      DrawText(dc, name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
    }
  }
  if ((dis->itemState & ODS_FOCUS) || int(dis->itemID) < 0) DrawFocusRect(dc, &r);
}

void FillConnectionList(CConnectionCombo* list, int clearOnly) {
  if (!list) return;
  list->Clear();
  if (clearOnly || !list->m_hWnd) return;
  char name[260];
  // The default connection, which the terminal opens when no other is
  // named, is made when missing so the list can show it (the loop reads it).
  CQTERMSETTINGS made("DEFAULT.PQC");
  std::error_code ec;
  if (!std::filesystem::exists(made.Path(), ec)) made.LOAD(1);
  for (int i = 0;; ++i) {
    auto entry = std::make_unique<CQTERMSETTINGS>();
    name[0] = 0;
    if (!entry->GETSETTINGS(i, name)) break;
    *entry = CQTERMSETTINGS(name);
    entry->LOAD(1);
    const DWORD key = list->Keep(std::move(entry));
    list->SendMessage(CB_ADDSTRING, 0, LPARAM(key));  // a refused entry is freed with the rest
  }
}

CConnectionDialog::CConnectionDialog(CWnd* parent) : CLookFeelDialog(IDD_CONNECTION, parent, IDH_CONNECTION) {}

BOOL CConnectionDialog::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  list.SubclassDlgItem(IDC_CONNECTION_LIST, this);
  list.showIcons = 0;
  FillConnectionList(&list, 0);
  list.SetCurSel(0);
  return TRUE;
}

void CConnectionDialog::OnOK() {
  if (const CQTERMSETTINGS* s = list.Selected()) {
    const std::string path = s->Path();
    std::snprintf(fileName, sizeof fileName, "%s", path.c_str());
  }
  FillConnectionList(&list, 1);
  CLookFeelDialog::OnOK();
}

void CConnectionDialog::OnCancel() {
  FillConnectionList(&list, 1);
  CLookFeelDialog::OnCancel();
}
