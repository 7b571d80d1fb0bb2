// A job's documents converted through the built library as the main program
// loads it: a text file and an image made here become fax files the image
// library reads, recorded in the attachment list where the main program
// takes them; failures are results and leave the list as it was.
#include "kxxfer1.h"

#include "imagelib/faxfile.h"
#include "imaging/kit.h"
#include "kxcmmn1.h"
#include "kxstp1.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <set>

#include "testenv.h"

namespace {

namespace fs = std::filesystem;
using namespace xfer;

class Pages : public imaging::PageSink {
 public:
  int Info(const imaging::ImageDesc& d) override {
    desc = d;
    rows.assign(size_t(d.height), {});
    return 0;
  }
  int Row(int y, const uint8_t* p) override {
    rows[size_t(y)].assign(p, p + imaging::RowBytes(desc.width, 1));
    return 0;
  }
  bool Black(int x, int y) const { return !((rows[size_t(y)][size_t(x / 8)] >> (7 - x % 8)) & 1); }
  long BlackIn(int x0, int y0, int x1, int y1) const {
    long n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Black(x, y) ? 1 : 0;
    return n;
  }
  imaging::ImageDesc desc;
  std::vector<std::vector<uint8_t>> rows;
};

struct FaxRead {
  int pages = -1;
  std::vector<Pages> page;
  std::vector<int> ydpi;
};

FaxRead ReadFax(const std::string& path) {
  FaxRead r;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return r;
  uint8_t head[8] = {};
  if (read(fd, head, 8) == 8 && std::memcmp(head, "XJIIFAX ", 8) == 0) {
    r.pages = imagelib::TiffPageCount(fd);
    for (int p = 0; p < r.pages; ++p) {
      Pages sink;
      imaging::ExtraInfo extra;
      if (imagelib::DecodePage(fd, 0, p, sink, extra) != 1) {
        r.pages = -1;
        break;
      }
      r.page.push_back(std::move(sink));
      r.ydpi.push_back(extra.word[3]);
    }
  }
  close(fd);
  return r;
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's name as the main program takes it: short-string item 10.
    char dll[261] = {};
    CQSETUPPROFILE().GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(10), dll, sizeof dll);
    ASSERT_STREQ("KXXFER1.DLL", dll);
    lib_ = LoadLibrary(dll);
    ASSERT_GE(uintptr_t(lib_), uintptr_t(HINSTANCE_ERROR)) << "LoadLibrary " << uintptr_t(lib_);
    init_ = reinterpret_cast<PFN_INITXFERDLGDLL>(GetProcAddress(lib_, "INITXFERDLGDLL"));
    convert_ = reinterpret_cast<PFN_CONVERTBATCHDOC>(GetProcAddress(lib_, "ConvertBatchDoc"));
    deinit_ = reinterpret_cast<PFN_DEINITXFERDLGDLL>(GetProcAddress(lib_, "deinitxferdlgdll"));
    ASSERT_TRUE(init_ && convert_ && deinit_);
    EXPECT_EQ(0, init_());
    char list[256];
    ASSERT_NE(nullptr, MAKEPQAFILENAME(list));
    list_ = list;
    db_ = fs::path(list_).parent_path().string();
    docs_ = testenv::MakeTempDir("docs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (deinit_) {
      EXPECT_EQ(0, deinit_());
    }
    if (uintptr_t(lib_) >= uintptr_t(HINSTANCE_ERROR)) FreeLibrary(lib_);
  }

  // The block as the main program fills it.
  std::vector<uint8_t> Block(bool fine) {
    std::vector<uint8_t> b(kBlockSize, 0);
    pqa::Set16(b.data(), kBlockWindow, 0x1234);
    pqa::Set16(b.data(), kBlockResolution, fine ? 1 : 0);
    pqa::SetText(b.data(), kBlockSendRecord + kSendNameAt, kSendNameSize, "Jane Doe");
    pqa::SetText(b.data(), kBlockSendRecord + kSendNumberAt, kSendNumberSize, "555-0100");
    pqa::SetText(b.data(), kBlockListFile, kListFileSize, list_.c_str());
    return b;
  }

  // The files of the list in the order the main program gives the engine:
  // the cover page, the header page when there is one, the documents.
  std::vector<std::string> FaxList() {
    std::vector<std::string> out;
    CQPQA list(list_.c_str());
    ATTACHMENTFRAME e;
    if (list.GETATTACHMENT(0, &e, 9)) out.push_back(JOINPATH(db_.c_str(), e.ShortName().c_str()));
    if (list.GETATTACHMENT(0, &e, 8)) out.push_back(JOINPATH(db_.c_str(), e.ShortName().c_str()));
    for (int i = 0; list.GETATTACHMENT(i, &e, 0); ++i)
      out.push_back(e.ShortName().empty() ? e.Name() : JOINPATH(db_.c_str(), e.ShortName().c_str()));
    return out;
  }

  std::set<std::string> DbFiles() {
    std::set<std::string> s;
    for (const auto& f : fs::directory_iterator(db_)) s.insert(f.path().filename().string());
    return s;
  }

  HINSTANCE lib_ = nullptr;
  PFN_INITXFERDLGDLL init_ = nullptr;
  PFN_CONVERTBATCHDOC convert_ = nullptr;
  PFN_DEINITXFERDLGDLL deinit_ = nullptr;
  std::string list_, db_, docs_;
};

