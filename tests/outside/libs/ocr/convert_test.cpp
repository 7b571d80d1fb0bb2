// The conversion as the main program runs it: the library named by the
// profile loaded with LoadLibrary, its entries taken by name, a fax page of
// known words converted into a text file of the output folder.
#include <gtest/gtest.h>

#include "kxocr1.h"
#include "kxstp1.h"
#include "samples.h"
#include "textpage.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QImage>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace ocr;

// The row buffer of WriteFaxTiff is sized by it, so the pages written there must not be wider.
constexpr int kWidth = 1728;  // the width of the rendered pages

using samples::Bilevel;
using samples::RenderTextPage;

// Bilevel pages coded T.4 (one-dimensional) as a fax program stores them in
// a TIFF file: fine resolution, or standard with every other row.
bool WriteFaxTiff(const std::string& path, const std::vector<QImage>& pages, bool fine = true) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  // One bit per pixel: 1728 / 8 = 216 bytes.
  std::vector<uint8_t> row(size_t(kWidth) / 8);
  for (const QImage& page : pages) {
    // The tags are set again for every page, because each TIFF directory starts without those of
    // the one before.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width()));
    // The division rounds down, so the source row 2 * y stays inside the page: a height of 5 gives
    // 2 rows, taken from rows 0 and 2.
    const int rows = fine ? page.height() : page.height() / 2;
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    // Zero is white here, which fits the packing below, where a set bit is a dark pixel.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // This is the bit order of the coded bytes in the file; the rows handed to libtiff stay high
    // bit first.
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0f);
    // Half the rows at half the vertical resolution keep the page at its real height.
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, fine ? 196.0f : 98.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rows));
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    for (int y = 0; y < rows; ++y) {
      // The loop below only sets bits, so the black pixels of the previous row have to be cleared
      // first.
      std::fill(row.begin(), row.end(), 0);
      // The pages are read as one grey byte per pixel. A dark pixel at x = 10 sets 0x80 >> 2 =
      // 0x20 in byte 1.
      const uchar* src = page.constScanLine(fine ? y : 2 * y);
      for (int x = 0; x < page.width(); ++x)
        if (src[x] < 128) row[size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
      if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
        TIFFClose(tif);
        return false;
      }
    }
    // Finishes this page and opens the next directory, so each pass of the loop leaves one
    // complete page.
    if (!TIFFWriteDirectory(tif)) {
      TIFFClose(tif);
      return false;
    }
  }
  TIFFClose(tif);
  return true;
}

// A fax file tagged "XJIIFAX " with the pages; a standard page keeps every
// second row, as a standard-resolution fax has half the rows of a fine one.
std::string WriteTaggedFax(const std::string& path, const std::vector<QImage>& pages, bool fine) {
  std::vector<std::vector<uint8_t>> data;
  for (const QImage& page : pages) {
    // scaled() ignores the aspect ratio by default, so only the height is halved and the rows keep
    // their full width.
    QImage rowsOf = fine ? page : page.scaled(page.width(), page.height() / 2);
    data.push_back(samples::FaxPageData(samples::CodeRowsT4(Bilevel(rowsOf))));
  }
  // The flag given to FaxFile must agree with the rows coded above, or the page's shape would be
  // read wrongly. The caller takes an empty result as a failed write.
  return samples::Write(path, samples::FaxFile(data, fine));
}

// The cast matters for bytes above 0x7F, such as those of UTF-8 letters: toupper is undefined for
// negative values.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Cuts at every character that is no letter or digit. The space added to the text closes a last
// word that runs up to its end: "one, two" gives ONE and TWO.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      w += char(std::toupper(static_cast<unsigned char>(c)));
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// Compares whole words, so "page" is not found in "pages". The list must come from Words(), whose
// entries are already in upper case.
bool HasWord(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), Upper(word)) != words.end();
}

