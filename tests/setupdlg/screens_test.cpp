// The library's exports and the screens of host mode, preferences, mobile
// and remote access: what OK stores, what Cancel leaves, what is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "kxstp1_secret.h"
#include "setuplib.h"
#include "testenv.h"

namespace {

using namespace setuptest;

class ScreensTest : public SetupLibTest {};

TEST_F(ScreensTest, EntriesAreFoundByOrdinalAndByMixedCaseName) {
  struct Export {
    int ordinal;
    const char* caller;
  } exports[] = {
      {2, "DoXferSetupDlgModalTab"}, {3, "InitSetupDlg"}, {5, "DoOcrSetupDlgModal"}, {6, "DoComDevSetupDlgModal"}, {7, "DoHostSetupDlgModal"},
      {8, "DoMobileSetupDlgModal"}, {10, "DoPortSetupDlgModal"}, {11, "DoFuncKeySetupDlgModal"}, {14, "FirstMsgOnlyWndProc"}, {15, "DoReceiveFaxSetupDlgModal"},  {17, "DeInitSetupDlg"},
      {20, "DoPrefSetupDlgModal"},  {21, "DoHostAccessSetupDlgModal"}, {22, "_CommDlgProc"}, {23, "DoXferSetupDlgModal"},
  };
  for (const Export& e : exports) {
    SCOPED_TRACE(e.caller);
    FARPROC byName = GetProcAddress(lib_, e.caller);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName, GetProcAddress(lib_, MAKEINTRESOURCE(e.ordinal)));
  }
  EXPECT_FALSE(GetProcAddress(lib_, MAKEINTRESOURCE(12))) << "ordinal 12 is no entry";
}

// ---- Preferences ---------------------------------------------------------------------------
TEST_F(ScreensTest, PreferencesOkStoresEveryShownPage) {
  profile_.SETPROFILE(ESHORT_ANSWERMODE, "Voice");
  profile_.SETPROFILE(ESHORT_SPEAKER, "Loud");
  profile_.SETPROFILE(ESHORT_DIALSPEED, "Quick");
  profile_.SETPROFILE((ESETUPNUMITEMS)154, 0UL);
  profile_.SETPROFILE(ENUM_RINGATYPE, 2UL);
  bool voiceChecked = false, onUntilConnect = false, medium = false, ringOff = false, defaultOnUser = true;
  WORD r = Run("DoPrefSetupDlgModal", KXSTDG_PREF_TITLE, [&](HWND sheet) {
    HWND answer = Page(sheet);
    voiceChecked = Checked(answer, 753);
    ringOff = !IsWindowEnabled(Item(answer, 830));
    SetText(answer, 756, "4");
    Click(answer, 1554);
    TurnTo(sheet, 1);
    HWND dial = Page(sheet);
    onUntilConnect = Checked(dial, 1124);
    medium = Checked(dial, 1131);
    SetText(dial, 1133, "45");
    Click(dial, 810);
    TurnTo(sheet, 2);
    HWND user = Page(sheet);
    defaultOnUser = IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    SetText(user, 906, "Ada Example");
    SetText(user, 1106, "1 Long Lane");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(voiceChecked);
  EXPECT_TRUE(ringOff) << "no distinctive ring on this modem";
  EXPECT_TRUE(onUntilConnect && medium) << "unknown words show the fallbacks";
  EXPECT_FALSE(defaultOnUser);
  EXPECT_EQ(ProfileGet("num", 151), "4");
  EXPECT_EQ(ProfileGet("num", 144), "1");
  EXPECT_EQ(ProfileGet("short", 107), "Voice");
  EXPECT_EQ(ProfileGet("short", 108), "Voice");
  EXPECT_EQ(ProfileGet("num", 150), "45000");
  EXPECT_EQ(ProfileGet("short", 104), "Pulse");
  EXPECT_EQ(ProfileGet("short", 103), "Normal");
  EXPECT_EQ(ProfileGet("short", 101), "Connect");
  EXPECT_EQ(ProfileGet("short", 86), "Ada Example");
  EXPECT_EQ(ProfileGet("long", 45), "1 Long Lane");
  EXPECT_EQ(ProfileGet("num", 140), "2") << "ring items untouched without distinctive ring";
}

TEST_F(ScreensTest, PreferencesOkAfterOnlyTheAnswerPageSavesThatPageAlone) {
  profile_.SETPROFILE(ESHORT_USERNAME, "Kept");
  profile_.SETPROFILE(ESHORT_DETECTION, "Busy");
  WORD r = Run("DoPrefSetupDlgModal", KXSTDG_PREF_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 756, "2");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(ProfileGet("num", 151), "2");
  EXPECT_EQ(ProfileGet("short", 86), "Kept");
  EXPECT_EQ(ProfileGet("short", 105), "Busy") << "the Dial page was never shown";
}

TEST_F(ScreensTest, CancelAfterDefaultLeavesEveryFileAsItWas) {
  profile_.SETPROFILE(ENUM_ANSWERRINGS, 7UL);
  profile_.SETPROFILE(ESHORT_DIALMETHOD, "Pulse");
  auto before = Snapshot();
  WORD r = Run("DoPrefSetupDlgModal", KXSTDG_PREF_TITLE, [&](HWND sheet) {
    Press(sheet, IDC_SHEET_DEFAULT);
    TurnTo(sheet, 1);
    Press(sheet, IDC_SHEET_DEFAULT);
    SetText(Page(sheet), 1133, "30");
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  ExpectSame(before, Snapshot());
  EXPECT_EQ(ProfileGet("num", 151), "7");
}

TEST_F(ScreensTest, ANumberOutsideItsSpinIsRefusedNamingTheRange) {
  profile_.SETPROFILE(ENUM_ANSWERRINGS, 3UL);
  std::string text;
  bool open = false;
  WORD r = Run("DoPrefSetupDlgModal", KXSTDG_PREF_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 756, "70");
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    open = IsWindowVisible(sheet);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_TRUE(open);
  EXPECT_NE(text.find("0 to 10"), std::string::npos) << text;
  EXPECT_EQ(ProfileGet("num", 151), "3");
}

// ---- Host Setup ----------------------------------------------------------------------------
class HostTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    uploads = testenv::MakeTempDir("uploads");
    welcome = testenv::WriteFile(uploads + "/welcome.txt", "Welcome\r\n");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)44, uploads.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)43, welcome.c_str());
  }
  std::string uploads, welcome;
};

