#include "faxtiff.h"

#include "imagelib/faxfile.h"

#include <tiffio.h>

#include <algorithm>

#include <cstring>

namespace faxtiff {

namespace {

// Sizes a received page may have; more is a damaged file.
constexpr uint32_t kMaxWidth = 4864;
constexpr uint32_t kMaxRows = 20000;

void Quiet() {
  // Warnings about the received files' private tags are not for the user.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
}

}  // namespace

bool WritePages(const std::string& path, const std::vector<CodedPage>& pages) {
  Quiet();
  if (pages.empty()) return false;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    const CodedPage& p = pages[i];
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(xfer::kPageWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(p.rows));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The suite codes rows first bit lowest, as the fax line carries them.
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(p.rows));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(imagelib::kFaxXdpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(p.fine ? xfer::kFineYdpi : xfer::kStandardYdpi));
    TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(pages.size()));
    ok = p.rows > 0 && TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(p.data.data()), tmsize_t(p.data.size())) >= 0 &&
         TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return ok;
}

bool ReadPages(const std::string& path, std::vector<ReadPage>& pages, size_t maxPages) {
  Quiet();
  pages.clear();
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  bool ok = true;
  do {
    uint32_t width = 0, rows = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
    float yres = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rows);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
    if (width == 0 || width > kMaxWidth || rows == 0 || rows > kMaxRows || bits != 1 || samples != 1 ||
        pages.size() >= maxPages) {
      ok = false;
      break;
    }
    if (unit == RESUNIT_CENTIMETER) yres *= 2.54f;
    ReadPage page;
    page.fine = yres > 150;
    page.bits.Resize(int(width), int(rows));
    const tmsize_t line = TIFFScanlineSize(t);
    std::vector<uint8_t> row(size_t(std::max<tmsize_t>(line, 1)));
    for (uint32_t y = 0; ok && y < rows; ++y) {
      ok = TIFFReadScanline(t, row.data(), y, 0) >= 0;
      const size_t n = std::min(page.bits.Stride(), row.size());
      uint8_t* dst = page.bits.Row(int(y));
      std::memcpy(dst, row.data(), n);
      if (photometric == PHOTOMETRIC_MINISBLACK)
        for (size_t i = 0; i < n; ++i) dst[i] = uint8_t(~dst[i]);
    }
    if (ok) pages.push_back(std::move(page));
  } while (ok && TIFFReadDirectory(t));
  TIFFClose(t);
  return ok && !pages.empty();
}

}  // namespace faxtiff
