// Documents to bilevel fax pages: text set in a fixed font through the
// Windows layer's memory DCs, images through the imaging kit.
#include "kxxfer1.h"

#include "imagelib/faxfile.h"
#include "imaging/kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace xfer {

namespace {

// Text is drawn at fine resolution; a standard page takes two rows in one.
constexpr int kFontEm = 28;
constexpr const char* kFontFace = "DejaVu Sans Mono";
constexpr int kTabWidth = 8;
// Bounds two things: how many pages of one file are decoded, and how many fax pages a single tall
// image may fill.
constexpr int kMaxImagePages = 100;

// The lines of each page: form feeds start a page, long lines wrap at
// 80 columns, 66 lines fill a page.
std::vector<std::vector<std::string>> LayOut(const std::string& text) {
  // There is a page from the start, so pages.back() is valid throughout, and empty text still
  // gives one blank page.
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  bool lineOpen = false;
  auto endLine = [&] {
    // A full page is left only when a further line comes, so text of exactly 66 lines does not
    // bring a blank second page.
    if (pages.back().size() == size_t(kTextLines)) pages.emplace_back();
    pages.back().push_back(line);
    line.clear();
    lineOpen = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      endLine();
    } else if (c == '\r') {
      // CR LF and a lone CR both end nothing by themselves.
    } else if (c == '\f') {
      // An unfinished line belongs to the page before the form feed. After a newline no line is
      // open, so no extra empty one is added.
      if (lineOpen) endLine();
      pages.emplace_back();
    } else {
      // The wrap waits for the 81st character; a line of exactly 80 followed by a newline stays
      // one line.
      if (line.size() == size_t(kTextColumns)) endLine();
      lineOpen = true;
      if (c == '\t') {
        // A tab pads to the next multiple of 8: three spaces at column 5, eight at column 8. The
        // minimum keeps it inside the line.
        const size_t to = std::min<size_t>(size_t(kTextColumns), (line.size() / kTabWidth + 1) * kTabWidth);
        line.append(to - line.size(), ' ');
      } else {
        // Other control bytes become spaces so that they still take a column. Bytes from 0x80 up
        // pass unchanged.
        line.push_back(c < 0x20 || c == 0x7F ? ' ' : char(c));
      }
    }
  }
  if (lineOpen) endLine();
  // A form feed at the very end starts no blank page.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

// Owns the drawing objects of one page, so TextPages can return at any step. Fields not yet set
// are null and skipped. The old objects are selected back first because a bitmap or font should
// not be deleted while it is selected into a DC.
struct GdiPage {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
  ~GdiPage() {
    if (dc && oldFont) SelectObject(dc, oldFont);
    if (dc && oldBitmap) SelectObject(dc, oldBitmap);
    if (font) DeleteObject(font);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
};

// Luma (0 black to 255 white) of pixel x of a row of the kit's image.
int Luma(const imaging::Image& img, const uint8_t* row, int x) {
  uint32_t rgb;
  switch (img.desc.bitsPerPixel) {
    case 24:
      // The bytes of a dot are blue, green, red. The weights add up to 256, so white, 255 in each,
      // comes out as 255 after the shift.
      return (row[3 * x + 2] * 77 + row[3 * x + 1] * 150 + row[3 * x] * 29) >> 8;
    case 8: {
      const size_t i = row[x];
      // An index past the end of the palette reads as black instead of reading beyond it.
      rgb = i < img.desc.palette.size() ? img.desc.palette[i] : 0;
      break;
    }
    case 4: {
      // Two dots share a byte, the even one in the high half.
      const size_t i = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      rgb = i < img.desc.palette.size() ? img.desc.palette[i] : 0;
      break;
    }
    default: {
      const size_t i = (row[x / 8] >> (7 - x % 8)) & 1;
      rgb = i < img.desc.palette.size() ? img.desc.palette[i] : (i ? 0xFFFFFF : 0);
      break;
    }
  }
  return int((((rgb >> 16) & 0xFF) * 77 + ((rgb >> 8) & 0xFF) * 150 + (rgb & 0xFF) * 29) >> 8);
}

// One decoded image to pages 1728 dots wide at the fax resolution.
int ImageToPages(const imaging::Image& img, bool fine, std::vector<BitPage>& pages) {
  const int sw = img.desc.width, sh = img.desc.height;
  if (sw <= 0 || sh <= 0) return XFER_ERR_FORMAT;
  // A source of 200 by 100 dpi has dots twice as high as wide, and the factor 2 doubles its rows.
  // Without a resolution its dots are taken as square.
  const double aspect = (img.desc.xdpi > 0 && img.desc.ydpi > 0) ? double(img.desc.xdpi) / img.desc.ydpi : 1.0;
  const int ydpi = fine ? kFineYdpi : kStandardYdpi;
  // Height follows from scaling the width to the page; the last factor turns square dots into the
  // fax's own row spacing.
  const double rows = double(sh) * kPageWidth / sw * aspect * ydpi / imagelib::kFaxXdpi;
  const int dh = std::max(1, int(rows + 0.5));
  const int pageRows = PageRows(fine);
  // Tested on the whole image before any page is made, so a refused image adds nothing to pages.
  if (dh > kMaxImagePages * pageRows) return XFER_ERR_FORMAT;
  const bool bilevel = img.desc.bitsPerPixel == 1;

  std::vector<int> x0(kPageWidth), x1(kPageWidth);
  for (int dx = 0; dx < kPageWidth; ++dx) {
    // Dot dx averages the source columns from x0 up to but not including x1. At 3456 columns, dot
    // 1 covers 2 and 3. At 864, dots 0 and 1 both take column 0, because x1 is held at least one
    // above x0.
    x0[size_t(dx)] = int(int64_t(dx) * sw / kPageWidth);
    x1[size_t(dx)] = std::max(x0[size_t(dx)] + 1, int(int64_t(dx + 1) * sw / kPageWidth));
  }
  // prefix[x] is the luma sum of the first x dots of a source row, with prefix[0] staying 0. The
  // sum over a range of columns is then one subtraction, however wide the range.
  std::vector<int64_t> prefix(size_t(sw) + 1), sums(kPageWidth);
  for (int top = 0; top < dh; top += pageRows) {
    const int h = std::min(pageRows, dh - top);
    imaging::Image grey;
    grey.desc.width = kPageWidth;
    grey.desc.height = h;
    grey.desc.bitsPerPixel = 8;
    grey.desc.palette = imaging::GreyPalette(8);
    grey.stride = imaging::DibStride(kPageWidth, 8);
    try {
      grey.bits.assign(grey.stride * size_t(h), 255);
    } catch (const std::bad_alloc&) {
      return XFER_ERR_MEMORY;
    }
    for (int y = 0; y < h; ++y) {
      const int dy = top + y;
      // Source rows are worked out from the position in the whole image, not in the page, so the
      // scale runs on across a page break without a seam.
      const int y0 = int(int64_t(dy) * sh / dh);
      const int y1 = std::max(y0 + 1, int(int64_t(dy + 1) * sh / dh));
      std::fill(sums.begin(), sums.end(), 0);
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = img.RowFromTop(sy);
        for (int x = 0; x < sw; ++x) prefix[size_t(x) + 1] = prefix[size_t(x)] + Luma(img, row, x);
        for (int dx = 0; dx < kPageWidth; ++dx) sums[size_t(dx)] += prefix[size_t(x1[size_t(dx)])] - prefix[size_t(x0[size_t(dx)])];
      }
      uint8_t* out = grey.RowFromTop(y);
      for (int dx = 0; dx < kPageWidth; ++dx) {
        // Both ranges hold at least one row and column, so n is never zero, and the average stays
        // within 0 to 255.
        const int64_t n = int64_t(x1[size_t(dx)] - x0[size_t(dx)]) * (y1 - y0);
        out[dx] = uint8_t(sums[size_t(dx)] / n);
      }
    }
    BitPage page;
    page.Resize(kPageWidth, h);
    if (bilevel) {
      // A bilevel source keeps its edges: a threshold, no dither pattern.
      for (int y = 0; y < h; ++y) {
        const uint8_t* g = grey.RowFromTop(y);
        for (int x = 0; x < kPageWidth; ++x)
          if (g[x] < 128) page.SetBlack(x, y);
      }
    } else {
      // The dithering works in place: afterwards the rows of grey hold one bit per dot, not one
      // byte.
      if (imaging::DiffuseMono(grey) != 0) return XFER_ERR_MEMORY;
      for (int y = 0; y < h; ++y) {
        const uint8_t* m = grey.RowFromTop(y);
        for (int x = 0; x < kPageWidth; ++x)
          if (!((m[x / 8] >> (7 - x % 8)) & 1)) page.SetBlack(x, y);  // mono palette: 0 is black
      }
    }
    pages.push_back(std::move(page));
  }
  return XFER_OK;
}

bool ReadFile(const std::string& path, std::string& out, int& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = XFER_ERR_OPEN;
    return false;
  }
  const int64_t size = imaging::FileSize(fd);
  // The size is checked before the buffer is made, so an oversized file costs no memory.
  if (size < 0 || uint64_t(size) > imaging::kMaxFileBytes) {
    close(fd);
    error = size < 0 ? XFER_ERR_OPEN : XFER_ERR_FORMAT;
    return false;
  }
  try {
    out.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    close(fd);
    error = XFER_ERR_MEMORY;
    return false;
  }
  const long n = imaging::ReadAt(fd, 0, out.data(), out.size());
  close(fd);
  // A short read counts as a failure; on success out holds the whole file.
  if (n != long(out.size())) {
    error = XFER_ERR_OPEN;
    return false;
  }
  return true;
}

}  // namespace

