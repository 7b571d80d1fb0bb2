// The fax viewer: its command lines, and the program itself showing the
// pages of a fax file and the cover-page designer's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>
#include <QWidget>

#include <filesystem>

#include <string>
#include <vector>

#include "modalstep.h"
#include "pqtemplate.h"
#include "programs_fixture.h"
#include "samples.h"
#include "testenv.h"
#include "viewer.h"
#include "internal/surface.h"

namespace {

using kxview::Command;

// The cases fix the rules of the parser: words may come in one argument or in several, case does
// not matter, MAXCHILD changes none of the checked results, and what follows the words is the
// file, spaces included. An argument that does not start with COVERPAGE is a fax file as a whole.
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
  // The title carries the bare file name, and a page count of 0 leaves out the page part. That
  // form is also what a file that cannot be read shows.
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
  // One bit per pixel: 1728 pixels make 216 bytes a row. Rows 0 to 431 are all ones, which is
  // black, and rows 432 to 863 all zeros.
  for (int y = 0; y < page.height; ++y) page.rows.push_back(std::vector<uint8_t>(216, y < 432 ? 0xFF : 0x00));
  const std::string dir = testenv::MakeTempDir("paint");
  const std::string fax = samples::Write(
      dir + "/half.pqx", samples::FaxFile({samples::FaxPageData(samples::CodeRowsT4(page))}, true));
  Command c;
  c.file = fax;
  HWND w = kxview::CreateMainWindow(c, SW_SHOW);
  ASSERT_NE(w, nullptr);
  // The window handles its waiting messages before its title and picture are looked at.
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
  // With a client area of 800 by 600 the page is drawn 800 by 400 from y = 100, so the checks
  // below read black at y = 200 and white at y = 400. The sums hold for a window at least half as
  // high as it is wide; otherwise the height would limit the page.
  const int cw = client.right, ch = client.bottom;
  // Where the page lands: the full width, half as high as wide, centred.
  const int drawnH = cw * 864 / 1728, top = (ch - drawnH) / 2;
  // Takes client coordinates and adds what the picture has beyond the client area. For a client of
  // 800 by 600 in a picture of 806 by 640, the point (400, 200) is read at (406, 240). The limit
  // of 100 out of 255 leaves room for pixels greyed by scaling.
  auto dark = [&](int x, int y) {
    QPoint p(x + (shot.width() - cw), y + (shot.height() - ch));  // the client is at the bottom right of a frame
    return qGray(shot.pixel(p)) < 100;
  };
  EXPECT_TRUE(dark(cw / 2, top + drawnH / 4)) << "the black half";
  EXPECT_FALSE(dark(cw / 2, top + drawnH * 3 / 4)) << "the white half";
  EXPECT_FALSE(dark(cw / 2, 2)) << "nothing above the page";
  DestroyWindow(w);
}

// Runs the viewer as a child process. The tests see it from outside, through the window title,
// which names the file and the page and so tells when a command has taken effect.
class Kxview : public ::testing::Test {
 protected:
  // The whole title has to match, so a window that still shows another page does not count. It
  // polls, because the child needs time to start and handles posted keys later.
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
  // The handle stays good while the title changes with the page, so it is looked up once and used
  // for every key that follows.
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
    // Each case has a child of its own and waits for it to exit. The first two cases share a
    // title, so a window left over from one could otherwise be taken for the next.
    progtest::Child designer;
    ASSERT_TRUE(designer.Start("kxview", {c.arg}));
    ASSERT_TRUE(Shown(c.title)) << c.arg;
    PostMessage(FindWindow(nullptr, c.title.c_str()), WM_CLOSE, 0, 0);
    EXPECT_EQ(designer.WaitExit(), 0) << c.arg;
  }
}

}  // namespace

