// The host users: the Users page of Host Setup over the host-user table, its
// dialogs, and the table's passwords (kept only as salted hashes).
#include <gtest/gtest.h>

#include <filesystem>

#include "kxdbf1_host.h"
#include "setuplib.h"
#include "testenv.h"
#include "widgets.h"

namespace fs = std::filesystem;

namespace {

using namespace setuptest;

class HostUsersTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    char path[260] = "";
    ASSERT_TRUE(MAKEDBFPATH(ESHORT_HOSTUSERTABLE, path));
    table = path;
    fs::remove(table);
    uploads = testenv::MakeTempDir("hostuploads");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)44, uploads.c_str());
    profile_.SETPROFILE((ESETUPNUMITEMS)48, 1UL);
    profile_.SETPROFILE(ESHORT_CONFIRMDELETE, "n");
  }
  std::vector<std::string> Names() {
    HOSTUSERDBF t(table.c_str(), 1);
    std::vector<std::string> names;
    if (t.OPEN() != 1) return names;
    HOSTUSERRECORDFRAME r;
    for (long i = 0; t.GETRECORDFROMOFFSET(&r, i, 1, HOSTUSERINDEX_NAME); ++i) names.push_back(r.Name());
    return names;
  }
  // Adds a user through New on the Users page.
  std::string AddUser(HWND sheet, const char* name, const char* password) {
    std::string text;
    testenv::ModalStep fill([&] {
      HWND dlg = FindWindow(nullptr, "Add New User");
      if (!dlg) return;
      std::string before;
      PelquinLastMessageBox(&before, nullptr, nullptr);
      SetText(dlg, 1031, name);
      SetText(dlg, 1030, password);
      PelquinSetMessageBoxAnswer(IDOK);
      Press(dlg, IDOK);
      PelquinLastMessageBox(&text, nullptr, nullptr);
      // A refused entry leaves the dialog open: the user gives up.
      if (text != before) Press(dlg, IDCANCEL);
      else text.clear();
    });
    Press(Page(sheet), 1036);
    return text;
  }
  std::string table, uploads;
};

TEST_F(HostUsersTest, NewUsersGetAHashedPasswordAndTheDefaultUserNone) {
  const char* password = "Pq7!tulip";
  long rows = 0;
  std::string refusedName, refusedPassword;
  WORD r = Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    AddUser(sheet, "alice", password);
    refusedName = AddUser(sheet, " x", "whatever1");
    refusedPassword = AddUser(sheet, "bob", "");
    rows = (long)SendMessage(Item(Page(sheet), 904), HGM_GETROWCOUNT, 0, 0);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(refusedName, "Invalid User Name");
  EXPECT_EQ(refusedPassword, "Invalid Password") << "passwords are required of new users";
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{" Default User", "alice"})) << "changes survive Cancel";
  HOSTUSERDBF t(table.c_str(), 1);
  ASSERT_EQ(t.OPEN(), 1);
  EXPECT_EQ(t.CHECKPASSWORD("alice", password), 1);
  EXPECT_EQ(t.CHECKPASSWORD("alice", "Pq7!tulips"), 0);
  EXPECT_EQ(t.CHECKPASSWORD(" Default User", ""), 0) << "the default user has no password";
  EXPECT_EQ(t.CHECKPASSWORD(" Default User", "tiramisu"), 0);
  for (auto& [path, bytes] : Snapshot()) {
    EXPECT_EQ(bytes.find(password), std::string::npos) << path;
    EXPECT_EQ(bytes.find("tiramisu"), std::string::npos) << path;
  }
}

