// Sample pages for the image library's tests: bilevel pages made here and
// coded by real tools and by libtiff, and fax files tagged "XJIIFAX ".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace samples {

// A bilevel page: rows of packed bits, most significant bit first, 1 = black.
struct Page {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> rows;
};
// A page with a pattern that differs from row to row (seeded).
Page MakePage(int width, int height, int seed);
// Writes the page as a binary PBM file.
std::string WritePbm(const Page& page, const std::string& path);

// The T.4 one-dimensional code of each row, as libtiff's encoder writes it
// (least significant bit first, each row byte-aligned, without its EOL).
std::vector<std::vector<uint8_t>> CodeRowsT4(const Page& page);
// The page data of a fax file: each row after the marker 00 00 00 80.
// Zero bytes go before the marker of row k when padBefore[k] is given.
std::vector<uint8_t> FaxPageData(const std::vector<std::vector<uint8_t>>& codedRows,
                                 const std::vector<size_t>& padBefore = {});
// A fax file: tag, page count, resolution flag (1 fine), offset table, pages.
std::vector<uint8_t> FaxFile(const std::vector<std::vector<uint8_t>>& pages, bool fine);

// A page decoded by libtiff itself (rows with 1 = black).
Page LibtiffPage(const std::string& path, int directory);
// Bytes of a file; a file from bytes.
std::vector<uint8_t> Bytes(const std::string& path);
std::string Write(const std::string& path, const std::vector<uint8_t>& bytes);
// Runs a tool; true when it exits with 0.
bool Tool(const std::vector<std::string>& argv, std::string* out = nullptr);

}  // namespace samples
