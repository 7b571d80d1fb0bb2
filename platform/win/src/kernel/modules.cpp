// Libraries: "KXSTDG1.DLL" loads lib<lowercase base>.so from the programs
// folder.  Each library is loaded once per program and counted, as Windows
// counted module usage; its entries are found through its export table by
// name ignoring case or by ordinal.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "internal/unload.h"
#include "kernel/kernel_internal.h"

using namespace pelquin::kernel;

namespace {

struct Module {
  void* dl = nullptr;
  int refs = 0;
  std::string path;  // as resolved, for GetModuleFileName
  std::string key;   // the real path, so two spellings of one file are one module
  const PELQUIN_EXPORT_ENTRY* exports = nullptr;
};

std::mutex g_m;
std::map<UINT, Module>& Modules() {
  static auto* m = new std::map<UINT, Module>;
  return *m;
}

bool EndsWithIgnoreCase(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  return s.size() >= n && EqualsIgnoreCase(std::string_view(s).substr(s.size() - n), suffix);
}

// The base name of a library as the suite names it: folder and extension
// dropped, lower case ("C:\\X\\KXSTDG1.DLL" and "kxstdg1" give "kxstdg1").
std::string BaseName(const std::string& name) {
  std::string b = name;
  size_t sep = b.find_last_of("\\:");
  if (sep != std::string::npos) b = b.substr(sep + 1);
  size_t dot = b.find_last_of('.');
  if (dot != std::string::npos && dot > 0) b = b.substr(0, dot);
  return ToLower(b);
}

std::string LibraryPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::string dir = PelquinProgramsDir();
  if (EndsWithIgnoreCase(name, ".so")) return FindIgnoringCase(dir + "/" + name);
  return FindIgnoringCase(dir + "/lib" + BaseName(name) + ".so");
}

// The library's own export table, not one of a library it depends on.
const PELQUIN_EXPORT_ENTRY* ExportTable(void* dl) {
  void* sym = dlsym(dl, "PelquinExportTable");
  if (!sym) return nullptr;
  link_map* lm = nullptr;
  Dl_info info;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !dladdr(sym, &info) || !info.dli_fname ||
      strcmp(info.dli_fname, lm->l_name) != 0)
    return nullptr;
  return static_cast<const PELQUIN_EXPORT_ENTRY*>(sym);
}

Module* Find(HINSTANCE module) {
  auto it = Modules().find(HandleValue(module));
  return it == Modules().end() ? nullptr : &it->second;
}

}  // namespace

namespace pelquin::kernel {
int ModuleUsage(UINT handle) {
  std::lock_guard<std::mutex> g(g_m);
  auto it = Modules().find(handle);
  return it == Modules().end() ? 0 : it->second.refs;
}
}  // namespace pelquin::kernel

HINSTANCE LoadLibrary(LPCSTR name) {
  auto error = [](uintptr_t code) { return (HINSTANCE)code; };
  if (!name || !*name) return error(2);
  std::string path = LibraryPath(name);
  struct stat st;
  bool onDisk = stat(path.c_str(), &st) == 0;
  // A bare "libx.so" that is not in the programs folder goes to the loader's
  // own search.
  bool bySearch = !onDisk && !strchr(name, '/') && EndsWithIgnoreCase(name, ".so");
  if (bySearch) path = name;
  if (!onDisk && !bySearch) {
    size_t slash = path.find_last_of('/');
    struct stat dst;
    bool folder = slash == std::string::npos || stat(path.substr(0, slash == 0 ? 1 : slash).c_str(), &dst) == 0;
    return error(folder ? 2 : 3);
  }
  if (onDisk && !S_ISREG(st.st_mode)) return error(11);
  std::string key = path;
  if (onDisk) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) key = real;
  }
  std::lock_guard<std::mutex> g(g_m);
  for (auto& [h, m] : Modules())
    if (m.key == key) {
      ++m.refs;
      return HandleFromValue<HINSTANCE>(h);
    }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) return error(bySearch ? 2 : 11);
  UINT h = PelquinAllocHandle('M');
  if (!h) {
    dlclose(dl);
    return error(8);
  }
  Module m;
  m.dl = dl;
  m.refs = 1;
  m.path = key;
  m.key = key;
  m.exports = ExportTable(dl);
  Modules()[h] = m;
  return HandleFromValue<HINSTANCE>(h);
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> g(g_m);
  Module* m = Find(module);
  if (!m) return nullptr;
  // The table ends with a null entry; the bound guards against a table that lacks it.
  if (m->exports)
    for (int i = 0; i < 65536 && m->exports[i].name; ++i) {
      const auto& e = m->exports[i];
      if (IS_INTRESOURCE(name) ? e.ordinal == WORD((uintptr_t)name) : strcasecmp(e.name, name) == 0)
        return reinterpret_cast<FARPROC>(e.proc);
    }
  if (IS_INTRESOURCE(name)) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(m->dl, name));
}

namespace {
pelquin::ModuleUnloadHook g_unloadHook = nullptr;
}  // namespace

void pelquin::SetModuleUnloadHook(ModuleUnloadHook hook) { g_unloadHook = hook; }

void FreeLibrary(HINSTANCE module) {
  void* dl = nullptr;
  std::string path;
  UINT h = HandleValue(module);
  {
    std::lock_guard<std::mutex> g(g_m);
    Module* m = Find(module);
    if (!m || --m->refs > 0) return;
    dl = m->dl;
    path = m->path;
    Modules().erase(h);
  }
  if (g_unloadHook) g_unloadHook(path.c_str());
  dlclose(dl);
  PelquinFreeHandle(h);
}

HINSTANCE GetModuleHandle(LPCSTR name) {
  if (!name) return PelquinCurrentInstance();
  std::string want = BaseName(name);
  {
    std::lock_guard<std::mutex> g(g_m);
    for (const auto& [h, m] : Modules()) {
      size_t slash = m.path.find_last_of('/');
      std::string file = slash == std::string::npos ? m.path : m.path.substr(slash + 1);
      std::string base = BaseName(file);
      if (base == "lib" + want || base == want) return HandleFromValue<HINSTANCE>(h);
    }
  }
  // The program's own name ("KXMAIN.EXE" for kxmain) names its instance.
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    const char* file = strrchr(exe, '/');
    if (ToLower(file ? file + 1 : exe) == want) return PelquinCurrentInstance();
  }
  return nullptr;
}

int GetModuleFileName(HINSTANCE module, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  if (!module || module == PelquinCurrentInstance()) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return CopyOut("", buf, size);
    return CopyOut(std::string_view(exe, size_t(n)), buf, size);
  }
  std::lock_guard<std::mutex> g(g_m);
  Module* m = Find(module);
  return CopyOut(m ? m->path : std::string(), buf, size);
}