// Each test gets the library loaded by its profile name and a folder of its own. Calling init is
// left to the test, since the block it passes is what the tests vary.
class Conversion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps references to argc and argv, so they are static and outlive this
    // function. The object is made once for the process and left in place; Qt needs it for drawing
    // text.
    static int argc = 1;
    static char name[] = "ocr_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  void SetUp() override {
    // The library's name as the main program takes it: short-string item 16.
    char dll[261] = {};
    CQSETUPPROFILE().GETPROFILE((ESETUPSHORTSTRITEMS)16, dll, sizeof dll);
    ASSERT_STREQ(dll, "KXOCR1.DLL");
    lib_ = LoadLibrary(dll);
    // LoadLibrary reports a failure as a small number below HINSTANCE_ERROR and not only as null,
    // so a null check would let an error code pass for a handle.
    ASSERT_GE(uintptr_t(lib_), uintptr_t(HINSTANCE_ERROR)) << "LoadLibrary " << uintptr_t(lib_);
    // The main program spells the names its own way; they are found ignoring case.
    init_ = reinterpret_cast<PFN_INITOCR>(GetProcAddress(lib_, "INITOCR"));
    convert_ = reinterpret_cast<PFN_CONVERTAFILE>(GetProcAddress(lib_, "ConvertAFile"));
    deinit_ = reinterpret_cast<PFN_DEINITOCR>(GetProcAddress(lib_, "deinitocr"));
    ASSERT_TRUE(init_ && convert_ && deinit_);
    dir_ = testenv::MakeTempDir("ocr-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Kept apart from the input files, so that an empty folder proves that nothing was written.
    out_ = dir_ + "/out";
    fs::create_directories(out_);
  }
  // Also runs after a failed SetUp, so neither the entry nor the handle can be taken for granted.
  // Calling deinit a second time, or with no engine made, is allowed.
  void TearDown() override {
    if (deinit_) deinit_();
    if (uintptr_t(lib_) >= uintptr_t(HINSTANCE_ERROR)) FreeLibrary(lib_);
  }

  // The block as the main program fills it.
  std::vector<uint8_t> Block(const std::string& outDir, uint32_t languages = 1) {
    std::vector<uint8_t> b(kOcrBlockSize, 0);
    // The mask goes in low byte first, as ReadOcrBlock puts it together.
    b[kOcrLanguages] = uint8_t(languages);
    b[kOcrLanguages + 1] = uint8_t(languages >> 8);
    b[kOcrLanguages + 2] = uint8_t(languages >> 16);
    b[kOcrLanguages + 3] = uint8_t(languages >> 24);
    // At most kOcrPathSize - 1 bytes are copied, so a zero of the fresh block always ends the
    // path. Both fields get the folder; an empty one leaves both empty and sends the library to
    // the profile.
    std::memcpy(b.data() + kOcrOutDir, outDir.data(), std::min(outDir.size(), kOcrPathSize - 1));
    std::memcpy(b.data() + kOcrOutDirCopy, outDir.data(), std::min(outDir.size(), kOcrPathSize - 1));
    std::memcpy(b.data() + kOcrOutputType, "TXT", 3);
    // 300 is 0x012C, stored as 0x2C and then 0x01.
    b[kOcrResolution] = 300 & 0xFF;
    b[kOcrResolution + 1] = 300 >> 8;
    b[kOcrThreshold] = 1;
    return b;
  }

  // The outer list holds the pages, the inner ones their lines. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  std::string FaxOf(const std::string& name, const std::vector<std::vector<std::string>>& pages) {
    std::vector<QImage> images;
    for (const auto& lines : pages) images.push_back(RenderTextPage(lines));
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(WriteFaxTiff(path, images));
    return path;
  }

  HINSTANCE lib_ = nullptr;
  PFN_INITOCR init_ = nullptr;
  PFN_CONVERTAFILE convert_ = nullptr;
  PFN_DEINITOCR deinit_ = nullptr;
  std::string dir_, out_;
};

