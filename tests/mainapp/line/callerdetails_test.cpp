// The Caller Details dialog of a host call: the Host pane's Details button
// (host event 102) shows the caller's record of the host-user table.
#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include "callerdetails.h"
#include "kxcmmn1.h"
#include "kxdbf1_host.h"
#include "line_fixture.h"
#include "modalstep.h"
#include "pqmessages.h"
#include "testenv.h"

namespace {

using testenv::DlgText;

struct User {
  const char* name;
  int32_t lastCall, duration, limit, remaining;
  const char* directory;
  uint16_t download, upload, changeDir, sendFax, logons, faxes, uploads, downloads;
};

void Store(const User& u) {
  char path[MAX_PATH];
  ASSERT_NE(MAKEDBFPATH(ESHORT_HOSTUSERTABLE, path), nullptr);
  HOSTUSERDBF table(path, 3);
  ASSERT_EQ(table.OPEN(), 1);
  HOSTUSERRECORDFRAME r;
  r.Clear();
  r.SetName(u.name);
  r.Set32(hur::LastCallAt, u.lastCall);
  r.Set32(hur::LastDurationAt, u.duration);
  r.Set32(hur::TimeLimitAt, u.limit);
  r.Set32(hur::RemainingAt, u.remaining);
  r.SetText(hur::DirectoryAt, hur::DirectorySize, u.directory);
  r.Set16(hur::DownloadAt, u.download);
  r.Set16(hur::UploadAt, u.upload);
  r.Set16(hur::ChangeDirAt, u.changeDir);
  r.Set16(hur::SendFaxAt, u.sendFax);
  r.Set16(hur::LogonsAt, u.logons);
  r.Set16(hur::FaxesAt, u.faxes);
  r.Set16(hur::UploadsAt, u.uploads);
  r.Set16(hur::DownloadsAt, u.downloads);
  ASSERT_EQ(table.CREATERECORD(&r), 1);
  table.CLOSE();
}

class CallerDetailsTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    PelquinSetTickCount(10 * 60 * 60 * 1000);
    MakeLine();
    line->callerDetails = PqCallerDetailsHook(line.get());
  }
  // The fields of the dialog, by id, as the Details button showed them.
  std::map<int, std::string> ShowDetails(const char* caller, DWORD minutesIn) {
    std::vector<uint8_t> block(kConnectBlockSize, 0);
    le::SetText(block.data(), lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize, caller);
    line->SendMessage(WM_PQ_HOSTEVENT, 12, LPARAM(Block(block)));  // the caller logged on: the clock starts
    PelquinAdvanceTicks(minutesIn * 60 * 1000);
    std::map<int, std::string> shown;
    testenv::ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, "Caller Details");
      if (!dlg) return;
      for (int id : {1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1049})
        shown[id] = DlgText(dlg, id);
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    line->SendMessage(WM_PQ_HOSTEVENT, 102, 0);
    EXPECT_TRUE(step.ran());
    return shown;
  }
};

TEST_F(CallerDetailsTest, TheDialogShowsTheCallersRecord) {
  const long lastCall = long(PelquinLocalTime(2026, 12, 20, 14, 30, 0));
  const std::string longDir = "/srv/host/" + std::string(180, 'd') + "/inbound";
  Store({"ADA", int32_t(lastCall), 12, 30, 30, "/srv/host/ada", 1, 0, 1, 1, 17, 3, 5, 9});
  Store({"BO", int32_t(lastCall), 4, 30, 5, "/srv", 0, 1, 0, 0, 2, 0, 0, 0});
  Store({"CY", int32_t(lastCall), 4, 0, 0, longDir.c_str(), 0, 0, 0, 0, 1, 0, 0, 0});
  Store({"DEE", 0, 0, 60, 60, "", 0, 0, 0, 0, 0, 0, 0, 0});
  const std::string when = std::string(FORMATDATESTRING(lastCall, 1)) + "  " + FORMATTIMESTRING(lastCall);
  struct Case {
    const char* caller;
    DWORD minutesIn;
    std::map<int, std::string> expect;
  } cases[] = {
      {"ADA", 10, {{1036, "17"}, {1041, "5"}, {1042, "9"}, {1043, "3"}, {1037, when}, {1038, "12 minutes"},
                   {1040, "30 minutes"}, {1039, "20 minutes"}, {1044, "/srv/host/ada"}, {1045, "Yes"},
                   {1046, "No"}, {1047, "Yes"}, {1049, "Yes"}}},
      {"BO", 10, {{1039, "0 minutes"}, {1040, "30 minutes"}, {1046, "Yes"}, {1047, "No"}}},
      {"CY", 0, {{1039, "Unlimited"}, {1040, "Unlimited"}}},
      {"DEE", 0, {{1037, "N/A"}, {1038, "N/A"}, {1040, "60 minutes"}}},
      {"NOBODY", 0, {{1036, "0"}, {1041, "0"}, {1042, "0"}, {1043, "0"}, {1037, "N/A"}, {1038, "N/A"},
                     {1039, "Unlimited"}, {1040, "Unlimited"}, {1044, ""}, {1045, "No"}, {1046, "No"},
                     {1047, "No"}, {1049, "No"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    const auto shown = ShowDetails(c.caller, c.minutesIn);
    for (const auto& [id, text] : c.expect) EXPECT_EQ(shown.at(id), text) << id;
  }
  // The long directory is condensed to its control, its last folder kept.
  const auto shown = ShowDetails("CY", 0);
  const std::string dir = shown.at(1044);
  EXPECT_LT(dir.size(), longDir.size());
  EXPECT_NE(dir.find("..."), std::string::npos);
  EXPECT_EQ(dir.substr(dir.size() - 8), "/inbound");
}

TEST_F(CallerDetailsTest, APictureOfTheDialog) {
  Store({"ADA", int32_t(PelquinLocalTime(2026, 12, 20, 14, 30, 0)), 12, 30, 30, "/srv/host/ada", 1, 0, 1, 1, 17, 3,
         5, 9});
  std::vector<uint8_t> block(kConnectBlockSize, 0);
  le::SetText(block.data(), lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize, "ADA");
  line->SendMessage(WM_PQ_HOSTEVENT, 12, LPARAM(Block(block)));
  const std::string png = testenv::BinDir() + "/../caller-details.png";
  testenv::ModalStep step([&] {
    HWND dlg = FindWindow(nullptr, "Caller Details");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(PelquinSaveWindowImage(dlg, png.c_str()));
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  line->SendMessage(WM_PQ_HOSTEVENT, 102, 0);
  EXPECT_TRUE(std::filesystem::exists(png));
  std::printf("Caller Details: %s\n", png.c_str());
}

}  // namespace
