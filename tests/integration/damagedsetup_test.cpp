// A damaged setup database: kxmain says so in a message box before anything
// else, keeps the file as it is, and goes on with the factory settings.
#include "programs_fixture.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(DamagedSetup, TheMainProgramTellsTheUserAndKeepsTheFile) {
  ASSERT_TRUE(PelquinEnsureFolders());
  const std::string db = std::string(PelquinSuiteDir()) + "/setup.db";
  const std::string damaged(8192, 'Z');
  testenv::WriteFile(db, damaged);
  progtest::Child main;
  ASSERT_TRUE(main.Start("kxmain"));
  // The box comes first, titled as the program.
  std::string dump;
  ASSERT_TRUE(progtest::WaitFor([&] {
    dump.clear();
    return FindWindow(nullptr, "Pelquin") &&
           testenv::Run({testenv::BinDir() + "/pqwin", "dump", "Pelquin"}, &dump) == 0 &&
           dump.find("setup database") != std::string::npos;
  }, 30000)) << dump;
  EXPECT_NE(dump.find(db), std::string::npos) << dump;
  EXPECT_NE(dump.find("factory settings"), std::string::npos) << dump;
  EXPECT_EQ(testenv::ReadFile(db), damaged);
  // OK: the program goes on (on the factory settings) and the file stays.
  EXPECT_EQ(testenv::Run({testenv::BinDir() + "/pqwin", "click", "Pelquin", "1"}), 0);
  EXPECT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, "KXVQ-Pelquin Main") != nullptr; }, 30000));
  EXPECT_TRUE(main.Running());
  EXPECT_EQ(testenv::ReadFile(db), damaged);
}

}  // namespace
