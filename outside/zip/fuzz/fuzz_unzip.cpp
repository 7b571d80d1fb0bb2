// Archives on any input: each member is taken out under its bare name into
// a folder of its own (nothing lands beside it), and now and then a file is
// added to a copy of the archive and taken out again whole.
#include "kxzip.h"
#include "scratch.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void OnMessage(uintptr_t user, const char* text) {
  Check(text != nullptr);
  ++*reinterpret_cast<int*>(user);
}

int Extract(const std::string& archive, const char* member, const std::string& folder, int* messages) {
  KXUNZIPBLOCK b{};
  uint8_t area[168] = {};
  b.size = sizeof b;
  b.function = KXUNZIP_EXTRACT;
  b.archive = archive.c_str();
  b.area = area;
  b.file = member;
  b.directory = folder.c_str();
  b.value60 = 1;
  b.message = OnMessage;
  b.messageUser = reinterpret_cast<uintptr_t>(messages);
  b.value78 = 2;
  return dunzip(&b);
}

std::string Slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string scratch = fuzzscratch::Folder();
  const std::string out = scratch + "/out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directory(out, ec);
  const std::string archive = fuzzscratch::WriteInput(scratch + "/in.zip", data, size);
  int messages = 0;
  bool hasAdded = false;  // a member the added file's name finds (case and folders aside)
  if (zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, nullptr)) {
    hasAdded = zip_name_locate(z, "add.txt", ZIP_FL_NODIR | ZIP_FL_NOCASE) >= 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n && i < 8; ++i) {
      const char* name = zip_get_name(z, zip_uint64_t(i), 0);
      if (!name) continue;
      const int r = Extract(archive, name, out, &messages);
      Check(r >= 0 && r <= 6);
    }
    zip_discard(z);
  }
  Check(Extract(archive, "../escape", out, &messages) != 0 || fs::exists(out + "/escape"));
  // Nothing but bare names in the folder, and nothing beside it.
  for (const auto& e : fs::directory_iterator(out, ec)) Check(e.path().parent_path() == fs::path(out));
  for (const auto& e : fs::directory_iterator(scratch, ec)) {
    const std::string name = e.path().filename().string();
    Check(name == "out" || name == "in.zip" || name == "copy.zip" || name == "add.txt");
  }
  // Adding rewrites the archive: only some inputs.
  if (size < 2 || data[size - 1] % 8 != 0) return 0;
  const std::string copy = scratch + "/copy.zip", file = scratch + "/add.txt";
  fs::copy_file(archive, copy, fs::copy_options::overwrite_existing, ec);
  const std::string text(data, data + std::min<size_t>(size, 300));
  fuzzscratch::WriteInput(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  KXZIPBLOCK b{};
  b.size = sizeof b;
  b.function = KXZIP_ADD;
  b.archive = copy.c_str();
  b.file = file.c_str();
  b.value28 = 1;
  b.value32 = 5;
  b.value92 = 1;
  b.message = OnMessage;
  b.messageUser = reinterpret_cast<uintptr_t>(&messages);
  b.value110 = 2;
  const int r = dzip(&b);
  Check(r == 0 || r == 3);
  if (r == 0 && !hasAdded) {
    fs::remove(out + "/add.txt", ec);
    Check(Extract(copy, "add.txt", out, &messages) == 0);
    Check(Slurp(out + "/add.txt") == text);
  }
  return 0;
}
