// Resources compiled into a module by pqrc: the tables register themselves
// when the module is loaded and go when it is unloaded.  A table belongs to
// the program or library it lies in (found with dladdr and the kernel's
// module table), so FindResource(instance, ...) reads that module's own.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/gdi_internal.h"

namespace {

struct Table {
  const PelquinResourceItem* items;
  int count;
  std::string file;  // the module file the table lies in
  bool inProgram;
};

// Located resources: handle number - 1 indexes this list.
struct Located {
  const PelquinResourceItem* table;
  int index;
  bool live;
};

std::mutex& M() {
  static std::mutex m;
  return m;
}
std::vector<Table>& Tables() {
  static auto* t = new std::vector<Table>;
  return *t;
}
// The tables as they stand, to be searched without holding the lock.
std::vector<Table> TablesNow() {
  std::lock_guard lock(M());
  return Tables();
}
std::vector<Located>& Handles() {
  static auto* h = new std::vector<Located>;
  return *h;
}

// Resource handles are numbers above the session's 16-bit handles, so they
// are never taken for a global block or a window.
constexpr uintptr_t kResBase = 0x100000;

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

const std::string& ProgramPath() {
  static const std::string path = [] {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? RealPath(std::string(exe, size_t(n))) : std::string();
  }();
  return path;
}

HINSTANCE ModuleOf(const Table& t) {
  if (t.inProgram) return PelquinCurrentInstance();
  std::string base = t.file.substr(t.file.find_last_of('/') + 1);
  return GetModuleHandle(base.c_str());
}

bool SameName(WORD id, const char* text, LPCSTR want) {
  if (IS_INTRESOURCE(want)) return id != 0 && id == WORD((uintptr_t)want);
  if (!want) return false;
  if (want[0] == '#') {
    char* end = nullptr;
    long v = std::strtol(want + 1, &end, 10);
    return end && *end == 0 && v > 0 && v <= 0xFFFF && id == WORD(v);
  }
  return id == 0 && text && lstrcmpi(text, want) == 0;
}

// The table entry behind a resource handle, null for a bad or stale one.
const PelquinResourceItem* Item(const void* h) {
  uintptr_t v = (uintptr_t)h;
  if (v <= kResBase) return nullptr;
  std::lock_guard lock(M());
  size_t i = v - kResBase - 1;
  if (i >= Handles().size() || !Handles()[i].live) return nullptr;
  return &Handles()[i].table[Handles()[i].index];
}

bool Matches(const Table& t, HINSTANCE inst) {
  if (!inst) return t.inProgram;
  return ModuleOf(t) == inst;
}

std::vector<std::string>& Clashes() {
  static auto* c = new std::vector<std::string>;
  return *c;
}

// Which of a string block's sixteen entries hold text.
unsigned FilledStrings(const PelquinResourceItem& it) {
  unsigned filled = 0;
  DWORD at = 0;
  for (unsigned k = 0; k < 16 && at + 2 <= it.size; ++k) {
    const DWORD len = DWORD(it.data[at] | it.data[at + 1] << 8);
    at += 2 + len;
    if (len && at <= it.size) filled |= 1u << k;
  }
  return filled;
}

std::string ItemName(const PelquinResourceItem& it) {
  return it.nameId ? std::to_string(it.nameId) : std::string(it.name ? it.name : "");
}

// Two scripts of one module giving the same resource make one of them
// unreachable (the first table found wins): said once, kept for tests.
void NoteClashes(const Table& added) {
  for (const Table& t : Tables()) {
    if (t.file != added.file || t.items == added.items) continue;
    for (int i = 0; i < added.count; ++i) {
      const PelquinResourceItem& a = added.items[i];
      for (int j = 0; j < t.count; ++j) {
        const PelquinResourceItem& b = t.items[j];
        if (a.typeId != b.typeId || (!a.typeId && lstrcmpi(a.typeName ? a.typeName : "", b.typeName ? b.typeName : "")) ||
            ItemName(a) != ItemName(b) || !a.data || !b.data)
          continue;
        std::string what;
        if (a.typeId == WORD((uintptr_t)RT_STRING)) {
          const unsigned both = FilledStrings(a) & FilledStrings(b);
          for (unsigned k = 0; k < 16; ++k)
            if (both & (1u << k)) what += " string " + std::to_string((a.nameId - 1) * 16 + k);
        } else {
          what = " resource " + ItemName(a) + " of type " +
                 (a.typeId ? std::to_string(a.typeId) : std::string(a.typeName ? a.typeName : ""));
        }
        if (what.empty()) continue;
        Clashes().push_back(added.file + ":" + what);
        std::fprintf(stderr, "resources given twice in %s:%s\n", added.file.c_str(), what.c_str());
      }
    }
  }
}

}  // namespace

int PelquinResourceClashes(char* text, int size) {
  std::lock_guard lock(M());
  if (text && size > 0) {
    std::string all;
    for (const std::string& c : Clashes()) all += c + "\n";
    std::snprintf(text, size_t(size), "%s", all.c_str());
  }
  return int(Clashes().size());
}

void PelquinRegisterResources(const PelquinResourceItem* items, int count) {
  if (!items || count < 0) return;
  Table t{items, count, std::string(), false};
  Dl_info info{};
  if (dladdr(items, &info) && info.dli_fname && *info.dli_fname) t.file = RealPath(info.dli_fname);
  t.inProgram = t.file.empty() || t.file == ProgramPath();
  std::lock_guard lock(M());
  NoteClashes(t);
  Tables().push_back(t);
}

