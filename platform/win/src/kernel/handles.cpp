// Session handles, claimed in blocks of 256 numbers.  A program takes a block
// by hard-linking a complete block file to the block's name in
// $session/handles (b<block in hex>): link() fails if the name exists, so two
// programs never hold the same block, and then hands out the block's numbers
// itself, with no step in the folder.  The file is the owner's pid as text
// (the first 64 bytes) and a byte per number: the handle's kind, or 0 while
// it is free.  The owner writes those bytes through a shared mapping of the
// file, so what another program reads from the file is the state of the
// moment.  The owner holds a lock on its open block file (one that belongs to
// the open file, not to the process), which the kernel drops when the owner
// ends however it ends: a block whose owner is gone, or whose lock is gone
// (its pid now someone else's), is a dead program's and is taken back under
// a lock, with the global blocks of its numbers.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

// From 33: a handle is never HINSTANCE_ERROR (32), which the shell's callers
// (ShellExecute answers 32 or less on failure) would take for an error.
constexpr UINT kFirst = 33, kLast = 0xFFFF;
constexpr UINT kPerBlock = 256;
constexpr UINT kBlocks = (kLast - kFirst) / kPerBlock + 1;
constexpr size_t kHeader = 64;                      // "<pid>\n", zeros after
constexpr size_t kFileBytes = kHeader + kPerBlock;  // then a kind per number
constexpr UINT kNoBlock = ~0u;

UINT BlockOf(UINT h) { return (h - kFirst) / kPerBlock; }
UINT SlotOf(UINT h) { return (h - kFirst) % kPerBlock; }
UINT FirstOf(UINT b) { return kFirst + b * kPerBlock; }
UINT CountOf(UINT b) { return std::min(kPerBlock, kLast - FirstOf(b) + 1); }
bool InRange(UINT h) { return h >= kFirst && h <= kLast; }

std::string BlockPath(const std::string& dir, UINT b) {
  char name[16];
  snprintf(name, sizeof name, "/b%03x", b);
  return dir + name;
}

// The block number of a name "b<3 hex digits>", or kNoBlock.
UINT BlockOfName(const char* name) {
  if (name[0] != 'b' || strlen(name) != 4) return kNoBlock;
  UINT b = 0;
  for (int i = 1; i < 4; ++i) {
    const char c = name[i];
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) return kNoBlock;
    b = b * 16 + UINT(v);
  }
  return b < kBlocks ? b : kNoBlock;
}

bool Alive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

bool LockWhole(int fd, short type, int cmd, struct flock* fl) {
  *fl = {};
  fl->l_type = type;
  fl->l_whence = SEEK_SET;
  return fcntl(fd, cmd, fl) == 0;
}

// True while some open file (the owner's) holds the block's lock.
bool Held(int fd) {
  struct flock fl;
  return LockWhole(fd, F_WRLCK, F_OFD_GETLK, &fl) && fl.l_type != F_UNLCK;
}

struct BlockFile {
  int pid = 0;
  unsigned char kinds[kPerBlock] = {};
};

// A block file as it stands; false when it is no block file.
bool ReadBlock(int fd, BlockFile* b) {
  char buf[kFileBytes];
  if (pread(fd, buf, sizeof buf, 0) != ssize_t(sizeof buf)) return false;
  long pid = 0;
  size_t i = 0;
  for (; i < 10 && buf[i] >= '0' && buf[i] <= '9'; ++i) pid = pid * 10 + (buf[i] - '0');
  if (i == 0 || buf[i] != '\n' || pid <= 0 || pid > 0x7FFFFFFF) return false;
  b->pid = int(pid);
  memcpy(b->kinds, buf + kHeader, kPerBlock);
  return true;
}

bool LiveOwner(int fd, int pid) { return Alive(pid) && Held(fd); }

void ForgetRemovedHandle(UINT h, unsigned char kind) {
  if (kind == 'G') RemoveBlockFile(h);
}

struct Block {
  int fd = -1;
  void* map = nullptr;
  unsigned char* kinds = nullptr;  // the file's bytes after the header
  UINT used = 0;
};

struct HandleState {
  std::mutex m;
  pid_t pid = 0;                  // the process the rest belongs to (reset after fork)
  const char* session = nullptr;  // the session it was made for
  std::string dir;                // its handle folder
  std::map<UINT, Block> blocks;   // held by this process, by block number
  UINT current = kNoBlock;        // the block numbers are handed out from
  UINT cursor = 0;                // the next number of it to give
  UINT nextBlock = 0;             // where the search for a new block begins
  bool swept = false;             // the dead programs' blocks were taken back
  bool atexitDone = false;
};

HandleState& State() {
  static HandleState* s = new HandleState;  // never destroyed: used from atexit
  return *s;
}

