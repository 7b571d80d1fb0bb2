// The OCR library (KXOCR1.DLL, libkxocr1.so): converts the pages of a fax or
// image file to a text file, loaded by the main program for one conversion.
//
//   InitOCR(window, 1, block)  0 = ready, else an OCR_ERR_ value
//   ConvertAFile(path)         0 = converted, else an OCR_ERR_ value
//   DeInitOCR()                frees the engine
//
// The parameter block is a byte buffer of at least kOcrBlockSize bytes with
// little-endian fields at the offsets below; the library never reads beyond
// kOcrBlockSize.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

constexpr size_t kOcrReplaceChar = 0;     // 1 byte: replacement for unrecognised characters (0: none)
constexpr size_t kOcrLanguages = 2;       // 4 bytes: bit i for language i, all bits for all
constexpr size_t kOcrOutDirCopy = 6;      // 260 bytes: output folder (copy of kOcrOutDir)
constexpr size_t kOcrResolution = 266;    // 2 bytes: 300 from the main program
constexpr size_t kOcrAbortPercent = 290;  // 2 bytes: abort above this share of unrecognised characters
constexpr size_t kOcrOutputType = 292;    // 4 bytes: extension of the output file, "TXT"
constexpr size_t kOcrOutDir = 296;        // 260 bytes: output folder
constexpr size_t kOcrThreshold = 840;     // 2 bytes: 1 normal, 2 loose, 3 tight
constexpr size_t kOcrFontDir = 842;       // 260 bytes: learned-font folder
constexpr size_t kOcrPathSize = 260;
constexpr size_t kOcrTypeSize = 4;
constexpr size_t kOcrBlockSize = kOcrFontDir + kOcrPathSize;  // 1102
static_assert(kOcrOutDir + kOcrPathSize <= kOcrThreshold, "output folder overlaps the threshold");
static_assert(kOcrOutputType + kOcrTypeSize == kOcrOutDir, "output type runs into the output folder");
static_assert(kOcrBlockSize == 1102, "block size");

// Languages in the order of their bits.
constexpr int kOcrLanguageCount = 11;

// Results (non-zero: failed).
enum : int {
  OCR_OK = 0,
  OCR_ERR_BLOCK = 1,       // no parameter block
  OCR_ERR_ENGINE = 2,      // the engine could not start, or InitOCR was not called
  OCR_ERR_OPEN = 3,        // the file does not open
  OCR_ERR_FORMAT = 4,      // not an image file, or no pages
  OCR_ERR_PAGE = 5,        // a page could not be decoded
  OCR_ERR_RECOGNISE = 6,   // the engine failed on a page
  OCR_ERR_ABORTED = 7,     // too many unrecognised characters
  OCR_ERR_OUTPUT = 8,      // the text file could not be written
};

// The settings of a parameter block, read with bounds checks.
struct OcrSettings {
  unsigned char replaceChar = 0;
  uint32_t languages = 1;
  char outDir[kOcrPathSize + 1] = {};
  char outputType[kOcrTypeSize + 1] = {};
  int abortPercent = 0;
  int threshold = 1;
};
// Reads the settings from `size` bytes of a block: false for a null block or
// one shorter than kOcrBlockSize.  Texts are taken up to their terminator or
// the end of their field; values out of range give the defaults.
bool ReadOcrBlock(const uint8_t* block, size_t size, OcrSettings& out);

// Tesseract's language codes for the bits of a language mask ("eng+fra"),
// among the installed ones; "eng" when none of them is installed.
std::string LanguageCodes(uint32_t mask, const std::vector<std::string>& installed);

// The confidence (0 to 100) below which a character counts as unrecognised,
// by threshold: tight asks more of a character than normal, loose less.
int ConfidenceCutoff(int threshold);

// One character as the engine read it, with where it stands.
struct Glyph {
  std::string text;       // UTF-8
  float confidence = 0;   // 0 to 100
  bool startsParagraph = false;
  bool startsLine = false;
  bool startsWord = false;
};
struct PageText {
  std::string text;  // lines ended by CR/LF, paragraphs apart by an empty line
  long characters = 0;
  long unrecognised = 0;
};
// The text of a page: characters below the threshold's cutoff count as
// unrecognised and, when a replacement character is set, are written as it.
PageText AssembleText(const std::vector<Glyph>& glyphs, const OcrSettings& s);
// True when unrecognised characters exceed the abort percentage (0: never).
bool TooManyUnrecognised(long unrecognised, long characters, int abortPercent);

// The text file's name for a fax file: its base name without extension and
// `type` (default "TXT") as extension; "" when no name can be made.
std::string OutputFileName(const char* faxPath, const char* type);

}  // namespace ocr

extern "C" {
int InitOCR(HWND window, int mode, void* block);
int ConvertAFile(LPCSTR path);
void DeInitOCR();
}

typedef int (*PFN_INITOCR)(HWND, int, void*);
typedef int (*PFN_CONVERTAFILE)(LPCSTR);
typedef void (*PFN_DEINITOCR)();
