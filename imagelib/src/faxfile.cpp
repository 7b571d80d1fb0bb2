// The fax page reader, tagged TIFF, page counts and content types.
#include "imagelib/faxfile.h"

#include "imaging/bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace imagelib {

using imaging::GetLE16;
using imaging::GetLE32;
using imaging::ReadAt;

namespace {

// Exactly n bytes at pos, or false.
bool ReadExact(int fd, uint64_t pos, void* buf, size_t n) { return ReadAt(fd, pos, buf, n) == long(n); }

// Counts the row marker 00 00 00 80 over pieces read one after another, so
// that a marker split between two reads is still counted.
// Rows of a fax page: each begins after the marker 00 00 00 80.  The 80s
// are few, so memchr finds them and only there the three bytes before are
// looked at.
uint64_t CountRowMarkers(const uint8_t* p, size_t n) {
  uint64_t count = 0;
  for (size_t at = 3; at < n;) {
    const void* hit = std::memchr(p + at, 0x80, n - at);
    if (!hit) break;
    const size_t j = size_t(static_cast<const uint8_t*>(hit) - p);
    if (p[j - 1] == 0 && p[j - 2] == 0 && p[j - 3] == 0) ++count;
    at = j + 1;
  }
  return count;
}

}  // namespace

bool HasFaxTag(std::span<const uint8_t> head) {
  return head.size() >= kFaxTagSize && std::memcmp(head.data(), kFaxTag, kFaxTagSize) == 0;
}

bool IsTaggedTiff(std::span<const uint8_t> head) {
  return head.size() >= 15 && std::memcmp(head.data() + 8, kFaxTag, 7) == 0;
}

