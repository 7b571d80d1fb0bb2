// A remote-host library for the tests: each entry leaves a line in
// $PQ_RHOST_LOG; Sync answers connected while $PQ_RHOST_CONNECTED is "1".
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void Log(const char* what, const char* name = nullptr) {
  const char* path = std::getenv("PQ_RHOST_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, name ? "%s %s\n" : "%s\n", what, name);
    std::fclose(f);
  }
}
}  // namespace

extern "C" {
int HostSyncLog() {
  Log("sync");
  const char* c = std::getenv("PQ_RHOST_CONNECTED");
  return c && std::strcmp(c, "1") == 0 ? 1 : 0;
}
int HostRetrieve(const char* name) {
  Log("retrieve", name ? name : "(null)");
  return 0;
}
int HostHangup() {
  Log("hangup");
  return 0;
}
}
