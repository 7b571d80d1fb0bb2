// Fax files tagged "XJIIFAX ": pages, row counting and doubling, the extra
// information, page counts and damaged files.
#include <gtest/gtest.h>

#include "helpers.h"
#include "testenv.h"

using helpers::Decode;
using helpers::File;

namespace {

// Coding a page goes through libtiff and a temporary file, so the pages and their coded rows are
// made once and shared. Tests must treat them as read-only and copy what they want to change.
class FaxFileTest : public ::testing::Test {
 protected:
  // Heights are chosen for the doubling tests: 1100 standard rows become 2200, the height the fine
  // page has from the start. The 40-row page keeps the other tests quick.
  static void SetUpTestSuite() {
    standard_ = new samples::Page(samples::MakePage(1728, 1100, 1));
    fine_ = new samples::Page(samples::MakePage(1728, 2200, 2));
    small_ = new samples::Page(samples::MakePage(1728, 40, 3));
    standardRows_ = new std::vector<std::vector<uint8_t>>(samples::CodeRowsT4(*standard_));
    fineRows_ = new std::vector<std::vector<uint8_t>>(samples::CodeRowsT4(*fine_));
    smallRows_ = new std::vector<std::vector<uint8_t>>(samples::CodeRowsT4(*small_));
  }
  static void TearDownTestSuite() {
    delete standard_;
    delete fine_;
    delete small_;
    delete standardRows_;
    delete fineRows_;
    delete smallRows_;
  }
  std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    return samples::Write(testenv::MakeTempDir("fax") + "/" + name, bytes);
  }
  // Three pages of the small page, each with its own pattern.
  std::vector<std::vector<uint8_t>> ThreePages() {
    std::vector<std::vector<uint8_t>> pages;
    // Heights 20, 21 and 22 and seeds 10, 11 and 12 make each page unlike the others, so a decode
    // of the wrong page fails on its size at once.
    for (int i = 0; i < 3; ++i) pages.push_back(samples::FaxPageData(samples::CodeRowsT4(samples::MakePage(1728, 20 + i, 10 + i))));
    return pages;
  }

  static samples::Page* standard_;
  static samples::Page* fine_;
  static samples::Page* small_;
  static std::vector<std::vector<uint8_t>>* standardRows_;
  static std::vector<std::vector<uint8_t>>* fineRows_;
  static std::vector<std::vector<uint8_t>>* smallRows_;
};
samples::Page* FaxFileTest::standard_;
samples::Page* FaxFileTest::fine_;
samples::Page* FaxFileTest::small_;
std::vector<std::vector<uint8_t>>* FaxFileTest::standardRows_;
std::vector<std::vector<uint8_t>>* FaxFileTest::fineRows_;
std::vector<std::vector<uint8_t>>* FaxFileTest::smallRows_;

// At 98 lines per inch each row is written twice, which gives square-looking output at about 196.
// The extra information still reports the undoubled 98.
TEST_F(FaxFileTest, StandardPageIsDoubled) {
  const std::string path = Save("std.fax", samples::FaxFile({samples::FaxPageData(*standardRows_)}, false));
  helpers::Decoded d = Decode(path, 0);
  ASSERT_EQ(d.rc, 1);
  EXPECT_EQ(d.image.desc.width, 1728);
  EXPECT_EQ(d.image.desc.height, 2200);
  EXPECT_EQ(d.image.desc.bitsPerPixel, 1);
  EXPECT_EQ(d.extra.word[0], 8);
  EXPECT_EQ(d.extra.word[1], 204);
  EXPECT_EQ(d.extra.word[2], 196);
  EXPECT_EQ(d.extra.word[3], 98);
  EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), helpers::Doubled(*standard_)), -1);
}

TEST_F(FaxFileTest, FinePageIsNotDoubled) {
  const std::string path = Save("fine.fax", samples::FaxFile({samples::FaxPageData(*fineRows_)}, true));
  helpers::Decoded d = Decode(path, 0);
  ASSERT_EQ(d.rc, 1);
  EXPECT_EQ(d.image.desc.height, 2200);
  EXPECT_EQ(d.extra.word[2], 196);
  EXPECT_EQ(d.extra.word[3], 196);
  EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), *fine_), -1);
}

