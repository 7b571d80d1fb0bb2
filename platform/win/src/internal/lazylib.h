// A library the programs need only for some commands (printing, sound) is
// loaded when first used, not at every start: loading one brings its own
// dependencies, and the start pays for mapping and relocating them all.
// The stubs (gdi/cups_stubs.cpp, mmsystem/alsa_stubs.cpp) carry the
// library's own names, hidden inside this library, and call through here.
#pragma once

#include <dlfcn.h>

namespace pelquin::lazylib {

// The library once per process; null when it is not installed.
inline void* Open(const char* soname) {
  return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn>
Fn* Symbol(void* library, const char* name) {
  return library ? reinterpret_cast<Fn*>(dlsym(library, name)) : nullptr;
}

}  // namespace pelquin::lazylib

// Inside a stub: `real` is the library's function, or null without it.
#define PELQUIN_LAZY(library, fn) \
  static auto* const real = pelquin::lazylib::Symbol<decltype(::fn)>(library(), #fn)
