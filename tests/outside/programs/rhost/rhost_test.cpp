// The remote-host library as its callers load it: by the profile item,
// entries by mixed-case name.
#include "kxcmmn1.h"
#include "kxrhost1.h"
#include "programs_fixture.h"

#include <gtest/gtest.h>

namespace {

using IntFn = int (*)();
using RetrieveFn = int (*)(const char*);

TEST(RemoteHost, AnswersByTheRemoteAccessSettings) {
  HINSTANCE library = nullptr;
  // Zero is the success answer here, and the handle comes back through the first argument; the
  // FreeLibrary at the end gives it up.
  ASSERT_EQ(0u, KXLOADLIBRARY(&library, 34, 1));
  ASSERT_NE(nullptr, library);
  // GetProcAddress answers an untyped pointer, so each cast has to match the signature of the
  // entry, and a misspelt name gives null.
  auto send = reinterpret_cast<IntFn>(GetProcAddress(library, "HostSendFax"));
  auto sync = reinterpret_cast<IntFn>(GetProcAddress(library, "HostSyncLog"));
  auto retrieve = reinterpret_cast<RetrieveFn>(GetProcAddress(library, "HostRetrieve"));
  auto hangup = reinterpret_cast<IntFn>(GetProcAddress(library, "HostHangup"));
  ASSERT_TRUE(send && sync && retrieve && hangup);

  const struct {
    const char* number;
    const char* user;
    int result;
  } cases[] = {
      {"", "", RHOST_NOTCONFIGURED},
      {"5551234", "", RHOST_NOTCONFIGURED},
      {"", "guest", RHOST_NOTCONFIGURED},
      {"  ", "guest", RHOST_NOTCONFIGURED},
      {"5551234", "guest", RHOST_UNAVAILABLE},
  };
  // The library stays loaded through all cases, so it has to look at the settings on each call.
  // Two blanks count as no number.
  for (const auto& c : cases) {
    progtest::SetLong(41, c.number);
    progtest::SetShort(83, c.user);
    EXPECT_EQ(c.result, send()) << c.number << "/" << c.user;
    EXPECT_EQ(c.result, retrieve("REMOTE.PQX")) << c.number << "/" << c.user;
    EXPECT_EQ(0, sync());  // never connected
  }
  EXPECT_EQ(0, hangup());
  FreeLibrary(library);
}

}  // namespace