std::string LongText() {
  std::string t;
  for (int i = 1; i <= 70; ++i) t += "Line " + std::to_string(i) + "\tof the letter, set in a fixed font.\r\n";
  t += "\fThird page after a form feed.\n";
  return t;
}

TEST_F(ConvertTest, TextFileBecomesFixedFontPages) {
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine ? "fine" : "standard");
    const std::string doc = testenv::WriteFile(docs_ + "/letter.txt", LongText());
    CQPQA list(list_.c_str());
    ASSERT_EQ(1, list.ADDATTACHMENT(1, doc.c_str(), 0, 1));
    auto block = Block(fine);
    ASSERT_EQ(XFER_OK, convert_(block.data()));

    const auto files = FaxList();
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(db_ + "/COVER0.PQX", files[0]);
    ATTACHMENTFRAME e;
    ASSERT_NE(0, list.GETATTACHMENT(0, &e, 0));
    EXPECT_EQ(doc, e.Name());  // the document keeps its own name
    EXPECT_FALSE(e.ShortName().empty());

    const FaxRead fax = ReadFax(files[1]);
    ASSERT_EQ(3, fax.pages);  // 66 lines, 4 lines, the page after the form feed
    for (int p = 0; p < 3; ++p) {
      const Pages& pg = fax.page[size_t(p)];
      EXPECT_EQ(kPageWidth, pg.desc.width);
      EXPECT_EQ(fine ? 196 : 98, fax.ydpi[size_t(p)]);
      EXPECT_EQ(2156, pg.desc.height);  // 11 inches; standard rows come twice
    }
    const Pages& first = fax.page[0];
    // Text in the first line, none in the margins.
    EXPECT_GT(first.BlackIn(0, 0, kPageWidth, 60), 200);
    EXPECT_EQ(0, first.BlackIn(0, 0, 80, first.desc.height));
    EXPECT_EQ(0, first.BlackIn(kPageWidth - 80, 0, kPageWidth, first.desc.height));
    // 66 lines fill the first page to its foot; the second holds 4 lines.
    EXPECT_GT(first.BlackIn(0, 2156 - 80, kPageWidth, 2156), 100);
    const Pages& second = fax.page[1];
    EXPECT_GT(second.BlackIn(0, 0, kPageWidth, 4 * 32), 200);
    EXPECT_EQ(0, second.BlackIn(0, 5 * 32 + 22, kPageWidth, 2156));

    // The cover page names the addressee.
    const FaxRead cover = ReadFax(files[0]);
    ASSERT_EQ(1, cover.pages);
    EXPECT_GT(cover.page[0].BlackIn(0, 0, kPageWidth, 200), 200);
    fs::remove(list_);
  }
}

