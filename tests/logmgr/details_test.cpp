// The details pane: the selected item's texts, its icons in their places,
// its documents with Open and Preview.
#include "logfixture.h"

#include "infoview.h"
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "modalstep.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

using namespace logtest;

namespace {

// Selects rows in the grid and checks what the details pane then shows: control texts, icon
// positions, the document list and the painted pixels. SetUp starts from a pane without previews,
// so a test that wants them turns on setting 55 itself. After moving the selection the tests call
// OnSelChange directly, which hands the row to the pane. The same setting and the same kind of
// document list serve the Select Document dialog, so the last test follows a change made there as
// well.
class Details : public LogApp {
 protected:
  void SetUp() override {
    LogApp::SetUp();
    ShowDetailsWithoutPreviews();
  }
  // Gives null if the frame has no pane or one of another class. The helpers below use the result
  // unchecked, so they are for use after Start has succeeded.
  CInfoView* Pane() { return dynamic_cast<CInfoView*>(Frame()->GetDetailsPane()); }
  std::string Text(int id) { return testenv::DlgText(Pane()->m_hWnd, id); }
  // Each pair is a bitmap's name and its x position in the status area, the same x that Shows
  // takes.
  std::vector<std::pair<std::string, int>> Icons() { return Pane()->StatusIcons(); }
  // The bitmap's pixels (magenta left out) are on the area at (x, y) after painting.
  bool Shows(int area, const char* bitmap, int x, int y) {
    HWND w = ::GetDlgItem(Pane()->m_hWnd, area);
    ::UpdateWindow(w);
    // The bitmap is loaded afresh by name and compared with the screen pixel by pixel, so the
    // check does not rely on what the pane says it painted.
    HBITMAP bm = ::LoadBitmap(AfxGetResourceHandle(), bitmap);
    if (!w || !bm) return false;
    BITMAP info{};
    ::GetObject(bm, sizeof info, &info);
    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, bm);
    HDC dc = ::GetDC(w);
    int inked = 0, wrong = 0;
    for (int by = 0; by < info.bmHeight; ++by)
      for (int bx = 0; bx < info.bmWidth; ++bx) {
        COLORREF want = ::GetPixel(mem, bx, by);
        // Magenta marks the transparent parts, where the background shows through and no fixed
        // colour can be expected.
        if (want == RGB(255, 0, 255) || want == CLR_INVALID) continue;
        ++inked;
        if (::GetPixel(dc, x + bx, y + by) != want) ++wrong;
      }
    ::ReleaseDC(w, dc);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(bm);
    // The minimum of compared pixels keeps an empty comparison from passing: a bitmap of nothing
    // but magenta would have 0 wrong pixels, yet it gives false.
    return inked > 10 && wrong == 0;
  }
};

