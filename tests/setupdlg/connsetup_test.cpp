// Connection Setup over the connection files, and the Select Icon dialog
// its "&Icon..." opens.  The files are read back with a plain INI reader of
// this test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "kxtset1.h"
#include "setuplib.h"
#include "testenv.h"

namespace fs = std::filesystem;

namespace {

using namespace setuptest;


std::string Suite() { return std::string(std::getenv("PELQUIN_HOME")) + "/data"; }

class ConnectSetupTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    Make("DEFAULT.PQC", "Default");
    Make("BOFFICE.PQC", "Boffice");
    Make("OFFICE.PQC", "Office", [](CQTERMSETTINGS& c) {
      c.SetText(termset::NumberAt, termset::NumberSize, "5550000");
      c.Set16(termset::AutoDialAt, 1);
    });
    profile_.SETPROFILE(ESHORT_DEFCONNECTION, "default.pqc");
  }
  template <class F = void (*)(CQTERMSETTINGS&)>
  std::string Make(const char* file, const char* description, F edit = [](CQTERMSETTINGS&) {}) {
    CQTERMSETTINGS c(file);
    c.LOAD(1);
    c.SetText(termset::NameAt, termset::NameSize, description);
    edit(c);
    EXPECT_EQ(c.SAVE(0), 1);
    return c.Path();
  }
  // Runs an entry taking (window, connection file) with `step` given the
  // sheet titled "Connect - " + description.
  WORD RunFile(const char* entry, const char* file, const std::string& description, std::function<void(HWND)> step) {
    auto run = Entry<WORD (*)(HWND, const char*)>(entry);
    EXPECT_TRUE(run) << entry;
    if (!run) return 0;
    const std::string title = std::string(KXSTDG_CONNECT_TITLE) + description;
    bool found = false;
    testenv::ModalStep modal([&] {
      HWND sheet = FindWindow(nullptr, title.c_str());
      found = sheet != nullptr;
      if (sheet) step(sheet);
      if (sheet && IsWindow(sheet) && IsWindowVisible(sheet)) PostMessage(sheet, WM_COMMAND, IDCANCEL, 0);
      // A sheet of another title is closed too, so the test goes on.
      if (!sheet)
        if (HWND other = GetActiveWindow()) PostMessage(other, WM_COMMAND, IDCANCEL, 0);
    });
    WORD r = run(nullptr, file);
    EXPECT_TRUE(found) << "no window \"" << title << "\"";
    return r;
  }
  static int Count(HWND dlg, int id) { return (int)SendMessage(Item(dlg, id), CB_GETCOUNT, 0, 0); }
};