// Page numbers start at 0. The first number past the last page and a negative one both answer the
// no-page error, not a read error.
TEST_F(FaxFileTest, PagesAndPageCount) {
  auto pages = ThreePages();
  const std::string path = Save("three.fax", samples::FaxFile(pages, true));
  for (int i = 0; i < 3; ++i) {
    helpers::Decoded d = Decode(path, i);
    ASSERT_EQ(d.rc, 1) << "page " << i;
    EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), samples::MakePage(1728, 20 + i, 10 + i)), -1)
        << "page " << i;
  }
  EXPECT_EQ(Decode(path, 3).rc, imaging::IMG_ERR_NO_PAGE);
  EXPECT_EQ(Decode(path, -1).rc, imaging::IMG_ERR_NO_PAGE);
  File f(path);
  EXPECT_EQ(imagelib::TiffPageCount(f.fd()), 3);
  EXPECT_EQ(imagelib::GetFileType(f.fd()), imagelib::FT_TIFF);
}

TEST_F(FaxFileTest, RowMarkerAcrossTwoReads) {
  // The marker of row 5 starts two bytes before the end of the first 4096
  // bytes read, so its halves come from two reads.
  std::vector<size_t> pad(6, 0);
  size_t before = 0;
  // Each row takes 4 marker bytes plus its code, so after five rows this is where row 5's marker
  // would start without padding.
  for (size_t k = 0; k < 5; ++k) before += 4 + (*smallRows_)[k].size();
  ASSERT_LT(before, 4094u);
  // The zeros in front of row 5 move its marker to 4094. Bytes 4094 and 4095 then end the first
  // read, and 4096 and 4097 begin the second.
  pad[5] = 4094 - before;
  const std::vector<uint8_t> data = samples::FaxPageData(*smallRows_, pad);
  // Zeros also fill the padding, so it is the 0x80 at 4097 that proves the marker's place. A
  // marker missed across the reads would make the height 39 instead of 40.
  ASSERT_EQ(data[4094], 0x00);
  ASSERT_EQ(data[4097], 0x80);
  const std::string path = Save("straddle.fax", samples::FaxFile({data}, true));
  helpers::Decoded d = Decode(path, 0);
  ASSERT_EQ(d.rc, 1);
  EXPECT_EQ(d.image.desc.height, small_->height);
  EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), *small_), -1);
}

TEST_F(FaxFileTest, ImageAtAnOffset) {
  std::vector<uint8_t> bytes(100, 0x5A);
  // The table inside counts from the start of the fax data, so its first page offset of 40 means
  // byte 140 of this file. The decoder has to add the given offset to each entry.
  const auto fax = samples::FaxFile({samples::FaxPageData(*smallRows_)}, true);
  bytes.insert(bytes.end(), fax.begin(), fax.end());
  const std::string path = Save("offset.bin", bytes);
  helpers::Decoded d = Decode(path, 0, 100);
  ASSERT_EQ(d.rc, 1);
  EXPECT_EQ(helpers::FirstDifference(helpers::AsPage(d.image), *small_), -1);
}

// Damaged fax files: each answers its error and reads nothing outside the file.
struct Damage {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing. Each one changes
  // the file bytes in place and may shorten them.
  void (*spoil)(std::vector<uint8_t>&);
  // The page to ask for, chosen so that the damaged field is one the decoder needs.
  int page;
  int expected;
};

