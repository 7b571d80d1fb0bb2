// "dzip": a file into an archive, under its bare name.
#include "kxzip.h"

#include <zip.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Report(const KXZIPBLOCK* b, const std::string& text) {
  if (b->message) b->message(b->messageUser, text.c_str());
}

// The callback's last answer stops libzip at its next check.
struct Progress {
  const KXZIPBLOCK* block;
  bool stop = false;
};

void OnProgress(zip_t*, double done, void* state) {
  auto* p = static_cast<Progress*>(state);
  // libzip passes a fraction from 0 to 1, rounded here to a whole percent: 0.456 gives 46. A
  // nonzero answer sets stop, and no later answer clears it.
  if (p->block->progress && p->block->progress(0, uint32_t(done * 100.0 + 0.5), 0)) p->stop = true;
}

int OnCancel(zip_t*, void* state) { return static_cast<Progress*>(state)->stop ? 1 : 0; }

std::string BareName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Returns 0 when done, 1 for a malformed block, 2 for an unreadable or non-regular file, 3 for a
// libzip failure and 6 for a cancel, which sends no message.
extern "C" int dzip(KXZIPBLOCK* b) {
  if (!b || b->size != sizeof(KXZIPBLOCK) || !b->archive || !b->file ||
      (b->function != KXZIP_ADD && b->function != KXZIP_CREATE))
    return 1;
  struct stat st;
  if (stat(b->file, &st) != 0 || !S_ISREG(st.st_mode)) {
    Report(b, std::string("Cannot read ") + b->file);
    return 2;
  }
  // Without ZIP_CREATE, adding to an archive that does not exist fails in zip_open.
  int flags = b->function == KXZIP_CREATE ? ZIP_CREATE | ZIP_TRUNCATE : 0;
  int error = 0;
  zip_t* z = zip_open(b->archive, flags, &error);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    Report(b, std::string("Cannot open ") + b->archive + ": " + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return 3;
  }
  zip_source_t* src = zip_source_file(z, b->file, 0, -1);
  std::string name = BareName(b->file);
  // An entry of the same bare name is replaced, so x/a.txt takes the place of an earlier y/a.txt.
  if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) < 0) {
    Report(b, std::string("Cannot add ") + b->file + ": " + zip_strerror(z));
    // A successful zip_file_add hands src to the archive; after a failure it still belongs here.
    if (src) zip_source_free(src);
    zip_discard(z);
    return 3;
  }
  Progress p{b, false};
  zip_register_progress_callback_with_state(z, 0.01, OnProgress, nullptr, &p);
  zip_register_cancel_callback_with_state(z, OnCancel, nullptr, &p);
  // The file is read and compressed only here, so p must live until this returns.
  if (zip_close(z) != 0) {
    bool cancelled = zip_error_code_zip(zip_get_error(z)) == ZIP_ER_CANCELLED;
    if (!cancelled) Report(b, std::string("Cannot write ") + b->archive + ": " + zip_strerror(z));
    // A failed zip_close leaves z open, so it still has to be discarded, after its error text is
    // read.
    zip_discard(z);
    return cancelled ? 6 : 3;
  }
  // Only an archive that closed whole lets the file go.
  if (b->removeFile) unlink(b->file);
  return 0;
}
