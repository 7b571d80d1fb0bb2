// Converting a received fax to text through the OCR library, loaded for the
// one conversion.
#include <cstring>
#include <string>

#include "afxwin.h"
#include "faxactions.h"
#include "kxcmmn1.h"
#include "mainapp.h"

namespace {

constexpr auto kOcrLibrary = (ESETUPSHORTSTRITEMS)16;
constexpr size_t kPath = 260;

typedef int (*PFN_INITOCR)(HWND, int, void*);
typedef int (*PFN_CONVERTAFILE)(LPCSTR);
typedef void (*PFN_DEINITOCR)();

}  // namespace

// Writes the settings at the fixed byte offsets the OCR library reads. The block must hold
// kFaxOcrBlockSize bytes; numbers are cut to the width of their field.
void FillOcrBlock(uint8_t* block, CQSETUPPROFILE& profile) {
  // Every byte the program does not set is 0, never what the memory held.
  std::memset(block, 0, kFaxOcrBlockSize);
  char outDir[kPath] = {}, fontDir[kPath] = {};
  profile.GETPROFILE(ELONG_OCROUTDIR, outDir, sizeof outDir);
  profile.GETPROFILE(ELONG_OCRFONTDIR, fontDir, sizeof fontDir);

  block[0] = uint8_t(profile.GETPROFILE(ENUM_OCRREPLACECHAR));
  le::Put32(block, 2, uint32_t(profile.GETPROFILE(ENUM_OCRLANGUAGE)));
  le::SetText(block, 296, kPath, outDir);
  // The output directory stands in the block twice, at 6 and at 296. The first copy ends at 6 +
  // 260 = 266, just where the fixed values begin.
  std::memcpy(block + 6, block + 296, kPath);
  static const struct { size_t at; uint16_t value; } kFixed[] = {
      {266, 300}, {268, 1}, {270, 1}, {272, 1}, {274, 0}, {276, 1}, {278, 0}, {280, 1},
      {282, 1},   {284, 0}, {286, 0}, {288, 0}, {556, 0}, {818, 0}, {836, 0}, {838, 2},
  };
  for (const auto& f : kFixed) le::Put16(block, f.at, f.value);
  le::Put16(block, 290, uint16_t(profile.GETPROFILE(ENUM_OCRABORTPERCENT)));
  // These four bytes end at 296, where the output directory starts.
  le::SetText(block, 292, 4, "TXT");
  le::Put16(block, 840, uint16_t(profile.GETPROFILE(ENUM_OCRTHRESHOLD)));
  le::SetText(block, 842, kPath, fontDir);
}

// Returns 1 when ConvertAFile reports 0, its sign of success, and 0 in every other case. A missing
// record, library or ConvertAFile gives 0 without a message.
int16_t CFaxForwarder::ConvertFax() {
  if (!record) return 0;
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, kOcrLibrary, 1) != 0 || !library) return 0;

  uint8_t block[kFaxOcrBlockSize];
  FillOcrBlock(block, profile);

  CWnd* main = AfxGetMainWnd();
  HWND window = main ? main->GetSafeHwnd() : nullptr;
  auto init = reinterpret_cast<PFN_INITOCR>(GetProcAddress(library, "InitOCR"));
  auto convert = reinterpret_cast<PFN_CONVERTAFILE>(GetProcAddress(library, "ConvertAFile"));
  auto deinit = reinterpret_cast<PFN_DEINITOCR>(GetProcAddress(library, "DeInitOCR"));

  int16_t result = 0;
  // InitOCR also reports success as 0. After a failed start neither the conversion nor DeInitOCR
  // is called.
  if (init && init(window, 1, block) != 0) {
    AfxMessageBox("Fail OCR Init", MB_OK);
  } else {
    if (convert) {
      // Held in a local so that the pointer handed to the library stays valid for the whole call.
      const std::string file = record->FaxFile();
      if (convert(file.c_str()) == 0)
        result = 1;
      else
        AfxMessageBox("Convert file fail", MB_OK);
    }
    if (deinit) deinit();
  }
  // The three entry points lie inside the library, so it is unloaded after the last call through
  // them.
  FreeLibrary(library);
  return result;
}
