// Attachment-list files, unique list names and copying files.
//
// The list file (little-endian):
//   0    "PQAL"
//   4    16-bit version (1)
//   6    16-bit entry count
//   8    zip archive name (260 bytes)
//   268  32-bit length of the note
//   272  the entries, 288 bytes each, in file order
//   ...  the note's bytes
//   end  32-bit CRC-32 of every byte before it
// A file whose sizes or check do not agree is damaged and refused whole.
#include "kxcmmn1.h"
#include "kxstp1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

namespace pqa {

std::string GetText(const uint8_t* b, size_t at, size_t size) { return le::GetText(b, at, size); }

// The size counts the closing zero, so a 260-byte field takes at most 259 characters. A null text
// counts as empty and fits.
bool SetText(uint8_t* b, size_t at, size_t size, const char* text) {
  // A text that does not fit leaves the field as it was.
  if ((text ? std::strlen(text) : 0) >= size) return false;
  return le::SetText(b, at, size, text);
}

}  // namespace pqa

namespace {

constexpr char kMagic[4] = {'P', 'Q', 'A', 'L'};
constexpr uint16_t kVersion = 1;
constexpr size_t kZipAt = 8, kZipSize = 260, kNoteLenAt = 268, kEntriesAt = 272;
// Must stay within what the 16-bit count field can hold. With kMaxNote it also bounds the file
// ReadWhole accepts: 272 + 4096 * 288 + 65536 + 4 = 1245460 bytes.
constexpr size_t kMaxEntries = 4096;
constexpr size_t kMaxNote = 64 * 1024;

// The reflected CRC-32, taken a byte at a time through a table built on the first call. The
// all-ones start and the final inversion are part of the file format: change either and every list
// already saved reads as damaged.
uint32_t Crc32(const uint8_t* p, size_t n) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

struct ListData {
  std::vector<ATTACHMENTFRAME> entries;
  std::string zip;
  std::string note;
};

// Writers start an empty list on Missing but refuse Damaged, so the two must not be merged.
// GETCOUNT also tells them apart, as 0 and -1.
enum class Load { Ok, Missing, Damaged };

// Sets `missing` only when no such file exists. Any other failure leaves it false, which LoadList
// turns into Damaged, so a file that is there but cannot be read is not replaced by a new list.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, bool& missing) {
  missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    return false;
  }
  struct stat st;
  // The size limit is tested before the buffer is made, so an oversized file costs no memory.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            uint64_t(st.st_size) <= kEntriesAt + kMaxEntries * pqa::FrameSize + kMaxNote + 4;
  if (ok) {
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
      const ssize_t n = read(fd, out.data() + done, out.size() - done);
      // An interrupted read is tried again; an end of file before the expected size means the file
      // shrank meanwhile, and counts as failure.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += size_t(n);
    }
  }
  close(fd);
  return ok;
}

// Fills the list only after every check has passed, so any result but Ok leaves it empty. Store,
// SETZIP and SETNOTE rely on that when they build a new list after Missing.
Load LoadList(const std::string& path, ListData& list) {
  list = ListData{};
  if (path.empty()) return Load::Missing;
  std::vector<uint8_t> b;
  bool missing = false;
  if (!ReadWhole(path, b, missing)) return missing ? Load::Missing : Load::Damaged;
  if (b.empty()) return Load::Ok;  // a name reserved, nothing written yet
  // The shortest written list is 276 bytes, the fixed part and the check. Testing this first keeps
  // the fixed-position reads below inside the buffer.
  if (b.size() < kEntriesAt + 4 || std::memcmp(b.data(), kMagic, 4) != 0 || pqa::Get16(b.data(), 4) != kVersion)
    return Load::Damaged;
  const size_t count = pqa::Get16(b.data(), 6);
  const size_t noteLen = pqa::Get32(b.data(), kNoteLenAt);
  if (count > kMaxEntries || noteLen > kMaxNote) return Load::Damaged;
  // Two entries and a 10-byte note make 272 + 576 + 10 + 4 = 862 bytes, with the check at 858
  // covering bytes 0 to 857.
  const size_t total = kEntriesAt + count * pqa::FrameSize + noteLen + 4;
  if (b.size() != total) return Load::Damaged;
  if (Crc32(b.data(), total - 4) != pqa::Get32(b.data(), total - 4)) return Load::Damaged;
  list.zip = pqa::GetText(b.data(), kZipAt, kZipSize);
  list.entries.resize(count);
  for (size_t i = 0; i < count; ++i)
    std::memcpy(list.entries[i].bytes, b.data() + kEntriesAt + i * pqa::FrameSize, pqa::FrameSize);
  list.note.assign(reinterpret_cast<const char*>(b.data()) + kEntriesAt + count * pqa::FrameSize, noteLen);
  return Load::Ok;
}

