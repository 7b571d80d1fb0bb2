// What must go when a library is unloaded: the window half registers a
// hook the module loader calls, with the library's file, before the
// library leaves the address space.
#pragma once

namespace pelquin {
using ModuleUnloadHook = void (*)(const char* path);
void SetModuleUnloadHook(ModuleUnloadHook hook);
}  // namespace pelquin
