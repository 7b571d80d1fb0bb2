// The fax-file reader: the input follows the tag "XJIIFAX ".
#include "imagelib/faxfile.h"
#include "memfile.h"

#include <cstring>
#include <vector>

// With the tag in front, inputs get past the tag check and reach the fax reader. The first input
// byte lands at file offset 8, where the page count begins.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(imagelib::kFaxTagSize + size);
  std::memcpy(file.data(), imagelib::kFaxTag, imagelib::kFaxTagSize);
  // An empty input may come with a null pointer, which memcpy must not be given.
  if (size) std::memcpy(file.data() + imagelib::kFaxTagSize, data, size);
  MemoryFile f(file.data(), file.size());
  if (f.fd() < 0) return 0;
  imagelib::TiffPageCount(f.fd());
  for (int page : {0, 1, 2}) {
    imaging::ImageBuilder sink;
    imaging::ExtraInfo extra;
    imagelib::DecodePage(f.fd(), 0, page, sink, extra);
  }
  return 0;
}