TEST_F(HostUsersTest, DeleteTakesTheSelectedRowsButNeverTheFirst) {
  std::string message;
  Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    for (const char* n : {"carol", "dave", "erin"}) AddUser(sheet, n, "Secret12");
    HWND grid = Item(Page(sheet), 904);
    // Nothing selected: nothing goes.
    SendMessage(grid, HGM_SETSELSTART, 0, MAKELPARAM(0, HG_NOROW16));
    SendMessage(grid, HGM_SETSELEND, 0, MAKELPARAM(0, HG_NOROW16));
    Press(Page(sheet), 903);
    // Row 0 alone is refused.
    SendMessage(grid, HGM_SETSELSTART, 0, MAKELPARAM(0, 0));
    SendMessage(grid, HGM_SETSELEND, 0, MAKELPARAM(0, 0));
    PelquinSetMessageBoxAnswer(IDOK);
    Press(Page(sheet), 903);
    PelquinLastMessageBox(&message, nullptr, nullptr);
    // Rows 0 to 2: the default user stays.
    SendMessage(grid, HGM_SETSELEND, 0, MAKELPARAM(0, 2));
    Press(Page(sheet), 903);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(message, "Default User cannot be deleted");
  EXPECT_EQ(Names(), (std::vector<std::string>{" Default User", "erin"}));
}

TEST_F(HostUsersTest, PrintingListsTheUsersWithoutPasswords) {
  if (!testenv::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is needed";
  const std::string pdf = testenv::MakeTempDir("hostprint") + "/users.pdf";
  WriteProfileString("windows", "device", ("PDF:" + pdf + ",pdf,FILE:").c_str());
  Run("DoHostSetupDlgModal", KXSTDG_HOST_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    AddUser(sheet, "frank", "Zebra#77");
    HWND grid = Item(Page(sheet), 904);
    SendMessage(grid, HGM_SETSELSTART, 0, MAKELPARAM(0, HG_NOROW16));
    Press(Page(sheet), 905);
    Press(sheet, IDCANCEL);
  });
  ASSERT_TRUE(fs::exists(pdf));
  std::string text;
  ASSERT_EQ(testenv::Run({"pdftotext", pdf, "-"}, &text), 0);
  EXPECT_NE(text.find("Default"), std::string::npos) << text;
  EXPECT_NE(text.find("frank"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zebra#77"), std::string::npos);
}

TEST(HostUserTable, NamesAreUniqueAndPasswordsNeverInTheFrame) {
  const std::string path = testenv::MakeTempDir("hosttable") + "/HOSTUSER.DBF";
  HOSTUSERDBF t(path.c_str(), 3);
  ASSERT_EQ(t.OPEN(), 1);
  HOSTUSERRECORDFRAME r;
  r.Clear();
  r.SetName("gina");
  r.SetText(hur::PasswordAt, hur::PasswordSize, "inframe");
  ASSERT_EQ(t.CREATERECORD(&r), 1);
  EXPECT_EQ(t.CREATERECORD(&r), 0) << "a name already held";
  EXPECT_EQ(t.HASPASSWORD("gina"), 0) << "the frame's password field is not stored";
  ASSERT_EQ(t.SETPASSWORD("gina", "Apple-9"), 1);
  HOSTUSERRECORDFRAME got;
  got.Clear();
  got.SetName("gina");
  ASSERT_EQ(t.GETMATCHEDRECORD(&got, HOSTUSERINDEX_NAME), 1);
  EXPECT_EQ(got.Text(hur::PasswordAt, hur::PasswordSize), "");
  got.Set16(hur::LogonsAt, 4);
  ASSERT_EQ(t.UPDATERECORD(&got), 1);
  EXPECT_EQ(t.CHECKPASSWORD("gina", "Apple-9"), 1) << "an update keeps the password";
  EXPECT_EQ(t.CHECKPASSWORD("gin", "Apple-9"), 0);
  EXPECT_EQ(t.SETPASSWORD("gina", ""), 1);
  EXPECT_EQ(t.CHECKPASSWORD("gina", ""), 0);
  EXPECT_EQ(testenv::ReadFile(path).find("Apple-9"), std::string::npos);
}

}  // namespace
