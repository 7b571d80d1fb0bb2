// The clipboard of a session: one file under a lock, so every program sees
// what another put there.  The file is a byte buffer of little-endian
// fields: "PQCB", a count, then per format its number, size and bytes.
#include "../kernel/kernel_internal.h"
#include "user_internal.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pelquin::user {
namespace {

// Put32 writes the low byte first, so this value stands in the file as 50 51 43 42, the four
// letters in reading order.
constexpr uint32_t kMagic = 0x42435150;  // "PQCB"
constexpr size_t kMaxBytes = 64u << 20;  // a clipboard larger than this is not ours

// At -1 the clipboard is closed here: changes are refused, and the queries that work without
// opening it read the file instead of g_data.
int g_lockFd = -1;  // held while the clipboard is open
HWND g_owner = nullptr;
// Set by EmptyClipboard and SetClipboardData, so a program that only read leaves the file
// untouched when it closes.
bool g_changed = false;
// Key 0 is no format: it holds the owner's handle as decimal text, which is why SetClipboardData
// and GetClipboardData refuse format 0.
std::map<UINT, std::string> g_data;  // the contents while open
std::vector<HGLOBAL> g_handedOut;    // blocks from GetClipboardData

std::string ClipPath() { return std::string(PelquinSessionDir() ? PelquinSessionDir() : "") + "/clipboard"; }

// The caller must have checked that four bytes follow off. The uint8_t cast keeps a byte such as
// 0x90 from widening with its sign and setting the bits above it.
uint32_t Get32(const std::string& b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= (uint32_t)(uint8_t)b[off + i] << (8 * i);
  return v;
}

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += (char)(v >> (8 * i));
}

// A damaged file reads as an empty clipboard.
std::map<UINT, std::string> Load() {
  std::map<UINT, std::string> r;
  std::error_code ec;
  auto size = fs::file_size(ClipPath(), ec);
  if (ec || size < 8 || size > kMaxBytes) return r;
  std::ifstream f(ClipPath(), std::ios::binary);
  std::string b((size_t)size, '\0');
  if (!f.read(b.data(), (std::streamsize)size)) return r;
  if (Get32(b, 0) != kMagic) return r;
  uint32_t count = Get32(b, 4);
  size_t off = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // off stays within b.size(), so the subtraction cannot wrap. A count too large for the file
    // ends here, and the formats already read are dropped with it.
    if (b.size() - off < 8) return {};
    UINT fmt = Get32(b, off);
    uint32_t len = Get32(b, off + 4);
    off += 8;
    if (len > b.size() - off) return {};
    r[fmt] = b.substr(off, len);
    off += len;
  }
  return r;
}

// The contents go to a temporary that is renamed over the old file, because
// IsClipboardFormatAvailable and the other queries may read without the lock: they find the old
// file or the new one, not half of one.
void Save(const std::map<UINT, std::string>& data) {
  std::string b;
  Put32(b, kMagic);
  Put32(b, (uint32_t)data.size());
  for (auto& [fmt, bytes] : data) {
    Put32(b, fmt);
    Put32(b, (uint32_t)bytes.size());
    b += bytes;
  }
  // Temporaries of writers killed before their rename go.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(ClipPath()).parent_path(), ec))
    if (pelquin::kernel::IsTemporaryOfEndedWriter(e.path().filename().string(), "clipboard")) fs::remove(e.path(), ec);
  std::string tmp = ClipPath() + ".tmp" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(b.data(), (std::streamsize)b.size());
    if (!f) {
      unlink(tmp.c_str());
      return;
    }
  }
  if (rename(tmp.c_str(), ClipPath().c_str()) != 0) unlink(tmp.c_str());
}

void FreeHandedOut() {
  for (HGLOBAL g : g_handedOut) GlobalFree(g);
  g_handedOut.clear();
}

}  // namespace
}  // namespace pelquin::user

using namespace pelquin::user;

