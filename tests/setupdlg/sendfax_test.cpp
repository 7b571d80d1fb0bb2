// Send Fax Setup: what OK stores from the General and Fax Page Layout
// pages, Cancel after Default, the template pages' lists, targets, preview,
// deleting, and the viewer they start and watch.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <filesystem>

#include "pqtemplate.h"
#include "setuplib.h"
#include "testenv.h"

namespace fs = std::filesystem;

namespace {

using namespace setuptest;

class SendFaxTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    WriteProfileString("Intl", "sTime", ":");
    // The template folder: long-string item 1 under the data folder (item 0).
    char data[300] = "";
    profile_.GETPROFILE((ESETUPLONGSTRITEMS)0, data, sizeof data);
    folder = std::string(data) + "/sendtemplates";
    fs::create_directories(folder);
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)1, "sendtemplates");
  }
  void Template(const std::string& name, const std::string& description, bool header) {
    PqTemplate t;
    t.header = header;
    t.description = description;
    t.height = header ? 300 : 2156;
    PqTemplateRecord box;
    box.type = PQTPL_BOX;
    box.brush = PQTPL_SOLID;
    box.left = 100, box.top = 100, box.right = 900, box.bottom = 250;
    PqTemplateRecord text;
    text.left = 100, text.top = 300, text.right = 1600, text.bottom = 900;
    text.fontPoints = 36;
    text.text = description;
    t.records = {box, text};
    ASSERT_TRUE(PqWriteTemplate((folder + "/" + name).c_str(), t));
  }
  std::string folder;
};

int ListCount(HWND page) { return (int)SendMessage(Item(page, 1560), LB_GETCOUNT, 0, 0); }
int ListSelected(HWND page) { return (int)SendMessage(Item(page, 1560), LB_GETCURSEL, 0, 0); }
void ChooseTemplate(HWND page, int i) {
  HWND list = Item(page, 1560);
  SendMessage(list, LB_SETCURSEL, (WPARAM)i, 0);
  SendMessage(page, WM_COMMAND, 1560, MAKELPARAM(HandleValue(list), LBN_SELCHANGE));
}
std::string ListText(HWND page, int i) {
  char text[128] = "";
  SendMessage(Item(page, 1560), LB_GETTEXT, (WPARAM)i, (LPARAM)text);
  return text;
}

TEST_F(SendFaxTest, OkStoresTheGeneralAndPageLayoutPages) {
  EXPECT_EQ(Entry<FARPROC>("DoSendFaxSetupDlgModal"), GetProcAddress(lib_, MAKEINTRESOURCE(24)));
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)0, "1800");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)1, "0000");
  profile_.SETPROFILE((ESETUPNUMITEMS)11, 0UL);
  profile_.SETPROFILE((ESETUPNUMITEMS)70, 7UL);  // a size the list does not hold
  profile_.SETPROFILE((ESETUPNUMITEMS)72, 1234UL);
  profile_.SETPROFILE((ESETUPNUMITEMS)73, 295UL);
  std::string start, end, stepped, left, size;
  bool defaultOn = false;
  WORD r = Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    HWND general = Page(sheet);
    defaultOn = IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    start = Text(general, 806);
    end = Text(general, 807);
    HWND spin = Item(general, 806);
    SendMessage(spin, WM_VSCROLL, SB_LINEUP, MAKELPARAM(0, HandleValue(GetDlgItem(spin, 100))));
    stepped = Text(general, 806);
    SetText(general, 731, "+1 555 0100");
    SetText(general, 761, "5");
    SetText(general, 762, "120");
    Click(general, 1071);
    TurnTo(sheet, 3);
    HWND layout = Page(sheet);
    left = Text(layout, 1083);
    size = std::to_string(Chosen(layout, 1073));
    SetText(layout, 1083, " 1.5");
    SetText(layout, 1085, ".25");
    SetText(layout, 1084, "2");
    SetText(layout, 1086, "0.5\"");
    SetText(layout, 1077, "8");
    Click(layout, 1612);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(defaultOn);
  EXPECT_EQ(start, "06:00 PM") << "shown as the hour stored";
  EXPECT_EQ(end, "12:00 AM");
  EXPECT_EQ(stepped, "06:10 PM");
  EXPECT_EQ(left, "1.49") << "295 / 196 inch";
  EXPECT_EQ(size, "-1");
  const struct {
    const char* kind;
    int item;
    const char* value;
  } stored[] = {
      {"short", 0, "1810"}, {"short", 1, "0000"}, {"short", 71, "+1 555 0100"}, {"num", 12, "5"},
      {"num", 13, "120"},   {"num", 11, "1"},     {"num", 78, "0"},            {"num", 70, "7"},
      {"num", 72, "1234"},  {"num", 73, "296"},   {"num", 75, "50"},           {"num", 74, "392"},
      {"num", 76, "100"},    {"num", 77, "8"},
  };
  for (const auto& s : stored) EXPECT_EQ(ProfileGet(s.kind, s.item), s.value) << s.kind << " " << s.item;
}

