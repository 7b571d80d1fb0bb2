// Printing a received fax on the received-fax printer: the image library is
// loaded for the call, each page is decoded in turn and printed scaled to
// the printable area.
#include <cstdio>
#include <cstring>
#include <string>

#include "afxwin.h"
#include "faxactions.h"
#include "kxcmmn1.h"
#include "kximg1.h"
#include "kxmbx1.h"

namespace {

// Offsets of the 68-byte device-mode block.
constexpr size_t kDmDeviceName = 0, kDmDeviceNameSize = 32;
constexpr size_t kDmSpecVersion = 32, kDmSize = 36, kDmFields = 40;
constexpr size_t kDmOrientation = 44, kDmPaperSize = 46, kDmCopies = 54, kDmDefaultSource = 56;
constexpr uint32_t kDmFieldsSet = 0x203;  // orientation, paper size, default source

constexpr auto kPrinterOrientation = (ESETUPNUMITEMS)32;
constexpr auto kPrinterPaperSize = (ESETUPNUMITEMS)33;
constexpr auto kPrinterPaperSource = (ESETUPNUMITEMS)34;

// The product is formed in 64 bits, since 100000 * 40000 would already overflow an int. The
// quotient is cut, not rounded, and a zero denominator gives 0.
int Scale(int value, int numerator, int denominator) {
  if (denominator == 0) return 0;
  return int((int64_t)value * numerator / denominator);
}

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

std::string Caption() {
  char caption[256] = {};
  LoadString(AfxGetResourceHandle(), 2, caption, sizeof caption);
  return caption;
}

void Notice(const char* text) {
  _KXMESSAGEBOX(MainWindow(), text, Caption().c_str(), 0x30, 10, 1, 0);
}

// Gives null for a null library or a missing export, so callers test the pointer before the call.
// The cast is unchecked: Fn must match the library's real signature.
template <class Fn>
Fn Entry(HINSTANCE library, const char* name) {
  return library ? reinterpret_cast<Fn>(GetProcAddress(library, name)) : nullptr;
}

}  // namespace

// ---- The fax file -----------------------------------------------------------

CFaxImageFile::CFaxImageFile(HINSTANCE l) : library(l) {}

// ReleasePage() looks up its entry in the library, so the object must be gone before the library
// is unloaded.
CFaxImageFile::~CFaxImageFile() {
  ReleasePage();
  Close();
}

// Returns 1 when the file is open and has at least one page. After a failed count the file may
// stay open with pageCount 0; the next Open(), Close() or the destructor closes it.
int16_t CFaxImageFile::Open(const char* path) {
  Close();
  pageCount = 0;
  if (!path) return 0;
  // Kept for the message DecodePage() shows.
  std::snprintf(fileName, sizeof fileName, "%s", path);
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return 0;
  isOpen = true;
  const HFILE fd = (HFILE)file.m_hFile;
  auto fileType = Entry<PFN_IMG_GET_FILETYPE_FD>(library, "IMG_get_filetype_fd");
  auto tiffCount = Entry<PFN_IMG_TIFF_PAGE_COUNT>(library, "IMG_tiff_page_count");
  auto dcxCount = Entry<PFN_IMG_DCX_PAGE_COUNT>(library, "IMG_dcx_page_count");
  if (!fileType) return 0;
  int count = 1;
  // Types 0 and 11 can hold several pages and are counted by their own entries; any other type is
  // one page. If the counting entry is missing the count is 0 and the open fails.
  switch (fileType(fd)) {
    case 0: count = tiffCount ? tiffCount(fd) : 0; break;
    case 11: count = dcxCount ? dcxCount(fd) : 0; break;
    default: count = 1; break;
  }
  if (count < 1) return 0;
  // The field has 16 bits: a count of 40000 is held at 32767 instead of turning negative.
  pageCount = int16_t(count > 0x7FFF ? 0x7FFF : count);
  return 1;
}

void CFaxImageFile::Close() {
  // Abort closes without throwing, which matters because the destructor comes through here.
  if (isOpen) file.Abort();
  isOpen = false;
}

void CFaxImageFile::ReleasePage() {
  if (bitmapHeld == 1) {
    if (auto del = Entry<PFN_IMG_DELETE_BITMAP>(library, "IMG_delete_bitmap")) del(bitmap);
  }
  // Cleared so that a second call, such as the destructor's after PrintFax(), does not delete the
  // bitmap again.
  bitmapHeld = 0;
}

