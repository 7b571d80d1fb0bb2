// Modified Huffman (T.4 one-dimensional) coding of fax rows, and fax files.
#include "kxxfer1.h"

#include "kxcmmn1.h"

#include <array>
#include <cstring>

namespace xfer {

namespace {

// The code tables of T.4, written as the bits go on the line.
constexpr const char* kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};
// The entry's place is the run length, so a black run of 2 is "11"; moving an entry changes what
// every later run is coded as.
constexpr const char* kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};
// Make-up codes for 64, 128, ... 1728.
constexpr const char* kWhiteMakeup[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};
// Entry i stands for a run of 64 * (i + 1) dots, so the last, entry 26, is 1728.
constexpr const char* kBlackMakeup[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101",
};
// Make-up codes for 1792, 1856, ... 2560, the same for both colours.
constexpr const char* kSharedMakeup[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};

// Folds the text into a number, first character highest. The length has to be kept beside it
// because leading zeros vanish in the number: "0111" becomes bits 7, length 4.
constexpr CodeWord Parse(const char* s) {
  CodeWord c{0, 0};
  for (; *s; ++s) {
    c.bits = uint16_t((c.bits << 1) | (*s == '1' ? 1 : 0));
    ++c.length;
  }
  return c;
}

// N comes from the array itself. An entry left out of a table would be a null pointer, which Parse
// cannot read in a constant expression, so the build stops instead of giving a wrong code.
template <size_t N>
constexpr std::array<CodeWord, N> Table(const char* const (&s)[N]) {
  std::array<CodeWord, N> t{};
  for (size_t i = 0; i < N; ++i) t[i] = Parse(s[i]);
  return t;
}

constexpr auto kWT = Table(kWhiteTerminating);
constexpr auto kBT = Table(kBlackTerminating);
constexpr auto kWM = Table(kWhiteMakeup);
constexpr auto kBM = Table(kBlackMakeup);
constexpr auto kSM = Table(kSharedMakeup);
static_assert(kWT[0].length == 8 && kBT[0].length == 10 && kSM[12].length == 12, "code tables parse");

}  // namespace

// Gives any make-up codes first and then exactly one terminating code, even for a rest of 0, since
// that is what ends a run. A white run of 3000 gives the shared code for 2560, leaving 440, then
// the white code for 384 and the terminating code for 56.
std::vector<CodeWord> RunCodes(bool black, int run) {
  std::vector<CodeWord> out;
  if (run < 0) run = 0;
  // Runs past the largest make-up code repeat it, each followed by the rest.
  while (run > 2560) {
    out.push_back(kSM[12]);
    run -= 2560;
  }
  if (run >= 1792) {
    // The loop above leaves at most 2560, so the index runs from 1792 / 64 - 28 = 0 to 2560 / 64 -
    // 28 = 12 and stays inside the table.
    out.push_back(kSM[size_t(run / 64 - 28)]);
    run %= 64;
  } else if (run >= 64) {
    // Here run is 64 to 1791, which gives indexes 0 to 26.
    out.push_back((black ? kBM : kWM)[size_t(run / 64 - 1)]);
    run %= 64;
  }
  out.push_back((black ? kBT : kWT)[size_t(run)]);
  return out;
}

// Takes the code from its highest bit down but fills each byte from its lowest bit up. "0111" put
// into a fresh byte therefore sets bits 1, 2 and 3, giving 0x0E. A new byte is added only when
// another bit needs it.
void BitWriter::Put(CodeWord c) {
  for (int i = c.length - 1; i >= 0; --i) {
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    if ((c.bits >> i) & 1) bytes_.back() |= uint8_t(1u << used_);
    ++used_;
  }
}

// Marks the last byte as full, so the next bit opens a new one. The bits passed over are already
// zero, and a second call in a row changes nothing.
void BitWriter::PadToByte() { used_ = 8; }

// The runs alternate in colour and the first is white, so a row that starts black begins with a
// run of 0. For width 8 and the byte 0xE0 the result is 0, 3, 5. The runs add up to the width, and
// a width of 0 gives a single 0.
std::vector<int> RowRuns(const uint8_t* row, int width) {
  std::vector<int> runs;
  bool black = false;
  int run = 0;
  for (int x = 0; x < width; ++x) {
    // The leftmost dot is the top bit of its byte, and a set bit is black.
    const bool b = (row[x / 8] >> (7 - x % 8)) & 1;
    if (b != black) {
      runs.push_back(run);
      run = 0;
      black = b;
    }
    ++run;
  }
  runs.push_back(run);
  return runs;
}

