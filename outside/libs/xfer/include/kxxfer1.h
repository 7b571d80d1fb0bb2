// The transfer library (KXXFER1.DLL, libkxxfer1.so): before a fax job the
// main program hands it the job's send record and attachment-list file, and
// it turns every document of the job into a fax file tagged "XJIIFAX " in the
// database folder, recording each in the list, so that the main program can
// give the fax engine the files to send.
//
//   InitXferDlgDLL()          0
//   ConvertBatchDoc(block)    0 = converted, else an XFER_ERR_ value
//   DeInitXferDlgDLL()        0
//
// What it records in the list: the cover page (type 9, always, the file
// "COVER0.PQX"), the header page (type 8, when the list has one) and each
// document of list 0, converted into a file of its own whose name (in the
// database folder) goes into the entry's short name at byte 264.  A document
// that is a fax file already is sent as it stands and keeps no short name.
//
// Documents: a fax file is taken as it is; an image the imaging kit reads is
// scaled to 1728 dots wide and made bilevel; any other file that holds text
// is set in a fixed font, 80 columns and 66 lines a page, a form feed
// starting a page.  Pages are coded as T.4 one-dimensional rows at the
// block's resolution.  The library shows no messages: every failure is its
// result.
#pragma once

#include "windows.h"
#include "imagelib/faxfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xfer {

// The block (1456 bytes, little-endian).
constexpr size_t kBlockWindow = 0;        // 16-bit: the main window
constexpr size_t kBlockResolution = 2;    // 16-bit: the record's resolution byte, non-zero fine
constexpr size_t kBlockSendRecord = 6;    // the send record, 1190 bytes
constexpr size_t kSendRecordSize = 1190;
constexpr size_t kBlockListFile = 1196;   // the attachment-list file name, 260 bytes
constexpr size_t kListFileSize = 260;
constexpr size_t kBlockSize = 1456;
static_assert(kBlockSendRecord + kSendRecordSize == kBlockListFile, "send record runs into the list name");
static_assert(kBlockListFile + kListFileSize == kBlockSize, "block size");

// Fields of the send record the cover page shows.
constexpr size_t kSendNameAt = 32, kSendNameSize = 81;
constexpr size_t kSendNumberAt = 277, kSendNumberSize = 128;

enum : int {
  XFER_OK = 0,
  XFER_ERR_BLOCK = 1,    // no block
  XFER_ERR_LIST = 2,     // the attachment list is missing, damaged or cannot be written
  XFER_ERR_OPEN = 3,     // a document does not open
  XFER_ERR_FORMAT = 4,   // a document is neither a readable image nor text
  XFER_ERR_WRITE = 5,    // a fax file could not be written (a full disk, no rights)
  XFER_ERR_FOLDER = 6,   // no database folder
  XFER_ERR_MEMORY = 7,
};

// ---- Pages -----------------------------------------------------------------------
constexpr int kPageWidth = imagelib::kFaxWidth;
constexpr int kStandardYdpi = imagelib::kFaxStandardYdpi;
constexpr int kFineYdpi = imagelib::kFaxFineYdpi;
constexpr int kPageInches = 11;
constexpr int kTextColumns = 80;
constexpr int kTextLines = 66;

// A bilevel page: rows of packed bits, most significant bit first, 1 = black.
struct BitPage {
  int width = kPageWidth;
  int height = 0;
  std::vector<uint8_t> bits;
  size_t Stride() const { return size_t(width + 7) / 8; }
  void Resize(int w, int h) {
    width = w;
    height = h;
    bits.assign(Stride() * size_t(h), 0);
  }
  uint8_t* Row(int y) { return bits.data() + size_t(y) * Stride(); }
  const uint8_t* Row(int y) const { return bits.data() + size_t(y) * Stride(); }
  bool Black(int x, int y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
  void SetBlack(int x, int y) { Row(y)[x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

inline int PageRows(bool fine) { return kPageInches * (fine ? kFineYdpi : kStandardYdpi); }

// ---- Modified Huffman coding -------------------------------------------------------
// One code word: `length` bits, first bit the most significant of `bits`.
struct CodeWord {
  uint16_t bits;
  uint8_t length;
};
// The code words of one run (make-up words first, then the terminating one).
std::vector<CodeWord> RunCodes(bool black, int run);
constexpr CodeWord kEol = {0x001, 12};

// Collects bits in the order they go on the line: the first bit of each byte
// is its least significant one (fill order 2), as fax files keep them.
class BitWriter {
 public:
  void Put(CodeWord c);
  void PadToByte();
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 8;  // bits used in the last byte
};

// The runs of a row, starting with white (a row starting black has a white
// run of 0), alternating colours.
std::vector<int> RowRuns(const uint8_t* row, int width);
// Codes one row (without EOL), padded to a whole byte.
void EncodeRow(const uint8_t* row, int width, BitWriter& out);
// The page data of a fax file: every row after the EOL marker 00 00 00 80
// (an EOL with fill bits, ending on a byte boundary).
std::vector<uint8_t> EncodePage(const BitPage& page);

// A fax file: tag, page count at 8, resolution flag at 16 (1 fine), page
// offsets from 32, the pages.  Written atomically; false on failure.
std::vector<uint8_t> FaxFileBytes(const std::vector<BitPage>& pages, bool fine);
bool WriteFaxFile(const std::string& path, const std::vector<BitPage>& pages, bool fine);
// The same from pages already coded (each page's rows as EncodePage makes
// them, or as a fax file or the line holds them).
std::vector<uint8_t> FaxFileFromPageData(const std::vector<std::vector<uint8_t>>& pages, bool fine);
bool WriteFaxFileData(const std::string& path, const std::vector<std::vector<uint8_t>>& pages, bool fine);

// ---- Documents to pages ------------------------------------------------------------
// Text set in the fixed font: 0 or an XFER_ERR_ value.
int TextPages(const std::string& text, bool fine, std::vector<BitPage>& pages);
// True when the bytes look like text (no zero bytes, few control characters).
bool LooksLikeText(const std::string& bytes);
// A document file to pages; *isFax is set for a fax file taken as it is (no
// pages are made then).
int DocumentPages(const std::string& path, bool fine, std::vector<BitPage>& pages, bool* isFax);

// The whole job: the block as the main program fills it.
int ConvertBlock(const uint8_t* block);

}  // namespace xfer

int InitXferDlgDLL();
int ConvertBatchDoc(void* block);
int DeInitXferDlgDLL();

typedef int (*PFN_INITXFERDLGDLL)();
typedef int (*PFN_CONVERTBATCHDOC)(void*);
typedef int (*PFN_DEINITXFERDLGDLL)();
