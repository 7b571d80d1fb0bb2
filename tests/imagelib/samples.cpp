/*
 * Makes the input and the reference pictures for the image tests. A page is generated from a seed,
 * coded row by row with libtiff, and then joined into page data and a tagged fax file with an
 * offset table. In a page a set bit is black, the leftmost pixel is the highest bit, and unused
 * bits at the end of a row are zero. Functions that produce a page keep these rules so that tests
 * can compare rows byte by byte. The remaining functions write or read whole files and run outside
 * tools.
 */
#include "samples.h"

#include "testenv.h"

#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace samples {

// The pattern depends only on the size and the seed, and unsigned arithmetic wraps in a defined
// way. A test can therefore make the same page again instead of keeping a copy.
Page MakePage(int width, int height, int seed) {
  Page p;
  p.width = width;
  p.height = height;
  const size_t bytes = size_t(width + 7) / 8;
  uint32_t s = uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row(bytes, 0);
    // Blocks of black of varying length, some rows white, so that runs of
    // every length class (terminating and make-up codes) occur.
    if (y % 7 != 3) {
      int x = 0;
      while (x < width) {
        // The low bits of such a generator repeat after a short cycle, so the values below are
        // taken from bit 8 upwards.
        s = s * 1103515245u + 12345u;
        const int white = int((s >> 8) % 300);
        s = s * 1103515245u + 12345u;
        // Black runs are 1 to 60 pixels long, or up to 900 in every fifth row. The 1 added ensures
        // that x moves on even when the white run is 0, so the loop ends.
        const int black = int((s >> 8) % (y % 5 == 0 ? 900 : 60)) + 1;
        x += white;
        for (int i = 0; i < black && x < width; ++i, ++x) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      }
    }
    if (width % 8) row.back() &= uint8_t(0xFF << (8 - width % 8));
    p.rows.push_back(std::move(row));
  }
  return p;
}

// P4 also packs 8 pixels to a byte with 1 as black and pads each row to a whole byte, so the rows
// go out unchanged.
std::string WritePbm(const Page& page, const std::string& path) {
  std::string s = "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
  for (const auto& r : page.rows) s.append(reinterpret_cast<const char*>(r.data()), r.size());
  return testenv::WriteFile(path, s);
}

// Lets libtiff do the T.4 coding and takes the raw strips back, one vector per row without the
// end-of-line code. It throws when a strip does not start as expected.
std::vector<std::vector<uint8_t>> CodeRowsT4(const Page& page) {
  // One row per strip, so each strip is one row's code after its EOL.
  const std::string path = testenv::MakeTempDir("coded") + "/rows.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) throw std::runtime_error("cannot write " + path);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // Aligned to end a byte, the end-of-line code is 00 01 with the highest bit first. In this bit
  // order it becomes 00 80, which is what the check on reading and the row markers of the fax file
  // rely on.
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  // Leaves out the end-of-page codes, which would otherwise be added to the last row's strip.
  TIFFSetField(t, TIFFTAG_FAXMODE, FAXMODE_NORTC);
  for (int y = 0; y < page.height; ++y) {
    // libtiff takes a writable buffer, so it gets a copy and the page stays untouched.
    std::vector<uint8_t> row = page.rows[size_t(y)];
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  // Closing writes the directory; the file cannot be read back before that.
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  std::vector<std::vector<uint8_t>> out;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
    std::vector<uint8_t> raw(size_t(TIFFRawStripSize(t, s)));
    TIFFReadRawStrip(t, s, raw.data(), tmsize_t(raw.size()));
    // The strip starts with the EOL, aligned to end a byte: 00 80.
    if (raw.size() < 3 || raw[0] != 0x00 || raw[1] != 0x80) throw std::runtime_error("unexpected row coding");
    // The two end-of-line bytes are dropped, because `FaxPageData` puts its own four-byte marker
    // before each row.
    out.emplace_back(raw.begin() + 2, raw.end());
  }
  TIFFClose(t);
  return out;
}

// Row k gets `padBefore`[k] zero bytes before its marker, and rows beyond the end of that list get
// none. The padding runs into the marker's own zeros: with 3 bytes of it, six zeros come before
// the 80.
std::vector<uint8_t> FaxPageData(const std::vector<std::vector<uint8_t>>& codedRows,
                                 const std::vector<size_t>& padBefore) {
  std::vector<uint8_t> d;
  for (size_t k = 0; k < codedRows.size(); ++k) {
    if (k < padBefore.size()) d.insert(d.end(), padBefore[k], 0x00);
    d.insert(d.end(), {0x00, 0x00, 0x00, 0x80});
    d.insert(d.end(), codedRows[k].begin(), codedRows[k].end());
  }
  return d;
}

static void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The page count goes to byte 8, the fine flag to 16 and the offset table to 32. The table has one
// entry more than there are pages, so for three pages the data starts at 32 + 4 * 4 = 48.
std::vector<uint8_t> FaxFile(const std::vector<std::vector<uint8_t>>& pages, bool fine) {
  const size_t table = 32, first = table + 4 * (pages.size() + 1);
  std::vector<uint8_t> f(first, 0);
  const char tag[] = "XJIIFAX ";
  // Eight characters are copied, which leaves out the string's terminating zero.
  std::copy(tag, tag + 8, f.begin());
  Put16(f, 8, uint16_t(pages.size()));
  Put16(f, 16, fine ? 1 : 0);
  size_t at = first;
  for (size_t i = 0; i < pages.size(); ++i) {
    Put32(f, table + 4 * i, uint32_t(at));
    at += pages[i].size();
  }
  // The extra entry is the end of the last page; a reader gets a page's length from the difference
  // of two neighbouring entries.
  Put32(f, table + 4 * pages.size(), uint32_t(at));
  for (const auto& p : pages) f.insert(f.end(), p.begin(), p.end());
  return f;
}

// Decodes with libtiff as an independent reference, and turns the result into the form with 1 as
// black whichever way the file stores it.
Page LibtiffPage(const std::string& path, int directory) {
  Page p;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) throw std::runtime_error("libtiff cannot open " + path);
  TIFFSetDirectory(t, tdir_t(directory));
  uint32_t w = 0, h = 0;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  p.width = int(w);
  p.height = int(h);
  std::vector<uint8_t> buf(size_t(TIFFScanlineSize(t)));
  for (uint32_t y = 0; y < h; ++y) {
    TIFFReadScanline(t, buf.data(), y, 0);
    std::vector<uint8_t> row(buf.begin(), buf.begin() + (w + 7) / 8);
    if (photometric == PHOTOMETRIC_MINISBLACK)
      for (auto& b : row) b = uint8_t(~b);
    // This has to follow the inversion, which turns zero padding into ones. For a width of 20 the
    // remainder is 4 and the mask 0xF0 keeps the four real pixels.
    if (w % 8) row.back() &= uint8_t(0xFF << (8 - w % 8));
    p.rows.push_back(std::move(row));
  }
  TIFFClose(t);
  return p;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The string is built from a range and not from a C string, so zero bytes in the data are kept.
std::string Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return testenv::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

bool Tool(const std::vector<std::string>& argv, std::string* out) { return testenv::Run(argv, out) == 0; }

}  // namespace samples
