// LoadMenu: a menu resource handed to the window side's template reader.
#include "windows.h"

HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_MENU);
  if (!r) return nullptr;
  const void* p = LockResource(LoadResource(inst, r));
  if (!p) return nullptr;
  return PelquinLoadMenuIndirect(p, SizeofResource(inst, r));
}
