// The terminal's Setup menu opens Terminal Setup from the setup library, and
// a person working it from outside (pqwin) changes the configuration file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "kxstdg1.h"
#include "kxtset1.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "suitehelpers.h"
#include "testenv.h"
#include "windows.h"

namespace {

constexpr int kSetupTerminal = 32775;  // the terminal frame's Setup, Terminal

int Pqwin(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::vector<std::string> argv{testenv::BinDir() + "/pqwin"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testenv::Run(argv, out);
}

std::string Key(const char* section, const char* key) {
  char value[64] = "";
  GetPrivateProfileString(section, key, "", value, sizeof value, TermConfigPath().c_str());
  return value;
}

TEST(TerminalSetupFromTheTerminal, TheSetupMenuOpensItAndOkWritesTheConfiguration) {
  PelquinEnsureFolders();
  progtest::SetNum(0, 0);  // not the first run
  progtest::Child term;
  ASSERT_TRUE(term.Start("pqterm"));
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, "Pelquin Terminal") != nullptr; }, 30000));
  ASSERT_EQ(Pqwin({"command", "Pelquin Terminal", std::to_string(kSetupTerminal)}), 0);
  ASSERT_EQ(Pqwin({"wait", KXSTDG_TERMINAL_TITLE, "30"}), 0) << "no Terminal Setup";
  std::string page;
  EXPECT_EQ(Pqwin({"dump", KXSTDG_TERMINAL_TITLE}, &page), 0);
  EXPECT_NE(page.find("1437\tCOMBOBOX"), std::string::npos) << page;
  EXPECT_NE(page.find("1525\tBUTTON\tdisabled\t&Default"), std::string::npos) << "\"Default\" is shown\n" << page;
  EXPECT_EQ(Pqwin({"check", KXSTDG_TERMINAL_TITLE, "1424", "1"}), 0);  // local echo
  // New..., a name, OK: the new configuration is listed and chosen.
  EXPECT_EQ(Pqwin({"press", KXSTDG_TERMINAL_TITLE, "1442"}), 0);
  ASSERT_EQ(Pqwin({"wait", KXSTDG_NEWTERMINAL_TITLE, "30"}), 0) << "no New Terminal";
  EXPECT_EQ(Pqwin({"text", KXSTDG_NEWTERMINAL_TITLE, "1539", "BBS"}), 0);
  EXPECT_EQ(Pqwin({"click", KXSTDG_NEWTERMINAL_TITLE, "1"}), 0);
  EXPECT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, KXSTDG_NEWTERMINAL_TITLE) == nullptr; }, 20000));
  EXPECT_TRUE(progtest::WaitFor([&] {
    Pqwin({"dump", KXSTDG_TERMINAL_TITLE}, &page);
    return page.find("1437\tCOMBOBOX\tselected=0 count=2\tBBS") != std::string::npos;
  }, 20000)) << page;
  EXPECT_EQ(Pqwin({"click", KXSTDG_TERMINAL_TITLE, "1"}), 0);
  EXPECT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, KXSTDG_TERMINAL_TITLE) == nullptr; }, 20000));
  EXPECT_TRUE(progtest::WaitFor([] { return Key("Default", "LocalEcho") == "1"; }, 20000));
  EXPECT_EQ(Key("Config", "Config0"), "Default");
  EXPECT_EQ(Key("Config", "Config1"), "BBS");
  EXPECT_EQ(Key("BBS", "LocalEcho"), "1") << "New takes the settings of the first configuration";
  EXPECT_TRUE(term.Running()) << "the terminal took the new settings and goes on";
  term.Kill();
  suite::KillDescendants();
}

}  // namespace