TEST_F(ConnectSetupTest, GeneralFieldsReachTheFileWithOkAndTheTypedPasswordOnlySealed) {
  bool deleteOn = false, defaultOn = false, numberOn = false;
  std::string number;
  WORD r = RunFile("DoDataConnectSetupDlgModal", "office.pqc", "Office", [&](HWND sheet) {
    HWND page = Page(sheet);
    deleteOn = IsWindowEnabled(Item(page, 1148));
    defaultOn = IsWindowEnabled(Item(sheet, 1525));
    numberOn = IsWindowEnabled(Item(page, 1150));
    number = Text(page, 1150);
    SetText(page, 1141, "joe");
    SetText(page, 1142, "s3cret-typed");
    SetText(page, 1150, "5551234");
    Choose(page, 1154, 9);
    // A description typed, then another connection chosen and back.
    SetText(page, 1128, "Office Two");
    SendMessage(page, WM_COMMAND, 1128, MAKELPARAM(HandleValue(Item(page, 1128)), CBN_EDITCHANGE));
    Choose(page, 1128, 0);
    Choose(page, 1128, 2);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(deleteOn && defaultOn && numberOn);
  EXPECT_EQ(ReadIni(Suite() + "/OFFICE.PQC")["Connection"]["Description"], "Office Two");
  EXPECT_EQ(ReadIni(Suite() + "/BOFFICE.PQC")["Connection"]["Description"], "Boffice") << "not the text it replaced";
  EXPECT_EQ(number, "5550000") << "equal file name, not the first that contains it (BOFFICE.PQC)";
  Ini ini = ReadIni(Suite() + "/OFFICE.PQC");
  EXPECT_EQ(ini["Login"]["Name"], "joe");
  EXPECT_EQ(ini["Connection"]["Number"], "5551234");
  EXPECT_EQ(ini["Connection"]["Protocol"], "9");
  EXPECT_FALSE(ini["Login"]["Password"].empty()) << "kept, sealed";
  for (const auto& e : fs::directory_iterator(Suite()))
    EXPECT_EQ(testenv::ReadFile(e.path().string()).find("s3cret-typed"), std::string::npos) << e.path();
  CQTERMSETTINGS back("OFFICE.PQC");
  back.LOAD(1);
  EXPECT_EQ(back.Text(termset::PasswordAt, termset::PasswordSize), "s3cret-typed");

  // Cancel after changes writes nothing.
  const auto before = Snapshot();
  r = RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office Two", [&](HWND sheet) {
    SetText(Page(sheet), 1150, "999");
    TurnTo(sheet, 2);
    Choose(Page(sheet), 1021, 3);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  ExpectSame(before, Snapshot());
}

TEST_F(ConnectSetupTest, TheDefaultConnectionCannotBeDeletedAndTheCaptionKeepsFortyCharacters) {
  bool deleteOn = true, defaultOn = true, logonOn = true, noteShown = false;
  WORD r = Run("DoConnectSetupDlgModal", "Connect - Default", [&](HWND sheet) {
    deleteOn = IsWindowEnabled(Item(Page(sheet), 1148));
    defaultOn = IsWindowEnabled(Item(sheet, 1525));
    TurnTo(sheet, 1);
    logonOn = IsWindowEnabled(Item(Page(sheet), 1370));
    noteShown = IsWindowVisible(Item(Page(sheet), 1653));
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_FALSE(deleteOn);
  EXPECT_FALSE(defaultOn);
  EXPECT_FALSE(logonOn);
  EXPECT_TRUE(noteShown);

  const std::string fifty = "Fifty characters of description, of which ten go!!";
  ASSERT_EQ(fifty.size(), 50u);
  Make("LONG.PQC", fifty.c_str());
  r = RunFile("DoDataConnectSetupDlgModal", "LONG.PQC", fifty.substr(0, 40), [](HWND sheet) { Press(sheet, IDCANCEL); });
  EXPECT_EQ(r, 2);
}

TEST_F(ConnectSetupTest, NewNeverOverwritesAndDeleteRemovesTheFileOkWrites) {
  PelquinSetTime(0x123400FF);
  const std::string taken = testenv::WriteFile(Suite() + "/ff.pqc", "[Connection]\nDescription=Taken\n");
  bool stayed = false;
  WORD r = RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
    HWND page = Page(sheet);
    testenv::ModalStep dialog([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_NEWCONNECTION_TITLE);
      if (!dlg) return;
      Press(dlg, IDOK);  // empty: a beep, the dialog stays
      stayed = IsWindow(dlg) && IsWindowVisible(dlg);
      SetText(dlg, 1200, "Mailbox");
      Press(dlg, IDOK);
    });
    Press(page, 1145);
    Press(sheet, IDCANCEL);
  });
  PelquinUseRealClock();
  EXPECT_EQ(r, 2);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(testenv::ReadFile(taken), "[Connection]\nDescription=Taken\n") << "never overwritten";
  ASSERT_TRUE(fs::exists(Suite() + "/100.PQC")) << "the next free number";
  EXPECT_EQ(ReadIni(Suite() + "/100.PQC")["Connection"]["Description"], "Mailbox") << "kept after Cancel";

  // Delete removes the file; a file that cannot go is reported and stays listed.
  std::string message;
  int before = 0, after = 0;
  r = RunFile("DoDataConnectSetupDlgModal", "100.PQC", "Mailbox", [&](HWND sheet) {
    HWND page = Page(sheet);
    before = Count(page, 1128);
    PelquinSetMessageBoxAnswer(IDYES);
    Press(page, 1148);
    after = Count(page, 1128);
    Press(sheet, IDCANCEL);
  });
  EXPECT_FALSE(fs::exists(Suite() + "/100.PQC"));
  EXPECT_EQ(after, before - 1);
  r = RunFile("DoDataConnectSetupDlgModal", "BOFFICE.PQC", "Boffice", [&](HWND sheet) {
    HWND page = Page(sheet);
    before = Count(page, 1128);
    fs::remove(Suite() + "/BOFFICE.PQC");
    fs::create_directories(Suite() + "/BOFFICE.PQC/inside");
    PelquinSetMessageBoxAnswer(IDYES);
    testenv::ModalStep failure([&] {
      PelquinLastMessageBox(&message, nullptr, nullptr);
      if (HWND box = GetActiveWindow(); box && box != sheet) PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    Press(page, 1148);
    after = Count(page, 1128);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(after, before) << "not removed from the list";
  EXPECT_NE(message.find("could not be deleted"), std::string::npos) << message;
  fs::remove_all(Suite() + "/BOFFICE.PQC");
}

TEST_F(ConnectSetupTest, TheLinePageOpensDirectlyAndKeepsWhatItsListsLack) {
  Make("ODD.PQC", "Odd", [](CQTERMSETTINGS& c) { c.Set32(termset::SpeedAt, 14400); });
  int speed = 0, stops = 0;
  WORD r = RunFile("DoConnectPortSetupDlgModal", "ODD.PQC", "Odd", [&](HWND sheet) {
    HWND page = Page(sheet);
    speed = Chosen(page, 1021);
    stops = Count(page, 1024);
    Choose(page, 1024, 1);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(speed, -1) << "14400 is not listed";
  EXPECT_EQ(stops, 3);
  Ini ini = ReadIni(Suite() + "/ODD.PQC");
  EXPECT_EQ(ini["Settings"]["BaudRate"], "14400") << "left as it was";
  EXPECT_EQ(ini["Settings"]["StopBits"], "3") << "1.5 is stored as 3";

  r = RunFile("DoConnectPortSetupDlgModal", "ODD.PQC", "Odd", [&](HWND sheet) {
    HWND page = Page(sheet);
    Choose(page, 1021, 12);
    Press(sheet, 1525);  // the factory line settings
    Press(sheet, IDOK);
  });
  ini = ReadIni(Suite() + "/ODD.PQC");
  EXPECT_EQ(ini["Settings"]["BaudRate"], "19200");
  EXPECT_EQ(ini["Settings"]["StopBits"], "1");
}

TEST_F(ConnectSetupTest, LogonStepsShowTheirFieldsAndABadScriptKeepsThePage) {
  const std::string folder = testenv::MakeTempDir("notascript");
  bool rowOnly = false, kept = false;
  std::string seconds;
  PelquinSetMessageBoxAnswer(IDOK);
  WORD r = RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
    TurnTo(sheet, 1);
    HWND page = Page(sheet);
    Choose(page, 1373, 4);
    rowOnly = IsWindowVisible(Item(page, 1353)) && IsWindowVisible(Item(page, 1363)) &&
              IsWindowVisible(Item(page, 1333)) && IsWindowVisible(Item(page, 1323)) &&
              !IsWindowVisible(Item(page, 1343)) && !IsWindowVisible(Item(page, 1352));
    SetText(page, 1353, "1a2");
    seconds = Text(page, 1353);
    SetText(page, 1323, "login:");
    Click(page, 1147);
    SetText(page, 1151, folder.c_str());
    Press(sheet, IDOK);
    kept = IsWindowVisible(sheet) && Page(sheet) == page;
    Click(page, 1147);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(rowOnly);
  EXPECT_EQ(seconds, "12");
  EXPECT_TRUE(kept) << "a folder is no script file";
  Ini ini = ReadIni(Suite() + "/OFFICE.PQC");
  EXPECT_EQ(ini["Step3"]["Action"], "4");
  EXPECT_EQ(ini["Step3"]["Seconds"], "12");
  EXPECT_EQ(ini["Step3"]["Text"], "login:");
}

TEST_F(ConnectSetupTest, ModemOptionsFollowTheProtocolType) {
  profile_.SETPROFILE(ENUM_RPIOPTIONS, 1UL);
  bool v42Off = false, mnpOn = false, onlyInit = false;
  WORD r = RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
    TurnTo(sheet, 3);
    HWND page = Page(sheet);
    Click(page, 1212);
    v42Off = !IsWindowEnabled(Item(page, 1214)) && !IsWindowEnabled(Item(page, 1570));
    mnpOn = IsWindowEnabled(Item(page, 1572));
    Click(page, 1572);
    SetText(page, 1571, "AT&F1");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(v42Off);
  EXPECT_TRUE(mnpOn);
  Ini ini = ReadIni(Suite() + "/OFFICE.PQC");
  EXPECT_EQ(ini["Modem"]["Protocol"], "2");
  EXPECT_EQ(ini["Modem"]["MNP5"], "1");
  EXPECT_EQ(ini["Modem"]["Init"], "AT&F1");

  profile_.SETPROFILE(ENUM_RPIOPTIONS, 0UL);
  RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
    TurnTo(sheet, 3);
    HWND page = Page(sheet);
    onlyInit = IsWindowEnabled(Item(page, 1571)) && !IsWindowEnabled(Item(page, 1210)) &&
               !IsWindowEnabled(Item(page, 1572)) && !IsWindowEnabled(Item(page, 1570));
    Press(sheet, IDCANCEL);
  });
  EXPECT_TRUE(onlyInit);
}

TEST_F(ConnectSetupTest, BarWritesTheAltKeysOnlyWithTheSheetsOkAndTerminalOpensTerminalSetup) {
  std::string shiftLabel;
  bool terminalShown = false;
  WORD r = RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
    HWND page = Page(sheet);
    testenv::ModalStep keys([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_COMMANDKEY_TITLE);
      if (!dlg) return;
      shiftLabel = Text(dlg, 691);
      Choose(dlg, 620, 2);
      SetText(dlg, 610, "Hi");
      SetText(dlg, 680, "hello");
      Press(dlg, IDOK);
    });
    Press(page, 1146);
    EXPECT_EQ(ProfileGet("long", 23), "") << "not before the sheet's OK";
    // Terminal Setup is taken from the library by name, when it has it,
    // on the connection's configuration.
    testenv::ModalStep terminal([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_TERMINAL_TITLE);
      terminalShown = dlg != nullptr;
      if (dlg) Press(dlg, IDCANCEL);
    });
    Press(page, 1144);
    EXPECT_TRUE(IsWindowVisible(sheet));
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(terminalShown, Entry<FARPROC>("DoTermSetupDlgModal") != nullptr);
  EXPECT_EQ(shiftLabel, "Alt-&Shift (Office)") << "the current connection";
  EXPECT_EQ(ProfileGet("long", 23), "Hi,2,0,hello");
  // Without "&Bar..." the keys are not written.
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)23, "");
  RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) { Press(sheet, IDOK); });
  EXPECT_EQ(ProfileGet("long", 23), "");
}