TEST_F(Conversion, FaxPagesBecomeATextFileOfTheirWords) {
  const std::string fax = FaxOf("FAX00042.FAX", {{"HELLO WORLD", "PAPER"}, {"SECOND PAGE"}});
  std::vector<uint8_t> block = Block(out_);
  // Here 0 means success, for init and for convert alike.
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  ASSERT_EQ(convert_(fax.c_str()), 0);
  const std::string textFile = out_ + "/FAX00042.TXT";
  ASSERT_TRUE(fs::exists(textFile));
  const std::string text = testenv::ReadFile(textFile);
  const std::vector<std::string> words = Words(text);
  // Looks for single words and not for the exact text, so differences in spacing or line breaks do
  // not fail the test.
  for (const char* w : {"hello", "world", "paper", "second", "page"}) EXPECT_TRUE(HasWord(words, w)) << w << " in: " << text;
  // Pages are apart, the first page's words before the second's.
  const size_t ff = text.find('\f');
  ASSERT_NE(ff, std::string::npos);
  EXPECT_LT(Upper(text).find("HELLO"), ff);
  EXPECT_GT(Upper(text).find("SECOND"), ff);
  // No half-written file is left beside it.
  EXPECT_FALSE(fs::exists(textFile + ".part"));
}

TEST_F(Conversion, StandardResolutionFax) {
  // Rows of half the height, doubled by the decoder before the engine reads them.
  const std::string fax = dir_ + "/STD.TIF";
  // The false asks for every other row and the lower vertical resolution.
  ASSERT_TRUE(WriteFaxTiff(fax, {RenderTextPage({"HELLO WORLD"})}, false));
  std::vector<uint8_t> block = Block(out_);
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  ASSERT_EQ(convert_(fax.c_str()), 0);
  const std::vector<std::string> words = Words(testenv::ReadFile(out_ + "/STD.TXT"));
  EXPECT_TRUE(HasWord(words, "hello") && HasWord(words, "world"));
}

// Both files go through a full round of init, convert and deinit, so the second round also shows
// that the library can be started again after it was ended.
TEST_F(Conversion, TaggedFaxFiles) {
  // The fax engine's own files, at both resolutions.
  for (bool fine : {true, false}) {
    const std::string name = fine ? "FINE.FAX" : "NORMAL.FAX";
    const std::string fax =
        WriteTaggedFax(dir_ + "/" + name, {RenderTextPage({"HELLO WORLD"}), RenderTextPage({"SECOND PAGE"})}, fine);
    ASSERT_FALSE(fax.empty());
    std::vector<uint8_t> block = Block(out_);
    ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
    ASSERT_EQ(convert_(fax.c_str()), 0) << name;
    // Dropping the four characters of ".FAX" gives the output name: FINE.FAX becomes FINE.TXT.
    const std::string text = testenv::ReadFile(out_ + "/" + name.substr(0, name.size() - 4) + ".TXT");
    const std::vector<std::string> words = Words(text);
    for (const char* w : {"hello", "world", "second", "page"}) EXPECT_TRUE(HasWord(words, w)) << w << " in " << name << ": " << text;
    deinit_();
  }
}

TEST_F(Conversion, BlankPageGivesAnEmptyText) {
  // No characters at all is no share of unrecognised ones: not an abort.
  const std::string fax = FaxOf("BLANK.TIF", {{}});
  std::vector<uint8_t> block = Block(out_);
  // The strictest limit there is, since 0 would switch the check off.
  block[kOcrAbortPercent] = 1;
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  ASSERT_EQ(convert_(fax.c_str()), 0);
  ASSERT_TRUE(fs::exists(out_ + "/BLANK.TXT"));
  EXPECT_TRUE(Words(testenv::ReadFile(out_ + "/BLANK.TXT")).empty());
}

TEST_F(Conversion, LanguagesNotInstalledFallBackToEnglish) {
  // Every language of the setup page: those missing here are left out.
  const std::string fax = FaxOf("ALL.TIF", {{"HELLO WORLD"}});
  std::vector<uint8_t> block = Block(out_, 0xFFFFFFFFu);
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  ASSERT_EQ(convert_(fax.c_str()), 0);
  const std::vector<std::string> words = Words(testenv::ReadFile(out_ + "/ALL.TXT"));
  EXPECT_TRUE(HasWord(words, "hello") && HasWord(words, "world"));
}

