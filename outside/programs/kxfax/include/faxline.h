// Fax pages on the line.  The page protocol of a real fax call is not run:
// once the modems are connected the sender passes each page's coded rows
// (T.4 one-dimensional, as fax files keep them) in a frame of its own, the
// way fax modems pass page data to their host:
//
//   DLE STX  <page bytes, every DLE doubled>  DLE ETX
//
// one frame per page, in order, and then drops the carrier.  Bytes outside
// a frame are the modem's own result lines ("NO CARRIER" once the far end
// hangs up).  The receiver takes frames until the carrier drops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace faxline {

constexpr uint8_t kDle = 0x10, kStx = 0x02, kEtx = 0x03;
// Bounds on what a far end may send: a page larger than this is dropped,
// and no more pages than this are kept.
constexpr size_t kMaxPageBytes = 8u << 20;
constexpr size_t kMaxPages = 1000;
constexpr size_t kMaxLineChars = 80;

// One page in its frame.
std::string FramePage(const uint8_t* data, size_t size);
inline std::string FramePage(const std::vector<uint8_t>& data) { return FramePage(data.data(), data.size()); }

// Takes the bytes of the line as they arrive (in pieces of any size) and
// gives the complete pages and, from outside the frames, the text lines.
class PageReader {
 public:
  void Feed(const char* data, size_t size);
  // Pages completed so far, and lines, in order; Take* hands them over.
  std::vector<std::vector<uint8_t>> TakePages();
  std::vector<std::string> TakeLines();
  size_t PagesSeen() const { return pagesSeen_; }
  // Pages refused for their size or beyond kMaxPages.
  size_t PagesDropped() const { return dropped_; }
  bool InPage() const { return state_ == State::Page || state_ == State::PageDle; }

 private:
  enum class State { Text, TextDle, Page, PageDle };
  State state_ = State::Text;
  std::vector<uint8_t> page_;
  bool oversize_ = false;
  std::string line_;
  std::vector<std::vector<uint8_t>> pages_;
  std::vector<std::string> lines_;
  size_t pagesSeen_ = 0;
  size_t kept_ = 0;
  size_t dropped_ = 0;
};

// The speed code of the connection report for the rate in a CONNECT line
// ("CONNECT 14400"): 0 2400, 1 4800, 2 7200, 3 9600, 4 12000, 5 14400,
// 6 28800; 3 when the line names no rate or another one.
int SpeedCode(const char* connectText);

}  // namespace faxline
