// The conversion: pages decoded by the imaging kit, read by Tesseract, and
// the text written to the output folder.  No message boxes: every failure is
// a result for the caller, which shows its own text.
#include "kxocr1.h"

#include "imagelib/faxfile.h"
#include "imaging/kit.h"
#include "kxstp1.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ocr {
namespace {

struct Engine {
  tesseract::TessBaseAPI api;
  OcrSettings settings;
  std::string outDir;
};

// Pages beyond this many pixels (a letter page at 1200 dpi) are taken as
// damaged rather than given a grey copy.
constexpr uint64_t kMaxPagePixels = 150'000'000;

std::mutex g_mutex;
std::unique_ptr<Engine> g_engine;

// Starts Tesseract with the block's languages among those installed; English
// when none of them is.  False when not even that starts.
bool StartEngine(Engine& e) {
  if (e.api.Init(nullptr, "eng") != 0) return false;
  std::vector<std::string> installed;
  e.api.GetAvailableLanguagesAsVector(&installed);
  const std::string codes = LanguageCodes(e.settings.languages, installed);
  if (codes != "eng") {
    e.api.End();
    if (e.api.Init(nullptr, codes.c_str()) != 0 && e.api.Init(nullptr, "eng") != 0) return false;
  }
  // The engine's own diagnostics would otherwise go to the program's stderr.
  e.api.SetVariable("debug_file", "/dev/null");
  return true;
}

// One byte of grey (0 black, 255 white) per pixel, rows from the top, for
// any depth the kit delivers.
std::vector<uint8_t> GreyPixels(const imaging::Image& image) {
  const imaging::ImageDesc& d = image.desc;
  std::vector<uint8_t> grey(size_t(d.width) * size_t(d.height));
  auto lum = [](uint32_t rgb) {
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return uint8_t((r * 30 + g * 59 + b * 11) / 100);
  };
  std::vector<uint8_t> map(256, 255);
  for (size_t i = 0; i < d.palette.size() && i < map.size(); ++i) map[i] = lum(d.palette[i]);
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* row = image.RowFromTop(y);
    uint8_t* out = grey.data() + size_t(y) * size_t(d.width);
    for (int x = 0; x < d.width; ++x) {
      switch (d.bitsPerPixel) {
        case 1: out[x] = map[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: out[x] = map[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: out[x] = map[row[x]]; break;
        default: {
          const uint8_t* p = row + size_t(x) * 3;  // blue, green, red
          out[x] = lum((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
        }
      }
    }
  }
  return grey;
}

// What the engine read, character by character.
std::vector<Glyph> ReadGlyphs(tesseract::TessBaseAPI& api) {
  std::vector<Glyph> glyphs;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return glyphs;
  const tesseract::PageIteratorLevel sym = tesseract::RIL_SYMBOL;
  do {
    if (it->Empty(sym)) continue;
    Glyph g;
    std::unique_ptr<char[]> text(it->GetUTF8Text(sym));
    if (text) g.text = text.get();
    g.confidence = it->Confidence(sym);
    g.startsParagraph = it->IsAtBeginningOf(tesseract::RIL_PARA);
    g.startsLine = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
    g.startsWord = it->IsAtBeginningOf(tesseract::RIL_WORD);
    glyphs.push_back(std::move(g));
  } while (it->Next(sym));
  return glyphs;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the file whole or not at all: a temporary file beside it, renamed
// over it once every byte is written.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".part";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  const bool ok = done == text.size() && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

int PageCount(int fd) {
  const int type = imagelib::GetFileType(fd);
  if (type == imagelib::FT_TIFF) return imagelib::TiffPageCount(fd);
  if (type == imagelib::FT_DCX) return imagelib::DcxPages(fd, nullptr);
  if (type < 0) return -1;
  return 1;
}

// Tesseract spreads a page over OpenMP threads that spin while they wait:
// beside other busy programs a page then takes minutes instead of seconds,
// all of them inside the caller's message loop.  One thread reads a fax page
// nearly as fast on an idle machine.  The setting is the calling thread's,
// and bounds even the thread counts Tesseract names itself.
void OneRecognitionThread() {
#ifdef _OPENMP
  omp_set_dynamic(1);
  omp_set_num_threads(1);
#endif
}

int Convert(Engine& e, const char* path) {
  if (!path || !*path) return OCR_ERR_OPEN;
  OneRecognitionThread();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OCR_ERR_OPEN;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return OCR_ERR_OPEN;

  const int pages = PageCount(fd);
  if (pages <= 0) return OCR_ERR_FORMAT;
  const std::string name = OutputFileName(path, e.settings.outputType);
  if (name.empty() || !IsFolder(e.outDir)) return OCR_ERR_OUTPUT;

  std::string text;
  long characters = 0, unrecognised = 0;
  for (int page = 0; page < pages; ++page) {
    imaging::ImageBuilder builder;
    imaging::ExtraInfo extra;
    if (imagelib::DecodePage(fd, 0, page, builder, extra) < 0) return OCR_ERR_PAGE;
    const imaging::Image& image = builder.image();
    if (image.bits.empty() || image.desc.width <= 0 || image.desc.height <= 0 ||
        uint64_t(image.desc.width) * uint64_t(image.desc.height) > kMaxPagePixels)
      return OCR_ERR_PAGE;
    const std::vector<uint8_t> grey = GreyPixels(image);
    e.api.SetImage(grey.data(), image.desc.width, image.desc.height, 1, image.desc.width);
    const int dpi = image.desc.xdpi > 0 ? image.desc.xdpi : 200;
    e.api.SetSourceResolution(dpi);
    if (e.api.Recognize(nullptr) != 0) {
      e.api.Clear();
      return OCR_ERR_RECOGNISE;
    }
    PageText result = AssembleText(ReadGlyphs(e.api), e.settings);
    e.api.Clear();
    characters += result.characters;
    unrecognised += result.unrecognised;
    // The share is checked as the pages come, so a hopeless fax stops early.
    if (TooManyUnrecognised(unrecognised, characters, e.settings.abortPercent)) return OCR_ERR_ABORTED;
    if (page > 0) text += '\f';
    text += result.text;
  }
  std::string out = e.outDir;
  if (out.back() != '/') out += '/';
  return WriteWhole(out + name, text) ? OCR_OK : OCR_ERR_OUTPUT;
}

}  // namespace
}  // namespace ocr

extern "C" {

int InitOCR(HWND, int, void* block) {
  using namespace ocr;
  if (!block) return OCR_ERR_BLOCK;
  auto e = std::make_unique<Engine>();
  if (!ReadOcrBlock(static_cast<const uint8_t*>(block), kOcrBlockSize, e->settings)) return OCR_ERR_BLOCK;
  e->outDir = e->settings.outDir;
  if (e->outDir.empty()) {
    char dir[kOcrPathSize + 1] = {};
    CQSETUPPROFILE().GETPROFILE(ELONG_OCROUTDIR, dir, sizeof dir);
    e->outDir = dir;
  }
  std::lock_guard<std::mutex> g(g_mutex);
  g_engine.reset();  // a second InitOCR starts afresh
  if (!StartEngine(*e)) return OCR_ERR_ENGINE;
  g_engine = std::move(e);
  return OCR_OK;
}

int ConvertAFile(LPCSTR path) {
  std::lock_guard<std::mutex> g(ocr::g_mutex);
  if (!ocr::g_engine) return ocr::OCR_ERR_ENGINE;
  try {
    return ocr::Convert(*ocr::g_engine, path);
  } catch (...) {
    // Nothing may escape into the caller, which knows nothing of C++ errors.
    return ocr::OCR_ERR_RECOGNISE;
  }
}

void DeInitOCR() {
  std::lock_guard<std::mutex> g(ocr::g_mutex);
  if (ocr::g_engine) ocr::g_engine->api.End();
  ocr::g_engine.reset();
}

}  // extern "C"
