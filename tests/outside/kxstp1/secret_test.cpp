#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kxstp1_secret.h"
#include "profile_fixture.h"

namespace {

using SecretStoreTest = SetupProfileTest;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SecretStoreTest, SealsAndOpensWithAPrivateKeyFile) {
  char sealed[512];
  ASSERT_TRUE(SEALSECRET("s3cret pass", sealed, sizeof sealed));
  EXPECT_TRUE(ISSEALEDSECRET(sealed));
  EXPECT_EQ(std::strstr(sealed, "s3cret"), nullptr);
  for (const char* c = sealed; *c; ++c) EXPECT_TRUE(*c > ' ' && *c < 127) << "not printable";

  char plain[64];
  ASSERT_TRUE(GETSECRET(sealed, plain, sizeof plain));
  EXPECT_STREQ(plain, "s3cret pass");

  // A fresh nonce each time: the same secret never seals to the same text.
  char again[512];
  ASSERT_TRUE(SEALSECRET("s3cret pass", again, sizeof again));
  EXPECT_STRNE(sealed, again);

  struct stat st{};
  ASSERT_EQ(stat((ConfigDir() + "/secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(ConfigDir() + "/secret.key").find("s3cret"), std::string::npos);
}

TEST_F(SecretStoreTest, RefusesWhatItCannotOpen) {
  char sealed[512];
  ASSERT_TRUE(SEALSECRET("abc", sealed, sizeof sealed));
  char plain[64] = "x";

  struct Case {
    std::string text;
    bool opens;
  } cases[] = {
      {"", true},                              // nothing stored
      {"abc", false},                          // clear text is not taken as sealed
      {"pqs1:", false},                        // too short for a box
      {"pqs1:!!!!", false},                    // not base64
      {std::string(sealed, 8) + "AAAA", false},  // cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GETSECRET(c.text.c_str(), plain, sizeof plain), c.opens) << c.text;
    EXPECT_STREQ(plain, "");
  }

  // A flipped byte fails the box's check.
  std::string damaged = sealed;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(GETSECRET(damaged.c_str(), plain, sizeof plain));

  // Too small an output buffer is refused, not cut.
  char tiny[3];
  EXPECT_FALSE(GETSECRET(sealed, tiny, sizeof tiny));
  EXPECT_FALSE(SEALSECRET("abc", tiny, sizeof tiny));

  // Another key (a lost or replaced key file) opens nothing.
  std::filesystem::remove(ConfigDir() + "/secret.key");
  EXPECT_FALSE(GETSECRET(sealed, plain, sizeof plain));
}

TEST_F(SecretStoreTest, AKeyFileOthersCanReadIsNotUsed) {
  char sealed[512];
  ASSERT_TRUE(SEALSECRET("abc", sealed, sizeof sealed));
  ASSERT_EQ(chmod((ConfigDir() + "/secret.key").c_str(), 0644), 0);
  char plain[64];
  EXPECT_FALSE(GETSECRET(sealed, plain, sizeof plain));
  EXPECT_FALSE(SEALSECRET("abc", sealed, sizeof sealed));
}

}  // namespace