TEST_F(HostTest, GeneralAndLinePagesStoreOnOk) {
  profile_.SETPROFILE((ESETUPNUMITEMS)159, (1UL << 6) | (1UL << 12));
  profile_.SETPROFILE(ENUM_HOSTSTOPBITS, 3UL);
  profile_.SETPROFILE(ESHORT_HOSTFLOW, "whatever");
  std::string rates, stop, flow;
  bool defaultOff = false;
  WORD r = Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
    defaultOff = IsWindowVisible(GetDlgItem(sheet, IDC_SHEET_DEFAULT)) && !IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    HWND general = Page(sheet);
    SetText(general, 1658, "600");
    SetText(general, 852, "120");
    Click(general, 900);
    TurnTo(sheet, 2);
    HWND line = Page(sheet);
    char t[32];
    for (int i = 0; i < (int)SendMessage(Item(line, 1659), CB_GETCOUNT, 0, 0); ++i) {
      SendMessage(Item(line, 1659), CB_GETLBTEXT, i, (LPARAM)t);
      rates += std::string(t) + " ";
    }
    SendMessage(Item(line, 1661), CB_GETLBTEXT, Chosen(line, 1661), (LPARAM)t);
    stop = t;
    SendMessage(Item(line, 1663), CB_GETLBTEXT, Chosen(line, 1663), (LPARAM)t);
    flow = t;
    Choose(line, 1659, 1);
    Choose(line, 1662, 2);
    Choose(line, 1663, 2);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(defaultOff);
  EXPECT_EQ(rates, "9600 115200 ");
  EXPECT_EQ(stop, "1.5");
  EXPECT_EQ(flow, "Hardware (RTS/CTS)");
  EXPECT_EQ(ProfileGet("num", 45), "600");
  EXPECT_EQ(ProfileGet("num", 44), "120");
  EXPECT_EQ(ProfileGet("num", 46), "1");
  EXPECT_EQ(ProfileGet("num", 179), "115200");
  EXPECT_EQ(ProfileGet("num", 181), "3");
  EXPECT_EQ(ProfileGet("short", 149), "Even");
  EXPECT_EQ(ProfileGet("short", 150), "Software");
}

TEST_F(HostTest, AnEmptyRateListKeepsTheStoredRate) {
  profile_.SETPROFILE((ESETUPNUMITEMS)159, 0UL);
  profile_.SETPROFILE(ENUM_HOSTBAUD, 19200UL);
  WORD r = Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 2);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(ProfileGet("num", 179), "19200");
}

TEST_F(HostTest, BadValuesGiveTheirMessageAndStoreNothing) {
  struct Case {
    const char* what;
    int control;
    std::string value;
    const char* message;
  } cases[] = {
      {"missing upload directory", 1031, uploads + "/gone", "Path does not exist"},
      {"a folder as welcome file", 1030, uploads, "Entry for welcome file name is invalid"},
      {"700 in the 0-600 spin", 1658, "700", "0 to 600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = Snapshot();
    std::string text;
    bool open = false;
    WORD r = Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
      HWND general = Page(sheet);
      SetText(general, c.control, c.value.c_str());
      Click(general, 1034);
      // The check runs on OK even from another page.
      TurnTo(sheet, 0);
      PelquinSetMessageBoxAnswer(IDOK);
      Press(sheet, IDOK);
      PelquinLastMessageBox(&text, nullptr, nullptr);
      open = IsWindowVisible(sheet);
      Press(sheet, IDCANCEL);
    });
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(open);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    ExpectSame(before, Snapshot());
  }
}