void Unmap(Block& b) {
  if (b.map) munmap(b.map, kFileBytes);
  if (b.fd >= 0) close(b.fd);
  b = Block{};
}

void FreeOwnAtExit() {
  HandleState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  if (s.pid != getpid()) return;  // a forked child does not free its parent's handles
  for (auto& [b, block] : s.blocks) {
    for (UINT i = 0; i < CountOf(b); ++i)
      if (block.kinds[i]) ForgetRemovedHandle(FirstOf(b) + i, block.kinds[i]);
    unlink(BlockPath(s.dir, b).c_str());  // before the lock goes with the process
  }
  s.blocks.clear();
  s.current = kNoBlock;
}

// Called with s.m held: the state is this process's and this session's.
void Refresh(HandleState& s) {
  const char* session = PelquinSessionDir();
  if (s.pid == getpid() && s.session == session) return;
  // A forked child drops its copies of the parent's blocks (the parent's
  // lock stays: it is the parent's open file); another session's blocks are
  // left to be taken back there.
  for (auto& [b, block] : s.blocks) Unmap(block);
  s.blocks.clear();
  s.current = kNoBlock;
  s.cursor = 0;
  s.swept = false;
  if (s.session != session) s.nextBlock = 0;
  s.pid = getpid();
  s.session = session;
  s.dir = SessionSubdir("handles");
  if (!s.atexitDone) {
    s.atexitDone = true;
    atexit(FreeOwnAtExit);
  }
}

// Takes back block b when its owner has ended; true when the name is free now.
bool TakeBack(const std::string& dir, UINT b) {
  FileLock lock(dir + "/.reclaim.lock");
  const std::string path = BlockPath(dir, b);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;
  BlockFile file;
  const bool ok = ReadBlock(fd, &file);
  if (ok && LiveOwner(fd, file.pid)) {
    close(fd);
    return false;
  }
  // Under the lock the name stays this file: only a reclaimer removes a
  // block whose owner has gone.
  if (ok)
    for (UINT i = 0; i < CountOf(b); ++i)
      if (file.kinds[i]) {
        ForgetRemovedHandle(FirstOf(b) + i, file.kinds[i]);
        if (file.kinds[i] == 'G') RemoveBlockTemporary(FirstOf(b) + i, file.pid);
      }
  unlink(path.c_str());
  close(fd);
  return true;
}

// Once per program: every block of an ended program goes, and what a
// program killed while claiming a block left.
void TakeBackDeadBlocks(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<UINT> dead;
  while (dirent* e = readdir(d)) {
    if (strncmp(e->d_name, ".new-", 5) == 0) {
      char* end = nullptr;
      const long pid = strtol(e->d_name + 5, &end, 10);
      if (end && !*end && pid > 0 && pid <= 0x7FFFFFFF && !Alive(int(pid))) unlinkat(dirfd(d), e->d_name, 0);
      continue;
    }
    const UINT b = BlockOfName(e->d_name);
    if (b == kNoBlock) continue;
    int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    BlockFile file;
    if (!ReadBlock(fd, &file) || !LiveOwner(fd, file.pid)) dead.push_back(b);
    close(fd);
  }
  closedir(d);
  for (UINT b : dead) TakeBack(dir, b);
}

void Release(HandleState& s, UINT b) {
  auto it = s.blocks.find(b);
  if (it == s.blocks.end()) return;
  unlink(BlockPath(s.dir, b).c_str());
  Unmap(it->second);
  s.blocks.erase(it);
}

// A new block to hand out numbers from; false when none can be had.
bool ClaimBlock(HandleState& s) {
  if (!s.swept) {
    s.swept = true;
    TakeBackDeadBlocks(s.dir);
  }
  const std::string tmp = s.dir + "/.new-" + std::to_string(s.pid);
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  char file[kFileBytes] = {};
  snprintf(file, kHeader, "%d\n", int(s.pid));
  struct flock fl;
  if (pwrite(fd, file, sizeof file, 0) != ssize_t(sizeof file) || !LockWhole(fd, F_WRLCK, F_OFD_SETLK, &fl)) {
    close(fd);
    unlink(tmp.c_str());
    return false;
  }
  UINT claimed = kNoBlock;
  bool failed = false;
  for (UINT n = 0; n < kBlocks && claimed == kNoBlock && !failed; ++n) {
    const UINT b = (s.nextBlock + n) % kBlocks;
    if (s.blocks.count(b)) continue;
    const std::string path = BlockPath(s.dir, b);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (link(tmp.c_str(), path.c_str()) == 0) {
        claimed = b;
        break;
      }
      if (errno != EEXIST) {
        failed = true;  // the folder itself fails
        break;
      }
      if (!TakeBack(s.dir, b)) break;  // a live program's
    }
  }
  unlink(tmp.c_str());
  void* map = claimed == kNoBlock ? MAP_FAILED : mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    if (claimed != kNoBlock) unlink(BlockPath(s.dir, claimed).c_str());
    close(fd);
    return false;
  }
  if (s.current != kNoBlock && s.blocks[s.current].used == 0) Release(s, s.current);
  Block& block = s.blocks[claimed];
  block.fd = fd;
  block.map = map;
  block.kinds = static_cast<unsigned char*>(map) + kHeader;
  s.current = claimed;
  s.cursor = 0;
  s.nextBlock = (claimed + 1) % kBlocks;
  return true;
}

