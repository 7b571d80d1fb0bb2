// A fresh suite folder, config folder and session for one benchmark run,
// in memory where the machine has it, so the disk does not set the pace.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "windows.h"

inline std::string MakeBenchHome(const char* name) {
  namespace fs = std::filesystem;
  const char* base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(base) + "/" + name + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) std::abort();
  std::string root = buf.data();
  setenv("PELQUIN_HOME", (root + "/home").c_str(), 1);
  setenv("PELQUIN_SESSION", (root + "/session").c_str(), 1);
  fs::create_directories(root + "/session");
  PelquinEnsureFolders();
  return root;
}
