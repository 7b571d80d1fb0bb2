// File Transfer Setup: its modes, what OK stores page by page, the Advanced
// Zmodem dialog's values reaching the profile only with the sheet's OK.
#include <gtest/gtest.h>

#include "setuplib.h"
#include "testenv.h"

namespace {

using namespace setuptest;

// Drives the File Transfer setup sheet through the setup library's entries and reads the profile
// back around it. The fixture stores two existing folders in long items 47 and 49 and puts 0, the
// simple mode, in number item 6, so a test that needs the advanced pages stores 1 there first. A
// lambda given to Run works the open sheet, and a dialog nested in it is worked by a ModalStep set
// up before its button is pressed. The sheet returns 1 after OK and 2 after Cancel.
class XferTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    send = testenv::MakeTempDir("xfersend");
    receive = testenv::MakeTempDir("xferreceive");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)47, send.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)49, receive.c_str());
    profile_.SETPROFILE((ESETUPNUMITEMS)6, 0UL);
  }
  // PSM_SETCURSEL answers nonzero only for a page that exists, so the last index taken plus one is
  // the count: index 5 is the last of six pages. The first page is selected again at the end,
  // which the callers rely on when they press the mode button on Page(sheet).
  int Pages(HWND sheet) {
    int n = 0;
    for (int i = 0; i < 8; ++i)
      if (SendMessage(sheet, PSM_SETCURSEL, i, 0)) n = i + 1;
    SendMessage(sheet, PSM_SETCURSEL, 0, 0);
    return n;
  }
  std::string send, receive;
};

