// The connection list: entries sorted by name with letter case counting,
// toolbar entries with the connection's icon, dialog entries names only, and
// the Connection dialog opening only what was chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "connlist.h"
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "setupitems.h"
#include "termapp.h"
#include "testenv.h"
#include "winpump.h"
#include "../../terminal/rc/resource.h"

namespace {

std::string Suite() {
  CQSETUPPROFILE p;
  char home[260] = "";
  p.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  return home;
}

void Connection(const char* file, const char* name, const char* icon = "") {
  CQTERMSETTINGS s(JOINPATH(Suite().c_str(), file).c_str());
  s.LOAD(1);
  s.SetText(termset::NameAt, termset::NameSize, name);
  s.SetText(termset::IconAt, termset::IconSize, icon);
  ASSERT_EQ(s.SAVE(0), 1);
}

// A plain window to hold a list: it hands owner-draw messages back to the list.
class Holder : public CWnd {};

std::vector<std::string> Names(const CConnectionCombo& list) {
  std::vector<std::string> v;
  for (int i = 0; i < list.GetCount(); ++i) {
    const CQTERMSETTINGS* s = list.Entry(list.GetItemData(i));
    v.push_back(s ? s->Name() : "?");
  }
  return v;
}

TEST(ConnectionList, SortsByNameWithCaseCountingAndFreesOnClear) {
  for (const auto& f : std::filesystem::directory_iterator(Suite()))
    if (f.path().extension() == ".pqc" || f.path().extension() == ".PQC") std::filesystem::remove(f.path());
  Holder holder;
  ASSERT_TRUE(holder.CreateEx(0, AfxRegisterWndClass(0), "holder", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr));
  CConnectionCombo list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT,
                          CRect(1, 1, 200, 201), &holder, 55));
  FillConnectionList(&list, 0);
  // No connection files: the default connection is made and listed.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Default"}));

  struct Case {
    const char* file;
    const char* name;
  };
  const Case cases[] = {{"a.pqc", "work"}, {"b.pqc", "Work"}, {"c.pqc", "beta"}, {"d.pqc", "Alpha"}, {"e.pqc", "Zed"}};
  for (const Case& c : cases) Connection(c.file, c.name);
  FillConnectionList(&list, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "Default", "Work", "Zed", "beta", "work"}));
  EXPECT_EQ(list.GetItemHeight(0), 36);
  // A refill replaces the entries, a clear leaves none.
  FillConnectionList(&list, 0);
  EXPECT_EQ(list.GetCount(), 6);
  FillConnectionList(&list, 1);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.Entry(1), nullptr);
  holder.DestroyWindow();
}

TEST(ConnectionList, IconFileWithoutFolderIsTheSuiteFoldersAndIsDrawnAtOneOne) {
  const std::string ico = JOINPATH(Suite().c_str(), "red.ico");
  ASSERT_EQ(testenv::Run({"convert", "-size", "32x32", "xc:#ff0000", ico}), 0);
  Connection("icon.pqc", "Red", "red.ico");
  CQTERMSETTINGS s(JOINPATH(Suite().c_str(), "icon.pqc").c_str());
  s.LOAD(1);
  EXPECT_EQ(ConnectionIconPath(s), ico);
  s.SetText(termset::IconAt, termset::IconSize, "/elsewhere/x.ico");
  EXPECT_EQ(ConnectionIconPath(s), "/elsewhere/x.ico");

  struct Case {
    int showIcons;
    COLORREF at5;  // inside the icon's place
  };
  for (const Case c : {Case{1, RGB(255, 0, 0)}, Case{0, RGB(255, 255, 255)}}) {
    CConnectionCombo list;
    list.showIcons = c.showIcons;
    auto entry = std::make_unique<CQTERMSETTINGS>(JOINPATH(Suite().c_str(), "icon.pqc").c_str());
    entry->LOAD(1);
    const DWORD key = list.Keep(std::move(entry));
    MEASUREITEMSTRUCT mis{};
    list.MeasureItem(&mis);
    EXPECT_EQ(int(mis.itemHeight), c.showIcons ? 36 : 18);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 40);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = 0;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 200, 36};
    dis.itemData = key;
    list.DrawItem(&dis);
    EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, RGB(255, 255, 255)) << c.showIcons;
    EXPECT_EQ(GetPixel(dc, 5, 5) & 0xFFFFFF, c.at5) << c.showIcons;
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
}

}  // namespace