UINT Take(Block& block, UINT b, UINT slot, char kind) {
  __atomic_store_n(&block.kinds[slot], (unsigned char)kind, __ATOMIC_RELEASE);
  ++block.used;
  return FirstOf(b) + slot;
}

// Called with s.m held: this process's own block of h, or null.
Block* OwnBlock(HandleState& s, UINT h) {
  auto it = s.blocks.find(BlockOf(h));
  return it == s.blocks.end() ? nullptr : &it->second;
}

// The kind and live owner of another program's handle; false when it is free.
bool ReadForeign(const std::string& dir, UINT h, int* pid, char* kind) {
  int fd = open(BlockPath(dir, BlockOf(h)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  BlockFile file;
  const bool ok = ReadBlock(fd, &file) && file.kinds[SlotOf(h)] && LiveOwner(fd, file.pid);
  close(fd);
  if (!ok) return false;
  *pid = file.pid;
  *kind = char(file.kinds[SlotOf(h)]);
  return true;
}

bool Lookup(UINT h, int* pid, char* kind) {
  if (!InRange(h)) return false;
  HandleState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  Refresh(s);
  if (Block* block = OwnBlock(s, h)) {
    *kind = char(block->kinds[SlotOf(h)]);
    *pid = int(s.pid);
    return *kind != 0;
  }
  return ReadForeign(s.dir, h, pid, kind);
}

}  // namespace

UINT PelquinAllocHandle(char kind) {
  if (kind <= 0) return 0;
  HandleState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  Refresh(s);
  for (int round = 0; round < 2; ++round) {
    if (s.current != kNoBlock) {
      Block& block = s.blocks[s.current];
      for (const UINT n = CountOf(s.current); s.cursor < n; ++s.cursor)
        if (!block.kinds[s.cursor]) return Take(block, s.current, s.cursor++, kind);
    }
    if (round == 0 && !ClaimBlock(s)) break;
  }
  // Every block is held: a free number of one of ours.
  for (auto& [b, block] : s.blocks)
    for (UINT i = 0; i < CountOf(b); ++i)
      if (!block.kinds[i]) return Take(block, b, i, kind);
  return 0;
}

void PelquinFreeHandle(UINT handle) {
  if (!InRange(handle)) return;
  HandleState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  Refresh(s);
  // Only the owner frees a handle; another program's stays as it is.
  Block* block = OwnBlock(s, handle);
  if (!block) return;
  const UINT slot = SlotOf(handle);
  const unsigned char kind = block->kinds[slot];
  if (!kind) return;
  ForgetRemovedHandle(handle, kind);
  __atomic_store_n(&block->kinds[slot], (unsigned char)0, __ATOMIC_RELEASE);
  if (--block->used == 0 && BlockOf(handle) != s.current) Release(s, BlockOf(handle));
}

char PelquinHandleKind(UINT handle) {
  int pid;
  char kind;
  return Lookup(handle, &pid, &kind) ? kind : 0;
}

int PelquinHandleOwner(UINT handle) {
  int pid;
  char kind;
  return Lookup(handle, &pid, &kind) ? pid : 0;
}

std::vector<PelquinSessionHandle> PelquinSessionHandles(char kind) {
  std::vector<PelquinSessionHandle> out;
  HandleState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  Refresh(s);
  auto add = [&](UINT b, const unsigned char* kinds, int pid) {
    for (UINT i = 0; i < CountOf(b); ++i)
      if (kinds[i] && char(kinds[i]) == kind) out.push_back({FirstOf(b) + i, pid});
  };
  for (auto& [b, block] : s.blocks) add(b, block.kinds, int(s.pid));
  if (DIR* d = opendir(s.dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const UINT b = BlockOfName(e->d_name);
      if (b == kNoBlock || s.blocks.count(b)) continue;
      int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      BlockFile file;
      if (ReadBlock(fd, &file) && LiveOwner(fd, file.pid)) add(b, file.kinds, file.pid);
      close(fd);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.handle < b.handle; });
  return out;
}