// Builds the whole file in memory and writes it in one call at the end, so a refused count, note
// or zip name leaves the stored list untouched.
bool SaveList(const std::string& path, const ListData& list) {
  if (path.empty() || list.entries.size() > kMaxEntries || list.note.size() > kMaxNote) return false;
  const size_t count = list.entries.size();
  std::vector<uint8_t> b(kEntriesAt + count * pqa::FrameSize + list.note.size() + 4, 0);
  std::memcpy(b.data(), kMagic, 4);
  pqa::Set16(b.data(), 4, kVersion);
  pqa::Set16(b.data(), 6, uint16_t(count));
  if (!pqa::SetText(b.data(), kZipAt, kZipSize, list.zip.c_str())) return false;
  pqa::Set32(b.data(), kNoteLenAt, uint32_t(list.note.size()));
  for (size_t i = 0; i < count; ++i)
    std::memcpy(b.data() + kEntriesAt + i * pqa::FrameSize, list.entries[i].bytes, pqa::FrameSize);
  if (!list.note.empty()) std::memcpy(b.data() + kEntriesAt + count * pqa::FrameSize, list.note.data(), list.note.size());
  // Must come last, since the check covers everything set above.
  pqa::Set32(b.data(), b.size() - 4, Crc32(b.data(), b.size() - 4));
  return WriteFileAtomically(path, b.data(), b.size());
}

// List 0 holds everything except header and cover pages; any other list number is itself the one
// type it holds.
bool InList(int type, int listType) {
  if (listType == 0) return type != ATTACH_HEADERPAGE && type != ATTACH_COVERPAGE;
  return type == listType;
}
// The list an entry of this type belongs to.
int ListOf(int type) { return (type == ATTACH_HEADERPAGE || type == ATTACH_COVERPAGE) ? type : 0; }

// File position of entry `index` of a list, or -1.
long Position(const ListData& list, int index, int listType) {
  // The index counts only entries of the wanted list. With a cover page followed by two ordinary
  // files, index 1 of list 0 is file position 2.
  if (index < 0) return -1;
  int seen = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    if (!InList(list.entries[i].Type(), listType)) continue;
    if (seen++ == index) return long(i);
  }
  return -1;
}

// Puts an entry at `index` of its list, or at the end when there is none.
bool Store(const std::string& path, int index, const ATTACHMENTFRAME& entry) {
  // Reads, changes and rewrites the whole file. A missing list starts empty, so the first entry
  // stored creates the file.
  ListData list;
  const Load rc = LoadList(path, list);
  if (rc == Load::Damaged) return false;  // never written over: it may still be mended
  const long at = Position(list, index, ListOf(entry.Type()));
  if (at >= 0) list.entries[size_t(at)] = entry;
  else list.entries.push_back(entry);
  return SaveList(path, list);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  if (path.empty() || size > 0xFFFFFFFFu) return false;
  return PelquinReplaceFile(path.c_str(), data, DWORD(size)) != FALSE;
}

// ---- CQPQA -----------------------------------------------------------------------

