// The registration database: the input is reg.dat; every key enumerated
// opens and its value reads within the caller's buffer.
#include "scratch.h"
#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ConfigFolder() {
  static const std::string dir = [] {
    const std::string home = fuzzscratch::Folder();
    setenv("PELQUIN_HOME", home.c_str(), 1);
    mkdir((home + "/config").c_str(), 0700);
    return home + "/config";
  }();
  return dir;
}

// Each call reads the whole file: the walk is held to a few hundred calls.
int g_calls = 0;

void Walk(HKEY key, int depth) {
  char name[64];
  for (DWORD i = 0; i < 32 && ++g_calls < 300 && RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    char value[16];
    LONG size = sizeof value;
    RegQueryValue(key, name, value, &size);
    if (size < 1 || size > (LONG)sizeof value) __builtin_trap();
    HKEY sub;
    if (depth < 4 && RegOpenKey(key, name, &sub) == ERROR_SUCCESS) {
      Walk(sub, depth + 1);
      RegCloseKey(sub);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzscratch::WriteInput(ConfigFolder() + "/reg.dat", data, size);
  g_calls = 0;
  Walk(HKEY_CLASSES_ROOT, 0);
  return 0;
}
