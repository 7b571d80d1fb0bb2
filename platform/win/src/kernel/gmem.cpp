// Global memory: each block is a file $session/gmem/<handle> mapped shared,
// so a program that receives a handle locks it and sees what the allocating
// program wrote.  The block file's size is the block's size; new bytes of a
// file read as zeros, so every block starts (and grows) zero-filled.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

constexpr DWORD kMaxBlock = 16u << 20;  // larger requests are refused

struct Mapping {
  void* p = nullptr;
  size_t size = 0;
  int locks = 0;
  dev_t dev = 0;  // which block file is mapped: a freed number can come back
  ino_t ino = 0;  // as another block of the same size
};

std::mutex g_m;
std::map<UINT, Mapping>& Maps() {
  static auto* m = new std::map<UINT, Mapping>;
  return *m;
}

std::string BlockPath(UINT h) {
  char name[16];
  snprintf(name, sizeof name, "/%04x", h);
  return SessionSubdir("gmem") + name;
}

UINT ValidHandle(HGLOBAL mem) {
  UINT h = HandleValue(mem);
  return (uintptr_t)mem <= 0xFFFF && h >= 32 ? h : 0;
}

void Unmap(UINT h) {
  auto it = Maps().find(h);
  if (it == Maps().end()) return;
  if (it->second.p) munmap(it->second.p, it->second.size);
  Maps().erase(it);
}

}  // namespace

namespace pelquin::kernel {
void RemoveBlockFile(UINT handle) { unlink(BlockPath(handle).c_str()); }
void RemoveBlockTemporary(UINT handle, int pid) { unlink((BlockPath(handle) + ".tmp" + std::to_string(pid)).c_str()); }
}  // namespace pelquin::kernel

HGLOBAL GlobalAlloc(UINT /*flags: every block is shared and zero-filled*/, DWORD bytes) {
  if (bytes > kMaxBlock) return nullptr;
  UINT h = PelquinAllocHandle('G');
  if (!h) return nullptr;
  int fd = open(BlockPath(h).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) {
    if (fd >= 0) close(fd);
    PelquinFreeHandle(h);
    return nullptr;
  }
  close(fd);
  return HandleFromValue<HGLOBAL>(h);
}

void* GlobalLock(HGLOBAL mem) {
  UINT h = ValidHandle(mem);
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(g_m);
  auto it = Maps().find(h);
  if (it != Maps().end() && it->second.locks > 0) {
    ++it->second.locks;
    return it->second.p;
  }
  int fd = open(BlockPath(h).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    Unmap(h);  // the block has gone since this program last mapped it
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > off_t(kMaxBlock)) {
    close(fd);
    Unmap(h);
    return nullptr;
  }
  // Unlocked, the mapping is kept; it is renewed when the block has changed
  // size (another program reallocated it).
  if (it != Maps().end() && it->second.size == size_t(st.st_size) && it->second.dev == st.st_dev &&
      it->second.ino == st.st_ino) {
    close(fd);
    it->second.locks = 1;
    return it->second.p;
  }
  Unmap(h);
  void* p = mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  Maps()[h] = Mapping{p, size_t(st.st_size), 1, st.st_dev, st.st_ino};
  return p;
}

// TRUE while the block stays locked, FALSE once it is unlocked, as Windows.
BOOL GlobalUnlock(HGLOBAL mem) {
  UINT h = ValidHandle(mem);
  std::lock_guard<std::mutex> g(g_m);
  auto it = Maps().find(h);
  if (!h || it == Maps().end() || it->second.locks == 0) return FALSE;
  return --it->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  UINT h = ValidHandle(mem);
  if (!h || PelquinHandleKind(h) != 'G' || PelquinHandleOwner(h) != getpid()) return mem;
  {
    std::lock_guard<std::mutex> g(g_m);
    Unmap(h);
  }
  PelquinFreeHandle(h);  // removes the block file too
  return nullptr;
}

DWORD GlobalSize(HGLOBAL mem) {
  UINT h = ValidHandle(mem);
  if (!h) return 0;
  struct stat st;
  if (stat(BlockPath(h).c_str(), &st) != 0 || st.st_size < 0 || st.st_size > off_t(kMaxBlock)) return 0;
  return DWORD(st.st_size);
}

// A smaller copy of the block in a new file, renamed over the old one: a
// program that still has the old size mapped keeps reading the old file
// rather than faulting on pages cut off beneath it.  The new file's
// descriptor, or -1.
static int ShrunkCopy(const std::string& path, int oldFd, DWORD bytes) {
  // Named by the owner (the one program that changes a block), so what a
  // killed owner leaves goes when its handle is taken back.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  bool ok = fchmod(fd, 0600) == 0 && ftruncate(fd, off_t(bytes)) == 0;
  char buf[65536];
  for (off_t done = 0; ok && done < off_t(bytes);) {
    size_t want = std::min(sizeof buf, size_t(off_t(bytes) - done));
    ssize_t n = pread(oldFd, buf, want, done);
    ok = n > 0 && pwrite(fd, buf, size_t(n), done) == n;
    done += n > 0 ? n : 0;
  }
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    close(fd);
    unlink(tmp.c_str());
    return -1;
  }
  return fd;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  UINT h = ValidHandle(mem);
  if (!h || PelquinHandleKind(h) != 'G' || PelquinHandleOwner(h) != getpid()) return nullptr;
  if (flags & GMEM_MODIFY) return mem;
  if (bytes > kMaxBlock) return nullptr;
  std::lock_guard<std::mutex> g(g_m);
  std::string path = BlockPath(h);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && off_t(bytes) < st.st_size) {
    int nfd = ShrunkCopy(path, fd, bytes);
    close(fd);
    fd = nfd;
    ok = fd >= 0 && fstat(fd, &st) == 0;
  } else if (ok) {
    // Growing keeps the file: mappings of the old size stay valid.
    ok = ftruncate(fd, off_t(bytes)) == 0 && fstat(fd, &st) == 0;
  }
  auto it = Maps().find(h);
  if (ok && it != Maps().end()) {
    // A moveable block may move; a locked one keeps its lock count.
    int locks = it->second.locks;
    Unmap(h);
    if (locks > 0 && bytes > 0) {
      void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) Maps()[h] = Mapping{p, bytes, locks, st.st_dev, st.st_ino};
    }
  }
  if (fd >= 0) close(fd);
  return ok ? mem : nullptr;
}

HGLOBAL GlobalHandle(const void* p) {
  std::lock_guard<std::mutex> g(g_m);
  auto c = static_cast<const char*>(p);
  for (const auto& [h, m] : Maps()) {
    auto base = static_cast<const char*>(m.p);
    if (c >= base && c < base + m.size) return HandleFromValue<HGLOBAL>(h);
  }
  return nullptr;
}