CQPQA::CQPQA() = default;
// Only the name is kept. Each call that reads or changes the list loads the file afresh, so
// nothing is cached between calls and an index is good only while the file stays unchanged.
CQPQA::CQPQA(const char* file) : file_(file ? file : "") {}

void CQPQA::SETFILENAME(const char* file) { file_ = file ? file : ""; }

// Returns 1 and fills the entry, or returns 0 and leaves it alone.
int CQPQA::GETATTACHMENT(int index, ATTACHMENTFRAME* entry, int listType) {
  if (!entry) return 0;
  ListData list;
  if (LoadList(file_, list) != Load::Ok) return 0;
  const long at = Position(list, index, listType);
  if (at < 0) return 0;
  *entry = list.entries[size_t(at)];
  return 1;
}

// Here `count` is one-based: with two ordinary files stored, 3 appends a third and 2 replaces the
// second. Zero gives index -1, which also appends.
int CQPQA::ADDATTACHMENT(int count, const char* file, int type, int flag) {
  if (!file || !*file || type < 0 || type > 0xFFFF) return 0;
  ATTACHMENTFRAME e;
  e.Clear();
  if (!e.SetName(file)) return 0;  // a cut path would name another file
  e.SetType(type);
  // The size is recorded only on request, capped at 0xFFFFFFFF for larger files. A file that
  // cannot be examined is still added.
  if (flag) {
    struct stat st;
    if (stat(file, &st) == 0) e.SetSize(st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(st.st_size));
  }
  return Store(file_, count - 1, e) ? 1 : 0;
}

int CQPQA::ADDATTACHMENT(int index, const ATTACHMENTFRAME* entry) {
  if (!entry) return 0;
  return Store(file_, index, *entry) ? 1 : 0;
}

// Gives 0 for a list not made yet and -1 for a damaged one, so callers must test for a negative
// count.
int CQPQA::GETCOUNT(int listType) {
  ListData list;
  const Load rc = LoadList(file_, list);
  if (rc == Load::Damaged) return -1;
  int n = 0;
  for (const auto& e : list.entries) n += InList(e.Type(), listType) ? 1 : 0;
  return n;
}

// The pointer refers to this object's own string and lasts until the next GETZIP or
// MAKEZIPFILENAME. An empty result means either no zip name or an unreadable list.
const char* CQPQA::GETZIP() {
  ListData list;
  zip_.clear();
  if (LoadList(file_, list) == Load::Ok) zip_ = list.zip;
  return zip_.c_str();
}

int CQPQA::SETZIP(const char* zipName) {
  ListData list;
  if (LoadList(file_, list) == Load::Damaged) return 0;
  const std::string z = zipName ? zipName : "";
  if (z.size() >= kZipSize) return 0;
  list.zip = z;
  return SaveList(file_, list) ? 1 : 0;
}

// Only proposes a name; SETZIP is what stores one. A dot counts as an extension only after the
// last slash: "/a.b/LIST.PQA" and "/a.b/LIST" both give "/a.b/LIST.ZIP".
const char* CQPQA::MAKEZIPFILENAME() {
  zip_ = file_;
  const size_t slash = zip_.rfind('/');
  const size_t dot = zip_.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) zip_.resize(dot);
  if (!zip_.empty()) zip_ += ".ZIP";
  if (zip_.size() >= kZipSize) zip_.clear();
  return zip_.c_str();
}

int CQPQA::HASNOTE() {
  ListData list;
  if (LoadList(file_, list) != Load::Ok) return 0;
  return list.note.empty() ? 0 : 1;
}

