// The folder pane's tree: built from the folder file, the start folder,
// opening by double click and by the relay's requests, a handed-over
// folder selected, nested folders.
#include "logfixture.h"

#include "foldertree.h"
#include "kxstp1.h"
#include "logtables.h"
#include "modalstep.h"
#include "pqmessages.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

#include <cstring>

using namespace logtest;

namespace {

class Tree : public LogApp {
 protected:
  CFolderTreeList* List() {
    auto* pane = dynamic_cast<CFoldView*>(Frame()->GetFolderPane());
    return pane ? pane->GetTree() : nullptr;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (int i = 0; i < List()->GetCount(); ++i) out.push_back(List()->NodeAt(i)->text);
    return out;
  }
  std::string Key(const std::string& section, const std::string& key) {
    CFolderBase probe;
    std::string out;
    if (testenv::Run({"crudini", "--get", probe.GetPath(), section, key}, &out) != 0) return "<missing>";
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(Tree, AnEmptyFolderFileGivesTheSevenDefaults) {
  ASSERT_TRUE(Start("/fOutBox"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"InBox", "OutBox", "Sent", "Host", "Data", "Archive", "Find"}));
  EXPECT_EQ(List()->GetCurSel(), 1);
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "OutBox");
  EXPECT_TRUE(List()->NodeAt(1)->opened);
}

TEST_F(Tree, AStartFolderThatIsNotThereOpensNothing) {
  ASSERT_TRUE(Start("/fNowhere"));
  EXPECT_EQ(Items()->GetOpenFolder(), nullptr);
  EXPECT_EQ(Grid()->GetRowCount(), 0);
}

TEST_F(Tree, ADoubleClickOpensTheOtherFolderAndClearsTheFirst) {
  AddRecord("Sent");
  ASSERT_TRUE(Start("/fInBox"));
  ASSERT_EQ(Key("InBox", "opened"), "yes");
  List()->SetCurSel(2);  // Sent
  Frame()->GetFolderPane()->SendMessage(WM_COMMAND, 300, MAKELPARAM(HandleValue(List()->m_hWnd), LBN_DBLCLK));
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "Sent");
  EXPECT_EQ(Grid()->GetRowCount(), 1);
  EXPECT_FALSE(List()->NodeAt(0)->opened);
  EXPECT_EQ(Key("InBox", "opened"), "no");
  EXPECT_EQ(Key("Sent", "opened"), "yes");
  CQSETUPPROFILE profile;
  char start[64] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)33, start, sizeof start);
  EXPECT_STREQ(start, "Sent");
}

TEST_F(Tree, AHandedOverFolderIsSelectedNotOpened) {
  ASSERT_TRUE(Start("/fInBox"));
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPLONGSTRITEMS)33, "data");
  Frame()->GetRelay()->SendMessage(WM_COMMAND, ID_PQ_CLIPFOLDER, 0);
  EXPECT_EQ(List()->GetCurSel(), 4);
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "InBox");
  profile.SETPROFILE((ESETUPLONGSTRITEMS)33, "Unknown");
  Frame()->GetRelay()->SendMessage(WM_COMMAND, ID_PQ_CLIPFOLDER, 0);
  EXPECT_EQ(List()->GetCurSel(), 0) << "an unknown name selects the InBox";
}

TEST_F(Tree, ANestedFolderIsListedUnderItsParent) {
  EnsureDefaultFolders();
  CArchiveFolder child;
  child.SetTitle("Customers");
  ASSERT_EQ(child.AddChild("Archive"), FOLDER_OK);
  child.Write();
  AddRecord("Customer");
  ASSERT_TRUE(Start("/fInBox"));
  EXPECT_EQ(Entries().size(), 7u) << "the child waits for its parent to open";
  ::SendMessage(Frame()->GetRelay()->m_hWnd, WM_PQ_OPENFOLDER, 1, (LPARAM) "Archive");
  std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[6], "Customers");
  EXPECT_EQ(List()->NodeAt(6)->level, 2);
  ::SendMessage(Frame()->GetRelay()->m_hWnd, WM_PQ_OPENFOLDER, 1, (LPARAM) "Customer");
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "Customer");
  EXPECT_EQ(Grid()->GetRowCount(), 1);
}

}  // namespace