TEST_F(ConvertTest, ImageIsScaledToFaxWidthAndMadeBilevel) {
  // 400 x 300: black left quarter, mid grey second quarter, white right half.
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) img.setPixel(x, y, x < 100 ? qRgb(0, 0, 0) : qRgb(128, 128, 128));
  const std::string bmp = docs_ + "/picture.bmp";
  ASSERT_TRUE(img.save(QString::fromStdString(bmp), "BMP"));
  CQPQA list(list_.c_str());
  ASSERT_EQ(1, list.ADDATTACHMENT(1, bmp.c_str(), 0, 1));
  auto block = Block(false);
  ASSERT_EQ(XFER_OK, convert_(block.data()));
  const auto files = FaxList();
  ASSERT_EQ(2u, files.size());
  const FaxRead fax = ReadFax(files[1]);
  ASSERT_EQ(1, fax.pages);
  const Pages& pg = fax.page[0];
  EXPECT_EQ(kPageWidth, pg.desc.width);
  EXPECT_EQ(98, fax.ydpi[0]);
  // 300 rows at 1728 / 400 dots a pixel and 98 / 204 rows a dot: 622.6
  // rows, so 623, shown twice each.
  EXPECT_EQ(2 * 623, pg.desc.height);
  const long quarter = long(kPageWidth / 4 - 8) * pg.desc.height;
  EXPECT_EQ(quarter, pg.BlackIn(0, 0, kPageWidth / 4 - 8, pg.desc.height));
  const long grey = pg.BlackIn(kPageWidth / 4 + 8, 0, kPageWidth / 2 - 8, pg.desc.height);
  EXPECT_GT(grey, quarter * 4 / 10);  // diffused, about half black
  EXPECT_LT(grey, quarter * 6 / 10);
  EXPECT_EQ(0, pg.BlackIn(kPageWidth / 2 + 8, 0, kPageWidth, pg.desc.height));
}

// A bilevel page of `pages` pages, black on its left half, as a TIFF.
std::string BilevelTiff(const std::string& path, int width, int height, int pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return "";
  std::vector<uint8_t> row(size_t(width + 7) / 8, 0);
  for (int x = 0; x < width / 2; ++x) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    for (int y = 0; y < height; ++y) TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return path;
}

// Bilevel sources keep crisp edges; several pages and tall images give
// several fax pages.
TEST_F(ConvertTest, BilevelMultiPageAndTallImages) {
  QImage mono(800, 600, QImage::Format_Mono);
  mono.fill(1);
  mono.setColor(0, qRgb(0, 0, 0));
  mono.setColor(1, qRgb(255, 255, 255));
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x) mono.setPixel(x, y, 0);
  const std::string monoBmp = docs_ + "/mono.bmp";
  ASSERT_TRUE(mono.save(QString::fromStdString(monoBmp), "BMP"));
  QImage tall(100, 2000, QImage::Format_RGB32);
  tall.fill(Qt::white);
  const std::string tallBmp = docs_ + "/tall.bmp";
  ASSERT_TRUE(tall.save(QString::fromStdString(tallBmp), "BMP"));
  const struct {
    const char* what;
    std::string path;
    bool fine;
    int pages;
    int firstRows;  // as the reader shows them
    bool halves;    // black left half, white right half exactly
  } cases[] = {
      // 600 x 1728 / 800 x 196 / 204 = 1245.2 rows
      {"one-bit bitmap", monoBmp, true, 1, 1245, true},
      // 100 x 1728 / 1728 x 98 / 204 = 48.04 rows, each shown twice
      {"two-page TIFF", BilevelTiff(docs_ + "/two.tif", 1728, 100, 2), false, 2, 2 * 48, true},
      // 2000 x 17.28 x 98 / 204 = 16602 rows, 1078 a page
      {"tall image", tallBmp, false, 16, 2 * 1078, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(list_);
    CQPQA list(list_.c_str());
    ASSERT_EQ(1, list.ADDATTACHMENT(1, c.path.c_str(), 0, 1));
    auto block = Block(c.fine);
    ASSERT_EQ(XFER_OK, convert_(block.data()));
    const auto files = FaxList();
    ASSERT_EQ(2u, files.size());
    const FaxRead fax = ReadFax(files[1]);
    ASSERT_EQ(c.pages, fax.pages);
    const Pages& pg = fax.page[0];
    EXPECT_EQ(kPageWidth, pg.desc.width);
    EXPECT_EQ(c.firstRows, pg.desc.height);
    EXPECT_EQ(c.fine ? 196 : 98, fax.ydpi[0]);
    if (c.halves) {
      const int h = pg.desc.height;
      EXPECT_EQ(long(kPageWidth / 2) * h, pg.BlackIn(0, 0, kPageWidth / 2, h));
      EXPECT_EQ(0, pg.BlackIn(kPageWidth / 2, 0, kPageWidth, h));
    }
  }
}