int CQPQA::GETNOTE(int line, char* text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  ListData list;
  if (line < 0 || LoadList(file_, list) != Load::Ok || list.note.empty()) return 0;
  size_t from = 0;
  for (int i = 0; i < line; ++i) {
    const size_t nl = list.note.find('\n', from);
    if (nl == std::string::npos) return 0;
    from = nl + 1;
  }
  if (from >= list.note.size()) return 0;  // the note's final line end starts no line
  size_t to = list.note.find('\n', from);
  if (to == std::string::npos) to = list.note.size();
  std::string s = list.note.substr(from, to - from);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  // A line longer than the buffer is cut, and the next line number does not continue it.
  const size_t n = std::min(s.size(), size_t(size) - 1);
  std::memcpy(text, s.data(), n);
  text[n] = 0;
  return 1;
}

// Null or empty text removes the note. One over 64 KB is refused by SaveList, and the old note
// stays.
int CQPQA::SETNOTE(const char* text) {
  ListData list;
  if (LoadList(file_, list) == Load::Damaged) return 0;
  list.note = text ? text : "";
  return SaveList(file_, list) ? 1 : 0;
}

// ---- Names and copies ------------------------------------------------------------

char* MAKEPQAFILENAME(char* out, size_t size) {
  if (!out || size == 0) return nullptr;
  out[0] = 0;
  CQSETUPPROFILE profile;
  char home[MAX_PATH] = "", dbFolder[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(0), home, sizeof home);
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(2), dbFolder, sizeof dbFolder);
  const std::string folder = JOINPATH(home, dbFolder);
  if (folder.empty()) return nullptr;
  // The database folder of a fresh suite may not be made yet.
  std::string partial;
  // Runs one step past the end so that the last folder is made too: "/a/b" makes "/a", then
  // "/a/b". Results are ignored because existing folders fail here as well; a folder that is
  // really lacking shows up at the open below.
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i == folder.size() || (folder[i] == '/' && i > 0)) {
      partial = folder.substr(0, i);
      mkdir(partial.c_str(), 0755);
    }
  }
  static thread_local std::mt19937 rng(
      uint32_t(std::random_device{}()) ^ uint32_t(getpid()) ^
      uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.PQA", unsigned(rng()));
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    // Tested before the file is made, so a caller's short buffer leaves no stray file behind.
    if (path.size() >= size) return nullptr;
    // Made exclusively, so two programs never get the same name.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a name clash is worth another random name; any other error ends the search.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    // The empty file stays behind to hold the name, and LoadList reads it as an empty list.
    close(fd);
    std::memcpy(out, path.c_str(), path.size() + 1);
    return out;
  }
  return nullptr;
}

// Copies into a temporary file and gives it the target name only when complete, so a failed copy
// never leaves a partial target.
BOOL _KXCOPYFILE(const char* from, const char* to, HWND, int, int, int replace) {
  if (!from || !to || !*from || !*to) return FALSE;
  const int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return FALSE;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return FALSE;
  }
  // The temporary file sits beside the target because rename and link work only within one file
  // system.
  std::string tmp = std::string(to) + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  const int out = mkstemp(name.data());
  if (out < 0) {
    close(in);
    return FALSE;
  }
  bool ok = true;
  std::vector<uint8_t> buf(1 << 20);
  while (ok) {
    const ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // A write may take fewer bytes than offered, so the rest is offered again.
    for (ssize_t w = 0; ok && w < n;) {
      const ssize_t m = write(out, buf.data() + w, size_t(n - w));
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) ok = false;
      else w += m;
    }
  }
  close(in);
  // The data is flushed before the name is given, so a crash does not leave the target name on
  // unwritten contents.
  if (ok && fsync(out) != 0) ok = false;
  if (fchmod(out, 0600) != 0) ok = false;  // the suite's copies are its user's alone
  if (close(out) != 0) ok = false;
  if (ok) {
    // Without `replace` the copy only takes a name that is free: link fails
    // on an existing target, where rename would replace it.
    if (replace) ok = rename(name.data(), to) == 0;
    else ok = link(name.data(), to) == 0;
  }
  // After a successful link the temporary name is a second name for the same file and must go;
  // after a successful rename it no longer exists.
  if (!ok || !replace) unlink(name.data());
  return ok ? TRUE : FALSE;
}
