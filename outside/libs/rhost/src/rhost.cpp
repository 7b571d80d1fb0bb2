/*
 * Answers send and retrieve requests from the stored settings alone: both go through Status(),
 * which reads the profile again on each call, so nothing is kept here between calls.
 */
#include "kxrhost1.h"

#include "kxstp1.h"

namespace rhost {

bool Configured() {
  CQSETUPPROFILE profile;
  char number[64] = "", user[32] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(41), number, sizeof number);
  profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(83), user, sizeof user);
  // Spaces and tabs alone count as blank, as does an empty string.
  auto blank = [](const char* s) {
    for (; *s; ++s)
      if (*s != ' ' && *s != '\t') return false;
    return true;
  };
  return !blank(number) && !blank(user);
}

int Status() { return Configured() ? RHOST_UNAVAILABLE : RHOST_NOTCONFIGURED; }

}  // namespace rhost

extern "C" {
int HostSendFax() { return rhost::Status(); }
// Never connected: the log manager's Hangup stays disabled.
int HostSyncLog() { return 0; }
int HostRetrieve(const char*) { return rhost::Status(); }
int HostHangup() { return RHOST_OK; }
}
