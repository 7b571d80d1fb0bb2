// A picture of every page and dialog of the library, left in the build tree
// (screens/) for a person to look at; and the StartUp items of the
// program-group library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include <filesystem>

#include "kxcmmn1.h"
#include "setuplib.h"
#include "testenv.h"

namespace fs = std::filesystem;

namespace {

using namespace setuptest;

class PicturesTest : public SetupLibTest {};

TEST_F(PicturesTest, EveryPageAndDialogIsSavedAsAPicture) {
  const fs::path dir = fs::path(testenv::BinDir()).parent_path() / "screens";
  fs::create_directories(dir);
  const std::string uploads = testenv::MakeTempDir("pictures");
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)44, uploads.c_str());
  profile_.SETPROFILE((ESETUPNUMITEMS)7, 1UL);
  profile_.SETPROFILE((ESETUPNUMITEMS)6, 1UL);
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)47, uploads.c_str());
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)52, uploads.c_str());
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)5, uploads.c_str());
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)54, uploads.c_str());
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)49, uploads.c_str());
  // A page that refuses to be left would hold the test in its message.
  PelquinSetMessageBoxAnswer(IDOK);
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)33, "KXDETM1.DLL");
  struct Screen {
    const char* entry;
    const char* title;
    const char* file;
    int pages;
  } screens[] = {
      {"DoPrefSetupDlgModal", KXSTDG_PREF_TITLE, "preferences", 3},
      {"DoHostSetupDlgModal", KXSTDG_HOST_TITLE, "host", 3},
      {"DoComDevSetupDlgModal", KXSTDG_MODEM_TITLE, "modem", 4},
      {"DoMobileSetupDlgModal", KXSTDG_MOBILE_TITLE, "mobile", 1},
      {"DoHostAccessSetupDlgModal", KXSTDG_REMOTE_TITLE, "remoteaccess", 1},
      {"DoPortSetupDlgModal", KXSTDG_LINE_TITLE, "linesettings", 1},
      {"DoXferSetupDlgModal", KXSTDG_XFER_TITLE, "transfer", 6},
      {"DoOcrSetupDlgModal", KXSTDG_OCR_TITLE, "ocr", 2},
      {"DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, "receivefax", 4},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.title);
    int saved = 0;
    Run(s.entry, s.title, [&](HWND screen) {
      for (int i = 0; i < s.pages; ++i) {
        if (s.pages > 1 && !SendMessage(screen, PSM_SETCURSEL, i, 0)) break;
        fs::path png = dir / (std::string(s.file) + (s.pages > 1 ? "-" + std::to_string(i + 1) : "") + ".png");
        if (PelquinSaveWindowImage(screen, png.c_str()) && fs::file_size(png) > 0) ++saved;
      }
      Press(screen, IDCANCEL);
    });
    EXPECT_EQ(saved, s.pages);
  }
}

TEST(ProgramGroup, StartUpItemsAreAutostartEntries) {
  const std::string config = testenv::MakeTempDir("xdgconfig");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  HINSTANCE lib = nullptr;
  ASSERT_EQ(KXLOADLIBRARY(&lib, 35, 0), 0u) << "the library of short-string item 35";
  auto group = reinterpret_cast<int (*)(const char*, const char*, int)>(GetProcAddress(lib, "ProgmanManageGroup"));
  auto add = reinterpret_cast<int (*)(const char*, const char*)>(GetProcAddress(lib, "ProgmanAddItem"));
  auto del = reinterpret_cast<int (*)(const char*)>(GetProcAddress(lib, "ProgmanDeleteItem"));
  ASSERT_TRUE(group && add && del);
  EXPECT_EQ(group("StartUp", "StartUp", 0), 1);
  EXPECT_EQ(group("Games", "Games", 0), 0);
  EXPECT_EQ(add("Pelquin", "\"/opt/pel quin/kxmain\""), 1);
  const std::string entry = testenv::ReadFile(config + "/autostart/Pelquin.desktop");
  EXPECT_NE(entry.find("Exec=\"/opt/pel quin/kxmain\"\n"), std::string::npos) << entry;
  EXPECT_EQ(add("Pelquin", "\"/x/$HOME`id`\""), 1);
  EXPECT_NE(testenv::ReadFile(config + "/autostart/Pelquin.desktop").find("Exec=\"/x/\\$HOME\\`id\\`\""),
            std::string::npos);
  EXPECT_EQ(add("../evil", "/bin/true"), 0) << "a name is one file of the folder";
  EXPECT_EQ(add("Two\nLines", "/bin/true"), 0);
  EXPECT_EQ(del("Pelquin"), 1);
  EXPECT_FALSE(fs::exists(config + "/autostart/Pelquin.desktop"));
  EXPECT_EQ(del("Pelquin"), 1) << "gone already is gone";
  FreeLibrary(lib);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(CommonChecks, FilesAndPathsAsTheFieldsNeedThem) {
  const std::string dir = testenv::MakeTempDir("checks");
  const std::string file = testenv::WriteFile(dir + "/welcome.txt", "hi");
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string name;
    int file, path;
  } cases[] = {
      {file, 1, 0}, {dir, 0, 1}, {dir + "/missing", 0, 0}, {"", 0, 0}, {fifo, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VALIDATEFILE(c.name.c_str()), c.file) << c.name;
    EXPECT_EQ(VALIDATEPATH(c.name.c_str()), c.path) << c.name;
  }
  EXPECT_EQ(VALIDATEFILE(nullptr), 0);
  EXPECT_EQ(VALIDATEPATH(nullptr), 0);
}

}  // namespace