TEST_F(ConvertTest, FaxFilesGoAsTheyAreAndTheOrderIsKept) {
  BitPage page;
  page.Resize(kPageWidth, 10);
  page.SetBlack(5, 5);
  const std::string fax = docs_ + "/ready.pqx";
  ASSERT_TRUE(WriteFaxFile(fax, {page}, true));
  const std::string text = testenv::WriteFile(docs_ + "/a.txt", "hello\n");
  const std::string header = testenv::WriteFile(docs_ + "/header.txt", "From: us\n");
  CQPQA list(list_.c_str());
  ASSERT_EQ(1, list.ADDATTACHMENT(1, text.c_str(), 0, 1));
  ASSERT_EQ(1, list.ADDATTACHMENT(2, fax.c_str(), 4, 1));
  ASSERT_EQ(1, list.ADDATTACHMENT(3, text.c_str(), 0, 1));
  ASSERT_EQ(1, list.ADDATTACHMENT(1, header.c_str(), 8, 1));
  ASSERT_EQ(1, list.SETNOTE("Please call back.\nThanks"));
  auto block = Block(true);
  ASSERT_EQ(XFER_OK, convert_(block.data()));
  const auto files = FaxList();
  ASSERT_EQ(5u, files.size());
  EXPECT_EQ(db_ + "/COVER0.PQX", files[0]);
  EXPECT_EQ(fax, files[3]);  // taken as it stands
  std::set<std::string> distinct(files.begin(), files.end());
  EXPECT_EQ(5u, distinct.size());
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    EXPECT_GE(ReadFax(f).pages, 1);
  }
  // A second attempt of the job writes the same files again.
  const auto before = DbFiles();
  ASSERT_EQ(XFER_OK, convert_(block.data()));
  EXPECT_EQ(files, FaxList());
  EXPECT_EQ(before, DbFiles());
  // The cover page made by the first attempt is made again with the note
  // as it is now.
  const std::string cover = testenv::ReadFile(files[0]);
  ASSERT_EQ(1, list.SETNOTE("A different note,\nmuch longer than the first one was.\nThird line"));
  ASSERT_EQ(XFER_OK, convert_(block.data()));
  EXPECT_EQ(files, FaxList());
  EXPECT_NE(cover, testenv::ReadFile(files[0]));
}