// Writes low byte first over existing bytes. The vector is not enlarged, so `at` + 3 must lie
// inside it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Each byte is widened to unsigned before the shift; as a signed int, a byte of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// With three pages the offset table holds four entries at 32, 36, 40 and 44, and page i runs from
// entry i to entry i + 1. Swapping 36 and 40 thus gives page 1 an end before its start.
// HugeOffsets passes a mere order check, its size being 15, but lies far past the file.
// CountPastTable claims 65535 pages so that page 5000 passes the count, while its entry at 20032
// is beyond the 40 bytes left.
const Damage kDamage[] = {
    {"ReversedOffsets", [](auto& b) { const uint32_t a = Get32(b, 36); Put32(b, 36, Get32(b, 40)); Put32(b, 40, a); }, 1,
     imaging::IMG_ERR_READ},
    {"NextOffsetBelowOwn", [](auto& b) { Put32(b, 36, Get32(b, 32) - 1); }, 0, imaging::IMG_ERR_READ},
    {"TruncatedInHeader", [](auto& b) { b.resize(9); }, 0, imaging::IMG_ERR_READ},
    {"TruncatedBeforeFlag", [](auto& b) { b.resize(12); }, 0, imaging::IMG_ERR_READ},
    {"TruncatedInTable", [](auto& b) { b.resize(38); }, 1, imaging::IMG_ERR_READ},
    {"TruncatedInPage", [](auto& b) { b.resize(b.size() - 10); }, 2, imaging::IMG_ERR_READ},
    {"OffsetPastEnd", [](auto& b) { Put32(b, 44, 0x7FFFFFF0u); }, 2, imaging::IMG_ERR_READ},
    {"HugeOffsets", [](auto& b) { Put32(b, 32, 0xFFFFFFF0u); Put32(b, 36, 0xFFFFFFFFu); }, 0, imaging::IMG_ERR_READ},
    {"CountPastTable", [](auto& b) { b[8] = 0xFF; b[9] = 0xFF; b.resize(40); }, 5000, imaging::IMG_ERR_READ},
    {"NoRowMarkers", [](auto& b) { for (size_t i = Get32(b, 32); i < Get32(b, 36); ++i) b[i] = 0x55; }, 0,
     imaging::IMG_ERR_READ},
    {"EmptyPage", [](auto& b) { Put32(b, 36, Get32(b, 32)); }, 0, imaging::IMG_ERR_READ},
    {"ZeroPages", [](auto& b) { b[8] = 0; b[9] = 0; }, 0, imaging::IMG_ERR_NO_PAGE},
};

// Deriving from the fixture gives the cases `ThreePages` and `Save`. The inherited suite set-up
// runs again for this suite and builds the shared pages anew.
class FaxFileDamage : public FaxFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(FaxFileDamage, AnswersItsError) {
  std::vector<uint8_t> bytes = samples::FaxFile(ThreePages(), false);
  GetParam().spoil(bytes);
  const std::string path = Save("damaged.fax", bytes);
  EXPECT_EQ(Decode(path, GetParam().page).rc, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaxFileDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaxFileTest, DamagedRowsRepeatTheRowBefore) {
  // A copy, since the shared rows serve other tests too.
  auto rows = *smallRows_;
  // Garbage in row 10's code: the decoder cannot follow it.
  for (auto& b : rows[10]) b = 0xFF;
  const std::string path = Save("badrow.fax", samples::FaxFile({samples::FaxPageData(rows)}, true));
  helpers::Decoded d = Decode(path, 0);
  ASSERT_EQ(d.rc, 1);
  const samples::Page got = helpers::AsPage(d.image);
  ASSERT_EQ(got.height, small_->height);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(got.rows[size_t(y)], small_->rows[size_t(y)]) << y;
  // Row 10 of the sample is blank, as 10 % 7 is 3, while row 9 has black in it. A repeated row can
  // therefore not be mistaken for a correctly decoded one.
  EXPECT_EQ(got.rows[10], got.rows[9]);
  // Each row starts at its own marker, so the decoder finds its place again and the damage does
  // not spread downwards.
  EXPECT_EQ(got.rows[20], small_->rows[20]);
}

TEST_F(FaxFileTest, AbsurdPageSizeIsNotAllocated) {
  // A sparse file of 3 GB whose one page claims all of it.
  std::vector<uint8_t> head = samples::FaxFile({samples::FaxPageData(*smallRows_)}, true);
  const uint32_t end = 3000000000u;
  // In a one-page file the entry at 36 is the end of the page, so the page now seems to be almost
  // 3 GB long.
  for (int i = 0; i < 4; ++i) head[36 + size_t(i)] = uint8_t(end >> (8 * i));
  const std::string path = Save("sparse.fax", head);
  // Stretching the file makes the offsets true. Without it the decoder would stop with a read
  // error and never reach the check on memory.
  ASSERT_EQ(truncate(path.c_str(), off_t(end)), 0);
  EXPECT_EQ(Decode(path, 0).rc, imaging::IMG_ERR_MEMORY);
}

// The nine bytes hold the whole tag but half of the page count. The type needs only the tag and is
// still found, while the count must fail.
TEST_F(FaxFileTest, PageCountOfDamagedFaxFile) {
  const std::string path = Save("short.fax", std::vector<uint8_t>{'X', 'J', 'I', 'I', 'F', 'A', 'X', ' ', 3});
  File f(path);
  EXPECT_EQ(imagelib::TiffPageCount(f.fd()), imaging::IMG_ERR_READ);
  EXPECT_EQ(imagelib::GetFileType(f.fd()), imagelib::FT_TIFF);
}

}  // namespace