// One zero byte rules text out, even behind a DOS end mark, since the caller cuts there only
// afterwards. Other control bytes may make up a twentieth: five in 100 bytes pass, six do not.
// Empty input counts as text.
bool LooksLikeText(const std::string& bytes) {
  size_t control = 0;
  for (unsigned char c : bytes) {
    if (c == 0) return false;
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1A) ++control;
  }
  return control * 20 <= bytes.size();
}

// Pages are appended one by one, so after an error the list may already hold earlier pages of the
// text.
int TextPages(const std::string& text, bool fine, std::vector<BitPage>& pages) {
  const int fineRows = PageRows(true);
  const int lineRows = fineRows / kTextLines;
  // The rows left over when the page is divided into text lines are shared between the top and
  // bottom margins.
  const int top = (fineRows - lineRows * kTextLines) / 2;
  for (const auto& lines : LayOut(text)) {
    GdiPage g;
    g.dc = CreateCompatibleDC(nullptr);
    if (!g.dc) return XFER_ERR_MEMORY;
    g.bitmap = CreateBitmap(kPageWidth, fineRows, 1, 24, nullptr);
    if (!g.bitmap) return XFER_ERR_MEMORY;
    g.oldBitmap = SelectObject(g.dc, g.bitmap);
    // A bitmap created without bits has undefined contents, so it must be painted before drawing.
    PatBlt(g.dc, 0, 0, kPageWidth, fineRows, WHITENESS);
    // A negative height asks for the size of the characters themselves, not of the cell with its
    // leading.
    g.font = CreateFont(-kFontEm, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                        kFontFace);
    if (!g.font) return XFER_ERR_MEMORY;
    g.oldFont = SelectObject(g.dc, g.font);
    SetBkMode(g.dc, TRANSPARENT);
    SetTextColor(g.dc, RGB(0, 0, 0));
    TEXTMETRIC tm{};
    GetTextMetrics(g.dc, &tm);
    // The clamp keeps 80 columns within the page: at 1728 dots the advance is at most 21, which
    // leaves a margin of at least 24 on each side.
    const int advance = std::clamp(tm.tmAveCharWidth, 1, kPageWidth / kTextColumns);
    const int left = (kPageWidth - advance * kTextColumns) / 2;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!lines[i].empty())
        TextOut(g.dc, left, top + int(i) * lineRows, lines[i].c_str(), int(lines[i].size()));

    // GetBitmapBits pads rows to an even number of bytes. 1728 * 3 = 5184 is even already, so the
    // rows lie end to end.
    const size_t stride = size_t(kPageWidth) * 3;
    std::vector<uint8_t> rgb;
    try {
      rgb.resize(stride * size_t(fineRows));
    } catch (const std::bad_alloc&) {
      return XFER_ERR_MEMORY;
    }
    if (GetBitmapBits(g.bitmap, LONG(rgb.size()), rgb.data()) != LONG(rgb.size())) return XFER_ERR_MEMORY;
    BitPage page;
    page.Resize(kPageWidth, fine ? fineRows : fineRows / 2);
    for (int y = 0; y < fineRows; ++y) {
      const uint8_t* p = rgb.data() + size_t(y) * stride;
      // At standard resolution fine rows 2 and 3 both land in row 1. Dots are only ever set, so a
      // dot black in either row stays black and thin strokes survive.
      const int to = fine ? y : y / 2;
      // With an odd number of fine rows the last one has no row to go to.
      if (to >= page.height) break;
      for (int x = 0; x < kPageWidth; ++x)
        if (p[3 * x] + p[3 * x + 1] + p[3 * x + 2] < 3 * 128) page.SetBlack(x, to);
    }
    pages.push_back(std::move(page));
  }
  return XFER_OK;
}

