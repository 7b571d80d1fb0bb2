/*
 * Wraps fax page bytes in DLE codes for sending, and sorts a received byte stream back into text
 * lines and pages. Feed carries its state from one call to the next, so a code pair, line or page
 * may be split across calls. Finished lines and pages collect until TakeLines and TakePages swap
 * them out.
 */
#include "faxline.h"

#include <cstdlib>
#include <cstring>

namespace faxline {

std::string FramePage(const uint8_t* data, size_t size) {
  std::string out;
  out.reserve(size + size / 64 + 4);
  out += char(kDle);
  out += char(kStx);
  for (size_t i = 0; i < size; ++i) {
    // A DLE in the data is doubled, so the pair DLE ETX can only be the end: 10 DLE 20 goes out as
    // 10 DLE DLE 20.
    if (data[i] == kDle) out += char(kDle);
    out += char(data[i]);
  }
  out += char(kDle);
  out += char(kEtx);
  return out;
}

void PageReader::Feed(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = uint8_t(data[i]);
    switch (state_) {
      case State::TextDle:
        if (c == kStx) {
          state_ = State::Page;
          page_.clear();
          oversize_ = false;
          // Text without a line end is kept as a line of its own before the page starts.
          if (!line_.empty()) lines_.push_back(line_);
          line_.clear();
          break;
        }
        // A stray DLE outside a page means nothing; what follows is text.
        state_ = State::Text;
        [[fallthrough]];
      case State::Text:
        if (c == kDle) {
          state_ = State::TextDle;
        } else if (c == '\r' || c == '\n') {
          if (!line_.empty()) lines_.push_back(line_);
          line_.clear();
        } else if (line_.size() < kMaxLineChars) {
          line_ += char(c);
        }
        break;
      case State::Page:
        if (c == kDle) {
          state_ = State::PageDle;
        } else if (page_.size() < kMaxPageBytes) {
          page_.push_back(c);
        } else {
          oversize_ = true;
        }
        break;
      case State::PageDle:
        state_ = State::Page;
        if (c == kDle) {
          if (page_.size() < kMaxPageBytes) page_.push_back(c);
          else oversize_ = true;
        } else if (c == kEtx) {
          state_ = State::Text;
          ++pagesSeen_;
          // An oversize page is dropped whole, not cut short. Taking pages does not lower kept_,
          // so the limit is not per batch.
          if (oversize_ || kept_ >= kMaxPages) {
            ++dropped_;
          } else {
            ++kept_;
            pages_.push_back(std::move(page_));
          }
          page_.clear();
        }
        // Any other pair is not a code of the framing: it is skipped.
        break;
    }
  }
}

std::vector<std::vector<uint8_t>> PageReader::TakePages() {
  std::vector<std::vector<uint8_t>> out;
  out.swap(pages_);
  return out;
}

std::vector<std::string> PageReader::TakeLines() {
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

int SpeedCode(const char* connectText) {
  if (!connectText) return 3;
  // Without digits strtol yields 0 and the default 3 results; "CONNECT 14400/ARQ" gives 5.
  const char* p = connectText;
  while (*p && (*p < '0' || *p > '9')) ++p;
  const long rate = std::strtol(p, nullptr, 10);
  switch (rate) {
    case 2400: return 0;
    case 4800: return 1;
    case 7200: return 2;
    case 9600: return 3;
    case 12000: return 4;
    case 14400: return 5;
    case 28800: return 6;
    default: return 3;
  }
}

}  // namespace faxline
