// The fax additions of the image library: the reader of fax files tagged
// "XJIIFAX ", the tagged-TIFF rule, page counting, content types and the
// library's decode entry.
#pragma once

#include "imaging/kit.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace imagelib {

// Fax file (little-endian): tag at 0, page count at 8, resolution flag at 16
// (1 fine), page offsets from 32: page i spans entry i up to entry i + 1.
constexpr char kFaxTag[9] = "XJIIFAX ";
constexpr size_t kFaxTagSize = 8;
constexpr uint64_t kFaxCountOffset = 8;
constexpr uint64_t kFaxResolutionOffset = 16;
constexpr uint64_t kFaxOffsetTable = 32;
constexpr int kFaxWidth = 1728;
constexpr int kFaxXdpi = 204;
constexpr int kFaxStandardYdpi = 98;
constexpr int kFaxFineYdpi = 196;
constexpr size_t kFaxReadPiece = 4096;

// Content types.
enum : int {
  FT_TIFF = 0, FT_BMP = 1, FT_PCX = 2, FT_TARGA = 3, FT_GIF = 4, FT_WPG = 5, FT_WMF = 6,
  FT_DCX = 11, FT_JPEG = 13, FT_EPS = 14, FT_PICT = 15, FT_OTHER = -1,
};

// A TIFF directory chain longer than this is taken as damaged.
constexpr int kMaxTiffPages = 10000;
// A DCX file lists at most this many pages.
constexpr int kMaxDcxPages = 1023;

bool HasFaxTag(std::span<const uint8_t> head);
// Bytes 8 to 14 are the fax tag without its blank.
bool IsTaggedTiff(std::span<const uint8_t> head);
// The content type from the file's first ten bytes and the two at 522.
int DetectContentType(std::span<const uint8_t> head, std::span<const uint8_t> at522);

int GetFileType(int fd);
int TiffPageCount(int fd);
// Offsets of the DCX pages (when `offsets` is given) and their count, or -3.
int DcxPages(int fd, std::vector<uint32_t>* offsets);

// The coded rows of page `page` of a fax file whose bytes start at `base`,
// as the file holds them, and whether the file is fine; the page's row
// count, or a negative error.
int FaxPageData(int fd, uint64_t base, int page, std::vector<uint8_t>& data, bool* fine);
// Page `page` of a fax file whose bytes start at `base`: describes it to the
// sink and decodes its rows; 1, or a negative error.
int ReadFaxPage(int fd, uint64_t base, int page, imaging::PageSink& sink, imaging::ExtraInfo& extra);
// The library's decode entry: fax files through ReadFaxPage, everything else
// through the kit's readers.  0 or 1 on success, else a negative error.
int DecodePage(int fd, uint64_t offset, int page, imaging::PageSink& sink, imaging::ExtraInfo& extra);

// ---- Library data --------------------------------------------------------------
imaging::ExtraInfo& LibraryExtraInfo();

struct BitmapRecord {
  imaging::Image image;
  void* dib = nullptr;  // global block of the packed bitmap, made on demand
};

// Handles are indexes into one table: the first allocation makes room for
// two entries, a new bitmap takes the first empty entry, and the table grows
// by one entry when none is empty.
class BitmapTable {
 public:
  int Add(imaging::Image&& image);  // the handle, or -1
  BitmapRecord* Get(int handle);
  std::unique_ptr<BitmapRecord> Remove(int handle);
  size_t Capacity() const { return slots_.size(); }
  size_t Used() const;

 private:
  std::vector<std::unique_ptr<BitmapRecord>> slots_;
};
BitmapTable& LibraryBitmaps();

}  // namespace imagelib