void PelquinUnregisterResources(const PelquinResourceItem* items) {
  std::lock_guard lock(M());
  auto& ts = Tables();
  for (size_t i = 0; i < ts.size();) {
    if (ts[i].items == items) ts.erase(ts.begin() + long(i));
    else ++i;
  }
  for (Located& l : Handles())
    if (l.table == items) l.live = false;
}

HINSTANCE PelquinResourceModule(const PelquinResourceItem* items) {
  const std::vector<Table> copy = TablesNow();
  for (const Table& t : copy)
    if (t.items == items) return ModuleOf(t);
  return nullptr;
}

HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  const std::vector<Table> copy = TablesNow();
  for (const Table& t : copy) {
    if (!Matches(t, inst)) continue;
    for (int i = 0; i < t.count; ++i) {
      const PelquinResourceItem& it = t.items[i];
      if (!it.data || !SameName(it.typeId, it.typeName, type) || !SameName(it.nameId, it.name, name)) continue;
      std::lock_guard lock(M());
      auto& hs = Handles();
      for (size_t k = 0; k < hs.size(); ++k)
        if (hs[k].live && hs[k].table == t.items && hs[k].index == i) return (HRSRC)(kResBase + k + 1);
      hs.push_back({t.items, i, true});
      return (HRSRC)(kResBase + hs.size());
    }
  }
  return nullptr;
}

// The data is compiled in and never moves: the loaded handle is the found one.
HGLOBAL LoadResource(HINSTANCE, HRSRC res) { return Item(res) ? (HGLOBAL)res : nullptr; }

void* LockResource(HGLOBAL res) {
  const PelquinResourceItem* it = Item(res);
  return it ? const_cast<unsigned char*>(it->data) : nullptr;
}

BOOL UnlockResource(HGLOBAL res) { return Item(res) ? FALSE : FALSE; }

BOOL FreeResource(HGLOBAL res) { return Item(res) ? FALSE : TRUE; }

DWORD SizeofResource(HINSTANCE, HRSRC res) {
  const PelquinResourceItem* it = Item(res);
  return it ? it->size : 0;
}

int LoadString(HINSTANCE inst, UINT id, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  if (id > 0xFFFF) return 0;
  const WORD block = WORD((id >> 4) + 1);
  const std::vector<Table> copy = TablesNow();
  // A module may have several tables (one per resource script), each with
  // a block of the same number: the string comes from the first that has it.
  for (const Table& t : copy) {
    if (!Matches(t, inst)) continue;
    for (int i = 0; i < t.count; ++i) {
      const PelquinResourceItem& it = t.items[i];
      if (!it.data || !SameName(it.typeId, it.typeName, RT_STRING) ||
          !SameName(it.nameId, it.name, MAKEINTRESOURCE(block)))
        continue;
      const BYTE* p = it.data;
      const DWORD n = it.size;
      // Sixteen entries of a length word and the text; every step is
      // checked against the block's size.
      DWORD at = 0;
      for (UINT k = 0; k < 16; ++k) {
        if (at + 2 > n) break;
        DWORD len = DWORD(p[at] | p[at + 1] << 8);
        at += 2;
        if (at + len > n) break;
        if (k == (id & 15)) {
          if (len == 0) break;
          int copyLen = std::min<int>(int(len), size - 1);
          std::memcpy(buf, p + at, size_t(copyLen));
          buf[copyLen] = 0;
          return copyLen;
        }
        at += len;
      }
    }
  }
  return 0;
}

HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_BITMAP);
  if (!r) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
  DWORD n = SizeofResource(inst, r);
  BITMAPINFOHEADER h;
  if (!p || !PelquinReadBitmapInfoHeader(p, n, &h)) return nullptr;
  size_t head = PelquinDIBHeaderSize(&h, DIB_RGB_COLORS);
  if (!head || head > n) return nullptr;
  // The pixel array must be all there before the decoder reads it.
  size_t stride = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  size_t need = h.biCompression == BI_RGB ? stride * size_t(std::abs(h.biHeight)) : h.biSizeImage;
  if (need == 0 || head + need > n) return nullptr;
  HDC screen = PelquinScreenDC();
  HBITMAP bm = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(p), CBM_INIT, p + head,
                              reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS);
  DeleteDC(screen);
  return bm;
}

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_ACCELERATOR);
  if (!r) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, r)));
  DWORD n = SizeofResource(inst, r);
  if (!p) return nullptr;
  auto acc = std::make_unique<pelquin::gdi::Accel>();
  for (DWORD at = 0; at + 5 <= n; at += 5) {
    ACCEL a{BYTE(p[at] & 0x7F), WORD(p[at + 1] | p[at + 2] << 8), WORD(p[at + 3] | p[at + 4] << 8)};
    acc->entries.push_back(a);
    if (p[at] & 0x80) break;
  }
  if (acc->entries.empty()) return nullptr;
  return (HACCEL)pelquin::gdi::Insert(std::move(acc));
}

int PelquinAcceleratorEntries(HACCEL h, ACCEL* out, int max) {
  auto* a = pelquin::gdi::LookupAs<pelquin::gdi::Accel>(h, pelquin::gdi::Kind::Accel);
  if (!a) return 0;
  if (out)
    for (int i = 0; i < max && i < int(a->entries.size()); ++i) out[i] = a->entries[size_t(i)];
  return int(a->entries.size());
}