// The colour is not stored with a run; it follows from RowRuns starting with white. The runs 0, 3,
// 5 become 8 + 2 + 4 = 14 bits, padded to two bytes.
void EncodeRow(const uint8_t* row, int width, BitWriter& out) {
  bool black = false;
  for (int run : RowRuns(row, width)) {
    for (CodeWord c : RunCodes(black, run)) out.Put(c);
    black = !black;
  }
  out.PadToByte();
}

std::vector<uint8_t> EncodePage(const BitPage& page) {
  BitWriter w;
  for (int y = 0; y < page.height; ++y) {
    // 20 fill bits and the EOL: the marker 00 00 00 80 the readers count.
    w.Put(CodeWord{0, 12});
    // EncodeRow ends on a byte boundary, so these zeros and the EOL fill four whole bytes. Without
    // that padding the marker would lie across bytes and could not be found by comparing them.
    w.Put(CodeWord{0, 8});
    w.Put(kEol);
    EncodeRow(page.Row(y), page.width, w);
  }
  return w.bytes();
}

// The table holds one offset more than there are pages, and the last is the end of the file, so a
// page's size is the next offset minus its own. With a table at T and pages of 10 and 20 bytes the
// offsets are T + 12, T + 22 and T + 42. The casts cut silently; the limits are checked by the
// functions that write files.
std::vector<uint8_t> FaxFileFromPageData(const std::vector<std::vector<uint8_t>>& pages, bool fine) {
  // The layout the image library reads.
  const size_t table = imagelib::kFaxOffsetTable, first = table + 4 * (pages.size() + 1);
  std::vector<uint8_t> f(first, 0);
  std::memcpy(f.data(), imagelib::kFaxTag, imagelib::kFaxTagSize);
  le::Put16(f.data(), imagelib::kFaxCountOffset, uint16_t(pages.size()));
  le::Put16(f.data(), imagelib::kFaxResolutionOffset, fine ? 1 : 0);
  for (size_t i = 0; i < pages.size(); ++i) {
    // The offset is taken before the page is appended, while the size of f is still the page's
    // start. f.data() is asked for anew each time because the insert may move the buffer.
    le::Put32(f.data(), table + 4 * i, uint32_t(f.size()));
    f.insert(f.end(), pages[i].begin(), pages[i].end());
  }
  le::Put32(f.data(), table + 4 * pages.size(), uint32_t(f.size()));
  return f;
}

std::vector<uint8_t> FaxFileBytes(const std::vector<BitPage>& pages, bool fine) {
  std::vector<std::vector<uint8_t>> data;
  data.reserve(pages.size());
  for (const BitPage& page : pages) data.push_back(EncodePage(page));
  return FaxFileFromPageData(data, fine);
}

// The header counts pages in 16 bits and the offsets have 32, so larger jobs are refused. The
// total is summed before anything is built, and a refusal never touches the path.
bool WriteFaxFileData(const std::string& path, const std::vector<std::vector<uint8_t>>& pages, bool fine) {
  if (pages.empty() || pages.size() > 0xFFFF) return false;
  size_t total = imagelib::kFaxOffsetTable + 4 * (pages.size() + 1);
  for (const auto& p : pages) total += p.size();
  if (total > 0xFFFFFFFFull) return false;
  const std::vector<uint8_t> f = FaxFileFromPageData(pages, fine);
  return WriteFileAtomically(path, f.data(), f.size());
}

// The coded size is known only after encoding, so unlike in WriteFaxFileData the 32-bit limit is
// tested on the finished bytes, still before anything is written.
bool WriteFaxFile(const std::string& path, const std::vector<BitPage>& pages, bool fine) {
  if (pages.empty() || pages.size() > 0xFFFF) return false;
  const std::vector<uint8_t> f = FaxFileBytes(pages, fine);
  if (f.size() > 0xFFFFFFFFull) return false;
  return WriteFileAtomically(path, f.data(), f.size());
}

}  // namespace xfer