// Decodes one page, counted from 1, and returns 1 with the bitmap held, or shows a notice and
// returns 0. The page before it is released first, so at most one is held at a time.
int16_t CFaxImageFile::DecodePage(int page) {
  ReleasePage();
  auto decode = Entry<PFN_IMG_DECOMPRESS_BITMAP_FD>(library, "IMG_decompress_bitmap_fd");
  auto extra = Entry<PFN_IMG_GET_EXTRA_INFO>(library, "IMG_get_extra_info");
  auto info = Entry<PFN_IMG_BITMAP_INFO>(library, "IMG_bitmap_info");
  auto del = Entry<PFN_IMG_DELETE_BITMAP>(library, "IMG_delete_bitmap");
  UINT message = 203;
  if (isOpen && decode && info && del) {
    // The library counts pages from 0, hence the - 1.
    bitmap = decode((HFILE)file.m_hFile, 0, page - 1);
    kind = 0;
    if (WORD* words = extra ? extra() : nullptr) {
      const int k = words[0];
      // Kinds 1 to 13 and 15 are taken over; 14 or anything else stays 0. FaxPrintedSize() chooses
      // its scaling by this value.
      if ((k >= 1 && k <= 13) || k == 15) kind = int16_t(k);
    }
    if (bitmap >= 0) {
      int w = 0, h = 0, bits = 0;
      const int handle = info(bitmap, &w, &h, &bits);
      infoHandle = handle > 0 ? HandleFromValue<HGLOBAL>(UINT(handle)) : nullptr;
      width = int16_t(w > 0x7FFF ? 0x7FFF : w);
      height = int16_t(h > 0x7FFF ? 0x7FFF : h);
      bitsPerPixel = int16_t(bits);
      if (handle > 0 && w > 2 && h > 2) {
        bitmapHeld = 1;
        return 1;
      }
      // bitmapHeld is still 0 here, so ReleasePage() would pass this bitmap over; it has to be
      // deleted on the spot.
      del(bitmap);
      message = 202;
    } else {
      // The library's negative code picks the message text. 203 also serves when the file is not
      // open or an entry is missing and nothing was tried.
      switch (bitmap) {
        case -6: case -3: message = 202; break;
        case -2: message = 200; break;
        case -1: message = 201; break;
        default: message = 203; break;
      }
    }
  }
  CString text;
  AfxFormatString1(text, message, fileName);
  Notice((LPCSTR)text);
  return 0;
}

// ---- Pages --------------------------------------------------------------------

SIZE FaxPrintedSize(int kind, int imageWidth, int imageHeight, int pageWidth, int pageHeight) {
  SIZE s{0, 0};
  if (imageWidth <= 0 || imageHeight <= 0) return s;
  if (kind == 7 || kind == 8 || kind == 10) {
    // A fax page is the width of the paper; 2200 rows are its full length.
    s.cx = pageWidth;
    // On a page 3300 high, 1100 rows become 3300 * 1100 / 2200 = 1650, half the page.
    s.cy = imageHeight > 2199 ? pageHeight : Scale(pageHeight, imageHeight, 2200);
    return s;
  }
  // Fit the longer side, then shrink both sides by the same ratio when the
  // other one does not fit.
  if (imageHeight >= imageWidth) {
    // An image of 1800 x 2000 on a page of 2400 x 3000 first gets 2700 x 3000. That is too wide,
    // so it becomes 2400 x 2666.
    s.cy = pageHeight;
    s.cx = Scale(pageHeight, imageWidth, imageHeight);
    if (s.cx > pageWidth) {
      s.cx = pageWidth;
      s.cy = Scale(pageWidth, imageHeight, imageWidth);
    }
  } else {
    s.cx = pageWidth;
    s.cy = Scale(pageWidth, imageHeight, imageWidth);
    // The same for wide images: 2000 x 1000 on 3000 x 1200 first gives 3000 x 1500, then 2400 x
    // 1200.
    if (s.cy > pageHeight) {
      s.cy = pageHeight;
      s.cx = Scale(pageHeight, imageWidth, imageHeight);
    }
  }
  return s;
}

// Returns 0 on success. Any other value has already been shown to the user, so the caller need not
// report it again.
int PrintPage(HINSTANCE library, const FAXPAGEINFO& page, HDC dc, int) {
  const SIZE size = FaxPrintedSize(page.kind, page.width, page.height, GetDeviceCaps(dc, HORZRES),
                                   GetDeviceCaps(dc, VERTRES));
  const char* entry = nullptr;
  // A PRINT value of 2 or 3 in the ini file forces an entry; any other value, or none, lets the
  // printer driver's name decide.
  switch (GetPrivateProfileInt("Viewer Switches", "PRINT", 1, "pqview.ini")) {
    case 2: entry = "IMG_print_bitmap_fast"; break;
    case 3: entry = "IMG_print_bitmap"; break;
    default: {
      // Some fax printer drivers take only the banded entry.
      char device[64] = {};
      GetProfileString("windows", "device", "printer", device, sizeof device);
      const bool banded = std::strstr(device, "Tarn Vessel") || std::strstr(device, "Tarnvessel") ||
                          std::strstr(device, "XJFXDRVR");
      entry = banded ? "IMG_print_bitmap" : "IMG_print_bitmap_fast";
      break;
    }
  }
  auto print = Entry<PFN_IMG_PRINT_BITMAP>(library, entry);
  // A missing entry counts as -1 and so takes the same path as a failed print.
  const int rc = print ? print(page.bitmap, dc, 0, 0, size.cx, size.cy) : -1;
  if (rc != 0) {
    char text[256] = {};
    LoadString(AfxGetResourceHandle(), 204, text, sizeof text);
    Notice(text);
  }
  return rc;
}

