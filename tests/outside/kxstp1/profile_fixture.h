// Each case gets a suite folder of its own, so that what one case stores or
// breaks is not seen by the next; programs it starts inherit the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testenv.h"

class SetupProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("PELQUIN_HOME");
    oldHome_ = old ? old : "";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    home_ = testenv::Root() + "/" + name;  // not made: the store must make it
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);  // left by an earlier repeat
    setenv("PELQUIN_HOME", home_.c_str(), 1);
  }
  void TearDown() override { setenv("PELQUIN_HOME", oldHome_.c_str(), 1); }

  std::string SuiteDir() const { return home_ + "/data"; }
  std::string ConfigDir() const { return home_ + "/config"; }
  std::string Tool() const { return testenv::BinDir() + "/kxprofile"; }

  std::string home_;

 private:
  std::string oldHome_;
};
