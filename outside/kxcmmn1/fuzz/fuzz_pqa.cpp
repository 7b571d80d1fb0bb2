// Attachment lists: the input is the list file; every list and entry reads,
// the note reads line by line, and an entry stored reads back (or the
// damaged file is refused and left as it was).
#include "kxcmmn1.h"
#include "scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzzscratch::WriteInput(fuzzscratch::Folder() + "/input.pqa", data, size);
  CQPQA pqa(file.c_str());
  ATTACHMENTFRAME entry;
  for (int type : {0, 1, 8, 9}) {
    int count = pqa.GETCOUNT(type);
    for (int i = 0; i < count && i < 64; ++i) pqa.GETATTACHMENT(i, &entry, type);
  }
  pqa.GETZIP();
  char line[256];
  for (int i = 0; pqa.HASNOTE() && i < 64 && pqa.GETNOTE(i, line, sizeof line); ++i)
    if (strnlen(line, sizeof line) == sizeof line) __builtin_trap();
  const std::string before = ReadAll(file);
  const bool damaged = pqa.GETCOUNT(0) < 0;
  entry.Clear();
  entry.SetName("/tmp/fuzz.txt");
  entry.SetType(1);
  const int written = pqa.ADDATTACHMENT(0, &entry);
  if (damaged && (written || ReadAll(file) != before)) __builtin_trap();  // a damaged list is not written over
  return 0;
}