// ---- The printer -----------------------------------------------------------------

void FillPrinterDevMode(uint8_t* block, const char* device, CQSETUPPROFILE& profile) {
  // Fields not written below stay 0.
  std::memset(block, 0, kPrinterDevModeSize);
  // The name is the device's, cut to its field with its terminator.
  le::SetText(block, kDmDeviceName, kDmDeviceNameSize, device ? device : "");
  le::Put16(block, kDmSpecVersion, 0x30A);
  le::Put16(block, kDmSize, uint16_t(kPrinterDevModeSize));
  le::Put32(block, kDmFields, kDmFieldsSet);
  le::Put16(block, kDmOrientation, uint16_t(profile.GETPROFILE(kPrinterOrientation)));
  le::Put16(block, kDmPaperSize, uint16_t(profile.GETPROFILE(kPrinterPaperSize)));
  le::Put16(block, kDmCopies, 1);
  le::Put16(block, kDmDefaultSource, uint16_t(profile.GETPROFILE(kPrinterPaperSource)));
}

// The caller owns the DC and must delete it. With no driver name set up, no device-mode block is
// passed and the printer's own defaults hold.
HDC CFaxForwarder::CreatePrinterDC() {
  char driver[260] = {}, device[260] = {}, port[260] = {};
  profile.GETPROFILE(ELONG_RXPRINTERDRIVER, driver, sizeof driver);
  profile.GETPROFILE(ELONG_RXPRINTER, device, sizeof device);
  profile.GETPROFILE(ESHORT_RXPRINTERPORT, port, sizeof port);
  HGLOBAL mem = nullptr;
  uint8_t* block = nullptr;
  if (driver[0]) {
    mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPrinterDevModeSize);
    block = mem ? static_cast<uint8_t*>(GlobalLock(mem)) : nullptr;
    if (block) FillPrinterDevMode(block, device, profile);
  }
  HDC dc = CreateDC(driver, device, port, block);
  // The block is read while the DC is created, so it stays locked until that call has returned.
  if (mem) {
    GlobalUnlock(mem);
    GlobalFree(mem);
  }
  return dc;
}

namespace {
// "Cannot print document." and why, as the printing layer tells it.
void PrinterFailedNotice() {
  char text[256] = {};
  LoadString(AfxGetResourceHandle(), 204, text, sizeof text);
  std::string message = text;
  if (const char* why = PelquinPrintError(); why && *why) message += std::string("\n") + why;
  Notice(message.c_str());
}
}  // namespace

int16_t CFaxForwarder::PrintFax() {
  if (!record) return 0;
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, ESHORT_IMAGEDLL, 1) != 0 || !library) return 0;
  const std::string path = record->FaxFile();
  int16_t result = 0;
  {
    CFaxImageFile image(library);
    // Nothing is started for a fax that cannot be read or a printer that
    // does not open: the fax counts as not printed.
    const bool opened = image.Open(path.c_str());
    HDC dc = opened ? CreatePrinterDC() : nullptr;
    if (opened && !dc) PrinterFailedNotice();
    if (dc) {
      DOCINFO info{};
      info.cbSize = 10;
      info.lpszDocName = STRIPFILEPATH(path.c_str(), 0);
      info.lpszOutput = nullptr;
      if (StartDoc(dc, &info) > 0) {
        bool aborted = false, allPrinted = true;
        for (int page = 1; page <= image.pageCount && !aborted && allPrinted; ++page) {
          SetMapMode(dc, MM_TEXT);
          SetViewportOrg(dc, 0, 0);
          StartPage(dc);
          bool printed = false;
          if (image.DecodePage(page) == 1)
            printed = PrintPage(library, image.PageInfo(), dc, 0) == 0;
          if (EndPage(dc) < 0) aborted = true;
          if (!printed) allPrinted = false;
        }
        if (aborted) {
          AbortDoc(dc);
        } else if (EndDoc(dc) <= 0) {
          // The queue did not take it: the fax is not printed, and the user hears why.
          aborted = true;
          PrinterFailedNotice();
        }
        result = (!aborted && allPrinted) ? 1 : 0;
      }
      DeleteDC(dc);
    }
    image.Close();
    image.ReleasePage();
  }
  FreeLibrary(library);
  return result;
}