TEST_F(SendFaxTest, APageSizeChosenStoresItsWidthAndLength) {
  WORD r = Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 3);
    Choose(Page(sheet), 1073, 2);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(ProfileGet("num", 70), "2");
  EXPECT_EQ(ProfileGet("num", 71), "1728");
  EXPECT_EQ(ProfileGet("num", 72), "2292");
}

TEST_F(SendFaxTest, CancelAfterDefaultChangesNothing) {
  Template("a.cvr", "Alpha", false);
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)71, "STATION");
  auto before = Snapshot();
  std::string station;
  WORD r = Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 731, "changed");
    Press(sheet, IDC_SHEET_DEFAULT);
    station = Text(Page(sheet), 731);
    TurnTo(sheet, 1);
    ChooseTemplate(Page(sheet), 0);
    TurnTo(sheet, 3);
    Press(sheet, IDC_SHEET_DEFAULT);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(station, "") << "Default shows the factory value";
  ExpectSame(before, Snapshot());
}

TEST_F(SendFaxTest, TemplatePagesListTheirKindAndRecordATemplatePerTarget) {
  Template("a.cvr", "Alpha", false);
  Template("b.cvr", "Beta", false);
  Template("Top.HDR", "Top line", true);
  Template("header.cvr", "A header's tag", true);
  testenv::WriteFile(folder + "/notes.cvr", "KXVQHDR but short");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)38, "B.CVR");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)39, "gone.cvr");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)41, "a.cvr");
  int covers = 0, headers = 0, first = -2, afterMissing = -2;
  std::string selected, headerText;
  bool defaultOff = false;
  WORD r = Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    HWND cover = Page(sheet);
    defaultOff = !IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    covers = ListCount(cover);
    first = ListSelected(cover);
    selected = Text(cover, 1613);
    Choose(cover, 1559, 1);  // Rapidsend names a template that is gone
    afterMissing = ListSelected(cover);
    Choose(cover, 1559, 2);
    ChooseTemplate(cover, 0);
    TurnTo(sheet, 2);
    HWND header = Page(sheet);
    headers = ListCount(header);
    headerText = ListText(header, 0);
    ChooseTemplate(header, 0);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(defaultOff);
  EXPECT_EQ(covers, 2);
  EXPECT_EQ(first, 1) << "the stored name, case ignored";
  EXPECT_EQ(selected, "Beta");
  EXPECT_EQ(afterMissing, 1) << "the selection stays";
  EXPECT_EQ(headers, 1);
  EXPECT_EQ(headerText, "Top line");
  EXPECT_EQ(ProfileGet("short", 38), "B.CVR");
  EXPECT_EQ(ProfileGet("short", 39), "b.cvr") << "the template that stayed selected";
  EXPECT_EQ(ProfileGet("short", 40), "a.cvr");
  EXPECT_EQ(ProfileGet("short", 41), "a.cvr");
  EXPECT_EQ(ProfileGet("short", 42), "Top.HDR");
}

TEST_F(SendFaxTest, DeleteRemovesTheFileAndClearsTheTargetsNamingIt) {
  Template("a.cvr", "Alpha", false);
  Template("b.cvr", "Beta", false);
  Template("c.cvr", "Gamma", false);
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)38, "b.cvr");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)40, "B.cvr");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)68, "");
  std::string failure, question;
  int afterDelete = -2, afterFailure = -2, countAfterFailure = 0, afterNo = 0;
  WORD r = Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    HWND cover = Page(sheet);
    Press(cover, 1564);  // no question with item 68 empty
    afterDelete = ListSelected(cover);
    // A file gone behind the page's back cannot be removed: the entry stays.
    Choose(cover, 1559, 3);  // the choices below are the reply's
    ChooseTemplate(cover, 1);
    ::unlink((folder + "/c.cvr").c_str());
    PelquinSetMessageBoxAnswer(IDOK);
    Press(cover, 1564);
    PelquinLastMessageBox(&failure, nullptr, nullptr);
    countAfterFailure = ListCount(cover);
    afterFailure = ListSelected(cover);
    // Asked first when item 68 starts with 'y', and kept on No.
    CQSETUPPROFILE().SETPROFILE((ESETUPSHORTSTRITEMS)68, "yes");
    ChooseTemplate(cover, 0);
    PelquinSetMessageBoxAnswer(IDNO);
    Press(cover, 1564);
    PelquinLastMessageBox(&question, nullptr, nullptr);
    afterNo = ListCount(cover);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(afterDelete, 0) << "the entry before the deleted one";
  EXPECT_FALSE(fs::exists(folder + "/b.cvr"));
  EXPECT_NE(failure.find("could not be deleted"), std::string::npos) << failure;
  EXPECT_EQ(countAfterFailure, 2);
  EXPECT_EQ(afterFailure, 1);
  EXPECT_EQ(question, "Delete this item?");
  EXPECT_EQ(afterNo, 2);
  EXPECT_TRUE(fs::exists(folder + "/a.cvr"));
  EXPECT_EQ(ProfileGet("short", 38), "");
  EXPECT_EQ(ProfileGet("short", 40), "");
  EXPECT_EQ(ProfileGet("short", 41), "a.cvr");
}

// Waits (running messages) until the condition holds; false after 20 s.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    KXSLEEP(50);
  }
  return done();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
  return out;
}