TEST_F(Details, TheSelectedItemIsShownWithItsIconsInPlace) {
  // Held is added first but has the later date, 1798000000 against 1797000000. The checks below
  // find Going in row 0 and Held in row 1, so rows do not follow the order of adding.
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
  // Places are given out in sequence, 18 pixels apart: 4, then 4 + 18 = 22. They are not tied to
  // an icon's meaning, as the read icon is second here while the unread icon of the other row
  // comes first.
  EXPECT_EQ(Icons(), (std::vector<Icon>{{"IDB_SENDING", 4}, {"IDB_READ", 22}}));
  Grid()->SetSelStart(0, 1);
  Items()->OnSelChange();
  EXPECT_EQ(Text(IDC_INFO_NAME), "Held");
  EXPECT_EQ(Text(IDC_INFO_SUBJECT), "On hold");
  EXPECT_FALSE(Text(IDC_INFO_DATE).empty());
  EXPECT_EQ(Icons(), (std::vector<Icon>{{"IDB_UNREAD", 4}, {"IDB_HOLD", 22}}));
  // Still there after the pane and its areas were painted again.
  Pane()->Invalidate(TRUE);
  ::UpdateWindow(Pane()->m_hWnd);
  EXPECT_TRUE(Shows(IDC_INFO_TYPEICON, "IDB_OUTFAX", 4, 4));
  EXPECT_TRUE(Shows(IDC_INFO_STATUSICONS, "IDB_UNREAD", 4, 4));
  EXPECT_TRUE(Shows(IDC_INFO_STATUSICONS, "IDB_HOLD", 22, 4));
  EXPECT_FALSE(Shows(IDC_INFO_STATUSICONS, "IDB_SENDING", 4, 4)) << "the earlier row is gone";
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_OPEN))) << "no documents";
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_PREVIEW)));
  // The pane keeps its own copy: the item pane's working record moves on.
  uint8_t values[LOG_ROWSIZE];
  // Fetches the row of Going while Held is the one shown; the pane's text must not change with it.
  Grid()->GetRowData(0, values);
  EXPECT_EQ(Text(IDC_INFO_NAME), "Held");
  std::string png = testenv::Root() + "/details.png";
  ::UpdateWindow(Frame()->m_hWnd);
  EXPECT_TRUE(PelquinSaveWindowImage(Frame()->m_hWnd, png.c_str()));
  // An extra copy of the picture is saved only if the environment variable names a file for it.
  if (const char* keep = getenv("PELQUIN_KEEP_DETAILS_PNG")) PelquinSaveWindowImage(Frame()->m_hWnd, keep);
}

TEST_F(Details, NoSelectedRowShowsAnEmptyRecord) {
  AddRecord("InBox", [](LOGRECORDFRAME& r) { r.SetType(3), r.SetName("x"); });
  ASSERT_TRUE(Start("/fInBox"));
  // No OnSelChange follows, so ClearFolder itself has to leave the pane empty.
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
  // Starts from a value other than 0 or 1 to show that the toggle goes by zero or nonzero: 5
  // becomes 0, and the next toggle makes it 1, not 5 again.
  profile.SETPROFILE((ESETUPNUMITEMS)55, 5);
  Pane()->SendMessage(WM_COMMAND, IDC_INFO_PREVIEW,
                      MAKELPARAM(HandleValue(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_PREVIEW)), BN_CLICKED));
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)55), 0u);
  Pane()->OnPreviewToggle();
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)55), 1u);
  // The same record listed nothing while previews were off; turning them on adds its fax file
  // without a new selection.
  ASSERT_EQ(Pane()->Documents().size(), 1u);
  EXPECT_EQ(Pane()->Documents()[0], fax);
}

}  // namespace

