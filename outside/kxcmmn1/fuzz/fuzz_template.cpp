// The cover-page and header template reader on any file, and the writer
// and reader again on what it took.
#include <cstdint>
#include <string>

#include "pqtemplate.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzzscratch::Folder();
  const std::string path = fuzzscratch::WriteInput(folder + ((size && (data[0] & 1)) ? "/t.hdr" : "/t.cvr"), data, size);
  PqTemplate t;
  if (PqReadTemplate(path.c_str(), &t) != 0) return 0;
  const std::string again = folder + (t.header ? "/again.hdr" : "/again.cvr");
  if (!PqWriteTemplate(again.c_str(), t)) return 0;
  PqTemplate back;
  PqReadTemplate(again.c_str(), &back);
  return 0;
}
