// The parameter block's fields, the language codes and the output name.
#include <gtest/gtest.h>

#include "kxocr1.h"

#include <cstring>

namespace {

using namespace ocr;

// A zeroed block has empty texts and zero numbers, so each test sets only the fields it is about.
std::vector<uint8_t> Block() { return std::vector<uint8_t>(kOcrBlockSize, 0); }

// Copies no terminator; the zeros of Block() end the text. The caller keeps the text within the
// block.
void Put(std::vector<uint8_t>& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }
// Low byte first, whatever the byte order of the machine.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// The size is a lower bound checked exactly: one byte less is refused, the full size is enough.
TEST(OcrBlock, NullOrShortBlockIsRefused) {
  OcrSettings s;
  EXPECT_FALSE(ReadOcrBlock(nullptr, kOcrBlockSize, s));
  std::vector<uint8_t> b = Block();
  EXPECT_FALSE(ReadOcrBlock(b.data(), kOcrBlockSize - 1, s));
  EXPECT_TRUE(ReadOcrBlock(b.data(), b.size(), s));
}

// The language mask is four bytes, low byte first: 0x05 in the first and 0x80 in the last give
// 0x80000005. Both folder fields are filled here, and the first one wins over its copy.
TEST(OcrBlock, FieldsAtTheirOffsets) {
  std::vector<uint8_t> b = Block();
  b[kOcrReplaceChar] = '#';
  b[kOcrLanguages] = 0x05;  // English and French
  b[kOcrLanguages + 3] = 0x80;
  Put(b, kOcrOutDir, "/out/dir");
  Put(b, kOcrOutDirCopy, "/copy");
  Put(b, kOcrOutputType, "TXT");
  Put16(b, kOcrAbortPercent, 25);
  Put16(b, kOcrThreshold, 3);
  OcrSettings s;
  ASSERT_TRUE(ReadOcrBlock(b.data(), b.size(), s));
  EXPECT_EQ(s.replaceChar, '#');
  EXPECT_EQ(s.languages, 0x80000005u);
  EXPECT_STREQ(s.outDir, "/out/dir");
  EXPECT_STREQ(s.outputType, "TXT");
  EXPECT_EQ(s.abortPercent, 25);
  EXPECT_EQ(s.threshold, 3);
}

TEST(OcrBlock, OutputFolderFallsBackToItsCopy) {
  std::vector<uint8_t> b = Block();
  Put(b, kOcrOutDirCopy, "/copy");
  OcrSettings s;
  ASSERT_TRUE(ReadOcrBlock(b.data(), b.size(), s));
  EXPECT_STREQ(s.outDir, "/copy");
}

// No byte of this block is zero, so each text fills its whole field. The lengths equal the field
// sizes, which means the arrays of OcrSettings need one more byte for the terminator.
TEST(OcrBlock, UnterminatedTextsStopAtTheirField) {
  std::vector<uint8_t> b(kOcrBlockSize, 'A');
  OcrSettings s;
  ASSERT_TRUE(ReadOcrBlock(b.data(), b.size(), s));
  EXPECT_EQ(std::strlen(s.outDir), kOcrPathSize);
  EXPECT_EQ(std::strlen(s.outputType), kOcrTypeSize);
}

// A percentage is kept from 0 to 100 and otherwise becomes 0, which sets no limit. A threshold is
// kept from 1 to 3 and otherwise becomes 1. The fields are read unsigned, so 0xFFFF is 65535 and
// fails the upper bound. A replacement that is no printable character becomes 0, which means none.
TEST(OcrBlock, OutOfRangeValuesGiveDefaults) {
  struct Case {
    uint8_t replace;
    uint16_t abort, threshold;
    uint8_t wantReplace;
    int wantAbort, wantThreshold;
  } cases[] = {
      {'?', 0, 1, '?', 0, 1},
      {'\n', 100, 2, 0, 100, 2},    // a control character would break lines
      {0x7F, 101, 0, 0, 0, 1},
      {' ', 0xFFFF, 4, ' ', 0, 1},  // -1 as a 16-bit value
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = Block();
    b[kOcrReplaceChar] = c.replace;
    Put16(b, kOcrAbortPercent, c.abort);
    Put16(b, kOcrThreshold, c.threshold);
    OcrSettings s;
    ASSERT_TRUE(ReadOcrBlock(b.data(), b.size(), s));
    EXPECT_EQ(s.replaceChar, c.wantReplace) << int(c.replace);
    EXPECT_EQ(s.abortPercent, c.wantAbort) << c.abort;
    EXPECT_EQ(s.threshold, c.wantThreshold) << c.threshold;
  }
}

// Bit 0 is English and bit 2 French, so 0x5 gives "eng+fra". A chosen language that is not
// installed is left out, and when nothing remains the result is "eng". The installed "osd" is not
// a language of the list, so even the full mask does not bring it in.
TEST(OcrBlock, LanguageCodesAmongInstalled) {
  const std::vector<std::string> engFra = {"eng", "fra", "osd"};
  const std::vector<std::string> engOnly = {"eng"};
  struct Case {
    uint32_t mask;
    const std::vector<std::string>* installed;
    const char* want;
  } cases[] = {
      {0x1, &engFra, "eng"},
      {0x5, &engFra, "eng+fra"},
      {0x4, &engFra, "fra"},
      {0x4, &engOnly, "eng"},           // French not installed
      {0x0, &engFra, "eng"},            // nothing chosen
      {0xFFFFFFFF, &engFra, "eng+fra"}, // all: every installed language of the list
      {0x800, &engFra, "eng"},          // bit 11 is "All" only as part of -1
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageCodes(c.mask, *c.installed), c.want) << std::hex << c.mask;
}

// The numbers do not rise with strictness: 3 is tight, 1 normal and 2 loose.
TEST(OcrBlock, TightThresholdAsksMoreThanLoose) {
  EXPECT_GT(ConfidenceCutoff(3), ConfidenceCutoff(1));
  EXPECT_GT(ConfidenceCutoff(1), ConfidenceCutoff(2));
}

// The mark tells what begins at the glyph: 'P' a paragraph, 'L' a line, 'W' a word, 0 nothing. A
// paragraph also starts a line, and a line also starts a word, so the flags nest.
Glyph G(const char* text, float confidence, char starts = 0) {
  Glyph g;
  g.text = text;
  g.confidence = confidence;
  g.startsParagraph = starts == 'P';
  g.startsLine = starts == 'P' || starts == 'L';
  g.startsWord = starts != 0;
  return g;
}

// The word mark puts a space before T, the line mark a break before N, and the second paragraph
// mark a break and an empty line before E. The first mark adds nothing in front of H. The count of
// 7 covers the glyphs, not the spaces and breaks put between them.
TEST(OcrText, LinesWordsAndParagraphs) {
  const std::vector<Glyph> glyphs = {G("H", 90, 'P'), G("I", 90), G("T", 90, 'W'), G("O", 90),
                                     G("N", 90, 'L'), G("E", 90, 'P'), G("W", 90)};
  OcrSettings s;
  const PageText page = AssembleText(glyphs, s);
  EXPECT_EQ(page.text, "HI TO\r\nN\r\n\r\nEW\r\n");
  EXPECT_EQ(page.characters, 7);
  EXPECT_EQ(page.unrecognised, 0);
  // Without glyphs there is not even a closing line break.
  EXPECT_EQ(AssembleText({}, s).text, "");
}

// At normal (1) 70 and 50 pass, at tight (3) only 70, at loose (2) 30 as well. The unread count
// does not depend on the replacement: with none the text keeps all four letters, yet 2 are still
// counted towards the abort limit.
TEST(OcrText, UnreadCharactersByThresholdAndReplacement) {
  // Confidences 70, 50, 30, 10 against the cutoffs of tight, normal, loose.
  const std::vector<Glyph> glyphs = {G("A", 70, 'P'), G("B", 50), G("C", 30), G("D", 10)};
  struct Case {
    int threshold;
    unsigned char replace;
    const char* want;
    long unread;
  } cases[] = {
      {1, '~', "AB~~\r\n", 2},
      {3, '~', "A~~~\r\n", 3},
      {2, '~', "ABC~\r\n", 1},
      {1, 0, "ABCD\r\n", 2},  // no replacement character: the engine's guess stays
  };
  for (const Case& c : cases) {
    OcrSettings s;
    s.threshold = c.threshold;
    s.replaceChar = c.replace;
    const PageText page = AssembleText(glyphs, s);
    EXPECT_EQ(page.text, c.want) << c.threshold;
    EXPECT_EQ(page.unrecognised, c.unread) << c.threshold;
    EXPECT_EQ(page.characters, 4);
  }
}

// Control characters are removed from within a glyph's text too, and the rest of it stays. A form
// feed let through would look like the one between two pages. The bytes of a UTF-8 letter lie
// above the control range and are kept.
TEST(OcrText, ControlCharactersFromTheEngineAreDropped) {
  OcrSettings s;
  EXPECT_EQ(AssembleText({G("A\n", 90, 'P'), G("\f", 90), G("\xC3\xA9", 90)}, s).text, "A\xC3\xA9\r\n");
}

// The share must exceed the limit: 10 of 100 at 10 percent goes on, 11 of 100 aborts. A total of 0
// has no share and must not lead to a division.
TEST(OcrText, AbortAboveThePercentage) {
  struct Case {
    long unread, total;
    int percent;
    bool abort;
  } cases[] = {
      {0, 100, 10, false}, {10, 100, 10, false}, {11, 100, 10, true},
      {1, 1, 99, true},    {50, 100, 0, false},  // 0: no limit
      {0, 0, 5, false},                          // an empty page
  };
  for (const Case& c : cases)
    EXPECT_EQ(TooManyUnrecognised(c.unread, c.total, c.percent), c.abort) << c.unread << "/" << c.total << " " << c.percent;
}

// Only the last extension is replaced, so "a.b.c" becomes "a.b.TXT". A missing type, or one with a
// path separator in it, gives way to TXT. A path that ends in no file name gives an empty result.
TEST(OcrBlock, OutputFileName) {
  struct Case {
    const char* path;
    const char* type;
    const char* want;
  } cases[] = {
      {"/var/fax/FAX00012.FAX", "TXT", "FAX00012.TXT"},
      {"/var/fax/page.tif", "", "page.TXT"},
      {"/var/fax/page.tif", nullptr, "page.TXT"},
      {"noext", "TXT", "noext.TXT"},
      {"/var/fax/a.b.c", "TXT", "a.b.TXT"},
      {"/var/fax/page.tif", "../x", "page.TXT"},  // an extension cannot name a folder
      {"/var/fax/page.tif", "T/X", "page.TXT"},
      {"/var/fax/", "TXT", ""},
      {"/var/fax/..", "TXT", ""},
      {nullptr, "TXT", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputFileName(c.path, c.type), c.want) << (c.path ? c.path : "(null)");
}

}  // namespace
