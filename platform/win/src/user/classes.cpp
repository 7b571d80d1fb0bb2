// Window classes: registered per program, found by name ignoring case.
#include "user_internal.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <iterator>

#include "internal/unload.h"

namespace pelquin::user {

// Keeps the window classes in a map whose order ignores case, and answers the class calls from it.
// RegisterClass fills the map, FindClass searches it by name or atom, and UnregisterClass or the
// unload hook takes entries out. Atoms sit in a second map that outlasts the classes. The word and
// long calls reach the class record through a window, so a change made through one window shows in
// the others of its class.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

std::string Lower(const std::string& s) {
  std::string r = s;
  for (auto& c : r) c = (char)std::tolower((unsigned char)c);
  return r;
}

namespace {
std::map<std::string, std::shared_ptr<WindowClass>, NoCaseLess>& Classes() {
  static std::map<std::string, std::shared_ptr<WindowClass>, NoCaseLess> classes;
  return classes;
}
ATOM g_nextAtom = 0xC100;
std::map<std::string, ATOM, NoCaseLess> g_classAtoms;

// A class named by an atom ("#nnn" or MAKEINTATOM) is looked up by its atom.
std::string ClassKey(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) {
    ATOM a = (ATOM)(uintptr_t)name;
    for (auto& [n, at] : g_classAtoms)
      if (at == a) return n;
    // An atom never given out becomes text, 0xC100 for instance "#49408", which matches no class
    // unless one was registered under that very name.
    return "#" + std::to_string(a);
  }
  return name;
}
// A class whose window procedure lies in a library being unloaded goes
// with the library: its procedure would be left pointing at nothing, and
// the library, loaded again, could not register the class afresh.
void ForgetClassesOf(const char* path) {
  if (!path || !*path) return;
  for (auto it = Classes().begin(); it != Classes().end();) {
    // dladdr may name the library through a symbolic link, so the name is resolved before it is
    // compared; path has to arrive resolved as well.
    Dl_info info{};
    char real[PATH_MAX];
    const bool inLibrary = dladdr(reinterpret_cast<void*>(it->second->wc.lpfnWndProc), &info) && info.dli_fname &&
                           realpath(info.dli_fname, real) && std::strcmp(real, path) == 0;
    it = inLibrary ? Classes().erase(it) : std::next(it);
  }
}

// The comma expression sets the hook while the globals are initialised; the constant only gives
// that call a place to run.
const bool g_forgetsClasses = (pelquin::SetModuleUnloadHook(&ForgetClassesOf), true);
}  // namespace

// The standard controls' classes exist in every program, as in Windows: the
// first look-up of one registers them.
static bool IsStandardClass(const std::string& name) {
  for (const char* s : {"button", "edit", "static", "listbox", "combobox", "scrollbar"})
    if (Lower(name) == s) return true;
  return false;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  std::string key = ClassKey(name);
  if (key.empty()) return nullptr;
  auto it = Classes().find(key);
  // The controls are registered only on a miss, so a program's own class named "button" that is
  // already in the map is found first.
  if (it == Classes().end() && IsStandardClass(key)) {
    PelquinRegisterControlClasses();
    it = Classes().find(key);
  }
  return it == Classes().end() ? nullptr : it->second;
}

}  // namespace pelquin::user

using namespace pelquin::user;

