// The fuzz targets whose readers take files: the input written to a file of
// a scratch folder of the run, on tmpfs where there is one (the writers
// sync their files).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzzscratch {

inline const std::string& Folder() {
  static const std::string dir = [] {
    char tmpl[64];
    std::snprintf(tmpl, sizeof tmpl, "%s/pelquin-fuzz-XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

// Writes the input as `path` and answers the path.
inline std::string WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace fuzzscratch
