// Helpers shared by the kernel half of the Windows layer: folders, files
// replaced atomically under a lock, and names that ignore case.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "win/kernel.h"

namespace pelquin::kernel {

// mkdir -p; true when the folder exists afterwards.
bool MakeDirs(const std::string& path, mode_t mode = 0700);
// The whole file; false when it is missing or unreadable.
bool ReadFileText(const std::string& path, std::string* out);
// Writes a temporary file beside `path`, syncs it and renames it over `path`,
// so a reader sees the old file or the new one, never half of either.
bool ReplaceFileAtomically(const std::string& path, const std::string& data);

// True for "<base>.tmp<pid>" or "<base>.tmp<pid>-<anything>" whose writer
// (the program <pid>) has ended: a temporary file left by a writer killed
// before its rename.
bool IsTemporaryOfEndedWriter(std::string_view name, std::string_view base);

// An exclusive flock held for the object's lifetime.
class FileLock {
 public:
  explicit FileLock(const std::string& lockPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The lock file that guards writers of `path`: ".<name>.lock" beside it.
std::string LockPathFor(const std::string& path);
// `path` itself when it exists, else an entry of its folder whose name equals
// the last component ignoring case, else `path` unchanged.
std::string FindIgnoringCase(const std::string& path);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view s);
std::string Trim(std::string_view s);

// Copies text into a caller's buffer of `size` bytes (truncating, always
// terminated when size > 0); the number of characters copied.
int CopyOut(std::string_view text, char* buf, long size);

// $session/<name>, made if missing.
std::string SessionSubdir(const char* name);
// Called when a global-memory handle is freed or reclaimed: the block file goes.
void RemoveBlockFile(UINT handle);
// Called when the handle of an ended owner is taken back: what a shrink it
// was killed in left goes.
void RemoveBlockTemporary(UINT handle, int pid);

}  // namespace pelquin::kernel

namespace pelquin::kernel {
// The reference count of a library this program loaded, 0 when none.
int ModuleUsage(UINT handle);
}  // namespace pelquin::kernel