ATOM RegisterClass(const WNDCLASS* wc) {
  // The number test comes before the first character is read, since a small number in place of a
  // name is no address.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName) return 0;
  if (!wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40 ||
      wc->cbWndExtra > 1024)
    return 0;
  std::string name = wc->lpszClassName;
  if (Classes().count(name)) return 0;  // already registered, as Windows
  auto cls = std::make_shared<WindowClass>();
  cls->name = name;
  cls->wc = *wc;
  // The caller's strings need not outlive the call, so the record points at its own copies. A menu
  // given by number has no text to copy and stays as it is.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    cls->menuName = wc->lpszMenuName;
    cls->wc.lpszMenuName = cls->menuName.c_str();
  }
  cls->wc.lpszClassName = cls->name.c_str();
  cls->extra.assign((size_t)wc->cbClsExtra, 0);
  Classes()[name] = cls;
  // A name keeps its atom for good: "Foo" registered, unregistered and registered again as "FOO"
  // gets the same number.
  auto at = g_classAtoms.find(name);
  if (at != g_classAtoms.end()) return at->second;
  ATOM a = g_nextAtom++;
  g_classAtoms[name] = a;
  return a;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  std::string key = ClassKey(className);
  // A null name gives the empty key, which RegisterClass refuses to store, so it ends in FALSE.
  auto it = Classes().find(key);
  if (it == Classes().end()) return FALSE;
  // A class with windows stays, as Windows refuses then.
  bool used = false;
  ForEachWindow([&](Window* w) {
    if (w->cls == it->second) used = true;
  });
  if (used) return FALSE;
  Classes().erase(it);
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, LPWNDCLASS wc) {
  auto cls = FindClass(className);
  if (!cls || !wc) return FALSE;
  *wc = cls->wc;
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buf, int size) {
  Window* w = Find(hwnd);
  if (!buf || size <= 0) return 0;
  if (!w) {
    buf[0] = 0;
    return IsForeignWindow(hwnd) ? (int)SendMessage(hwnd, PQ_WM_GETCLASSNAME, (WPARAM)size, (LPARAM)buf) : 0;
  }
  // The length returned is that of the shortened copy: "ListBox" with a size of 5 gives "List" and
  // 4.
  lstrcpyn(buf, w->cls->name.c_str(), size);
  return lstrlen(buf);
}

WORD GetClassWord(HWND hwnd, int index) { return (WORD)GetClassLong(hwnd, index); }

WORD SetClassWord(HWND hwnd, int index, WORD value) { return (WORD)SetClassLong(hwnd, index, value); }

LONG GetClassLong(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  WNDCLASS& wc = w->cls->wc;
  switch (index) {
    case GCW_HBRBACKGROUND: return (LONG)HandleValue(wc.hbrBackground);
    case GCW_HCURSOR: return (LONG)HandleValue(wc.hCursor);
    case GCW_HICON: return (LONG)HandleValue(wc.hIcon);
    case GCW_STYLE: return (LONG)wc.style;
    case GCW_CBWNDEXTRA: return wc.cbWndExtra;
    case GCW_CBCLSEXTRA: return wc.cbClsExtra;
    case GCL_WNDPROC: return (LONG)(intptr_t)wc.lpfnWndProc;
  }
  auto& ex = w->cls->extra;
  if (index >= 0 && (size_t)index + 4 <= ex.size())
    return (LONG)(ex[index] | ex[index + 1] << 8 | ex[index + 2] << 16 | (uint32_t)ex[index + 3] << 24);
  // Near the end of the extra bytes only a word fits: with four bytes, index 0 reads all four, low
  // byte first, and index 2 reads the last two.
  if (index >= 0 && (size_t)index + 2 <= ex.size()) return ex[index] | ex[index + 1] << 8;
  return 0;
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Read before anything is written, because GetClassLong looks at the same storage.
  LONG old = GetClassLong(hwnd, index);
  WNDCLASS& wc = w->cls->wc;
  switch (index) {
    case GCW_HBRBACKGROUND: wc.hbrBackground = HandleFromValue<HBRUSH>((UINT)value); return old;
    case GCW_HCURSOR: wc.hCursor = HandleFromValue<HCURSOR>((UINT)value); return old;
    case GCW_HICON: wc.hIcon = HandleFromValue<HICON>((UINT)value); return old;
    case GCW_STYLE: wc.style = (UINT)value; return old;
  }
  // The extra sizes and the window procedure have no case above; their negative indexes fail both
  // range tests, so nothing changes and the present value is returned.
  auto& ex = w->cls->extra;
  if (index >= 0 && (size_t)index + 4 <= ex.size()) {
    for (int i = 0; i < 4; ++i) ex[index + i] = (BYTE)(value >> (8 * i));
    return old;
  }
  // Only the low word is kept here: 0x12345678 is stored as 0x78, 0x56.
  if (index >= 0 && (size_t)index + 2 <= ex.size()) {
    ex[index] = (BYTE)value;
    ex[index + 1] = (BYTE)(value >> 8);
  }
  return old;
}
