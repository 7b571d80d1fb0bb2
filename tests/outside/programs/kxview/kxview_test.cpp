// The fax viewer: its command lines, and the program itself showing the
// pages of a fax file and the cover-page designer's window.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "programs_fixture.h"
#include "samples.h"
#include "testenv.h"
#include "viewer.h"

namespace {

using kxview::Command;

// Checks the viewer at three levels: the command-line parser and title text alone, a page painted
// by a window in this process, and the whole program run as a child. The parser takes its words in
// one string or split, in either case, and keeps the rest, spaces included, as the file. The child
// is steered by posted messages and observed through its window title, which names the file and
// page. A page count of 0 leaves the page part out of the title.
TEST(KxviewCommand, CommandLinesAsTheSuiteGivesThem) {
  struct Case {
    std::vector<std::string> args;
    Command::Kind kind;
    bool header, isNew;
    std::string file;
  } cases[] = {
      {{"/faxes/in 1.pqx"}, Command::Viewer, false, false, "/faxes/in 1.pqx"},
      {{}, Command::Viewer, false, false, ""},
      {{"COVERPAGE"}, Command::CoverPage, false, false, ""},
      {{"COVERPAGE NEW"}, Command::CoverPage, false, true, ""},
      {{"COVERPAGE HEADER NEW"}, Command::CoverPage, true, true, ""},
      {{"COVERPAGE", "HEADER", "NEW", "MAXCHILD"}, Command::CoverPage, true, true, ""},
      {{"coverpage MAXCHILD /tpl/My Cover.cvr"}, Command::CoverPage, false, false, "/tpl/My Cover.cvr"},
      {{"COVERPAGE HEADER MAXCHILD /tpl/top.hdr"}, Command::CoverPage, true, false, "/tpl/top.hdr"},
  };
  for (const Case& c : cases) {
    const Command got = kxview::ParseCommand(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(got.kind, c.kind) << what;
    EXPECT_EQ(got.header, c.header) << what;
    EXPECT_EQ(got.isNew, c.isNew) << what;
    EXPECT_EQ(got.file, c.file) << what;
  }
  EXPECT_EQ(kxview::ViewerTitle("/f/a.pqx", 2, 3), "Fax Viewer - a.pqx - Page 2 of 3");
  EXPECT_EQ(kxview::ViewerTitle("/f/bad.pqx", 1, 0), "Fax Viewer - bad.pqx");
}

// A page black in its top half, drawn into the viewer's window of this
// process: the window shows black above and white below, with the page's
// proportions (a short, wide page leaves white under it).
TEST(KxviewPage, ThePageIsDrawnThroughTheImageLibrary) {
  samples::Page page;
  page.width = 1728;
  page.height = 864;
  // A row is 1728 / 8 = 216 bytes with set bits black, so rows 0 to 431 are black and 432 to 863
  // white.
  for (int y = 0; y < page.height; ++y) page.rows.push_back(std::vector<uint8_t>(216, y < 432 ? 0xFF : 0x00));
  const std::string dir = testenv::MakeTempDir("paint");
  const std::string fax = samples::Write(
      dir + "/half.pqx", samples::FaxFile({samples::FaxPageData(samples::CodeRowsT4(page))}, true));
  Command c;
  c.file = fax;
  HWND w = kxview::CreateMainWindow(c, SW_SHOW);
  ASSERT_NE(w, nullptr);
  // Lets the window handle its pending messages before its title and picture are taken.
  PelquinPumpMessages();
  char title[256];
  GetWindowText(w, title, sizeof title);
  EXPECT_STREQ(title, "Fax Viewer - half.pqx - Page 1 of 1");
  const std::string png = dir + "/viewer.png";
  ASSERT_TRUE(PelquinSaveWindowImage(w, png.c_str()));
  QImage shot(QString::fromStdString(png));
  ASSERT_FALSE(shot.isNull());
  RECT client;
  GetClientRect(w, &client);
  // For a client area of 600 by 700 the page is 600 * 864 / 1728 = 300 high and starts at (700 -
  // 300) / 2 = 200.
  const int cw = client.right, ch = client.bottom;
  // Where the page lands: the full width, half as high as wide, centred.
  const int drawnH = cw * 864 / 1728, top = (ch - drawnH) / 2;
  auto dark = [&](int x, int y) {
    // The picture may include the window's frame, so client positions are shifted by the
    // difference in size.
    QPoint p(x + (shot.width() - cw), y + (shot.height() - ch));  // the client is at the bottom right of a frame
    return qGray(shot.pixel(p)) < 100;
  };
  // A quarter and three quarters of the drawn height are the middles of the two halves, well away
  // from their edge, where scaling may give grey.
  EXPECT_TRUE(dark(cw / 2, top + drawnH / 4)) << "the black half";
  EXPECT_FALSE(dark(cw / 2, top + drawnH * 3 / 4)) << "the white half";
  EXPECT_FALSE(dark(cw / 2, 2)) << "nothing above the page";
  DestroyWindow(w);
}

// The child is a member, so its destructor kills the program even when an ASSERT leaves the test
// early.
class Kxview : public ::testing::Test {
 protected:
  // Needs the exact title, so a wait for "Page 2 of 2" also proves that the page was turned.
  bool Shown(const std::string& title) {
    return progtest::WaitFor([&] { return FindWindow(nullptr, title.c_str()) != nullptr; });
  }
  progtest::Child child;
};

TEST_F(Kxview, ShowsThePagesOfAFaxFileAndTurnsThem) {
  const std::string dir = testenv::MakeTempDir("view");
  std::vector<std::vector<uint8_t>> pages;
  for (int i = 0; i < 2; ++i)
    pages.push_back(samples::FaxPageData(samples::CodeRowsT4(samples::MakePage(1728, 300, i + 1))));
  const std::string fax = samples::Write(dir + "/in fax.pqx", samples::FaxFile(pages, true));
  ASSERT_TRUE(child.Start("kxview", {fax}));
  ASSERT_TRUE(Shown("Fax Viewer - in fax.pqx - Page 1 of 2"));
  // The handle stays good while the title changes, so it is looked up once and used for all the
  // keys.
  HWND w = FindWindow(nullptr, "Fax Viewer - in fax.pqx - Page 1 of 2");
  PostMessage(w, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_TRUE(Shown("Fax Viewer - in fax.pqx - Page 2 of 2"));
  PostMessage(w, WM_KEYDOWN, VK_NEXT, 0);  // past the last page: stays
  PostMessage(w, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_TRUE(Shown("Fax Viewer - in fax.pqx - Page 1 of 2"));
  PostMessage(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(child.WaitExit(), 0);
}

TEST_F(Kxview, AFileItCannotReadIsSaidInTheWindow) {
  const std::string dir = testenv::MakeTempDir("bad");
  const std::string file = testenv::WriteFile(dir + "/junk.pqx", "not a fax");
  ASSERT_TRUE(child.Start("kxview", {file}));
  // The title without a page part shows that the window opens although no page could be read.
  EXPECT_TRUE(Shown("Fax Viewer - junk.pqx"));
}

TEST_F(Kxview, CoverPageCommandsOpenTheDesignersWindow) {
  struct Case {
    std::string arg, title;
  } cases[] = {
      {"COVERPAGE", "Cover Page Designer - New cover page"},
      {"COVERPAGE NEW", "Cover Page Designer - New cover page"},
      {"COVERPAGE HEADER NEW", "Cover Page Designer - New header"},
      {"COVERPAGE MAXCHILD /tpl/Plain.cvr", "Cover Page Designer - Cover page Plain.cvr"},
  };
  for (const Case& c : cases) {
    // A new child for each case. The first two cases have the same title, so the earlier window
    // must be gone before the next search; waiting for the exit at the end of each round sees to
    // that.
    progtest::Child designer;
    ASSERT_TRUE(designer.Start("kxview", {c.arg}));
    ASSERT_TRUE(Shown(c.title)) << c.arg;
    PostMessage(FindWindow(nullptr, c.title.c_str()), WM_CLOSE, 0, 0);
    EXPECT_EQ(designer.WaitExit(), 0) << c.arg;
  }
}

}  // namespace
