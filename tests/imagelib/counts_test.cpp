// Page counts of TIFF and DCX files: what the tools report for their files,
// and damaged chains and tables.
#include <gtest/gtest.h>

#include "helpers.h"
#include "testenv.h"

#include <sstream>

namespace {

// Counts occurrences, not lines: two on one line count twice. The search is case-sensitive, so the
// lower-case "dcx" of a file name is no hit for "DCX".
int CountLines(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Three fax pages by netpbm and libtiff's tools, joined by tiffcp.
std::vector<std::string> FaxTiffPages(const std::string& dir) {
  // Heights are 60, 70 and 80 rows, so the pages differ in size. A tool that fails makes the
  // result empty, which the caller's check for three pages turns into a test failure.
  std::vector<std::string> pages;
  for (int i = 0; i < 3; ++i) {
    const std::string pbm = samples::WritePbm(samples::MakePage(1728, 60 + 10 * i, 20 + i), dir + "/p" + std::to_string(i) + ".pbm");
    std::string g3;
    if (!samples::Tool({"pbmtog3", pbm}, &g3)) return {};
    const std::string raw = testenv::WriteFile(dir + "/p" + std::to_string(i) + ".g3", g3);
    const std::string tif = dir + "/p" + std::to_string(i) + ".tif";
    // -M says that the raw data has its most significant bit first; -R gives its vertical
    // resolution in lines per inch.
    if (!samples::Tool({"fax2tiff", "-M", "-R", "98", "-o", tif, raw})) return {};
    pages.push_back(tif);
  }
  return pages;
}

bool HaveFaxTools() {
  return testenv::HaveTool("pbmtog3") && testenv::HaveTool("fax2tiff") && testenv::HaveTool("tiffcp") &&
         testenv::HaveTool("tiffinfo");
}

// The name becomes part of the test's name, so it must keep to letters and digits; the options go
// right after "tiffcp".
struct Joined {
  const char* name;
  std::vector<std::string> tiffcpOptions;
};

class TiffCount : public ::testing::TestWithParam<Joined> {};

TEST_P(TiffCount, EqualsTiffinfo) {
  if (!HaveFaxTools()) GTEST_SKIP() << "netpbm or libtiff tools missing";
  const std::string dir = testenv::MakeTempDir(std::string("count-") + GetParam().name);
  const auto pages = FaxTiffPages(dir);
  ASSERT_EQ(pages.size(), 3u);
  std::vector<std::string> argv = {"tiffcp"};
  argv.insert(argv.end(), GetParam().tiffcpOptions.begin(), GetParam().tiffcpOptions.end());
  argv.insert(argv.end(), pages.begin(), pages.end());
  const std::string out = dir + "/all.tif";
  argv.push_back(out);
  ASSERT_TRUE(samples::Tool(argv));
  std::string info;
  ASSERT_TRUE(samples::Tool({"tiffinfo", out}, &info));
  const int expected = CountLines(info, "TIFF Directory at offset");
  // Were tiffinfo to word its heading otherwise, the count would be 0 and the test would stop here
  // instead of comparing against it.
  ASSERT_EQ(expected, 3);
  helpers::File f(out);
  EXPECT_EQ(imagelib::TiffPageCount(f.fd()), expected);
  EXPECT_EQ(imagelib::GetFileType(f.fd()), imagelib::FT_TIFF);
}

// -B makes tiffcp write big-endian, the byte order that the hand-made chains below don't cover.
INSTANTIATE_TEST_SUITE_P(Cases, TiffCount,
                         ::testing::Values(Joined{"G3", {"-c", "g3"}}, Joined{"G4", {"-c", "g4"}},
                                           Joined{"Uncompressed", {"-c", "none"}},
                                           Joined{"BigEndian", {"-B", "-c", "g4"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A little-endian TIFF of directories with one entry each; next[i] is the
// offset stored after directory i (in place of the next directory's).
struct Chain {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> at;  // where each directory starts
};
// Each directory takes 18 bytes: 2 for the entry count, 12 for the entry and 4 for the next
// offset. With three, they start at 8, 26 and 44, the stored offsets are 26, 44 and 0, and the
// file ends at 62. The zero ends the chain.
Chain MakeChain(int dirs) {
  Chain c;
  c.bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  for (int i = 0; i < dirs; ++i) {
    const uint32_t here = uint32_t(c.bytes.size());
    c.at.push_back(here);
    const uint32_t next = i + 1 < dirs ? here + 18 : 0;
    const uint8_t d[18] = {1, 0, 0x00, 0x01, 3, 0, 1, 0, 0, 0, 16, 0, 0, 0,
                           uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)};
    c.bytes.insert(c.bytes.end(), d, d + 18);
  }
  return c;
}
void SetNext(Chain& c, int dir, uint32_t next) {
  // 14 skips the entry count and the one entry, 2 + 12 bytes, to the next-directory offset; for
  // the third directory that is 44 + 14 = 58.
  const size_t at = c.at[size_t(dir)] + 14;
  for (int i = 0; i < 4; ++i) c.bytes[at + size_t(i)] = uint8_t(next >> (8 * i));
}

struct ChainCase {
  const char* name;
  int dirs;
  // Damages the finished bytes before they are written; a plain function pointer, so the lambdas
  // can't capture.
  void (*spoil)(Chain&);
  int expected;
};

// Damage gives -3 for the whole file, not the number of sound directories before it. A first
// offset of 0 isn't damage but a file with no pages. LoopsBack points its fourth directory at the
// second, offset 26; EntriesPastEnd claims 65535 entries, or 786420 bytes, in a 44-byte file. A
// chain exactly at the page limit still counts, one more fails.
const ChainCase kChains[] = {
    {"Sound", 5, [](Chain&) {}, 5},
    {"LoopsToItself", 3, [](Chain& c) { SetNext(c, 2, c.at[2]); }, -3},
    {"LoopsBack", 4, [](Chain& c) { SetNext(c, 3, c.at[1]); }, -3},
    {"NextPastEnd", 3, [](Chain& c) { SetNext(c, 2, uint32_t(c.bytes.size()) + 100); }, -3},
    {"NextHuge", 3, [](Chain& c) { SetNext(c, 0, 0xFFFFFFF0u); }, -3},
    {"EntriesPastEnd", 2, [](Chain& c) { c.bytes[c.at[1]] = 0xFF; c.bytes[c.at[1] + 1] = 0xFF; }, -3},
    {"TruncatedInDirectory", 2, [](Chain& c) { c.bytes.resize(c.at[1] + 7); }, -3},
    {"TruncatedHeader", 1, [](Chain& c) { c.bytes.resize(6); }, -3},
    {"WrongMagic", 1, [](Chain& c) { c.bytes[2] = 43; }, -3},
    {"NoDirectories", 1, [](Chain& c) { c.bytes[4] = 0; }, 0},
    {"AtThePageLimit", imagelib::kMaxTiffPages, [](Chain&) {}, imagelib::kMaxTiffPages},
    {"PastThePageLimit", imagelib::kMaxTiffPages + 1, [](Chain&) {}, -3},
};

class TiffChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(TiffChain, Count) {
  Chain c = MakeChain(GetParam().dirs);
  GetParam().spoil(c);
  const std::string path = samples::Write(testenv::MakeTempDir("chain") + "/c.tif", c.bytes);
  helpers::File f(path);
  EXPECT_EQ(imagelib::TiffPageCount(f.fd()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TiffChain, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DcxCount, EqualsIdentify) {
  if (!testenv::HaveTool("convert") || !testenv::HaveTool("identify")) GTEST_SKIP() << "ImageMagick missing";
  const std::string dir = testenv::MakeTempDir("dcx");
  std::vector<std::string> argv = {"convert"};
  for (int i = 0; i < 4; ++i)
    argv.push_back(samples::WritePbm(samples::MakePage(200, 50 + i, 30 + i), dir + "/p" + std::to_string(i) + ".pbm"));
  argv.push_back(dir + "/all.dcx");
  ASSERT_TRUE(samples::Tool(argv));
  std::string info;
  ASSERT_TRUE(samples::Tool({"identify", dir + "/all.dcx"}, &info));
  helpers::File f(dir + "/all.dcx");
  EXPECT_EQ(imagelib::DcxPages(f.fd(), nullptr), CountLines(info, "DCX"));
  EXPECT_EQ(imagelib::DcxPages(f.fd(), nullptr), 4);
  EXPECT_EQ(imagelib::GetFileType(f.fd()), imagelib::FT_DCX);
}

// A DCX file: signature, then `entries` page offsets (all within the file
// unless spoiled), then an end mark unless left out.
std::vector<uint8_t> MakeDcx(const std::vector<uint32_t>& entries, bool endMark, size_t bodySize) {
  std::vector<uint8_t> b = {0xB1, 0x68, 0xDE, 0x3A};
  // Offsets go low byte first: 300 is stored as 2C 01 00 00.
  for (uint32_t e : entries)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(e >> (8 * i)));
  if (endMark) b.insert(b.end(), 4, 0);
  b.resize(b.size() + bodySize, 0x0A);
  return b;
}

struct DcxCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int expected;
};

// Unlike in a TIFF chain, a bad entry just ends the count: pages before it stay and those after it
// are lost, so 40, 0x7FFFFFFF, 60 counts 1. A wrong or incomplete signature gives -3. Without an
// end mark the count stops at the end of the file, dropping a partial entry, or at kMaxDcxPages.
std::vector<DcxCase> DcxCases() {
  return {
      {"Sound", MakeDcx({100, 200, 300}, true, 400), 3},
      {"NoEndMark", MakeDcx({4, 8, 12}, false, 0), 3},
      {"EndOfFileInsideAnEntry", [] { auto b = MakeDcx({4, 8}, false, 0); b.push_back(0x10); return b; }(), 2},
      {"OffsetAtTheEnd", [] {
         // The file is 4 + 8 + 60 = 72 bytes long; 72 then replaces the second entry at bytes 8 to
         // 11. An offset equal to the length points at no byte, so the count stops at 1.
         auto b = MakeDcx({40, 0}, false, 60);
         const uint32_t n = uint32_t(b.size());
         for (int i = 0; i < 4; ++i) b[8 + size_t(i)] = uint8_t(n >> (8 * i));
         return b;
       }(), 1},
      {"OffsetPastTheEnd", MakeDcx({40, 0x7FFFFFFF, 60}, true, 100), 1},
      {"MostPages", MakeDcx(std::vector<uint32_t>(1100, 4500), false, 1000), imagelib::kMaxDcxPages},
      {"BadSignature", {0xB1, 0x68, 0xDE, 0x3B, 8, 0, 0, 0}, -3},
      {"Truncated", {0xB1, 0x68, 0xDE}, -3},
      {"Empty", {}, -3},
  };
}

TEST(DcxCount, DamagedTables) {
  for (const DcxCase& c : DcxCases()) {
    const std::string path = samples::Write(testenv::MakeTempDir("dcx-damaged") + "/" + c.name + ".dcx", c.bytes);
    helpers::File f(path);
    EXPECT_EQ(imagelib::DcxPages(f.fd(), nullptr), c.expected) << c.name;
  }
}

}  // namespace