// The last step of the search for a folder: the block's field and its copy are both empty, so the
// profile's item decides. It is set before init, so it is found whether the library reads it there
// or when converting.
TEST_F(Conversion, OutputFolderFromTheProfileWhenTheBlockHasNone) {
  const std::string profileOut = dir_ + "/profile-out";
  fs::create_directories(profileOut);
  ASSERT_EQ(CQSETUPPROFILE().SETPROFILE(ELONG_OCROUTDIR, profileOut.c_str()), 1);
  const std::string fax = FaxOf("P1.TIF", {{"HELLO"}});
  std::vector<uint8_t> block = Block("");
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  ASSERT_EQ(convert_(fax.c_str()), 0);
  EXPECT_TRUE(fs::exists(profileOut + "/P1.TXT"));
  EXPECT_FALSE(fs::exists(out_ + "/P1.TXT"));
}

// A refused init must not leave an engine behind that a later convert could use.
TEST_F(Conversion, NullBlockIsRefusedAndLeavesNoEngine) {
  EXPECT_NE(init_(nullptr, 1, nullptr), 0);
  const std::string fax = FaxOf("N.TIF", {{"HELLO"}});
  EXPECT_NE(convert_(fax.c_str()), 0);
  EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(Conversion, ConvertWithoutInitFails) {
  const std::string fax = FaxOf("N.TIF", {{"HELLO"}});
  EXPECT_NE(convert_(fax.c_str()), 0);
  deinit_();  // freeing what was never made is harmless
  deinit_();
}

TEST_F(Conversion, FilesThatCannotBeConvertedFailWithoutOutput) {
  const std::string good = FaxOf("GOOD.TIF", {{"HELLO"}});
  std::string bytes = testenv::ReadFile(good);
  // A third of a good file still starts like a TIFF, so the failure has to be noticed beyond the
  // header check.
  const std::string truncated = testenv::WriteFile(dir_ + "/CUT.TIF", bytes.substr(0, bytes.size() / 3));
  // The TIFF header takes 8 bytes and ends with the offset of the first directory, which in a file
  // of 16 bytes points past the end.
  const std::string header = bytes.substr(0, 16);
  const std::string text = testenv::WriteFile(dir_ + "/NOTES.TXT", "This is a letter, not an image.\n");
  const std::string empty = testenv::WriteFile(dir_ + "/EMPTY.FAX", "");
  const std::string tiffHead = testenv::WriteFile(dir_ + "/HEAD.TIF", header);
  // Named like an image, so the extension alone would let it through.
  const std::string folder = dir_ + "/FOLDER.TIF";
  fs::create_directories(folder);

  std::vector<uint8_t> block = Block(out_);
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  struct Case {
    std::string path;
    const char* what;
  } cases[] = {
      {dir_ + "/MISSING.FAX", "missing file"},
      {text, "a file that is no image"},
      {empty, "an empty file"},
      {tiffHead, "a TIFF header alone"},
      {truncated, "a truncated page"},
      {folder, "a folder"},
      {"", "an empty path"},
  };
  for (const Case& c : cases) EXPECT_NE(convert_(c.path.c_str()), 0) << c.what;
  EXPECT_NE(convert_(nullptr), 0);
  // Checked after all the failures together; a leftover partial file would show up here as well.
  EXPECT_TRUE(fs::is_empty(out_)) << "a failed conversion left a file";
  // The engine is still usable after the failures.
  EXPECT_EQ(convert_(good.c_str()), 0);
}

TEST_F(Conversion, MissingOutputFolderFails) {
  const std::string fax = FaxOf("X.TIF", {{"HELLO"}});
  std::vector<uint8_t> block = Block(dir_ + "/no/such/folder");
  ASSERT_EQ(init_(nullptr, 1, block.data()), 0);
  EXPECT_NE(convert_(fax.c_str()), 0);
  // Looks at the topmost missing folder, so even a path created halfway would be noticed.
  EXPECT_FALSE(fs::exists(dir_ + "/no"));
}

}  // namespace
