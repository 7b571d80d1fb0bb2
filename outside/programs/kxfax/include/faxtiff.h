// The pages of a fax call as TIFF files, the form the T.30 engine reads the
// pages to send from and writes received pages into.
#pragma once

#include "kxxfer1.h"

#include <cstdint>
#include <string>
#include <vector>

namespace faxtiff {

// A page as fax files keep it: one-dimensional T.4 rows, each after an EOL.
struct CodedPage {
  std::vector<uint8_t> data;
  int rows = 0;
  bool fine = false;
};

// Writes the pages, 1728 pixels wide, as one TIFF; false on failure.
bool WritePages(const std::string& path, const std::vector<CodedPage>& pages);

// A page read back: its pixels (1 = black) and whether it is fine.
struct ReadPage {
  xfer::BitPage bits;
  bool fine = false;
};
// Reads every page of a TIFF; false when it cannot be read.  At most
// maxPages pages are taken.
bool ReadPages(const std::string& path, std::vector<ReadPage>& pages, size_t maxPages = 1000);

}  // namespace faxtiff
