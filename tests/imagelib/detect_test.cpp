// Content types: each signature, and which test wins when several match.
#include <gtest/gtest.h>

#include "helpers.h"
#include "testenv.h"

namespace {

// One case of the content type test. Tests compare `head` both as bytes in memory and as a real
// file, so a head shorter than a signature also checks that detection copes with a short file.
struct Signature {
  const char* name;
  std::vector<uint8_t> head;
  int at522;  // the byte at 522, or -1 for a file that ends before it
  int expected;
};

// The first group has one head for each signature, and the second has heads that fit several. For
// example 'I', 'I', 2, 0 has the 2 of a Targa type in its third byte, yet answers 0, since the two
// letters decide first. In the same way 0A 57 50 43 answers 5, not the 2 that a leading 0A gives
// elsewhere. A new signature needs a case in both groups when its bytes can overlap with another.
const Signature kSignatures[] = {
    {"FaxTag", {'X', 'J', 'I', 'I', 'F', 'A', 'X', ' ', 1, 0}, -1, 0},
    {"TiffMotorola", {'M', 'M', 0, 42}, -1, 0},
    {"TiffIntel", {'I', 'I', 42, 0}, -1, 0},
    {"Gif", {'G', 'I', 'F', '8', '9', 'a'}, -1, 4},
    {"Bmp", {'B', 'M', 0x36, 0, 0, 0}, -1, 1},
    {"Eps", {0xC5, 0xD0, 0xD3, 0xC6, 0x1E}, -1, 14},
    {"Dcx", {0xB1, 0x68, 0xDE, 0x3A, 0x10, 0x10}, -1, 11},
    {"Jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, -1, 13},
    {"Wpg", {0xFF, 0x57, 0x50, 0x43, 0x10}, -1, 5},
    {"Pcx", {0x0A, 0x05, 0x01, 0x08}, -1, 2},
    {"TargaColourMapped", {0x00, 0x01, 0x01, 0x00}, -1, 3},
    {"TargaTrueColour", {0x00, 0x00, 0x02, 0x00}, -1, 3},
    {"TargaGrey", {0x00, 0x00, 0x03, 0x00}, -1, 3},
    {"TargaRleColourMapped", {0x00, 0x01, 0x09, 0x00}, -1, 3},
    {"TargaRleTrueColour", {0x00, 0x00, 0x0A, 0x00}, -1, 3},
    {"TargaRleGrey", {0x00, 0x00, 0x0B, 0x00}, -1, 3},
    {"PlaceableMetafile", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, -1, 6},
    {"MetafileInMemory", {0x01, 0x00, 0x09, 0x00, 0x00, 0x03}, -1, 6},
    {"MetafileOnDisk", {0x02, 0x00, 0x09, 0x00, 0x00, 0x03}, -1, 6},
    {"FirstByteOne", {0x01, 0x00, 0x00, 0x00}, -1, 6},
    {"SecondByteTwo", {0x00, 0x02, 0x00, 0x00}, -1, 6},
    {"Pict", {0, 0, 0, 0}, 0x11, 15},
    {"Other", {'h', 'e', 'l', 'l', 'o'}, -1, -1},
    {"OtherWithLongBody", {'h', 'e', 'l', 'l', 'o'}, 0x00, -1},
    {"Empty", {}, -1, -1},
    // Order of the tests: the earlier one wins.
    {"TiffBeforeTarga", {'I', 'I', 0x02, 0x00}, -1, 0},
    {"GifBeforeTarga", {'G', 'I', 'F'}, -1, 4},
    {"BmpBeforePict", {'B', 'M', 0, 0}, 0x11, 1},
    {"JpegBeforePcxAndTarga", {0xFF, 0xD8, 0x02}, -1, 13},
    {"WpgBeforePcx", {0x0A, 0x57, 0x50, 0x43}, -1, 5},
    {"PcxBeforeTarga", {0x0A, 0x00, 0x01, 0x00}, -1, 2},
    {"PcxBeforeMetafile", {0x0A, 0x02, 0x00, 0x00}, -1, 2},
    {"TargaBeforeFirstByteOne", {0x01, 0x00, 0x02, 0x00}, -1, 3},
    {"TargaBeforePlaceable", {0x00, 0x00, 0x0A, 0x9A}, -1, 3},
    {"MetafileBeforePict", {0x00, 0x02, 0x00, 0x00}, 0x11, 6},
    {"TargaBeforePict", {0x00, 0x00, 0x02, 0x00}, 0x11, 3},
};

class Detection : public ::testing::TestWithParam<Signature> {};

// Each case runs twice, once on byte vectors and once on a file with the same content, so the two
// entries cannot drift apart.
TEST_P(Detection, FromFirstBytes) {
  const Signature& s = GetParam();
  std::vector<uint8_t> bytes = s.head;
  if (s.at522 >= 0) {
    // Zero filling to 530 bytes makes offsets 522 and 523 exist. Cases with -1 keep the bare head,
    // so their file ends long before 522.
    bytes.resize(530, 0);
    bytes[522] = uint8_t(s.at522);
  }
  // The second argument stands for the two bytes at 522 and 523, and an empty vector means the
  // file is too short to have them.
  EXPECT_EQ(imagelib::DetectContentType(s.head, s.at522 >= 0 ? std::vector<uint8_t>{uint8_t(s.at522), 0}
                                                               : std::vector<uint8_t>{}),
            s.expected);
  // The same through an open file, whose position goes back to 0.
  const std::string path = samples::Write(testenv::MakeTempDir("detect") + "/file", bytes);
  helpers::File f(path);
  ASSERT_GE(f.fd(), 0);
  // Starting at 3 shows that detection does not depend on the position it is given. It also gives
  // the later check for 0 a meaning, as an untouched position would still be 3.
  lseek(f.fd(), 3, SEEK_SET);
  EXPECT_EQ(imagelib::GetFileType(f.fd()), s.expected);
  EXPECT_EQ(lseek(f.fd(), 0, SEEK_CUR), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Detection, ::testing::ValuesIn(kSignatures),
                         [](const auto& info) { return std::string(info.param.name); });

// The table above puts 0x11 in the first byte of the pair; here it is in the second, with a zero
// before it, and the answer must be the same.
TEST(DetectionPict, SecondByteAt522) {
  const std::vector<uint8_t> head = {0, 0, 0, 0};
  EXPECT_EQ(imagelib::DetectContentType(head, std::vector<uint8_t>{0x00, 0x11}), 15);
}

// The directory offset of 16 leaves bytes 8 to 15 free for the tag. Its seven letters fill 8 to
// 14, so changing byte 14 spoils the last one.
TEST(TaggedTiff, BytesEightToFourteen) {
  std::vector<uint8_t> head = {'I', 'I', 42, 0, 16, 0, 0, 0, 'X', 'J', 'I', 'I', 'F', 'A', 'X', 0};
  EXPECT_TRUE(imagelib::IsTaggedTiff(head));
  head[14] = 'Y';
  EXPECT_FALSE(imagelib::IsTaggedTiff(head));
  // Fourteen bytes end at index 13, one short of the last letter, so the answer must be false
  // without a read past the end.
  EXPECT_FALSE(imagelib::IsTaggedTiff(std::vector<uint8_t>(head.begin(), head.begin() + 14)));
}

}  // namespace