namespace {

// In New Folder: the name, top level, OK.
void NameTheFolder(const char* name) {
  HWND dlg = FindWindow(nullptr, "New Folder");
  SetDlgItemText(dlg, 1000, name);
  SendMessage(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(Tree, NewFoldersGetSectionsFromTheirNames) {
  ASSERT_TRUE(Start("/fInBox"));
  for (int i = 0; i < 2; ++i) {
    testenv::ModalStep step([] { NameTheFolder("Customers"); });
    Frame()->SendMessage(WM_COMMAND, ID_LOG_NEWFOLDER, 0);
    ASSERT_TRUE(step.ran());
  }
  EXPECT_EQ(Key("Folders", "Child7"), "Customer");
  EXPECT_EQ(Key("Folders", "Child8"), "Custo000");
  EXPECT_EQ(Key("Custo000", "title"), "Customers");
  EXPECT_EQ(Key("Custo000", "canRename"), "yes");
  EXPECT_EQ(Entries().size(), 9u);
  ASSERT_GE(List()->GetCurSel(), 0);
  EXPECT_STREQ(List()->SelectedNode()->folder->GetName(), "Custo000") << "the new folder is selected";
}

TEST_F(Tree, DeletingFolders) {
  EnsureDefaultFolders();
  CArchiveFolder mine;
  mine.SetTitle("Mine");
  ASSERT_EQ(mine.AddChild(FOLDER_ROOTSECTION), FOLDER_OK);
  mine.Write();
  AddRecord("Mine");
  ASSERT_TRUE(Start("/fInBox"));
  ::SetFocus(List()->m_hWnd);
  // A permanent folder stays.
  List()->SetCurSel(0);
  PelquinSetMessageBoxAnswer(IDOK);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  std::string text;
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "Permanent Folder");
  EXPECT_EQ(Key("Folders", "Child0"), "InBox");
  // A folder with items is asked about, then goes with its items.
  List()->SetCurSel(7);
  ASSERT_STREQ(List()->NodeAt(7)->text, "Mine");
  PelquinSetMessageBoxAnswer(IDYES);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_DELETE, 0);
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "Folder not empty. Delete folder.");
  EXPECT_EQ(Entries().size(), 7u);
  EXPECT_EQ(Key("Folders", "Child7"), "");
  EXPECT_TRUE(logtables::Folder(LogPath(), "Mine").empty());
  PelquinSetMessageBoxAnswer(0);
}

}  // namespace

namespace {

// In Define Fields: remove the selected entry `remove`, add available field `add`, then end with `button`.
void EditFields(int remove, int add, int button) {
  HWND dlg = FindWindow(nullptr, "Define Fields");
  SendDlgItemMessage(dlg, 1026, LB_SETCURSEL, (WPARAM)remove, 0);
  SendMessage(dlg, WM_COMMAND, 1028, MAKELPARAM(HandleValue(GetDlgItem(dlg, 1028)), BN_CLICKED));
  SendDlgItemMessage(dlg, 1025, LB_SETCURSEL, (WPARAM)add, 0);
  SendMessage(dlg, WM_COMMAND, 1027, MAKELPARAM(HandleValue(GetDlgItem(dlg, 1027)), BN_CLICKED));
  SendMessage(dlg, WM_COMMAND, (WPARAM)button, 0);
}

TEST_F(Tree, DefineFieldsEditsTheColumnsAndKeepsTheSortColumn) {
  EnsureDefaultFolders();
  CInBoxFolder inbox;
  inbox.Read(1);
  inbox.sortOn = 3;  // Type
  inbox.Write();
  ASSERT_TRUE(Start("/fInBox"));
  {
    testenv::ModalStep step([] { EditFields(1, 14, IDCANCEL); });  // Time out, Name in, Cancel
    Frame()->SendMessage(WM_COMMAND, ID_LOG_FIELDS, 0);
    ASSERT_TRUE(step.ran());
  }
  EXPECT_EQ(Key("InBox", "field1"), "Time 100") << "Cancel changes nothing";
  EXPECT_EQ(Items()->GetOpenFolder()->columns[1].name, std::string("Time"));
  testenv::ModalStep step([] { EditFields(1, 14, IDOK); });
  Frame()->SendMessage(WM_COMMAND, ID_LOG_FIELDS, 0);
  ASSERT_TRUE(step.ran());
  EXPECT_EQ(Key("InBox", "field1"), "Status 100");
  EXPECT_EQ(Key("InBox", "field6"), "Name 100");
  EXPECT_EQ(Key("InBox", "sortOn"), "2") << "Type stays the sort column";
  EXPECT_EQ(Items()->GetSortIndex(), LOGINDEX_TYPE);
}

}  // namespace

namespace {

// The folder pane's own menu: Open opens the selected folder, Delete is the
// folder's (not the items'), an item command reaches the item pane.
TEST_F(Tree, TheFolderPanesMenuActsOnTheFolders) {
  int32_t item = AddRecord("Sent", [](LOGRECORDFRAME& r) { r.SetSchedule(0); });
  ASSERT_TRUE(Start("/fInBox"));
  auto* pane = dynamic_cast<CFoldView*>(Frame()->GetFolderPane());
  ASSERT_NE(pane, nullptr);
  CFolderTreeList* list = pane->GetTree();
  for (int i = 0; i < list->GetCount(); ++i) EXPECT_EQ(list->SendMessage(LB_GETITEMHEIGHT, i, 0), 20) << i;
  list->SelectByName("Sent");
  auto rightClick = [&](UINT choice) {
    PelquinSetMenuChoice(choice);
    list->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(20, 20));
    testenv::PumpMessages();
  };
  rightClick(ID_LOG_OPEN);
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "Sent");
  // The item itself is selected, yet the menu's Delete takes the folder.
  Grid()->SetSelStart(0, 0);
  PelquinSetMessageBoxAnswer(IDNO);
  rightClick(ID_LOG_DELETE);
  std::string text;
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "Folder not empty. Delete folder.");
  EXPECT_EQ(ReadRecord(item).RecordNumber(), item) << "the item stays";
  EXPECT_EQ(Items()->GetRecordCount(), 1);
}

}  // namespace