TEST_F(HostTest, TheWelcomeFileMessageNamesThePage) {
  std::string text;
  bool stays = false;
  Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 1030, "/nonexistent/welcome.txt");
    PelquinSetMessageBoxAnswer(IDOK);
    stays = !SendMessage(sheet, PSM_SETCURSEL, 1, 0);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Press(sheet, IDCANCEL);
  });
  EXPECT_TRUE(stays) << "the page is not left";
  EXPECT_NE(text.find("[ General ]"), std::string::npos) << text;
}

// ---- Mobile and Remote Access --------------------------------------------------------------
TEST_F(ScreensTest, MobileStoresItsFieldsAndDefaultTakesTheTableEntry) {
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)110, "Generic Class 1");
  profile_.SETPROFILE((ESETUPNUMITEMS)174, 9600UL);
  int speed = -1;
  std::string init;
  WORD r = Run("DoMobileSetupDlgModal", KXSTDG_MOBILE_TITLE, [&](HWND dlg) {
    speed = Chosen(dlg, 812);
    Press(dlg, 1224);
    init = Text(dlg, 1601);
    Click(dlg, 701);
    Choose(dlg, 1598, 5);
    SetText(dlg, 1602, "ATS0=1");
    Press(dlg, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(speed, 3);
  EXPECT_EQ(init, "AT&FE0V1Q0S0=0");
  EXPECT_EQ(ProfileGet("num", 2), "1");
  EXPECT_EQ(ProfileGet("num", 176), "14400");
  EXPECT_EQ(ProfileGet("long", 56), "AT&FE0V1Q0S0=0");
  EXPECT_EQ(ProfileGet("short", 167), "ATS0=1");
}

TEST_F(ScreensTest, RemoteAccessKeepsThePasswordOnlySealed) {
  const char* password = "Zq7!secret";
  WORD r = Run("DoHostAccessSetupDlgModal", KXSTDG_REMOTE_TITLE, [&](HWND dlg) {
    SetText(dlg, 764, "5550100");
    SetText(dlg, 766, "remote-user-name-that-is-too-long");
    SetText(dlg, 765, password);
    Press(dlg, IDOK);
  });
  EXPECT_EQ(r, 1);
  std::string sealed = ProfileGet("short", 84);
  EXPECT_EQ(sealed.find(password), std::string::npos);
  EXPECT_TRUE(ISSEALEDSECRET(sealed.c_str()));
  char open[64] = "";
  EXPECT_TRUE(GETSECRET(sealed.c_str(), open, sizeof open));
  EXPECT_STREQ(open, password);
  EXPECT_EQ(ProfileGet("short", 83), "remote-user-name-tha") << "at most 20 characters";
  EXPECT_EQ(ProfileGet("long", 41), "5550100");
  for (auto& [path, bytes] : Snapshot()) EXPECT_EQ(bytes.find(password), std::string::npos) << path;
  auto key = std::filesystem::status(std::string(std::getenv("PELQUIN_HOME")) + "/config/secret.key");
  EXPECT_EQ(key.permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Opened again the field shows a placeholder; OK without typing keeps
  // the password, an emptied field clears it.
  std::string shown;
  Run("DoHostAccessSetupDlgModal", KXSTDG_REMOTE_TITLE, [&](HWND dlg) {
    shown = Text(dlg, 765);
    Press(dlg, IDOK);
  });
  EXPECT_NE(shown, password);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(ProfileGet("short", 84), sealed);
  Run("DoHostAccessSetupDlgModal", KXSTDG_REMOTE_TITLE, [&](HWND dlg) {
    SetText(dlg, 765, "");
    Press(dlg, IDOK);
  });
  EXPECT_EQ(ProfileGet("short", 84), "");
}

}  // namespace

namespace {
using namespace setuptest;
class ParentTest : public SetupLibTest {};

TEST_F(ParentTest, ThePreferencesSheetIsParentedToTheCallersWindow) {
  HWND owner = CreateWindow("static", "Caller frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_TRUE(owner);
  HWND parent = nullptr, page = nullptr;
  bool spinEdit = false;
  WORD r = Run(
      "DoPrefSetupDlgModal", KXSTDG_PREF_TITLE,
      [&](HWND sheet) {
        parent = GetParent(sheet);
        page = Page(sheet);
        spinEdit = IsWindowVisible(GetDlgItem(Item(page, 756), 101));
        Press(sheet, IDCANCEL);
      },
      owner);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(parent, owner);
  EXPECT_TRUE(page) << "the first page is shown";
  EXPECT_TRUE(spinEdit) << "a spin shows its edit";
  DestroyWindow(owner);
}
}  // namespace