// The tests run from clear signatures to weak ones, and the first match wins, so their order is
// part of the rule. A short head is filled up with zeros so that the tests can index it freely.
int DetectContentType(std::span<const uint8_t> head, std::span<const uint8_t> at522) {
  uint8_t b[10] = {};
  std::copy_n(head.begin(), std::min<size_t>(head.size(), 10), b);
  if (HasFaxTag(head)) return FT_TIFF;
  if ((b[0] == 'M' && b[1] == 'M') || (b[0] == 'I' && b[1] == 'I')) return FT_TIFF;
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return FT_GIF;
  if (b[0] == 'B' && b[1] == 'M') return FT_BMP;
  if (b[0] == 0xC5 && b[1] == 0xD0 && b[2] == 0xD3 && b[3] == 0xC6) return FT_EPS;
  if (b[0] == 0xB1 && b[1] == 0x68 && b[2] == 0xDE && b[3] == 0x3A) return FT_DCX;
  if (b[0] == 0xFF && b[1] == 0xD8) return FT_JPEG;
  if (b[1] == 0x57 && b[2] == 0x50 && b[3] == 0x43) return FT_WPG;
  if (b[0] == 10) return FT_PCX;
  // A standard metafile header (type 1 or 2, header size 9 words) has 9 as
  // its third byte, which the Targa test below would take for an image type.
  if ((b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9 && b[3] == 0) return FT_WMF;
  // A Targa file has no signature at its start and is known here only by its image type byte, so
  // formats with better marks must be tested before it.
  switch (b[2]) {
    case 1: case 2: case 3: case 9: case 10: case 11:
      return FT_TARGA;
  }
  if (b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) return FT_WMF;
  if (b[0] == 1 || b[1] == 2) return FT_WMF;
  if ((at522.size() > 0 && at522[0] == 0x11) || (at522.size() > 1 && at522[1] == 0x11)) return FT_PICT;
  return FT_OTHER;
}

// Short files are judged by the bytes they have; an error in reading the first bytes gives
// FT_OTHER. The position is set back to 0 even then.
int GetFileType(int fd) {
  uint8_t head[10] = {}, pict[2] = {};
  const long n = ReadAt(fd, 0, head, sizeof head);
  const long m = ReadAt(fd, 522, pict, sizeof pict);
  lseek(fd, 0, SEEK_SET);
  if (n < 0) return FT_OTHER;
  return DetectContentType(std::span<const uint8_t>(head, size_t(n)),
                           std::span<const uint8_t>(pict, m > 0 ? size_t(m) : 0));
}

// A fax file states its page count in the header; for a TIFF file the directories are followed and
// counted. A TIFF whose first directory offset is 0 has 0 pages, which is not an error.
int TiffPageCount(int fd) {
  uint8_t header[16];
  const long n = ReadAt(fd, 0, header, sizeof header);
  if (n < 8) return imaging::IMG_ERR_READ;
  if (HasFaxTag(std::span<const uint8_t>(header, size_t(n)))) {
    // The page count takes bytes 8 and 9, so eight bytes are enough for a TIFF header but not for
    // this.
    if (n < 10) return imaging::IMG_ERR_READ;
    return GetLE16(header + kFaxCountOffset);
  }
  bool little;
  if (header[0] == 'I' && header[1] == 'I') little = true;
  else if (header[0] == 'M' && header[1] == 'M') little = false;
  else return imaging::IMG_ERR_READ;
  auto u16 = [little](const uint8_t* p) { return little ? GetLE16(p) : imaging::GetBE16(p); };
  auto u32 = [little](const uint8_t* p) { return little ? GetLE32(p) : imaging::GetBE32(p); };
  if (u16(header + 2) != 42) return imaging::IMG_ERR_READ;
  const int64_t size = imaging::FileSize(fd);
  if (size < 0) return imaging::IMG_ERR_READ;

  // A directory chain that comes back on itself, leaves the file or never
  // ends is a damaged file, not a count.
  std::unordered_set<uint32_t> seen;
  int pages = 0;
  for (uint32_t off = u32(header + 4); off != 0;) {
    if (!seen.insert(off).second) return imaging::IMG_ERR_READ;
    // Tested before the count goes up, so a chain of exactly kMaxTiffPages directories is still
    // accepted.
    if (pages >= kMaxTiffPages) return imaging::IMG_ERR_READ;
    uint8_t buf[4];
    if (uint64_t(off) + 2 > uint64_t(size) || !ReadExact(fd, off, buf, 2)) return imaging::IMG_ERR_READ;
    // A directory is a two-byte entry count, entries of 12 bytes and the offset of the next
    // directory. At offset 8 with 10 entries that offset lies at 8 + 2 + 120 = 130, so the file
    // needs 134 bytes. The sum is made in 64 bits, so large offsets cannot wrap.
    const uint64_t next = uint64_t(off) + 2 + 12 * uint64_t(u16(buf));
    if (next + 4 > uint64_t(size) || !ReadExact(fd, next, buf, 4)) return imaging::IMG_ERR_READ;
    ++pages;
    off = u32(buf);
  }
  return pages;
}

int DcxPages(int fd, std::vector<uint32_t>* offsets) {
  uint8_t buf[4];
  // Read as a little-endian number, these are the same four bytes by which DetectContentType knows
  // FT_DCX.
  if (!ReadExact(fd, 0, buf, 4) || GetLE32(buf) != 987654321u) return imaging::IMG_ERR_READ;
  const int64_t size = imaging::FileSize(fd);
  if (size < 0) return imaging::IMG_ERR_READ;
  int pages = 0;
  // The list ends at a 0 entry, at the end of the file, at an entry that
  // points at or past the end, or after the most pages a DCX file holds.
  while (pages < kMaxDcxPages) {
    if (!ReadExact(fd, 4 + 4 * uint64_t(pages), buf, 4)) break;
    const uint32_t off = GetLE32(buf);
    if (off == 0 || int64_t(off) >= size) break;
    // Offsets are added to what the caller's vector already holds, so it should come in empty.
    if (offsets) offsets->push_back(off);
    ++pages;
  }
  return pages;
}

int FaxPageData(int fd, uint64_t base, int page, std::vector<uint8_t>& data, bool* fine) {
  uint8_t b[8];
  if (!ReadExact(fd, base + kFaxCountOffset, b, 2)) return imaging::IMG_ERR_READ;
  const int count = GetLE16(b);
  if (page < 0 || page + 1 > count) return imaging::IMG_ERR_NO_PAGE;

  if (!ReadExact(fd, base + kFaxResolutionOffset, b, 2)) return imaging::IMG_ERR_READ;
  if (fine) *fine = GetLE16(b) == 1;

  if (!ReadExact(fd, base + kFaxOffsetTable + 4 * uint64_t(page), b, 8)) return imaging::IMG_ERR_READ;
  const uint32_t start = GetLE32(b), end = GetLE32(b + 4);
  if (end < start) return imaging::IMG_ERR_READ;
  const int64_t fileSize = imaging::FileSize(fd);
  // An offset past the end of the file is a damaged table, not a huge page.
  if (fileSize < 0 || base + end > uint64_t(fileSize)) return imaging::IMG_ERR_READ;
  const size_t size = end - start;
  if (size > imaging::kMaxFileBytes) return imaging::IMG_ERR_MEMORY;

  // The page buffer lives only while this page is read, whatever the outcome.
  data.clear();
  try {
    data.resize(size + 16);
  } catch (const std::bad_alloc&) {
    return imaging::IMG_ERR_MEMORY;
  }
  for (size_t done = 0; done < size;) {
    const size_t piece = std::min(kFaxReadPiece, size - done);
    if (!ReadExact(fd, base + start + done, data.data() + done, piece)) return imaging::IMG_ERR_READ;
    done += piece;
  }
  const uint64_t rows = CountRowMarkers(data.data(), size);
  if (rows == 0 || rows > uint64_t(imaging::kMaxDimension)) return imaging::IMG_ERR_READ;
  data.resize(size);
  return int(rows);
}

// Describes the page to the sink first and then decodes into it. If FaxPageData fails, the extra
// information stays as the caller gave it.
int ReadFaxPage(int fd, uint64_t base, int page, imaging::PageSink& sink, imaging::ExtraInfo& extra) {
  std::vector<uint8_t> data;
  bool fine = false;
  const int rowCount = FaxPageData(fd, base, page, data, &fine);
  if (rowCount < 0) return rowCount;
  const int ydpi = fine ? kFaxFineYdpi : kFaxStandardYdpi;
  extra.word[1] = kFaxXdpi;
  extra.word[2] = uint16_t(ydpi);
  const size_t size = data.size();
  // The decoder may look a little past the last row.
  data.resize(size + 16);

  extra.word[0] = imaging::SRC_TIFF_FAX;
  imaging::FaxStrip strip;
  strip.width = kFaxWidth;
  strip.rows = rowCount;
  strip.compression = 3;
  strip.lsbFirst = true;
  // The standard 98 dpi is below 204 - 20 = 184 and is doubled; the fine 196 is not. Both kinds
  // therefore report 196 in word 2, and word 3 keeps the 98 or 196 of the file.
  strip.doubleRows = ydpi < kFaxXdpi - 20;  // a standard page gets every row twice
  extra.word[2] = uint16_t(strip.doubleRows ? ydpi * 2 : ydpi);
  extra.word[3] = uint16_t(ydpi);

  imaging::ImageDesc desc;
  desc.width = kFaxWidth;
  desc.height = strip.rows * (strip.doubleRows ? 2 : 1);
  desc.bitsPerPixel = 1;
  desc.palette = imaging::MonoPalette();
  desc.xdpi = kFaxXdpi;
  desc.ydpi = extra.word[2];
  // FaxPageData has limited the coded rows, but doubling can take the height past the limit again.
  if (desc.height > imaging::kMaxDimension) return imaging::IMG_ERR_READ;
  if (int rc = sink.Info(desc); rc < 0) return rc;
  // The decoder is given the length without the spare bytes, so they do not count as page data.
  if (int rc = imaging::DecodeFaxStrip(std::span<const uint8_t>(data.data(), size), strip, sink); rc < 0) return rc;
  return 1;
}

// Chooses the reader by the bytes at `offset`. Fax files go their own way before the extra
// information is cleared; the other formats are checked for a reader and a possible page number
// before the file is loaded.
int DecodePage(int fd, uint64_t offset, int page, imaging::PageSink& sink, imaging::ExtraInfo& extra) {
  if (fd < 0) return imaging::IMG_ERR_OPEN;
  uint8_t head[16] = {}, pict[2] = {};
  const long n = ReadAt(fd, offset, head, sizeof head);
  if (n < 0) return imaging::IMG_ERR_READ;
  const std::span<const uint8_t> headSpan(head, size_t(n));
  if (HasFaxTag(headSpan)) return ReadFaxPage(fd, offset, page, sink, extra);

  const bool tagged = IsTaggedTiff(headSpan);
  extra.Clear();
  // The two bytes are counted from the start of the image, not of the file, so an image inside a
  // larger file is recognised as well.
  const long m = ReadAt(fd, offset + 522, pict, sizeof pict);
  const int type = DetectContentType(headSpan, std::span<const uint8_t>(pict, m > 0 ? size_t(m) : 0));
  switch (type) {
    case FT_TIFF: case FT_BMP: case FT_PCX: case FT_TARGA: case FT_GIF: case FT_DCX: case FT_JPEG:
      break;
    default:
      return imaging::IMG_ERR_UNSUPPORTED;  // no reader here for the others
  }
  if (page < 0) return imaging::IMG_ERR_NO_PAGE;
  // TIFF and DCX are the types taken here with more than one page. Whether a DCX page exists is
  // checked below; for TIFF the number is handed on to DecodeTiff.
  if (page > 0 && type != FT_TIFF && type != FT_DCX) return imaging::IMG_ERR_NO_PAGE;

  std::vector<uint8_t> file;
  if (type == FT_DCX) {
    std::vector<uint32_t> offsets;
    // Page offsets are counted from the start of the DCX file itself.
    if (offset != 0) return imaging::IMG_ERR_UNSUPPORTED;
    const int pages = DcxPages(fd, &offsets);
    if (pages < 0) return pages;
    if (page >= pages) return imaging::IMG_ERR_NO_PAGE;
    if (int rc = imaging::ReadFileFrom(fd, 0, file); rc < 0) return rc;
    const size_t from = offsets[size_t(page)];
    size_t to = file.size();
    // A page ends where the next one starts: with offsets 4100 and 9000 in a file of 15000 bytes,
    // page 0 gets 4900 bytes and page 1 gets 6000. If the next offset is not larger, the page runs
    // to the end of the file.
    if (size_t(page) + 1 < offsets.size() && offsets[size_t(page) + 1] > from) to = offsets[size_t(page) + 1];
    // DcxPages compared the offsets with the file's size, but the slice is cut from the bytes
    // really loaded, which must reach past its start.
    if (from >= file.size()) return imaging::IMG_ERR_READ;
    const int rc = imaging::DecodePcx(std::span<const uint8_t>(file).subspan(from, std::min(to, file.size()) - from),
                                      sink, extra);
    // Set after decoding, so the source is given as DCX whatever DecodePcx put there for the page.
    extra.word[0] = imaging::SRC_DCX;
    return rc;
  }
  // Loaded from `offset` on, so the readers find the image at the start of their buffer.
  if (int rc = imaging::ReadFileFrom(fd, offset, file); rc < 0) return rc;
  switch (type) {
    case FT_TIFF:
      return imaging::DecodeTiff(file, page, tagged, sink, extra);
    case FT_BMP:
      return imaging::DecodeWithQt(file, "bmp", sink, extra);
    case FT_GIF:
      return imaging::DecodeWithQt(file, "gif", sink, extra);
    case FT_JPEG:
      return imaging::DecodeWithQt(file, "jpeg", sink, extra);
    case FT_PCX:
      extra.word[0] = imaging::SRC_PCX;
      return imaging::DecodePcx(file, sink, extra);
    // Targa is the one type left: the first switch has turned away types without a reader, and DCX
    // has already returned.
    default:
      extra.word[0] = imaging::SRC_TARGA;
      return imaging::DecodeTarga(file, sink, extra);
  }
}

}  // namespace imagelib
