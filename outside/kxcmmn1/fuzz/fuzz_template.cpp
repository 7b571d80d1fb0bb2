// The cover-page and header template reader on any file, the writer and
// reader again on what it took, and the preview drawing the file into a
// memory context (records straight from the file, as a page shows it).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pqtemplate.h"
#include "scratch.h"

namespace {

// A small colour surface to draw into, made once.
HDC Canvas() {
  static HDC dc = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HDC screen = PelquinScreenDC();
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, CreateCompatibleBitmap(screen, 90, 120));
    DeleteDC(screen);
    return memory;
  }();
  return dc;
}

}  // namespace

// The font database the drawing's texts load keeps fontconfig's pattern
// cache for the life of the process: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzzscratch::Folder();
  const std::string path = fuzzscratch::WriteInput(folder + ((size && (data[0] & 1)) ? "/t.hdr" : "/t.cvr"), data, size);
  const RECT r = {5, 5, 85, 115};
  DrawTemplateFile(Canvas(), path.c_str(), r);
  PqTemplate t;
  if (PqReadTemplate(path.c_str(), &t) != 0) return 0;
  const std::string again = folder + (t.header ? "/again.hdr" : "/again.cvr");
  if (!PqWriteTemplate(again.c_str(), t)) return 0;
  PqTemplate back;
  PqReadTemplate(again.c_str(), &back);
  return 0;
}
