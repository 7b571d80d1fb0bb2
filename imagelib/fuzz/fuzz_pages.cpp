// Page counts and the decode entry on any file: every format the first bytes
// name, TIFF directory chains, DCX tables, PCX and Targa images.
#include "imagelib/faxfile.h"
#include "memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile f(data, size);
  if (f.fd() < 0) return 0;
  imagelib::TiffPageCount(f.fd());
  imagelib::DcxPages(f.fd(), nullptr);
  for (int page : {0, 1}) {
    imaging::ImageBuilder sink;
    imaging::ExtraInfo extra;
    imagelib::DecodePage(f.fd(), 0, page, sink, extra);
  }
  return 0;
}