TEST_F(ConvertTest, FailuresAreResultsAndLeaveTheListAsItWas) {
  const std::string good = testenv::WriteFile(docs_ + "/good.txt", "fine\n");
  std::string junk = "BM";
  junk += std::string("\0\0\x01\x02\xff\xfe\0\0\0\0", 10) + std::string(100, '\0');
  const std::string badImage = testenv::WriteFile(docs_ + "/broken.bmp", junk);
  const std::string binary = testenv::WriteFile(docs_ + "/program.bin", std::string("\x7f" "ELF\0\0\0\x01\x02", 9));
  const struct {
    const char* what;
    std::string doc;
    int result;
  } cases[] = {
      {"missing document", docs_ + "/gone.txt", XFER_ERR_OPEN},
      {"unreadable image", badImage, XFER_ERR_FORMAT},
      {"neither image nor text", binary, XFER_ERR_FORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(list_);
    CQPQA list(list_.c_str());
    ASSERT_EQ(1, list.ADDATTACHMENT(1, good.c_str(), 0, 1));
    ASSERT_EQ(1, list.ADDATTACHMENT(2, c.doc.c_str(), 0, 1));
    const std::string bytes = testenv::ReadFile(list_);
    const auto before = DbFiles();
    auto block = Block(false);
    EXPECT_EQ(c.result, convert_(block.data()));
    EXPECT_EQ(bytes, testenv::ReadFile(list_));
    // The good document's pages made on the way are gone again.
    auto after = DbFiles();
    after.erase("COVER0.PQX");
    auto expect = before;
    expect.erase("COVER0.PQX");
    EXPECT_EQ(expect, after);
  }

  EXPECT_EQ(XFER_ERR_BLOCK, convert_(nullptr));
  auto block = Block(false);
  testenv::WriteFile(list_, "not a list, and longer than a list header is: " + std::string(300, 'x'));
  EXPECT_EQ(XFER_ERR_LIST, convert_(block.data()));
  fs::remove(list_);
  EXPECT_EQ(XFER_ERR_LIST, convert_(block.data()));
  // A list name without its terminator is read within its field only.
  std::memset(block.data() + kBlockListFile, 'A', kListFileSize);
  EXPECT_EQ(XFER_ERR_LIST, convert_(block.data()));
}

// Short names in the list are outside input: one that is not a name this
// library makes never directs a write to another file of the folder.
TEST_F(ConvertTest, ForeignShortNamesAreNotWrittenTo) {
  const std::string doc = testenv::WriteFile(docs_ + "/a.txt", "hello\n");
  const std::string keep = testenv::WriteFile(db_ + "/KEEP.DAT", "precious");
  BitPage page;
  page.Resize(kPageWidth, 4);
  const std::string fax = docs_ + "/cover.pqx";
  ASSERT_TRUE(WriteFaxFile(fax, {page}, false));
  CQPQA list(list_.c_str());
  for (const char* shortName : {"KEEP.DAT", "../x.PQX", "abcdef12.PQX"}) {
    ATTACHMENTFRAME e;
    e.Clear();
    e.SetName(doc.c_str());
    e.SetShortName(shortName);
    ASSERT_EQ(1, list.ADDATTACHMENT(99, &e));
  }
  // A cover page of the list's own, a fax file already.
  ASSERT_EQ(1, list.ADDATTACHMENT(1, fax.c_str(), 9, 1));
  auto block = Block(false);
  ASSERT_EQ(XFER_OK, convert_(block.data()));
  EXPECT_EQ("precious", testenv::ReadFile(keep));
  EXPECT_FALSE(fs::exists(fs::path(db_).parent_path() / "x.PQX"));
  const auto files = FaxList();
  ASSERT_EQ(4u, files.size());
  EXPECT_EQ(db_ + "/COVER0.PQX", files[0]);
  EXPECT_EQ(testenv::ReadFile(fax), testenv::ReadFile(files[0]));
  for (size_t i = 1; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(db_, fs::path(files[i]).parent_path().string());
    EXPECT_EQ(1, ReadFax(files[i]).pages);
  }
}

// A disk that fills up: files may not grow past a few kilobytes while the
// job is converted.
TEST_F(ConvertTest, FullDiskIsAResult) {
  const std::string doc = testenv::WriteFile(docs_ + "/letter.txt", LongText());
  CQPQA list(list_.c_str());
  ASSERT_EQ(1, list.ADDATTACHMENT(1, doc.c_str(), 0, 1));
  const std::string bytes = testenv::ReadFile(list_);
  const auto before = DbFiles();
  auto block = Block(true);
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const int rc = convert_(block.data());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(XFER_ERR_WRITE, rc);
  EXPECT_EQ(bytes, testenv::ReadFile(list_));
  EXPECT_EQ(before, DbFiles());  // no partial fax file left behind
  // With room again the same job converts.
  EXPECT_EQ(XFER_OK, convert_(block.data()));
}

}  // namespace