BOOL OpenClipboard(HWND owner) {
  if (g_lockFd >= 0) return FALSE;
  std::string dir = PelquinSessionDir() ? PelquinSessionDir() : "";
  if (dir.empty()) return FALSE;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The lock has a file of its own because Save replaces the clipboard file, and a lock on that
  // would stay with the replaced one. O_CLOEXEC keeps a program started meanwhile from inheriting
  // the descriptor, and the lock with it.
  int fd = open((ClipPath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return FALSE;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {  // another program has it open
    close(fd);
    return FALSE;
  }
  g_lockFd = fd;
  g_owner = owner;
  g_changed = false;
  // Loaded only under the lock, so no other program that opens the clipboard can change the file
  // between this reading and the Save on closing.
  g_data = Load();
  return TRUE;
}

BOOL CloseClipboard() {
  if (g_lockFd < 0) return FALSE;
  if (g_changed) {
    Save(g_data);
    // The desktop's clipboard gets the text too.
    auto it = g_data.find(CF_TEXT);
    // A program without a Qt GUI application has no desktop clipboard to reach; the cast then
    // gives null and only the session's file is written.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && it != g_data.end())
      QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(it->second.c_str()));
  }
  FreeHandedOut();
  g_data.clear();
  // Unlocked after Save, or the next program to open could load the old contents and later write
  // them back.
  flock(g_lockFd, LOCK_UN);
  close(g_lockFd);
  g_lockFd = -1;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (g_lockFd < 0) return FALSE;
  g_data.clear();
  g_changed = true;
  // The owner is recorded with the contents.
  g_data[0] = std::to_string(HandleValue(g_owner));
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (g_lockFd < 0 || format == 0 || !data) return nullptr;
  DWORD size = GlobalSize(data);
  const char* p = (const char*)GlobalLock(data);
  // On a null return the block still belongs to the caller; it is freed only once its bytes are
  // copied and stored.
  if (!p || size > kMaxBytes) {
    if (p) GlobalUnlock(data);
    return nullptr;
  }
  std::string bytes(p, size);
  GlobalUnlock(data);
  // A 64-byte block holding "abc" and a zero is kept as 3 bytes.
  if (format == CF_TEXT || format == CF_OEMTEXT) bytes.resize(strnlen(bytes.data(), bytes.size()));  // the text, without the block's slack
  g_data[format] = bytes;
  g_changed = true;
  GlobalFree(data);  // the clipboard owns it now
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (g_lockFd < 0 || format == 0) return nullptr;
  auto it = g_data.find(format);
  if (it == g_data.end()) return nullptr;
  bool text = format == CF_TEXT || format == CF_OEMTEXT;
  // Stored text has no terminator, so one byte is added and GMEM_ZEROINIT makes it the zero: "abc"
  // gets 4 bytes. Each call makes a new block, which lives until CloseClipboard.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, (DWORD)it->second.size() + (text ? 1 : 0));
  if (!g) return nullptr;
  char* p = (char*)GlobalLock(g);
  if (!p) {
    GlobalFree(g);
    return nullptr;
  }
  memcpy(p, it->second.data(), it->second.size());
  GlobalUnlock(g);
  g_handedOut.push_back(g);
  return g;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format == 0) return FALSE;
  if (g_lockFd >= 0) return g_data.count(format) ? TRUE : FALSE;
  return Load().count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  auto data = g_lockFd >= 0 ? g_data : Load();
  // The owner's entry is not counted: keys 0, 1 and 8 give 2.
  return (int)data.size() - (data.count(0) ? 1 : 0);
}

UINT EnumClipboardFormats(UINT format) {
  if (g_lockFd < 0) return 0;
  // Formats come in ascending number, not in the order they were set. With keys 0, 1 and 8, asking
  // with 0 gives 1, then 8, then 0 for the end; starting above 0 also passes over the owner's
  // entry.
  auto it = g_data.upper_bound(format);
  return it == g_data.end() ? 0 : it->first;
}

HWND GetClipboardOwner() {
  auto data = g_lockFd >= 0 ? g_data : Load();
  auto it = data.find(0);
  if (it == data.end()) return nullptr;
  char* end = nullptr;
  unsigned long v = strtoul(it->second.c_str(), &end, 10);
  // The text must be a number throughout and fit in 16 bits. The window may have gone since it was
  // recorded, hence the IsWindow test after it.
  HWND h = (end && !*end && v <= 0xFFFF) ? HandleFromValue<HWND>((UINT)v) : nullptr;
  return IsWindow(h) ? h : nullptr;
}

UINT RegisterClipboardFormat(LPCSTR name) { return RegisterWindowMessage(name); }
