// The whole job: every document of the attachment list to a fax file in the
// database folder, recorded in the list for the main program.
#include "kxxfer1.h"

#include "kxcmmn1.h"
#include "kxstp1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>

namespace xfer {

namespace {

// The cover page's file: the main program knows a cover page by this name
// with its line number, and only line 0 sends faxes.
constexpr const char* kCoverName = "COVER0.PQX";

std::string Text(const uint8_t* b, size_t at, size_t size) { return pqa::GetText(b, at, size); }

std::string DatabaseFolder() {
  CQSETUPPROFILE profile;
  char home[MAX_PATH] = "", db[MAX_PATH] = "";
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(0), home, sizeof home);
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(2), db, sizeof db);
  return JOINPATH(home, db);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A new file name in the folder, made empty so no other job takes it.
std::string NewShortName(const std::string& folder) {
  static thread_local std::mt19937 rng(uint32_t(std::random_device{}()) ^ uint32_t(getpid()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%08X.PQX", unsigned(rng()));
    const int fd = open(JOINPATH(folder.c_str(), name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  return "";
}

// The cover page a job gets when its list brings none: the addressee from
// the send record and the note of the list.
std::string CoverText(const uint8_t* sendRecord, CQPQA& list) {
  std::string t = "FAX\n\n";
  t += "To:      " + Text(sendRecord, kSendNameAt, kSendNameSize) + "\n";
  t += "Number:  " + Text(sendRecord, kSendNumberAt, kSendNumberSize) + "\n";
  if (list.HASNOTE()) {
    t += "\nCover Page Note:\n";
    char line[256];
    for (int i = 0; list.GETNOTE(i, line, sizeof line); ++i) t += std::string(line) + "\n";
  }
  return t;
}

struct Made {
  int index;             // within its list
  ATTACHMENTFRAME entry;  // as it is to be stored
  std::string path;      // the fax file written
  bool fresh;            // made by this run (removed again on failure)
};

void RemoveFresh(const std::vector<Made>& made) {
  for (const auto& m : made)
    if (m.fresh) unlink(m.path.c_str());
}

}  // namespace

int ConvertBlock(const uint8_t* block) {
  if (!block) return XFER_ERR_BLOCK;
  const bool fine = pqa::Get16(block, kBlockResolution) != 0;
  const uint8_t* sendRecord = block + kBlockSendRecord;
  const std::string listFile = Text(block, kBlockListFile, kListFileSize);
  if (listFile.empty() || access(listFile.c_str(), R_OK) != 0) return XFER_ERR_LIST;
  CQPQA list(listFile.c_str());
  if (list.GETCOUNT(0) < 0) return XFER_ERR_LIST;
  const std::string folder = DatabaseFolder();
  if (folder.empty() || !IsFolder(folder)) return XFER_ERR_FOLDER;

  std::vector<Made> made;
  // Converts one entry (or, with no entry, text) into the file named `name`
  // of the folder ("" a new name; a name the entry carries from an earlier
  // attempt of the job is written again).
  auto convert = [&](int index, const ATTACHMENTFRAME& entry, const std::string* text, std::string name) -> int {
    std::vector<BitPage> pages;
    bool isFax = false;
    int rc = text ? TextPages(*text, fine, pages) : DocumentPages(entry.Name(), fine, pages, &isFax);
    if (rc != XFER_OK) return rc;
    Made m{index, entry, "", false};
    if (isFax) {
      // Sent as it stands, under its own name.
      m.entry.SetShortName("");
      made.push_back(m);
      return XFER_OK;
    }
    bool fresh = false;
    if (name.empty()) {
      name = NewShortName(folder);
      if (name.empty()) return XFER_ERR_WRITE;
      fresh = true;
    }
    m.path = JOINPATH(folder.c_str(), name.c_str());
    // A file this run brings into being goes again when the run fails.
    m.fresh = fresh || access(m.path.c_str(), F_OK) != 0;
    if (!m.entry.SetShortName(name.c_str())) return XFER_ERR_WRITE;
    if (!WriteFaxFile(m.path, pages, fine)) {
      if (m.fresh) unlink(m.path.c_str());
      return XFER_ERR_WRITE;
    }
    made.push_back(m);
    return XFER_OK;
  };
  // A short name from an earlier attempt, only when it is one this library
  // makes: a name from the list must never point the write at another file
  // of the database folder.
  auto earlier = [](const ATTACHMENTFRAME& e) -> std::string {
    const std::string s = e.ShortName();
    if (s.size() != 12 || s.compare(8, 4, ".PQX") != 0) return "";
    for (size_t i = 0; i < 8; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i])) || std::islower(static_cast<unsigned char>(s[i]))) return "";
    return s;
  };

  int rc = XFER_OK;
  ATTACHMENTFRAME e;
  // Cover page.
  // The list's own cover page, unless it is the one an earlier attempt made
  // (made again, so that it shows the note as it is now).
  const std::string coverPath = JOINPATH(folder.c_str(), kCoverName);
  if (list.GETATTACHMENT(0, &e, ATTACH_COVERPAGE) && !e.Name().empty() && e.Name() != coverPath) {
    rc = convert(0, e, nullptr, kCoverName);
  } else {
    e.Clear();
    e.SetType(ATTACH_COVERPAGE);
    e.SetName(coverPath.c_str());
    const std::string text = CoverText(sendRecord, list);
    rc = convert(0, e, &text, kCoverName);
  }
  // A cover page taken as a fax file as it stands is still sent under the
  // name the main program knows.
  if (rc == XFER_OK && made.back().entry.ShortName().empty()) {
    Made& cover = made.back();
    cover.path = coverPath;
    cover.fresh = access(cover.path.c_str(), F_OK) != 0;
    if (!_KXCOPYFILE(cover.entry.Name().c_str(), cover.path.c_str(), nullptr, 0, 0, 1)) rc = XFER_ERR_WRITE;
    else cover.entry.SetShortName(kCoverName);
  }
  // Header page.
  if (rc == XFER_OK && list.GETATTACHMENT(0, &e, ATTACH_HEADERPAGE) && !e.Name().empty())
    rc = convert(0, e, nullptr, earlier(e));
  // Documents.
  for (int i = 0; rc == XFER_OK && list.GETATTACHMENT(i, &e, 0); ++i) rc = convert(i, e, nullptr, earlier(e));

  // Files the list already names stay when a later entry cannot be stored;
  // the next attempt of the job writes them again.
  size_t stored = 0;
  if (rc == XFER_OK) {
    while (stored < made.size() && list.ADDATTACHMENT(made[stored].index, &made[stored].entry)) ++stored;
    if (stored < made.size()) rc = XFER_ERR_LIST;
  }
  if (rc != XFER_OK) {
    made.erase(made.begin(), made.begin() + long(stored));
    RemoveFresh(made);
  }
  return rc;
}

}  // namespace xfer