namespace {

// Gives at most 255 characters; a longer text is cut off.
std::string Text(HWND h) {
  char buf[256] = "";
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// Looks through the direct children alone, in window order, and returns the first whose class name
// matches without regard to case. The result is null when there is none, which the callers check
// before use.
HWND ChildOf(HWND frame, const char* cls) {
  for (HWND k = GetWindow(frame, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassName(k, name, sizeof name);
    if (lstrcmpi(name, cls) == 0) return k;
  }
  return nullptr;
}

// The pages are 1728 by 1100 pixels, large enough to overflow the window at 100 percent, which the
// scrolling tests depend on. Each page gets its own number as the last argument of MakePage.
std::string TwoPageFax(const std::string& dir) {
  std::vector<std::vector<uint8_t>> pages;
  for (int i = 0; i < 2; ++i)
    pages.push_back(samples::FaxPageData(samples::CodeRowsT4(samples::MakePage(1728, 1100, i + 1))));
  return samples::Write(dir + "/two.pqx", samples::FaxFile(pages, true));
}

// Zoom, scrolling and the status line, as the menu, the tool bar and the
// keys reach them.
TEST(KxviewWindow, ZoomsScrollsAndSaysPageAndZoom) {
  Command c;
  c.file = TwoPageFax(testenv::MakeTempDir("zoom"));
  HWND w = kxview::CreateMainWindow(c, SW_SHOW);
  ASSERT_NE(w, nullptr);
  PelquinPumpMessages();
  HWND status = ChildOf(w, "STATIC"), area = ChildOf(w, "KXViewArea");
  ASSERT_TRUE(status && area);
  EXPECT_NE(Text(status).find("Page 1 of 2"), std::string::npos) << Text(status);
  // The whole page fits: nothing to scroll.
  int lo = 0, hi = 0;
  GetScrollRange(area, SB_VERT, &lo, &hi);
  // An upper limit of 0 is how the view says there is nothing to scroll. The same call after
  // kActual must give a larger one.
  EXPECT_EQ(hi, 0);
  SendMessage(w, WM_COMMAND, kxview::kActual, 0);
  EXPECT_NE(Text(status).find("Zoom 100%"), std::string::npos) << Text(status);
  GetScrollRange(area, SB_VERT, &lo, &hi);
  EXPECT_GT(hi, 0);
  // Down scrolls a page larger than the window; End goes to the last page.
  SendMessage(w, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_GT(GetScrollPos(area, SB_VERT), 0);
  // Goes straight to the page area, as its own scroll bar would send it, whereas the keys and
  // commands go to the frame, which has to pass them on.
  SendMessage(area, WM_VSCROLL, SB_PAGEDOWN, 0);
  const int after = GetScrollPos(area, SB_VERT);
  EXPECT_GT(after, 32);
  SendMessage(w, WM_COMMAND, kxview::kZoomIn, 0);
  EXPECT_NE(Text(status).find("Zoom 150%"), std::string::npos) << Text(status);
  // Zooming in went from 100 to 150 percent; two steps out from there end at 75.
  SendMessage(w, WM_COMMAND, kxview::kZoomOut, 0);
  SendMessage(w, WM_COMMAND, kxview::kZoomOut, 0);
  EXPECT_NE(Text(status).find("Zoom 75%"), std::string::npos) << Text(status);
  SendMessage(w, WM_KEYDOWN, VK_END, 0);
  EXPECT_NE(Text(status).find("Page 2 of 2"), std::string::npos) << Text(status);
  EXPECT_EQ(Text(w), "Fax Viewer - two.pqx - Page 2 of 2");
  // Page width: the page spans the window less its margins.
  SendMessage(w, WM_COMMAND, kxview::kFitWidth, 0);
  RECT r;
  GetClientRect(area, &r);
  // The margins take 16 pixels together and the result is cut to a whole number: an area 800 wide
  // gives 784 * 100 / 1728 = 45. The area is measured after the command, so a scroll bar that
  // comes or goes with the new zoom is already accounted for.
  const int expected = int((r.right - 16) * 100 / 1728);
  EXPECT_NE(Text(status).find("Zoom " + std::to_string(expected) + "%"), std::string::npos) << Text(status);
  DestroyWindow(w);
  PelquinPumpMessages();
}

// The wheel over the page (or the tool bar) scrolls it; Shift sideways, Ctrl zooms.
TEST(KxviewWindow, TheWheelScrollsAndZoomsThePage) {
  Command c;
  c.file = TwoPageFax(testenv::MakeTempDir("wheel"));
  HWND w = kxview::CreateMainWindow(c, SW_SHOW);
  ASSERT_NE(w, nullptr);
  PelquinPumpMessages();
  HWND status = ChildOf(w, "STATIC"), area = ChildOf(w, "KXViewArea");
  ASSERT_TRUE(status && area);
  SendMessage(w, WM_COMMAND, kxview::kActual, 0);
  // Hands a Qt wheel event directly to the widget behind a window handle. The pixel delta is left
  // empty, so the angle alone tells the movement: 120 is one notch, positive away from the user.
  // The pump afterwards lets the scrolling take effect before the position is read.
  auto turn = [](HWND to, int angle, Qt::KeyboardModifiers mods) {
    QWidget* widget = pelquin::WindowWidget(to);
    ASSERT_TRUE(widget);
    QWheelEvent e(QPointF(20, 20), widget->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, angle), Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &e);
    PelquinPumpMessages();
  };
  turn(area, -120, Qt::NoModifier);  // towards the user: down the page
  const int down = GetScrollPos(area, SB_VERT);
  EXPECT_GT(down, 0);
  turn(area, 120, Qt::NoModifier);
  EXPECT_EQ(GetScrollPos(area, SB_VERT), 0);
  // Two notches, from the top again, must go further than the single notch measured in down.
  turn(w, -240, Qt::NoModifier);  // over the frame, outside the page
  EXPECT_GT(GetScrollPos(area, SB_VERT), down);
  // The angle is still a vertical one; Shift makes it move sideways. This works because at 100
  // percent the page is wider than the window.
  turn(area, -120, Qt::ShiftModifier);
  EXPECT_GT(GetScrollPos(area, SB_HORZ), 0);
  // One notch with Ctrl equals one zoom-in command, so 100 percent becomes 150.
  turn(area, 120, Qt::ControlModifier);
  EXPECT_NE(Text(status).find("Zoom 150%"), std::string::npos) << Text(status);
  DestroyWindow(w);
  PelquinPumpMessages();
}

// Print: every page through the Print dialog into the printer's DC.
TEST(KxviewWindow, PrintsEveryPageThroughThePrintDialog) {
  const std::string dir = testenv::MakeTempDir("print");
  Command c;
  c.file = TwoPageFax(dir);
  HWND w = kxview::CreateMainWindow(c, SW_SHOW);
  ASSERT_NE(w, nullptr);
  const std::string pdf = dir + "/out.pdf";
  // The answer has to be set beforehand: the dialog opens and the pages are printed inside the
  // SendMessage below, and the file is looked for as soon as that returns. The text after "PDF:"
  // is the file written.
  PelquinSetPrintDlgAnswer(("PDF:" + pdf).c_str());
  SendMessage(w, WM_COMMAND, kxview::kPrint, 0);
  PelquinSetPrintDlgAnswer("");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // Counting the pages needs the pdfinfo tool. Where it is not installed, the test checks just
  // that the file exists.
  if (testenv::HaveTool("pdfinfo")) {
    std::string info;
    testenv::Run({"pdfinfo", pdf}, &info);
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // The 6 skips the word "Pages:", and atoi passes over the blanks before the number.
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), 2) << info;
  }
  // The page shown is the one it was before printing.
  EXPECT_EQ(Text(w), "Fax Viewer - two.pqx - Page 1 of 2");
  DestroyWindow(w);
  PelquinPumpMessages();
}

// Without a file the window says so and File Open shows one.
TEST(KxviewWindow, NoFileOffersFileOpen) {
  const std::string fax = TwoPageFax(testenv::MakeTempDir("nofile"));
  HWND w = kxview::CreateMainWindow(Command{}, SW_SHOW);
  ASSERT_NE(w, nullptr);
  HWND status = ChildOf(w, "STATIC");
  EXPECT_EQ(Text(status), "No file.");
  HMENU fileMenu = GetSubMenu(GetMenu(w), 0);
  char item[64] = "";
  GetMenuString(fileMenu, kxview::kOpen, item, sizeof item, MF_BYCOMMAND);
  // Searching backwards from position 0 can match at the start alone, so this is a test for a
  // prefix; whatever follows "&Open" in the item is left free.
  EXPECT_EQ(std::string(item).rfind("&Open", 0), 0u) << item;
  // Set up before the command, because SendMessage does not return until the dialog has closed.
  // The step runs while the dialog is the active window, fills in its file name field and presses
  // OK; ran() later shows that a dialog did appear.
  testenv::ModalStep step([&] {
    HWND dlg = GetActiveWindow();
    SetDlgItemText(dlg, edt1, fax.c_str());
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  SendMessage(w, WM_COMMAND, kxview::kOpen, 0);
  EXPECT_TRUE(step.ran());
  EXPECT_EQ(Text(w), "Fax Viewer - two.pqx - Page 1 of 2");
  EXPECT_NE(Text(status).find("Page 1 of 2"), std::string::npos);
  DestroyWindow(w);
  PelquinPumpMessages();
}

}  // namespace

namespace {

// The designer places and edits records, saves a .cvr, and opens it again.
TEST(KxviewDesigner, PlacesEditsSavesAndOpensATemplate) {
  const std::string dir = testenv::MakeTempDir("design");
  const std::string path = dir + "/Mine.cvr";
  HWND w = kxview::CreateMainWindow(kxview::ParseCommand({"COVERPAGE NEW"}), SW_SHOW);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Text(w), "Cover Page Designer - New cover page");
  // Records are kept in the order they are placed: the box becomes record 0 and the text record 1,
  // as the checks of the saved file expect.
  SendMessage(w, WM_COMMAND, kxview::kDBox, 0);
  SendMessage(w, WM_COMMAND, kxview::kDText, 0);
  HWND edit = GetDlgItem(w, kxview::kDEdit);
  ASSERT_TRUE(edit);
  EXPECT_EQ(Text(edit), "Text");
  // From 0 to -1 selects everything, so the first character typed replaces the word "Text" that a
  // new text record starts with.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
  // The cast to unsigned char keeps a character above 127 from turning into a huge value when
  // widened to WPARAM.
  for (char ch : std::string("Fax for: Ada")) SendMessage(edit, WM_CHAR, WPARAM((unsigned char)ch), 1);
  // Placed with the keys: the text moves right by two steps.
  SendMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
  // The keys go to the frame and not to the edit field, so they move the chosen record instead of
  // the caret.
  SendMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
  testenv::ModalStep step([&] {
    HWND dlg = GetActiveWindow();
    SetDlgItemText(dlg, edt1, path.c_str());
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  SendMessage(w, WM_COMMAND, kxview::kDSave, 0);
  EXPECT_TRUE(step.ran());
  PqTemplate t;
  ASSERT_EQ(PqReadTemplate(path.c_str(), &t), 0);
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0].type, PQTPL_BOX);
  EXPECT_EQ(t.records[1].type, PQTPL_TEXT);
  EXPECT_EQ(t.records[1].text, "Fax for: Ada");
  // The text starts at 140 and each press of the key adds 24, so two presses give 188.
  EXPECT_EQ(t.records[1].left, 140 + 48);
  // Saving gives the design its file name, and the title changes from the new cover page to that
  // file.
  EXPECT_EQ(Text(w), "Cover Page Designer - Cover page Mine.cvr");
  DestroyWindow(w);
  PelquinPumpMessages();
  // Opened again by the command the suite gives.
  HWND again = kxview::CreateMainWindow(kxview::ParseCommand({"COVERPAGE MAXCHILD " + path}), SW_SHOW);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Text(again), "Cover Page Designer - Cover page Mine.cvr");
  SendMessage(again, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));  // nothing there: no record chosen
  EXPECT_EQ(Text(GetDlgItem(again, kxview::kDEdit)), "");
  DestroyWindow(again);
  PelquinPumpMessages();
}

}  // namespace

