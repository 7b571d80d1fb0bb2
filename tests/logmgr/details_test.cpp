// The details pane: the selected item's texts, its icons in their places,
// its documents with Open and Preview.
#include "logfixture.h"

#include "infoview.h"
#include "kxstp1.h"
#include "modalstep.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

using namespace logtest;

namespace {

class Details : public LogApp {
 protected:
  void SetUp() override {
    LogApp::SetUp();
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)64, "0 1 1 1");  // details shown
    profile.SETPROFILE((ESETUPNUMITEMS)55, 0);
  }
  CInfoView* Pane() { return dynamic_cast<CInfoView*>(Frame()->GetDetailsPane()); }
  std::string Text(int id) { return testenv::DlgText(Pane()->m_hWnd, id); }
  std::vector<std::pair<std::string, int>> Icons() { return Pane()->StatusIcons(); }
};

TEST_F(Details, TheSelectedItemIsShownWithItsIconsInPlace) {
  AddRecord("OutBox", [](LOGRECORDFRAME& r) {
    r.SetType(2), r.SetSchedule(3), r.SetName("Held"), r.SetSubject("On hold");
    FORMATDATEFORLOGRECORD(&r, 1798000000L);
  });
  AddRecord("OutBox", [](LOGRECORDFRAME& r) {
    r.SetType(2), r.SetSchedule(4), r.SetFlags(LOGFLAG_INPROGRESS | LOGFLAG_READ), r.SetName("Going");
    FORMATDATEFORLOGRECORD(&r, 1797000000L);
  });
  ASSERT_TRUE(Start("/fOutBox"));
  ASSERT_NE(Pane(), nullptr);
  Grid()->SetSelStart(0, 0);
  Items()->OnSelChange();
  EXPECT_EQ(Text(IDC_INFO_NAME), "Going");
  using Icon = std::pair<std::string, int>;
  EXPECT_EQ(Icons(), (std::vector<Icon>{{"IDB_SENDING", 4}, {"IDB_READ", 22}}));
  Grid()->SetSelStart(0, 1);
  Items()->OnSelChange();
  EXPECT_EQ(Text(IDC_INFO_NAME), "Held");
  EXPECT_EQ(Text(IDC_INFO_SUBJECT), "On hold");
  EXPECT_FALSE(Text(IDC_INFO_DATE).empty());
  EXPECT_EQ(Icons(), (std::vector<Icon>{{"IDB_UNREAD", 4}, {"IDB_HOLD", 22}}));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_OPEN))) << "no documents";
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_PREVIEW)));
  // The pane keeps its own copy: the item pane's working record moves on.
  uint8_t values[LOG_ROWSIZE];
  Grid()->GetRowData(0, values);
  EXPECT_EQ(Text(IDC_INFO_NAME), "Held");
  std::string png = testenv::Root() + "/details.png";
  ::UpdateWindow(Frame()->m_hWnd);
  EXPECT_TRUE(PelquinSaveWindowImage(Frame()->m_hWnd, png.c_str()));
  if (const char* keep = getenv("PELQUIN_KEEP_DETAILS_PNG")) PelquinSaveWindowImage(Frame()->m_hWnd, keep);
}

TEST_F(Details, NoSelectedRowShowsAnEmptyRecord) {
  AddRecord("InBox", [](LOGRECORDFRAME& r) { r.SetType(3), r.SetName("x"); });
  ASSERT_TRUE(Start("/fInBox"));
  Items()->ClearFolder();
  EXPECT_EQ(Text(IDC_INFO_NAME), "");
  EXPECT_EQ(Text(IDC_INFO_DATE), "");
  EXPECT_TRUE(Icons().empty());
}

TEST_F(Details, PreviewTogglesTheSettingAndListsTheFaxFile) {
  std::string fax = testenv::WriteFile(testenv::MakeTempDir("dfax") + "/00000001.fax", "fax");
  AddRecord("Data", [&](LOGRECORDFRAME& r) { r.SetType(9), r.SetFaxFile(fax.c_str()); });
  ASSERT_TRUE(Start("/fData"));
  Grid()->SetSelStart(0, 0);
  Items()->OnSelChange();
  EXPECT_TRUE(Pane()->Documents().empty()) << "type 9 does not list its fax file";
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPNUMITEMS)55, 5);
  Pane()->SendMessage(WM_COMMAND, IDC_INFO_PREVIEW,
                      MAKELPARAM(HandleValue(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_PREVIEW)), BN_CLICKED));
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)55), 0u);
  Pane()->OnPreviewToggle();
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)55), 1u);
  ASSERT_EQ(Pane()->Documents().size(), 1u);
  EXPECT_EQ(Pane()->Documents()[0], fax);
}

}  // namespace