TEST_F(XferTest, TheModeButtonAddsAndRemovesTheProtocolPages) {
  int simple = 0, advanced = 0, again = 0;
  std::string text;
  WORD r = Run("DoXferSetupDlgModal", KXSTDG_XFER_TITLE, [&](HWND sheet) {
    simple = Pages(sheet);
    Press(Page(sheet), 1614);
    advanced = Pages(sheet);
    text = Text(Page(sheet), 1614);
    TurnTo(sheet, 4);
    // Page index 4 exists only in the advanced mode. The value typed here is still unsaved when
    // the second press of the mode button takes the page away.
    SetText(Page(sheet), 950, "60");
    TurnTo(sheet, 0);
    Press(Page(sheet), 1614);
    again = Pages(sheet);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(simple, 2);
  EXPECT_EQ(advanced, 6);
  EXPECT_EQ(text, "Simple");
  EXPECT_EQ(again, 2);
  EXPECT_EQ(ProfileGet("num", 6), "0");
  EXPECT_NE(ProfileGet("num", 109), "60") << "a page removed by the switch is not saved";
}

TEST_F(XferTest, OkStoresThePagesAndTheAdvancedZmodemChoice) {
  profile_.SETPROFILE((ESETUPNUMITEMS)6, 1UL);
  // With 1 in item 106 the Advanced Zmodem dialog opens with edit 1016 disabled. The 7 in item 127
  // is a marker that has to come through OK unchanged.
  profile_.SETPROFILE((ESETUPNUMITEMS)106, 1UL);
  profile_.SETPROFILE((ESETUPNUMITEMS)127, 7UL);
  bool windowOff = false;
  WORD r = Run("DoXferSetupDlgModal", KXSTDG_XFER_TITLE, [&](HWND sheet) {
    HWND general = Page(sheet);
    Click(general, 992);
    Click(general, 994);
    TurnTo(sheet, 1);
    Choose(Page(sheet), 972, 2);
    // A click toggles the box, so it is clicked only when set; item 126 then ends at 0 whatever
    // the stored state was.
    if (Checked(Page(sheet), 974)) Click(Page(sheet), 974);
    TurnTo(sheet, 2);
    testenv::ModalStep advanced([&] {
      HWND dlg = FindWindow(nullptr, "Advanced Zmodem");
      if (!dlg) return;
      // Read before the click on 1012, which moves the choice away from the stored one; afterwards
      // the edit accepts 4096.
      windowOff = !IsWindowEnabled(GetDlgItem(dlg, 1016));
      Click(dlg, 1012);
      SetText(dlg, 1016, "4096");
      Choose(dlg, 1001, 3);
      Press(dlg, IDOK);
    });
    Press(Page(sheet), 1590);
    EXPECT_EQ(ProfileGet("num", 106), "1") << "not before the sheet's OK";
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(windowOff) << "Stream stored: the window size is off";
  EXPECT_EQ(ProfileGet("num", 86), "3");
  EXPECT_EQ(ProfileGet("num", 90), "1");
  EXPECT_EQ(ProfileGet("num", 120), "2");
  EXPECT_EQ(ProfileGet("num", 126), "0");
  EXPECT_EQ(ProfileGet("num", 127), "7") << "spaces untouched with expand tabs off";
  EXPECT_EQ(ProfileGet("num", 106), "0");
  EXPECT_EQ(ProfileGet("num", 107), "4096");
  EXPECT_EQ(ProfileGet("num", 103), "3");
  EXPECT_EQ(ProfileGet("long", 47), send);
}

TEST_F(XferTest, BadValuesAndCancelStoreNothing) {
  profile_.SETPROFILE((ESETUPNUMITEMS)6, 1UL);
  struct Case {
    const char* what;
    int page, control;
    std::string value;
    const char* message;
  } cases[] = {
      {"Kermit packet 95", 4, 950, "95", "20 to 94"},
      {"missing receive directory", 0, 983, "/nonexistent/receive", "Path does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row takes its own snapshot, so a row that did store something fails alone and does not
    // upset the next comparison.
    auto before = Snapshot();
    std::string text;
    WORD r = Run("DoXferSetupDlgModal", KXSTDG_XFER_TITLE, [&](HWND sheet) {
      TurnTo(sheet, c.page);
      SetText(Page(sheet), c.control, c.value.c_str());
      // The answer has to be waiting before OK, because the refusal shows a message box. A refused
      // OK leaves the sheet open, so Cancel closes it and the result is 2.
      PelquinSetMessageBoxAnswer(IDOK);
      Press(sheet, IDOK);
      PelquinLastMessageBox(&text, nullptr, nullptr);
      Press(sheet, IDCANCEL);
    });
    EXPECT_EQ(r, 2);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    ExpectSame(before, Snapshot());
  }
  auto before = Snapshot();
  WORD r = Run("DoXferSetupDlgModal", KXSTDG_XFER_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 2);
    testenv::ModalStep advanced([&] {
      if (HWND dlg = FindWindow(nullptr, "Advanced Zmodem")) {
        Click(dlg, 1012);
        Press(dlg, IDOK);
      }
    });
    Press(Page(sheet), 1590);
    // Neither the accepted Advanced dialog nor the sheet's Default button may write to the profile
    // by itself; Cancel drops both.
    Press(sheet, IDC_SHEET_DEFAULT);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  ExpectSame(before, Snapshot());
}

TEST_F(XferTest, TheTabEntryOpensThePageAtItsPosition) {
  auto open = Entry<WORD (*)(HWND, WORD)>("DoXferSetupDlgModalTab");
  ASSERT_TRUE(open);
  // Position 1 is the Ascii page in both modes, so the page set must not shift it.
  for (int advancedMode : {0, 1}) {
    profile_.SETPROFILE((ESETUPNUMITEMS)6, (unsigned long)advancedMode);
    std::string caption;
    testenv::ModalStep step([&] {
      HWND sheet = FindWindow(nullptr, KXSTDG_XFER_TITLE);
      if (!sheet) return;
      char t[64] = "";
      GetWindowText(Page(sheet), t, sizeof t);
      caption = t;
      PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(open(nullptr, 1), 2);
    EXPECT_EQ(caption, "Ascii") << advancedMode;
  }
}

}  // namespace

namespace {
using namespace setuptest;

class XferSoundTest : public XferTest {};

TEST_F(XferSoundTest, TheSoundChosenReachesTheProfileOnlyWithTheSheetsOk) {
  profile_.SETPROFILE((ESETUPNUMITEMS)88, 0UL);
  profile_.SETPROFILE((ESETUPNUMITEMS)89, 1UL);
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)48, "/nonexistent/ring.wav");
  // Cancel goes first because it leaves the starting values in place. After the OK round item 88
  // holds 1, and a Cancel round following it would not find the 0 it expects.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::string refused, label;
    bool pathEnabled = false;
    WORD r = Run("DoXferSetupDlgModal", KXSTDG_XFER_TITLE, [&](HWND sheet) {
      HWND general = Page(sheet);
      if (!Checked(general, 982)) Click(general, 982);
      testenv::ModalStep sound([&] {
        HWND dlg = FindWindow(nullptr, KXSTDG_SOUND_TITLE);
        if (!dlg) return;
        pathEnabled = IsWindowEnabled(GetDlgItem(dlg, 764));
        // A wave file that is not there is refused while "Wave file" is chosen.
        PelquinSetMessageBoxAnswer(IDOK);
        Press(dlg, IDOK);
        // The refusal is read before 1583 switches to the system beep; with that choice the
        // missing wave file no longer matters and the second OK closes the dialog.
        PelquinLastMessageBox(&refused, nullptr, nullptr);
        Click(dlg, 1583);
        Press(dlg, IDOK);
      });
      Press(general, 986);
      label = Text(general, 987);
      Press(sheet, ok ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(r, ok ? 1 : 2);
    EXPECT_TRUE(pathEnabled) << "beep item 0: the wave file is chosen";
    EXPECT_NE(refused.find("wave file name"), std::string::npos) << refused;
    EXPECT_EQ(label, "System Beep");
    EXPECT_EQ(ProfileGet("num", 88), ok ? "1" : "0");
    EXPECT_EQ(ProfileGet("num", 89), ok ? "0" : "1");
    EXPECT_EQ(ProfileGet("long", 48), "/nonexistent/ring.wav") << "the path text is kept";
  }
}
}  // namespace

namespace {

// On factory settings the send and receive folders are the suite folder,
// so OK is taken without typing any.
using XferFactoryTest = setuptest::SetupLibTest;

TEST_F(XferFactoryTest, FactoryFoldersAreTakenAsTheyStand) {
  WORD r = Run("DoXferSetupDlgModal", KXSTDG_XFER_TITLE, [&](HWND sheet) { setuptest::Press(sheet, IDOK); });
  EXPECT_EQ(r, 1);
  char home[260] = "";
  // Both transfer folders are compared with the home folder itself, as this fixture stores no
  // folders of its own.
  profile_.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  EXPECT_EQ(setuptest::ProfileGet("long", 47), home);
  EXPECT_EQ(setuptest::ProfileGet("long", 49), home);
}

}  // namespace
