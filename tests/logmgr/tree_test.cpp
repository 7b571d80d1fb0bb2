// The folder pane's tree: built from the folder file, the start folder,
// opening by double click and by the relay's requests, a handed-over
// folder selected, nested folders.
#include "logfixture.h"

#include "foldertree.h"
#include "kxstp1.h"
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
