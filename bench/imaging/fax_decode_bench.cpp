// Decoding one fax page: the library's decode entry on a fax file tagged
// "XJIIFAX " and on a TIFF fax page, against libtiff decoding the same T.4
// rows directly in the same strip layout (the fax file's rows as one strip;
// the TIFF page as it is).  Pages per second: compare the items_per_second columns.
#include <benchmark/benchmark.h>

#include "imagelib/faxfile.h"
#include "../common/ratio.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1728;
constexpr int kRows = 2200;  // a fine A4 page

// A T.4 fax page being written: the tags both sample files share.
TIFF* OpenFaxTiff(const std::string& path, uint32_t rowsPerStrip, uint32_t group3Options) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) std::abort();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kRows));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, group3Options);
  return t;
}

struct Samples {
  std::string dir, tiffPath, faxPath, stripPath;
  Samples() {
    char tmpl[] = "/tmp/pelquin-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    tiffPath = dir + "/page.tif";
    faxPath = dir + "/page.fax";
    // A page of text-like blocks, one T.4 row per strip so the rows can be
    // taken out one by one for the fax file.
    TIFF* t = OpenFaxTiff(tiffPath, 1, GROUP3OPT_FILLBITS);
    TIFFSetField(t, TIFFTAG_FAXMODE, FAXMODE_NORTC);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    std::vector<uint8_t> row(kWidth / 8);
    uint32_t s = 1;
    for (int y = 0; y < kRows; ++y) {
      std::fill(row.begin(), row.end(), 0);
      if ((y / 24) % 3 != 2)
        for (int x = 100; x < kWidth - 100; ++x) {
          s = s * 1103515245u + 12345u;
          if ((x / 11) % 2 == 0 && (s >> 16) % 3 != 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
      TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    // The fax file: each row's code after the marker 00 00 00 80.
    t = TIFFOpen(tiffPath.c_str(), "r");
    std::vector<uint8_t> page;
    for (tstrip_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
      std::vector<uint8_t> raw(size_t(TIFFRawStripSize(t, i)));
      TIFFReadRawStrip(t, i, raw.data(), tmsize_t(raw.size()));
      page.insert(page.end(), {0, 0, 0, 0x80});
      page.insert(page.end(), raw.begin() + 2, raw.end());  // without the strip's own EOL
    }
    TIFFClose(t);
    // The fax file's rows as one strip of a TIFF, the layout the library
    // hands libtiff.
    stripPath = dir + "/strip.tif";
    t = OpenFaxTiff(stripPath, kRows, 0);
    TIFFWriteRawStrip(t, 0, page.data(), tmsize_t(page.size()));
    TIFFClose(t);
    std::vector<uint8_t> f(40, 0);
    const char tag[] = "XJIIFAX ";
    std::copy(tag, tag + 8, f.begin());
    f[8] = 1;
    f[16] = 1;  // fine
    const uint32_t start = 40, end = uint32_t(40 + page.size());
    for (int i = 0; i < 4; ++i) {
      f[32 + size_t(i)] = uint8_t(start >> (8 * i));
      f[36 + size_t(i)] = uint8_t(end >> (8 * i));
    }
    f.insert(f.end(), page.begin(), page.end());
    FILE* out = std::fopen(faxPath.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
  }
  ~Samples() {
    std::remove(tiffPath.c_str());
    std::remove(faxPath.c_str());
    std::remove(stripPath.c_str());
    rmdir(dir.c_str());
  }
};

Samples& Get() {
  static Samples s;
  return s;
}

void DecodeWithLibrary(benchmark::State& state, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  for (auto _ : state) {
    imaging::ImageBuilder sink;
    imaging::ExtraInfo extra;
    const int rc = imagelib::DecodePage(fd, 0, 0, sink, extra);
    if (rc < 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(sink.image().bits.data());
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}

void BM_FaxFilePage(benchmark::State& state) { DecodeWithLibrary(state, Get().faxPath); }
void BM_TiffFaxPage(benchmark::State& state) { DecodeWithLibrary(state, Get().tiffPath); }

// libtiff on its own: open the file, read every row.
void ReadWithLibtiff(benchmark::State& state, const std::string& path) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  std::vector<uint8_t> row(kWidth / 8);
  for (auto _ : state) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    for (uint32_t y = 0; y < uint32_t(kRows); ++y) TIFFReadScanline(t, row.data(), y, 0);
    benchmark::DoNotOptimize(row.data());
    TIFFClose(t);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_LibtiffDirect(benchmark::State& state) { ReadWithLibtiff(state, Get().tiffPath); }
void BM_LibtiffOneStrip(benchmark::State& state) { ReadWithLibtiff(state, Get().stripPath); }

BENCHMARK(BM_LibtiffOneStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaxFilePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffFaxPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::Main(argc, argv, {{"BM_FaxFilePage", "BM_LibtiffOneStrip"}, {"BM_TiffFaxPage", "BM_LibtiffDirect"}});
}
