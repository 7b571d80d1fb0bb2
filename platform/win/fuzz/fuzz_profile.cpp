// Profile (INI) files: the input is the file; every section and key listed
// reads, and a value written reads back as written.
#include "scratch.h"
#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A null section asks for the section names, a null key for the keys of one section. The answer is
// a run of zero-ended names closed by an empty one, so p steps by size() + 1: after "ab" it moves
// 3 bytes, and a zero there ends the list.
std::vector<std::string> Names(const char* section, const std::string& file) {
  static char list[1 << 16];
  GetPrivateProfileString(section, nullptr, "", list, sizeof list, file.c_str());
  std::vector<std::string> out;
  for (const char* p = list; *p; p += out.back().size() + 1) out.emplace_back(p);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzzscratch::WriteInput(fuzzscratch::Folder() + "/input.ini", data, size);
  char value[512];
  std::vector<std::string> sections = Names(nullptr, file);
  for (size_t i = 0; i < sections.size() && i < 64; ++i) {
    std::vector<std::string> keys = Names(sections[i].c_str(), file);
    for (size_t k = 0; k < keys.size() && k < 64; ++k) {
      GetPrivateProfileString(sections[i].c_str(), keys[k].c_str(), "", value, sizeof value, file.c_str());
      GetPrivateProfileInt(sections[i].c_str(), keys[k].c_str(), 0, file.c_str());
    }
  }
  // section may point into sections[0], so the vector has to stay unchanged until the last write
  // below.
  const char* section = sections.empty() ? "Fuzz" : sections[0].c_str();
  if (WritePrivateProfileString(section, "FuzzKey", "fuzz value", file.c_str())) {
    GetPrivateProfileString(section, "FuzzKey", "", value, sizeof value, file.c_str());
    if (std::string(value) != "fuzz value") __builtin_trap();
    // A null value removes the key, so the check leaves no FuzzKey behind.
    WritePrivateProfileString(section, "FuzzKey", nullptr, file.c_str());
  }
  return 0;
}