namespace {

// A picture chosen from another folder is copied beside the saved cover
// page and goes in by its bare name; before the first save it is refused.
TEST(KxviewDesigner, APictureIsCopiedBesideTheTemplateAndNamedBare) {
  // Two separate folders, so that logo.bmp found beside the template can have got there by copying
  // alone.
  const std::string dir = testenv::MakeTempDir("design-pic");
  const std::string pictures = testenv::MakeTempDir("pictures");
  const std::string picture = pictures + "/logo.bmp";
  // Makes a small black picture with the convert tool; without that tool the test fails here,
  // before any window is opened.
  ASSERT_EQ(testenv::Run({"convert", "-size", "16x8", "xc:black", picture}), 0);
  const std::string path = dir + "/Logo.cvr";
  HWND w = kxview::CreateMainWindow(kxview::ParseCommand({"COVERPAGE NEW"}), SW_SHOW);
  ASSERT_NE(w, nullptr);

  {  // Not saved yet: said so, nothing added.
    // Each step lives in its own block, so it is gone before the next one is set up. This one just
    // closes the message that appears instead of a file dialog.
    testenv::ModalStep told([&] { SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); });
    SendMessage(w, WM_COMMAND, kxview::kDImage, 0);
    EXPECT_TRUE(told.ran());
  }
  SendMessage(w, WM_COMMAND, kxview::kDBox, 0);
  {
    testenv::ModalStep save([&] {
      HWND dlg = GetActiveWindow();
      SetDlgItemText(dlg, edt1, path.c_str());
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    SendMessage(w, WM_COMMAND, kxview::kDSave, 0);
    ASSERT_TRUE(save.ran());
  }
  {
    testenv::ModalStep choose([&] {
      HWND dlg = GetActiveWindow();
      SetDlgItemText(dlg, edt1, picture.c_str());
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    SendMessage(w, WM_COMMAND, kxview::kDImage, 0);
    ASSERT_TRUE(choose.ran());
  }
  // Checked before the second save: the copy is made when the picture is chosen.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/logo.bmp"));
  // No step waits for a dialog this time, because the design already has a name and is written
  // there directly.
  SendMessage(w, WM_COMMAND, kxview::kDSave, 0);  // saved under its name
  PqTemplate t;
  ASSERT_EQ(PqReadTemplate(path.c_str(), &t), 0);
  // The box and one picture. A picture added by the refused attempt before the first save would
  // make it three.
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[1].type, PQTPL_IMAGE);
  EXPECT_EQ(t.records[1].text, "logo.bmp");

  DestroyWindow(w);
  PelquinPumpMessages();
}

}  // namespace