namespace {

// The documents of a received fax in the panes: with previews on, the fax
// file shows its first page in a 96-pixel item, in the details pane and in
// Select Document; the other documents keep their 36-pixel rows.
TEST_F(Details, PreviewsShowTheFaxPageInThePanes) {
  const std::string dir = testenv::MakeTempDir("panes");
  const std::string fax = dir + "/RX000001.PQX";
  // Draws a page 1728 pixels wide with a black stripe of full height from x = 700 to 1000. The
  // middle, 864, lies inside the stripe. The TIFF: prefix fixes the format, which the file's
  // extension would not tell.
  ASSERT_EQ(0, testenv::Run({"convert", "-size", "1728x2200", "xc:white", "-fill", "black", "-draw",
                             "rectangle 700,0 1000,2199", "-draw", "rectangle 200,200 1500,400", "-monochrome",
                             "-compress", "Group4", "TIFF:" + fax}));
  const std::string note = testenv::WriteFile(dir + "/note.txt", "a note\n");
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  ASSERT_EQ(1, CQPQA(list).ADDATTACHMENT(0, note.c_str(), 1, 1));
  // This file is never created, yet its entry still counts as an item in the list.
  ASSERT_EQ(1, CQPQA(list).ADDATTACHMENT(0, (dir + "/gone.txt").c_str(), 2, 0));
  AddRecord("InBox", [&](LOGRECORDFRAME& r) {
    r.SetType(3), r.SetName("Fax from abroad"), r.SetStation("+44 20 7946 0000"), r.SetFaxFile(fax.c_str());
    r.SetAttachmentList(list);
    FORMATDATEFORLOGRECORD(&r, 1798000000L);
  });
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPNUMITEMS)55, 1);
  ASSERT_TRUE(Start("/fInBox"));
  Grid()->SetSelStart(0, 0);
  Items()->OnSelChange();
  CAttachList& docs = Pane()->Attachments();
  // The fax file comes first, followed by the two entries of the attachment list.
  ASSERT_EQ(docs.ItemCount(), 3);
  EXPECT_EQ(docs.ItemAt(0)->kind, 5) << "a received fax's file";
  EXPECT_EQ(docs.SendMessage(LB_GETITEMHEIGHT, 0, 0), 96);
  EXPECT_EQ(docs.SendMessage(LB_GETITEMHEIGHT, 1, 0), 36);
  EXPECT_EQ(docs.GetCurSel(), 2) << "the last added is selected";
  // Selecting an item also scrolls it into view, which matters because the pixels are read from
  // the screen.
  docs.SetCurSel(0);
  ::UpdateWindow(Frame()->m_hWnd);
  docs.UpdateWindow();
  testenv::PumpMessages();
  // The page's upright stripe runs through the middle of the item.
  RECT r{};
  docs.GetItemRect(0, &r);
  HDC dc = ::GetDC(docs.m_hWnd);
  int dark = 0;
  // Leaves out 4 pixels at each end, so 96 - 8 = 88 points are sampled down the middle of the
  // item, and more than 60 of them must be dark.
  for (int y = r.top + 4; y < r.bottom - 4; ++y) {
    COLORREF c = ::GetPixel(dc, (r.left + r.right) / 2, y);
    if (c != CLR_INVALID && GetRValue(c) < 100) ++dark;
  }
  ::ReleaseDC(docs.m_hWnd, dc);
  EXPECT_GT(dark, 60);
  EXPECT_TRUE(PelquinSaveWindowImage(Frame()->m_hWnd, (testenv::Root() + "/previews.png").c_str()));
  if (const char* keep = getenv("PELQUIN_KEEP_PANES_PNG")) PelquinSaveWindowImage(Frame()->m_hWnd, keep);

  // Select Document shows the same list; its Preview switches to rows.
  LOGRECORDFRAME record = ReadRecord(Pane()->GetRecord()->RecordNumber());
  CSelectDocDlg dlg(Frame(), record);
  std::vector<int> heights;
  // Runs inside DoModal below. It measures the three rows, presses Preview and measures them
  // again, which gives six heights: 96, 36, 36 with previews and 36, 36, 36 without.
  testenv::ModalStep step([&] {
    CAttachList& l = dlg.Attachments();
    for (int i = 0; i < l.GetCount(); ++i) heights.push_back((int)l.SendMessage(LB_GETITEMHEIGHT, i, 0));
    ::UpdateWindow(dlg.m_hWnd);
    if (const char* keep = getenv("PELQUIN_KEEP_SELECTDOC_PNG")) PelquinSaveWindowImage(dlg.m_hWnd, keep);
    dlg.SendMessage(WM_COMMAND, IDC_INFO_PREVIEW, 0);
    for (int i = 0; i < l.GetCount(); ++i) heights.push_back((int)l.SendMessage(LB_GETITEMHEIGHT, i, 0));
    if (const char* keep = getenv("PELQUIN_KEEP_SELECTDOC2_PNG")) PelquinSaveWindowImage(dlg.m_hWnd, keep);
    // Ends the modal loop; without it DoModal would not return.
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(step.ran());
  EXPECT_EQ(heights, (std::vector<int>{96, 36, 36, 36, 36, 36})) << "Preview turned previews off";
  // The dialog's Preview writes the setting that the pane uses too.
  EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)55), 0u);
}

}  // namespace