TEST_F(SendFaxTest, NewAndModifyStartTheViewerAndTheListFollowsIt) {
  Template("a.cvr", "Alpha", false);
  // A stand-in viewer: notes its arguments, runs until told to stop.
  const std::string dir = testenv::MakeTempDir("viewer");
  const std::string viewer = testenv::WriteFile(
      dir + "/viewer",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\nmv \"$0.args.part\" \"$0.args\"\n"
      "while [ ! -e \"$0.stop\" ]; do sleep 0.05; done\nrm -f \"$0.stop\"\n");
  ::chmod(viewer.c_str(), 0755);
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)11, viewer.c_str());
  std::vector<std::string> newArgs, modifyArgs;
  bool newOffWhileRunning = false, refreshed = false, modifyOffWhileRunning = false, ended = false;
  std::string already;
  WORD r = Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 2);
    HWND header = Page(sheet);
    Press(header, 1562);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(viewer + ".args"); }));
    newArgs = Lines(testenv::ReadFile(viewer + ".args"));
    fs::remove(viewer + ".args");
    newOffWhileRunning = !IsWindowEnabled(GetDlgItem(header, 1562));
    PelquinSetMessageBoxAnswer(IDOK);
    SendMessage(header, WM_COMMAND, 1562, 0);
    PelquinLastMessageBox(&already, nullptr, nullptr);
    // What the designer would have saved, then the viewer ends.
    Template("new.hdr", "Made in the viewer", true);
    testenv::WriteFile(viewer + ".stop", "");
    refreshed = WaitFor([&] { return IsWindowEnabled(GetDlgItem(header, 1562)) && ListCount(header) == 1; });
    TurnTo(sheet, 1);
    HWND cover = Page(sheet);
    ChooseTemplate(cover, 0);
    Press(cover, 1563);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(viewer + ".args"); }));
    modifyArgs = Lines(testenv::ReadFile(viewer + ".args"));
    modifyOffWhileRunning = !IsWindowEnabled(GetDlgItem(cover, 1563)) && !IsWindowEnabled(GetDlgItem(cover, 1564));
    testenv::WriteFile(viewer + ".stop", "");
    ended = WaitFor([&] { return IsWindowEnabled(GetDlgItem(cover, 1563)); });
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(newArgs, (std::vector<std::string>{"COVERPAGE", "HEADER", "NEW", "MAXCHILD"}));
  EXPECT_TRUE(newOffWhileRunning);
  EXPECT_EQ(already, "Already executing");
  EXPECT_TRUE(refreshed) << "the list is read again once the viewer has ended";
  EXPECT_EQ(modifyArgs, (std::vector<std::string>{"COVERPAGE", "MAXCHILD", folder + "/a.cvr"}));
  EXPECT_TRUE(modifyOffWhileRunning);
  EXPECT_TRUE(ended);
}

TEST_F(SendFaxTest, AViewerThatCannotStartSaysSo) {
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)11, "/nonexistent/viewer");
  std::string text;
  bool newOn = false;
  Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    PelquinSetMessageBoxAnswer(IDOK);
    Press(Page(sheet), 1562);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    newOn = IsWindowEnabled(GetDlgItem(Page(sheet), 1562));
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(text, "Cannot execute application");
  EXPECT_TRUE(newOn);
}

// A picture of each page, with templates to list and preview, for a person.
TEST_F(SendFaxTest, EveryPageIsSavedAsAPicture) {
  Template("company.cvr", "Company cover", false);
  Template("plain.hdr", "Plain header", true);
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)38, "company.cvr");
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)42, "plain.hdr");
  const fs::path dir = fs::path(testenv::BinDir()).parent_path() / "screens";
  fs::create_directories(dir);
  int saved = 0;
  unsigned black = 0;
  Run("DoSendFaxSetupDlgModal", KXSTDG_SENDFAX_TITLE, [&](HWND sheet) {
    for (int i = 0; i < 4; ++i) {
      TurnTo(sheet, i);
      const fs::path png = dir / ("sendfax-" + std::to_string(i + 1) + ".png");
      if (PelquinSaveWindowImage(sheet, png.c_str()) && fs::file_size(png) > 0) ++saved;
      if (i == 1) {
        // The preview's solid box stands inside the group box, in the picture.
        HWND page = Page(sheet), box = GetDlgItem(page, 1561);
        RECT r, p;
        GetClientRect(box, &r);
        MapWindowPoints(box, sheet, (LPPOINT)&r, 2);
        GetWindowRect(sheet, &p);
        POINT origin = {0, 0};
        ClientToScreen(sheet, &origin);
        const int w = r.right - r.left - 8;
        const QImage img(QString::fromStdString(png.string()));
        const int x = origin.x - p.left + r.left + 4 + w * 500 / 1728;
        const int y = origin.y - p.top + r.top + 10 + (w * 2156 / 1728) * 175 / 2156;
        black = img.pixel(x, y) & 0xFFFFFF;
      }
    }
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(saved, 4);
  EXPECT_EQ(black, 0u) << "the cover page's preview is drawn";
}

}  // namespace