// Tries a fax file first, then an image, then text. A fax file only sets isFax and leaves pages
// alone; the caller must fetch its coded pages itself.
int DocumentPages(const std::string& path, bool fine, std::vector<BitPage>& pages, bool* isFax) {
  if (isFax) *isFax = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return XFER_ERR_OPEN;
  uint8_t head[16] = {}, pict[2] = {};
  const long n = imaging::ReadAt(fd, 0, head, sizeof head);
  // A failure here is no error: a file too short for it just gives an empty span below.
  const long m = imaging::ReadAt(fd, 522, pict, sizeof pict);
  if (n < 0) {
    close(fd);
    return XFER_ERR_OPEN;
  }
  const std::span<const uint8_t> headSpan(head, size_t(n));
  if (imagelib::HasFaxTag(headSpan)) {
    // A fax file must at least hold its pages to be sent as it stands.
    const int count = imagelib::TiffPageCount(fd);
    close(fd);
    if (count <= 0) return XFER_ERR_FORMAT;
    if (isFax) *isFax = true;
    return XFER_OK;
  }
  const int type = imagelib::DetectContentType(headSpan, std::span<const uint8_t>(pict, m > 0 ? size_t(m) : 0));
  int imageError = XFER_ERR_FORMAT;
  if (type != imagelib::FT_OTHER) {
    // Image pages collect here and move to pages only when the whole file has been accepted, so a
    // failed image leaves the caller's list unchanged.
    std::vector<BitPage> made;
    int rc = 0;
    for (int page = 0; page < kMaxImagePages; ++page) {
      imaging::ImageBuilder builder;
      imaging::ExtraInfo extra;
      rc = imagelib::DecodePage(fd, 0, page, builder, extra);
      if (rc < 0) break;
      if (int e = ImageToPages(builder.image(), fine, made); e != XFER_OK) {
        // rc is cleared so that the memory test below does not replace the error just noted.
        rc = 0;
        imageError = e;
        made.clear();
        break;
      }
    }
    // Running out of pages or reaching the page limit is a good end. Another decoding error, even
    // on a later page, discards the pages made so far and lets the file be tried as text.
    if (!made.empty() && (rc >= 0 || rc == imaging::IMG_ERR_NO_PAGE)) {
      close(fd);
      pages.insert(pages.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
      return XFER_OK;
    }
    if (rc == imaging::IMG_ERR_MEMORY) imageError = XFER_ERR_MEMORY;
  }
  close(fd);
  // Not an image the kit reads: text, when it looks like text (a text file
  // may start with bytes an image format starts with).
  std::string bytes;
  int error = XFER_OK;
  if (!ReadFile(path, bytes, error)) return error;
  // When the file is not text either, the error from the image attempt is the one reported.
  if (!LooksLikeText(bytes)) return imageError;
  // A DOS end-of-file mark ends the text.
  if (const size_t eof = bytes.find('\x1A'); eof != std::string::npos) bytes.resize(eof);
  return TextPages(bytes, fine, pages);
}

}  // namespace xfer
