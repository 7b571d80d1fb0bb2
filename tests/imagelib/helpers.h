// Opening sample files and decoding them through the library's decode entry.
#pragma once

#include "imagelib/faxfile.h"
#include "samples.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace helpers {

// An open file, closed at the end of the scope.
class File {
 public:
  explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct Decoded {
  int rc = 0;
  imaging::Image image;
  imaging::ExtraInfo extra;
};

inline Decoded Decode(const std::string& path, int page, uint32_t offset = 0) {
  File f(path);
  Decoded d;
  imaging::ImageBuilder b;
  d.rc = imagelib::DecodePage(f.fd(), offset, page, b, d.extra);
  d.image = b.Take();
  return d;
}

// A bilevel bitmap as a page with 1 = black.
inline samples::Page AsPage(const imaging::Image& img) {
  samples::Page p;
  p.width = img.desc.width;
  p.height = img.desc.height;
  const bool zeroIsBlack = img.desc.palette.size() == 2 && img.desc.palette[0] == 0;
  const size_t n = size_t(p.width + 7) / 8;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* r = img.RowFromTop(y);
    std::vector<uint8_t> row(r, r + n);
    if (zeroIsBlack)
      for (auto& b : row) b = uint8_t(~b);
    if (p.width % 8) row.back() &= uint8_t(0xFF << (8 - p.width % 8));
    p.rows.push_back(std::move(row));
  }
  return p;
}

// Each row of the page twice.
inline samples::Page Doubled(const samples::Page& p) {
  samples::Page d = p;
  d.height = p.height * 2;
  d.rows.clear();
  for (const auto& r : p.rows) {
    d.rows.push_back(r);
    d.rows.push_back(r);
  }
  return d;
}

// Index of the first differing row, or -1 when the pages are equal.
inline int FirstDifference(const samples::Page& a, const samples::Page& b) {
  if (a.width != b.width || a.height != b.height) return -2;
  for (int y = 0; y < a.height; ++y)
    if (a.rows[size_t(y)] != b.rows[size_t(y)]) return y;
  return -1;
}

}  // namespace helpers