// ---- Select Icon ----

class SelectIconTest : public ConnectSetupTest {
 protected:
  // Runs "&Icon..." on OFFICE.PQC and `step` in Select Icon, then the
  // sheet's OK; answers the connection's stored icon file and number.
  std::pair<std::string, std::string> PickIcon(std::function<void(HWND)> step) {
    RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
      HWND page = Page(sheet);
      testenv::ModalStep icon([&] {
        HWND dlg = FindWindow(nullptr, KXSTDG_SELECTICON_TITLE);
        if (dlg) step(dlg);
        if (dlg && IsWindow(dlg)) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
      });
      Press(page, 1135);
      Press(sheet, IDOK);
    });
    Ini ini = ReadIni(Suite() + "/OFFICE.PQC");
    return {ini["Connection"]["Icon"], ini["Connection"]["IconIndex"]};
  }
  // Lets the dialog read its file (it does so from a posted message).
  static void Settle() {
    MSG msg;
    for (int i = 0; i < 50 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  static void Key(HWND dlg, UINT key) { SendMessage(Item(dlg, 404), WM_KEYDOWN, key, 0); }
  std::string ThreeIcons() {
    const std::string ico = testenv::MakeTempDir("icons") + "/Three.ico";
    EXPECT_EQ(testenv::Run({"convert", "-size", "48x48", "xc:#00FF00", "-define", "icon:auto-resize=16,32,48", ico}),
              0);
    return ico;
  }
};

TEST_F(SelectIconTest, AFileOfThreeIconsIsCountedAndTheChosenOneStored) {
  if (!testenv::HaveTool("convert")) GTEST_SKIP() << "imagemagick";
  const std::string ico = ThreeIcons();
  std::string label, png;
  auto [file, index] = PickIcon([&](HWND dlg) {
    SetText(dlg, 814, ico.c_str());
    SendMessage(dlg, WM_COMMAND, 814, MAKELPARAM(HandleValue(Item(dlg, 814)), EN_KILLFOCUS));
    Settle();
    label = Text(dlg, 405);
    Key(dlg, VK_RIGHT);  // from 0 to 1
    Key(dlg, VK_RIGHT);
    Key(dlg, VK_RIGHT);  // the last stays
    Key(dlg, VK_LEFT);
    const fs::path shots = fs::path(testenv::BinDir()).parent_path() / "screens";
    fs::create_directories(shots);
    PelquinSaveWindowImage(dlg, (shots / "selecticon.png").c_str());
    Press(dlg, IDOK);
  });
  EXPECT_EQ(label, "3 icons found in this file.");
  EXPECT_EQ(file, ico) << "the name as typed (letter case kept)";
  EXPECT_EQ(index, "1");
}

TEST_F(SelectIconTest, ADoubleClickOnAnIconChoosesIt) {
  if (!testenv::HaveTool("convert")) GTEST_SKIP() << "imagemagick";
  const std::string ico = ThreeIcons();
  // Anything but the dialog's OK would leave the connection without an icon.
  auto [file, index] = PickIcon([&](HWND dlg) {
    SetText(dlg, 814, ico.c_str());
    Press(dlg, IDOK);
    Settle();
    HWND strip = Item(dlg, 404);
    const int cell = GetSystemMetrics(SM_CXICON) * 3 / 2;
    SendMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 * cell + 4, 10));
    SendMessage(strip, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2 * cell + 4, 10));
  });
  EXPECT_EQ(file, ico);
  EXPECT_EQ(index, "2");
}

