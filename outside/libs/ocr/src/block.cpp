// The parameter block and the settings derived from it.
#include "kxocr1.h"

#include <cctype>
#include <cstring>

namespace ocr {

namespace {

uint16_t Le16(const uint8_t* block, size_t size, size_t at) {
  if (at + 2 > size) return 0;
  return le::Get16(block, at);
}

uint32_t Le32(const uint8_t* block, size_t size, size_t at) {
  if (at + 4 > size) return 0;
  return le::Get32(block, at);
}

// A text field: up to its terminator or the end of the field, whichever
// comes first; `out` holds field + 1 bytes.
void Text(const uint8_t* block, size_t size, size_t at, size_t field, char* out) {
  out[0] = 0;
  if (at >= size) return;
  const size_t n = std::min(field, size - at);
  size_t len = 0;
  while (len < n && block[at + len]) ++len;
  std::memcpy(out, block + at, len);
  out[len] = 0;
}

// Tesseract's codes for the languages of the setup page, in bit order.
constexpr const char* kCodes[kOcrLanguageCount] = {
    "eng", "deu", "fra", "spa", "ita", "swe", "nor", "nld", "fin", "dan", "por",
};

}  // namespace

bool ReadOcrBlock(const uint8_t* block, size_t size, OcrSettings& out) {
  out = OcrSettings();
  if (!block || size < kOcrBlockSize) return false;
  out.replaceChar = block[kOcrReplaceChar];
  // Control characters would break the lines of the text file.
  if (out.replaceChar < 0x20 || out.replaceChar == 0x7F) out.replaceChar = 0;
  out.languages = Le32(block, size, kOcrLanguages);
  Text(block, size, kOcrOutDir, kOcrPathSize, out.outDir);
  if (!out.outDir[0]) Text(block, size, kOcrOutDirCopy, kOcrPathSize, out.outDir);
  Text(block, size, kOcrOutputType, kOcrTypeSize, out.outputType);
  const int abort = int(int16_t(Le16(block, size, kOcrAbortPercent)));
  out.abortPercent = abort >= 0 && abort <= 100 ? abort : 0;
  const int threshold = Le16(block, size, kOcrThreshold);
  out.threshold = threshold >= 1 && threshold <= 3 ? threshold : 1;
  return true;
}

std::string LanguageCodes(uint32_t mask, const std::vector<std::string>& installed) {
  auto have = [&](const char* code) {
    for (const std::string& s : installed)
      if (s == code) return true;
    return false;
  };
  std::string codes;
  for (int i = 0; i < kOcrLanguageCount; ++i) {
    if (!(mask & (1u << i)) || !have(kCodes[i])) continue;
    if (!codes.empty()) codes += '+';
    codes += kCodes[i];
  }
  return codes.empty() ? std::string("eng") : codes;
}

int ConfidenceCutoff(int threshold) {
  switch (threshold) {
    case 3: return 60;  // tight
    case 2: return 20;  // loose
    default: return 40;
  }
}

PageText AssembleText(const std::vector<Glyph>& glyphs, const OcrSettings& s) {
  PageText page;
  const float cutoff = float(ConfidenceCutoff(s.threshold));
  bool first = true;
  for (const Glyph& g : glyphs) {
    if (!first) {
      if (g.startsParagraph) page.text += "\r\n\r\n";
      else if (g.startsLine) page.text += "\r\n";
      else if (g.startsWord) page.text += ' ';
    }
    first = false;
    ++page.characters;
    const bool unread = g.confidence < cutoff;
    if (unread) ++page.unrecognised;
    if (unread && s.replaceChar) {
      page.text += char(s.replaceChar);
      continue;
    }
    // Control characters from the engine would break the lines.
    for (char c : g.text)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) page.text += c;
  }
  if (!page.text.empty()) page.text += "\r\n";
  return page;
}

bool TooManyUnrecognised(long unrecognised, long characters, int abortPercent) {
  return abortPercent > 0 && characters > 0 && unrecognised * 100 > long(abortPercent) * characters;
}

std::string OutputFileName(const char* faxPath, const char* type) {
  if (!faxPath) return {};
  std::string name = faxPath;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty() || name == "." || name == "..") return {};
  // The extension comes from outside the library: letters and digits only,
  // so it cannot move the file elsewhere.
  std::string ext;
  for (const char* p = type; p && *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      ext.clear();
      break;
    }
    ext += *p;
  }
  if (ext.empty()) ext = "TXT";
  return name + "." + ext;
}

}  // namespace ocr
