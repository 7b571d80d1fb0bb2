// "dunzip": one member of an archive into a folder; the file appears only
// once it was read whole with a good CRC.
#include "kxzip.h"

#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Reduces the requested name to its last component, finds that member and streams it into a
// temporary file in the destination folder, renamed to the target only after reading and both
// closes succeed. Once copying starts, failures meet in one result, so a single cleanup path
// serves them.
void Report(const KXUNZIPBLOCK* b, const std::string& text) {
  if (b->message) b->message(b->messageUser, text.c_str());
}

}  // namespace

extern "C" int dunzip(KXUNZIPBLOCK* b) {
  if (!b || b->size != sizeof(KXUNZIPBLOCK) || b->function != KXUNZIP_EXTRACT || !b->archive || !b->file ||
      !b->directory)
    return 1;
  // The member's bare name: nothing of it can lead out of the folder.
  std::string name = b->file;
  // Both separators count: "..\docs/a.txt" becomes "a.txt", while "docs/" leaves an empty name and
  // answers 4.
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return 4;
  int error = 0;
  zip_t* z = zip_open(b->archive, ZIP_RDONLY, &error);
  if (!z) {
    Report(b, std::string("Cannot open ") + b->archive);
    return 2;
  }
  // Folders and case are ignored here, yet the output keeps the caller's spelling: "readme.txt"
  // can match "docs/README.TXT".
  zip_int64_t index = zip_name_locate(z, name.c_str(), ZIP_FL_NODIR | ZIP_FL_NOCASE);
  zip_stat_t st;
  if (index < 0 || zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0) {
    Report(b, name + " is not in " + b->archive);
    zip_discard(z);
    return 4;
  }
  zip_file_t* in = zip_fopen_index(z, zip_uint64_t(index), 0);
  std::string dir = b->directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string target = dir + name;
  // Sharing the target's folder keeps the later rename within one filesystem.
  std::string temp = dir + "." + name + ".XXXXXX";
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back(0);
  int fd = in ? mkstemp(tmpl.data()) : -1;
  if (fd < 0) {
    Report(b, std::string("Cannot write in ") + b->directory);
    if (in) zip_fclose(in);
    zip_discard(z);
    return 3;
  }
  int result = 0;
  std::vector<char> buf(65536);
  zip_uint64_t done = 0;
  for (;;) {
    zip_int64_t n = zip_fread(in, buf.data(), buf.size());
    if (n < 0) {
      result = 5;
      break;
    }
    if (n == 0) break;
    if (write(fd, buf.data(), size_t(n)) != n) {
      result = 3;
      break;
    }
    done += zip_uint64_t(n);
    // 50 of 200 bytes gives 25; an unknown or zero size gives 100.
    uint32_t percent = (st.valid & ZIP_STAT_SIZE) && st.size ? uint32_t(done * 100 / st.size) : 100;
    if (b->progress && b->progress(0, percent, 0)) {
      result = 6;
      break;
    }
  }
  // An earlier result is kept; closing can still reveal a delayed error.
  if (zip_fclose(in) != 0 && result == 0) result = 5;
  if (close(fd) != 0 && result == 0) result = 3;
  zip_discard(z);
  if (result == 0 && rename(tmpl.data(), target.c_str()) != 0) result = 3;
  // A stop (6) removes the partial file without a message.
  if (result != 0) {
    unlink(tmpl.data());
    if (result == 5) Report(b, name + " in " + b->archive + " is damaged");
    else if (result == 3) Report(b, "Cannot write " + target);
  }
  return result;
}