TEST_F(SelectIconTest, KxmainsOwnFileShowsItsIcons) {
  const std::string kxmain = testenv::BinDir() + "/kxmain";
  const int n = (int)(uintptr_t)ExtractIcon(nullptr, kxmain.c_str(), (UINT)-1);
  ASSERT_GE(n, 1);
  std::string label;
  auto [file, index] = PickIcon([&](HWND dlg) {
    SetText(dlg, 814, kxmain.c_str());
    Press(dlg, IDOK);  // reads the new name
    Settle();
    label = Text(dlg, 405);
    Press(dlg, IDOK);
  });
  EXPECT_EQ(label, n == 1 ? std::string("1 icon found in this file.") : std::to_string(n) + " icons found in this file.");
  EXPECT_EQ(file, kxmain);
  EXPECT_EQ(index, "0");
}

TEST_F(SelectIconTest, NoSelectionOrAnEmptyStripChoosesNoIcon) {
  if (!testenv::HaveTool("convert")) GTEST_SKIP() << "imagemagick";
  const std::string ico = ThreeIcons();
  Make("OFFICE.PQC", "Office", [&](CQTERMSETTINGS& c) {
    c.SetText(termset::IconAt, termset::IconSize, ico.c_str());
    c.Set16(termset::IconIndexAt, 7);
  });
  auto [file, index] = PickIcon([&](HWND dlg) {
    Settle();
    Press(dlg, IDOK);
  });
  EXPECT_EQ(file, "") << "index 7 of 3 icons: none selected";
  EXPECT_EQ(index, "0");

  const std::string empty = testenv::WriteFile(testenv::MakeTempDir("noicons") + "/none.txt", "text");
  std::string label;
  std::tie(file, index) = PickIcon([&](HWND dlg) {
    SetText(dlg, 814, empty.c_str());
    Press(dlg, IDOK);  // a new name reloads instead of closing
    Settle();
    label = Text(dlg, 405);
    Key(dlg, VK_RIGHT);
    Key(dlg, VK_LEFT);
    Press(dlg, IDOK);
  });
  EXPECT_EQ(label, "0 icons found in this file.");
  EXPECT_EQ(file, "");

  // A file that does not exist: the message, and the previous name back.
  PelquinSetMessageBoxAnswer(IDOK);
  std::string back;
  PickIcon([&](HWND dlg) {
    Settle();
    const std::string was = Text(dlg, 814);
    SetText(dlg, 814, "/no/such/file.ico");
    Press(dlg, IDOK);
    Settle();
    back = Text(dlg, 814) == was ? "previous" : Text(dlg, 814);
    Press(dlg, IDCANCEL);
  });
  EXPECT_EQ(back, "previous");
}

TEST_F(ConnectSetupTest, EveryPageAndDialogIsSavedAsAPicture) {
  const fs::path dir = fs::path(testenv::BinDir()).parent_path() / "screens";
  fs::create_directories(dir);
  int saved = 0;
  RunFile("DoDataConnectSetupDlgModal", "OFFICE.PQC", "Office", [&](HWND sheet) {
    for (int i = 0; i < 4; ++i) {
      TurnTo(sheet, i);
      const fs::path png = dir / ("connection-" + std::to_string(i + 1) + ".png");
      if (PelquinSaveWindowImage(sheet, png.c_str()) && fs::file_size(png) > 0) ++saved;
    }
    TurnTo(sheet, 0);
    testenv::ModalStep dialog([&] {
      HWND dlg = FindWindow(nullptr, KXSTDG_NEWCONNECTION_TITLE);
      if (!dlg) return;
      if (PelquinSaveWindowImage(dlg, (dir / "newconnection.png").c_str())) ++saved;
      Press(dlg, IDCANCEL);
    });
    Press(Page(sheet), 1145);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(saved, 5);
}

}  // namespace
