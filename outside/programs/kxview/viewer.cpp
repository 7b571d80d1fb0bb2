// The viewer's windows.  Pages are decoded by the image library, loaded as
// the setup profile names it, one page at a time; the page is drawn scaled
// to the window with its proportions kept.
#include "viewer.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "kxcmmn1.h"
#include "kximg1.h"
#include "kxstp1.h"
#include "pqtemplate.h"

namespace kxview {

namespace {

constexpr char kViewerClass[] = "KXViewPage";
constexpr char kDesignerClass[] = "KXViewDesigner";

// Works on its own copy. The cast keeps bytes above 127 inside the range toupper accepts.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

constexpr UINT kStatus = 300;
constexpr char kAreaClass[] = "KXViewArea";
// All in pixels. kMargin is the grey kept around the page, and Drawn, Layout and Paint must use
// the same value or the scroll ranges won't match the picture. kLine is one scroll step.
constexpr int kToolbarHeight = 28, kStatusHeight = 20, kMargin = 8, kLine = 32;

// The page viewer's state, one per program.
struct Viewer {
  std::string file;
  // Loaded by the first Open that needs it and kept from file to file until Close.
  HINSTANCE library = nullptr;
  // Stays open as long as the file is shown, since Decode reads each page from it anew.
  int fd = -1;
  // Zero means there is nothing to show; Go, Print and StatusText all test for it.
  int count = 0;
  // Counted from 1; the image library is asked for page - 1.
  int page = 1;
  // The image library's handle of the one decoded page, or -1. The viewer owns it and gives it
  // back in Release.
  int bitmap = -1;
  std::string problem;  // why nothing is shown
  enum Fit { Page, Width, Percent } fit = Page;
  int percent = 100;     // of the page's own pixels, when fit is Percent
  // How far the page is moved left and up, in pixels. Layout keeps both within the scroll ranges.
  int scrollX = 0, scrollY = 0;
  // Null until WM_CREATE has run and again after WM_DESTROY, so code that may run outside that
  // time tests them.
  HWND frame = nullptr, area = nullptr, status = nullptr;

  template <class Fn>
  Fn Entry(const char* name) {
    // Looked up by name at each call. The result is null without the library or when it lacks the
    // name, so callers test it before use; Fn has to match the real signature, as nothing checks
    // the cast.
    return library ? reinterpret_cast<Fn>(GetProcAddress(library, name)) : nullptr;
  }

  void Open() {
    // With no file the problem text stays empty, and Paint shows its hint to open one instead.
    if (file.empty()) return;
    if (!library && (KXLOADLIBRARY(&library, ESHORT_IMAGEDLL, 1) != 0 || !library)) {
      library = nullptr;
      problem = "The image library could not be loaded.";
      return;
    }
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      problem = "Can't open \"" + file + "\".";
      return;
    }
    auto type = Entry<PFN_IMG_GET_FILETYPE_FD>("IMG_get_filetype_fd");
    auto tiff = Entry<PFN_IMG_TIFF_PAGE_COUNT>("IMG_tiff_page_count");
    auto dcx = Entry<PFN_IMG_DCX_PAGE_COUNT>("IMG_dcx_page_count");
    const int t = type ? type(fd) : -1;
    // Types 0 and 11 have their pages counted by the library, any other type from 0 up is one
    // page, and a negative type is none. So type 11 with three pages gives 3, type 5 gives 1 and
    // -1 gives 0.
    count = t == 0 ? (tiff ? tiff(fd) : 0) : t == 11 ? (dcx ? dcx(fd) : 0) : t >= 0 ? 1 : 0;
    if (count < 1) {
      count = 0;
      problem = "File \"" + file + "\" has an unrecognized format.";
      return;
    }
    Decode();
  }

  // Another file in the same window.
  void OpenOther(const std::string& name) {
    // The old bitmap and descriptor are given back before their fields are overwritten, or both
    // would leak. The zoom in fit and percent is not reset and carries over to the new file.
    Release();
    if (fd >= 0) ::close(fd);
    fd = -1;
    file = name;
    count = 0;
    page = 1;
    problem.clear();
    scrollX = scrollY = 0;
    Open();
  }

  // May be called again at any time, as the handle becomes -1 once freed. The library must still
  // be loaded to free it, which is why Close calls this before FreeLibrary.
  void Release() {
    if (bitmap >= 0)
      if (auto del = Entry<PFN_IMG_DELETE_BITMAP>("IMG_delete_bitmap")) del(bitmap);
    bitmap = -1;
  }

  void Decode() {
    // The old page goes first, so two decoded pages are never held at once. If decoding then
    // fails, bitmap stays -1 and Paint shows the problem text; count is untouched, so the other
    // pages can still be reached.
    Release();
    auto decode = Entry<PFN_IMG_DECOMPRESS_BITMAP_FD>("IMG_decompress_bitmap_fd");
    const int b = decode ? decode(fd, 0, page - 1) : -1;
    if (b < 0) {
      problem = "Page " + std::to_string(page) + " cannot be shown.";
      return;
    }
    problem.clear();
    bitmap = b;
  }

  void Go(int to) {
    // The inner max keeps the clamp's bounds in order when count is 0. Next on page 3 of 3 asks
    // for 4, is brought back to 3 and returns without decoding again.
    to = std::clamp(to, 1, std::max(count, 1));
    if (count == 0 || to == page) return;
    page = to;
    // A new page starts at its top, while the sideways position is kept.
    scrollY = 0;
    Decode();
  }

  bool Size(int* w, int* h, int* bits = nullptr) {
    auto info = Entry<PFN_IMG_BITMAP_INFO>("IMG_bitmap_info");
    int b = 0;
    *w = *h = 0;
    // Both sizes are already 0 here, so a caller that gets false finds zeros and not stale
    // numbers.
    if (bitmap < 0 || !info || info(bitmap, w, h, &b) <= 0) return false;
    if (bits) *bits = b;
    return *w > 0 && *h > 0;
  }

  // The page's size on the screen at the zoom chosen, for an area so large.
  void Drawn(int aw, int ah, int w, int h, int* dw, int* dh) const {
    // w and h must be above zero, since they divide below; callers check that first. Room of at
    // least one pixel keeps a tiny window from giving a negative size.
    const int roomW = std::max(1, aw - 2 * kMargin), roomH = std::max(1, ah - 2 * kMargin);
    if (fit == Percent) {
      *dw = int(int64_t(w) * percent / 100);
      *dh = int(int64_t(h) * percent / 100);
    } else {
      *dw = roomW;
      *dh = int(int64_t(roomW) * h / w);
      // An area of 816 by 616 leaves room for 800 by 600. A page of 1728 by 2200 becomes 800 by
      // 1018 at page width; as a whole page that is too high, so it becomes 471 by 600.
      if (fit == Page && *dh > roomH) {
        *dh = roomH;
        *dw = int(int64_t(roomH) * w / h);
      }
    }
    *dw = std::max(1, *dw);
    *dh = std::max(1, *dh);
  }

  // The zoom now shown, in percent of the page's pixels.
  int ShownPercent() {
    if (fit == Percent) return percent;
    int w, h;
    // Without a page or an area there is nothing to measure, and the last percent chosen stands
    // in.
    if (!Size(&w, &h) || !area) return percent;
    RECT r;
    GetClientRect(area, &r);
    int dw, dh;
    Drawn(r.right, r.bottom, w, h, &dw, &dh);
    // Rounded down: a page 1728 wide drawn 471 wide gives 27.
    return std::max(1, int(int64_t(dw) * 100 / w));
  }

  void Zoom(int by) {
    static const int steps[] = {10, 15, 25, 33, 50, 75, 100, 150, 200, 300, 400};
    // Steps start from the zoom seen on the screen, even when it came from a fit. From 27 percent,
    // in goes to 33 and out to 25; past the last step at either end the value stays as it is.
    const int now = ShownPercent();
    int to = now;
    if (by > 0) {
      for (int s : steps)
        if (s > now) {
          to = s;
          break;
        }
    } else {
      for (int i = int(std::size(steps)) - 1; i >= 0; --i)
        if (steps[i] < now) {
          to = steps[i];
          break;
        }
    }
    // Set even when no further step was found, so from here on the size no longer follows the
    // window.
    fit = Percent;
    percent = to;
  }

  // Scroll ranges for the page at its zoom; the position kept inside them.
  void Layout() {
    if (!area) return;
    RECT r;
    GetClientRect(area, &r);
    int w, h, dw = 0, dh = 0;
    // Without a page dw and dh stay 0, which leaves nothing to scroll in an ordinary window.
    if (Size(&w, &h)) Drawn(r.right, r.bottom, w, h, &dw, &dh);
    // The page and both margins, less what the window shows: 1728 + 16 - 816 gives a range of 0 to
    // 928.
    const int maxX = std::max(0, dw + 2 * kMargin - int(r.right));
    const int maxY = std::max(0, dh + 2 * kMargin - int(r.bottom));
    scrollX = std::clamp(scrollX, 0, maxX);
    scrollY = std::clamp(scrollY, 0, maxY);
    // The ranges are set without redrawing, because the position calls after them redraw the bars.
    SetScrollRange(area, SB_HORZ, 0, maxX, FALSE);
    SetScrollRange(area, SB_VERT, 0, maxY, FALSE);
    SetScrollPos(area, SB_HORZ, scrollX, TRUE);
    SetScrollPos(area, SB_VERT, scrollY, TRUE);
  }

  // True when it moved.
  bool Scroll(int dx, int dy) {
    // Layout clamps the new position, so comparing afterwards tells whether anything really moved.
    // At 900 of 928 a step of 32 ends at 928 and gives true; the next one gives false.
    const int x = scrollX, y = scrollY;
    scrollX += dx;
    scrollY += dy;
    Layout();
    return x != scrollX || y != scrollY;
  }

  std::string StatusText() {
    if (count == 0) return problem.empty() ? "No file." : problem;
    return "Page " + std::to_string(page) + " of " + std::to_string(count) + "    Zoom " +
           std::to_string(ShownPercent()) + "%";
  }

  void Paint(HDC dc, const RECT& area) {
    // The page with a black edge on grey.
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &area, grey);
    DeleteObject(grey);
    int w = 0, h = 0, bits = 0;
    auto info = Entry<PFN_IMG_BITMAP_INFO>("IMG_bitmap_info");
    // A positive result of info is also the global memory handle of the page's DIB, which is
    // locked below for the time of drawing.
    const int handle = bitmap >= 0 && info ? info(bitmap, &w, &h, &bits) : -1;
    HGLOBAL mem = handle > 0 ? HandleFromValue<HGLOBAL>(UINT(handle)) : nullptr;
    const void* dib = mem ? GlobalLock(mem) : nullptr;
    BITMAPINFOHEADER header{};
    size_t headerSize = 0;
    // The block's size goes along, so that the header is read within its bounds. If that fails
    // headerSize stays 0 and the message is drawn instead of the page.
    if (dib && PelquinReadBitmapInfoHeader(dib, GlobalSize(mem), &header))
      headerSize = PelquinDIBHeaderSize(&header, DIB_RGB_COLORS);
    if (!dib || headerSize == 0 || w <= 0 || h <= 0) {
      // A block may have been locked and still be refused for its header or size, so this way out
      // has to unlock it too.
      if (dib) GlobalUnlock(mem);
      RECT r = area;
      const std::string text = problem.empty() ? "No file.  Choose File, Open to show a fax." : problem;
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      DrawText(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    int dw, dh;
    Drawn(aw, ah, w, h, &dw, &dh);
    // A page smaller than the area is centred: 816 less 471, halved, is 172. For a larger one the
    // half is negative, so the margin is taken and the scroll position moves the page from there.
    const int x = area.left + std::max(kMargin, (aw - dw) / 2) - scrollX;
    const int y = area.top + std::max(kMargin, (ah - dh) / 2) - scrollY;
    // One pixel larger on each side, so the frame lies around the page and covers none of it.
    RECT edge = {x - 1, y - 1, x + dw + 1, y + dh + 1};
    FrameRect(dc, &edge, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // A reduced fax page keeps its thin black lines.
    SetStretchBltMode(dc, bits == 1 ? BLACKONWHITE : COLORONCOLOR);
    // The pixels begin right after the header, so headerSize is their offset in the block. The
    // whole page is stretched and the window clips what falls outside.
    StretchDIBits(dc, x, y, dw, dh, 0, 0, w, h, static_cast<const uint8_t*>(dib) + headerSize,
                  static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(mem);
  }

  // Every page through the Print dialog into the printer's DC, each on a
  // sheet of its own, as large as the sheet takes with its proportions.
  // The text of what went wrong, "" when printed or cancelled.
  std::string Print(HWND owner) {
    if (count == 0) return "There is no fax to print.";
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION;
    pd.nFromPage = 1;
    pd.nToPage = WORD(count);
    pd.nMinPage = 1;
    pd.nMaxPage = WORD(count);
    // Cancelling isn't an error, so it gives the empty text and the caller stays silent.
    if (!PrintDlg(&pd) || !pd.hDC) return std::string();
    auto print = Entry<PFN_IMG_PRINT_BITMAP>("IMG_PRINT_BITMAP");
    std::string failed;
    DOCINFO doc{};
    doc.cbSize = sizeof doc;
    // Holds the characters that lpszDocName points to, so it must outlive StartDoc.
    const std::string name = STRIPFILEPATH(file.c_str(), 0);
    doc.lpszDocName = name.c_str();
    // Printing decodes each page into the same bitmap the window shows. The page on view is
    // remembered here and decoded again at the end, whether printing went well or not.
    const int keep = page;
    if (!print) {
      failed = "The image library cannot print.";
    } else if (StartDoc(pd.hDC, &doc) <= 0) {
      failed = "The printer could not be started.";
    } else {
      const int pw = GetDeviceCaps(pd.hDC, HORZRES), ph = GetDeviceCaps(pd.hDC, VERTRES);
      for (int p = 1; p <= count && failed.empty(); ++p) {
        page = p;
        Decode();
        int w, h;
        if (!Size(&w, &h)) {
          failed = "Page " + std::to_string(p) + " cannot be printed.";
          break;
        }
        // Full width first, then full height if that is too tall. On a sheet of 2400 by 3000, a
        // page of 1728 by 2200 would be 3055 high, so it becomes 2356 by 3000.
        int dw = pw, dh = int(int64_t(pw) * h / w);
        if (dh > ph) {
          dh = ph;
          dw = int(int64_t(ph) * w / h);
        }
        // The order matters: the first call that fails skips the others, sets the text and so ends
        // the loop.
        if (StartPage(pd.hDC) <= 0 || print(bitmap, pd.hDC, 0, 0, dw, dh) < 0 || EndPage(pd.hDC) <= 0)
          failed = "Page " + std::to_string(p) + " could not be printed.";
      }
      // Reached only once StartDoc has succeeded; a failed job is dropped here instead of being
      // finished.
      if (failed.empty()) EndDoc(pd.hDC);
      else AbortDoc(pd.hDC);
    }
    DeleteDC(pd.hDC);
    // PrintDlg leaves these two blocks to its caller, along with the DC.
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    page = keep;
    Decode();
    return failed;
  }

  void Close() {
    // Comes first because freeing the bitmap needs an entry of the library that is unloaded below.
    Release();
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (library) FreeLibrary(library);
    library = nullptr;
  }
};

// Made at the first call and shared by both window procedures and the commands, so the program can
// have one viewer window at a time.
Viewer& TheViewer() {
  static Viewer v;
  return v;
}

void Retitle(HWND hwnd) {
  Viewer& v = TheViewer();
  SetWindowText(hwnd, ViewerTitle(v.file, v.page, v.count).c_str());
  if (v.status) SetWindowText(v.status, v.StatusText().c_str());
}

// After a page, zoom or file change: ranges, title, status line, picture.
void Refresh() {
  Viewer& v = TheViewer();
  // Layout goes first: it brings the scroll position into range for the painting that follows.
  v.Layout();
  if (v.frame) Retitle(v.frame);
  if (v.area) InvalidateRect(v.area, nullptr, TRUE);
}

void ChooseFile(HWND owner) {
  char name[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // Pairs of a label and its patterns, each ended by a zero byte. The literal's own final zero
  // makes the double one that ends the list.
  ofn.lpstrFilter = "Fax files (*.pqx;*.tif;*.dcx)\0*.pqx;*.tif;*.tiff;*.dcx\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Open";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancelling leaves the file on view as it was.
  if (!GetOpenFileName(&ofn)) return;
  TheViewer().OpenOther(name);
  Refresh();
}

// A command of the menu, the tool bar or the keyboard.
void Do(HWND hwnd, UINT id) {
  Viewer& v = TheViewer();
  // Cases that break have changed the page or the zoom and share the Refresh at the end. Those
  // that return have refreshed already, have closed the window or changed nothing.
  switch (id) {
    case kOpen: ChooseFile(hwnd); return;
    case kPrint: {
      const std::string failed = v.Print(hwnd);
      if (!failed.empty()) MessageBox(hwnd, failed.c_str(), "Fax Viewer", MB_OK | MB_ICONEXCLAMATION);
      Refresh();
      return;
    }
    case kExit: DestroyWindow(hwnd); return;
    case kNext: v.Go(v.page + 1); break;
    case kPrevious: v.Go(v.page - 1); break;
    case kFirst: v.Go(1); break;
    case kLast: v.Go(v.count); break;
    case kFitPage: v.fit = Viewer::Page; break;
    case kFitWidth: v.fit = Viewer::Width; break;
    case kActual: v.fit = Viewer::Percent; v.percent = 100; break;
    case kZoomIn: v.Zoom(+1); break;
    case kZoomOut: v.Zoom(-1); break;
    default: return;
  }
  Refresh();
}

// A menu bar from its popups, each a list of items (id 0: a separator).
struct MenuItem {
  UINT id;
  const char* text;
};
struct MenuPopup {
  const char* title;
  std::vector<MenuItem> items;
};
HMENU MenuBar(const std::vector<MenuPopup>& popups) {
  HMENU bar = CreateMenu();
  for (const MenuPopup& p : popups) {
    HMENU m = CreatePopupMenu();
    for (const MenuItem& i : p.items) AppendMenu(m, i.id ? MF_STRING : MF_SEPARATOR, i.id, i.id ? i.text : nullptr);
    // With MF_POPUP the id argument carries the popup's handle. The popup then belongs to the bar
    // and is destroyed with it.
    AppendMenu(bar, MF_POPUP, (UINT_PTR)m, p.title);
  }
  return bar;
}

// The key names after the tabs are for show; Key is what acts on those keys.
HMENU MakeMenu() {
  return MenuBar({
      {"&File", {{kOpen, "&Open...\tCtrl+O"}, {kPrint, "&Print...\tCtrl+P"}, {0, nullptr}, {kExit, "E&xit"}}},
      {"&Page",
       {{kNext, "&Next\tPgDn"}, {kPrevious, "&Previous\tPgUp"}, {kFirst, "&First\tHome"}, {kLast, "&Last\tEnd"}}},
      {"&View",
       {{kFitPage, "Whole &page"}, {kFitWidth, "Page &width"}, {kActual, "&100%"}, {0, nullptr},
        {kZoomIn, "Zoom &in\t+"}, {kZoomOut, "Zoom &out\t-"}}},
  });
}

// The buttons carry the menu's command ids, so a click arrives as the same WM_COMMAND and ends in
// Do.
void MakeToolbar(HWND hwnd) {
  struct Tool {
    UINT id;
    const char* text;
  } tools[] = {{kOpen, "Open"},       {kPrint, "Print"},      {kPrevious, "< Prev"}, {kNext, "Next >"},
               {kZoomOut, "Zoom -"},  {kZoomIn, "Zoom +"},    {kFitPage, "Page"},    {kFitWidth, "Width"}};
  int x = 2;
  for (const Tool& t : tools) {
    // Tool bar buttons take no focus: the keys stay the page's.
    CreateWindow("BUTTON", t.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 2, 58, kToolbarHeight - 4, hwnd,
                 (HMENU)(uintptr_t)t.id, PelquinCurrentInstance(), nullptr);
    // Each button is 58 wide with a gap of 2; the eight of them end at 480.
    x += 60;
  }
}

// Keys of the page: pages, scrolling, zoom.  True when taken.
bool Key(HWND hwnd, WPARAM key) {
  Viewer& v = TheViewer();
  // GetKeyState sets the top bit while a key is down, which makes the result negative.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_NEXT: Do(hwnd, kNext); return true;
    case VK_PRIOR: Do(hwnd, kPrevious); return true;
    case VK_HOME: Do(hwnd, ctrl ? kFirst : kFirst); return true;
    case VK_END: Do(hwnd, kLast); return true;
    case VK_ADD: case 0xBB: Do(hwnd, kZoomIn); return true;
    case VK_SUBTRACT: case 0xBD: Do(hwnd, kZoomOut); return true;
    // Without Ctrl the letter isn't taken and goes on to the default handling.
    case 'O': if (ctrl) Do(hwnd, kOpen); return ctrl;
    case 'P': if (ctrl) Do(hwnd, kPrint); return ctrl;
    case VK_DOWN: case VK_RIGHT: case VK_UP: case VK_LEFT: {
      // Scrolls a page larger than the window; a page that fits turns.
      const int dx = key == VK_RIGHT ? kLine : key == VK_LEFT ? -kLine : 0;
      const int dy = key == VK_DOWN ? kLine : key == VK_UP ? -kLine : 0;
      // Scroll gives false for a page that fits and also at the edge of one that doesn't. Down at
      // the bottom therefore turns to the next page, which opens at its top because Go clears
      // scrollY.
      if (v.Scroll(dx, dy)) InvalidateRect(v.area, nullptr, TRUE);
      else if (dy || dx) Do(hwnd, dx + dy > 0 ? kNext : kPrevious);
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK AreaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Viewer& v = TheViewer();
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      v.Paint(dc, r);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      // A window fitted to the page changes its zoom with its size, so ranges and status text are
      // worked out again. While the area is still being created v.area is null, and Layout returns
      // at once.
      v.Layout();
      if (v.status) SetWindowText(v.status, v.StatusText().c_str());
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vert = msg == WM_VSCROLL;
      RECT r;
      GetClientRect(hwnd, &r);
      // One line less than the window, so a strip of the old view stays visible: 616 high moves by
      // 584.
      const int pageStep = vert ? r.bottom - kLine : r.right - kLine;
      int by = 0;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: by = -kLine; break;
        case SB_LINEDOWN: by = kLine; break;
        case SB_PAGEUP: by = -pageStep; break;
        case SB_PAGEDOWN: by = pageStep; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: by = int(LOWORD(lParam)) - (vert ? v.scrollY : v.scrollX); break;
        // A large distance stands for the end, and Layout clamps it.
        case SB_TOP: by = -100000; break;
        case SB_BOTTOM: by = 100000; break;
      }
      if (v.Scroll(vert ? 0 : by, vert ? by : 0)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The frame's procedure handles the keys, so a click on the page gives the focus to the
      // frame.
      SetFocus(GetParent(hwnd));
      return 0;
    case WM_MOUSEWHEEL: {
      // Three lines a notch; Shift turns it sideways, Ctrl zooms.
      const int turn = GET_WHEEL_DELTA_WPARAM(wParam);
      const WORD keys = LOWORD(wParam);
      if (keys & MK_CONTROL) {
        Do(GetParent(hwnd), turn > 0 ? kZoomIn : kZoomOut);
        return 0;
      }
      // One notch of 120 forward gives -96, three lines up. Multiplying before dividing keeps part
      // of a notch: 40 gives -32.
      const int by = -turn * 3 * kLine / WHEEL_DELTA;
      const bool sideways = keys & MK_SHIFT;
      if (v.Scroll(sideways ? by : 0, sideways ? 0 : by)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Viewer& v = TheViewer();
  switch (msg) {
    case WM_CREATE:
      // Stored here because CreateWindow hasn't returned yet, and Refresh needs it as soon as the
      // first WM_SIZE comes.
      v.frame = hwnd;
      MakeToolbar(hwnd);
      // The size of 10 by 10 is a placeholder; WM_SIZE puts the area and the status line in their
      // places.
      v.area = CreateWindow(kAreaClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, kToolbarHeight, 10,
                            10, hwnd, nullptr, PelquinCurrentInstance(), nullptr);
      v.status = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 10, kStatusHeight,
                              hwnd, (HMENU)(uintptr_t)kStatus, PelquinCurrentInstance(), nullptr);
      return 0;
    case WM_SIZE: {
      const int w = LOWORD(lParam), h = HIWORD(lParam);
      // The area gets what the tool bar and status line leave: of 700 high, 652. The max keeps a
      // very low window from giving a negative height.
      if (v.area) MoveWindow(v.area, 0, kToolbarHeight, w, std::max(0, h - kToolbarHeight - kStatusHeight), TRUE);
      if (v.status) MoveWindow(v.status, 2, std::max(0, h - kStatusHeight + 2), std::max(0, w - 4), kStatusHeight - 4, TRUE);
      Refresh();
      return 0;
    }
    case WM_COMMAND:
      Do(hwnd, UINT(LOWORD(wParam)));
      // Back to the page: a tool bar button keeps no focus.
      SetFocus(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (Key(hwnd, wParam)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL:
      // Over the tool bar or the status line: the page scrolls all the same.
      if (v.area) return SendMessage(v.area, msg, wParam, lParam);
      return 0;
    case WM_DESTROY:
      // The bitmap, file and library go with the window. The handles are cleared next, so a later
      // Refresh touches no window that is gone.
      v.Close();
      v.frame = v.area = v.status = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- The cover-page designer --------------------------------------------------------


struct Designer {
  PqTemplate t;
  // Empty for a design without a file yet; Save then asks for a name, and pictures can't be
  // inserted.
  std::string path;
  // An index into t.records, or -1 for none. It must be reset whenever records are removed or
  // replaced.
  int selected = -1;
  // Shown as a star in the title by DesignerRetitle.
  bool changed = false;
  HWND frame = nullptr, edit = nullptr;
};

Designer& TheDesigner() {
  static Designer d;
  return d;
}

// The page on the screen: the client area under the text field, less a margin.
RECT DesignPage(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The text field ends at 26 from the top; 30 keeps the page clear of it.
  r.top += 30;
  InflateRect(&r, -kMargin, -kMargin);
  return r;
}

// Where a record's rectangle lands on the screen page (a cover page; a
// header is laid out one third after another, as the preview shows it).
RECT OnScreen(HWND hwnd, const PqTemplateRecord& rec) {
  const Designer& d = TheDesigner();
  RECT page = DesignPage(hwnd);
  // The template is 1728 units wide. On a screen page 864 wide, a left edge of 432 lands at 216,
  // and a template 2200 high is drawn 1100 high. WM_PAINT works out the height in the same way,
  // and both must agree or the selection frame misses its record.
  const int w = page.right - page.left, h = std::max(1, int(int64_t(w) * d.t.height / 1728));
  return RECT{page.left + int(int64_t(rec.left) * w / 1728), page.top + int(int64_t(rec.top) * h / d.t.height),
              page.left + int(int64_t(rec.right) * w / 1728), page.top + int(int64_t(rec.bottom) * h / d.t.height)};
}

void DesignerRetitle() {
  Designer& d = TheDesigner();
  // Called after each change to the design, as it brings the title, the text field and the picture
  // up to date together. Without a window it does nothing.
  if (!d.frame) return;
  Command c;
  c.header = d.t.header;
  c.file = d.path;
  c.isNew = d.path.empty();
  SetWindowText(d.frame, (DesignerTitle(c) + (d.changed ? " *" : "")).c_str());
  // Here selected is used as an index without a check against the number of records, so callers
  // must have it right before they call.
  const bool text = d.selected >= 0 && (d.t.records[size_t(d.selected)].type == PQTPL_TEXT ||
                                        d.t.records[size_t(d.selected)].type == PQTPL_DESCRIPTION);
  SetWindowText(d.edit, text ? d.t.records[size_t(d.selected)].text.c_str() : "");
  EnableWindow(d.edit, text);
  InvalidateRect(d.frame, nullptr, TRUE);
}

void AddRecord(uint16_t type) {
  Designer& d = TheDesigner();
  PqTemplateRecord r;
  r.type = type;
  // New records step down and to the right, starting over after eight, so they don't hide each
  // other. The eleventh has n = 10, a step of 2, and starts at 180, 220; a text there reaches to
  // 980, 370. In a header 300 high it starts at 200 and ends at 299 instead.
  const int n = int(d.t.records.size());
  r.left = int16_t(100 + 40 * (n % 8));
  r.top = int16_t(std::min<int>(d.t.height - 100, 100 + 60 * (n % 8)));
  r.right = int16_t(r.left + (type == PQTPL_TEXT ? 800 : 500));
  // Lines and arrows start out level, with no height.
  r.bottom = int16_t(std::min<int>(d.t.height - 1, r.top + (type == PQTPL_LINE || type == PQTPL_ARROW ? 0 : 150)));
  if (type == PQTPL_TEXT) r.text = "Text";
  d.t.records.push_back(r);
  d.selected = int(d.t.records.size()) - 1;
  d.changed = true;
}

bool SaveDesign(HWND hwnd, bool ask) {
  Designer& d = TheDesigner();
  // A copy, so that a cancelled dialog or a failed write leaves the design's own path alone.
  std::string path = d.path;
  if (ask || path.empty()) {
    char name[MAX_PATH] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = d.t.header ? "Headers (*.hdr)\0*.hdr\0" : "Cover pages (*.cvr)\0*.cvr\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrDefExt = d.t.header ? "hdr" : "cvr";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileName(&ofn)) return false;
    path = name;
  }
  // Filled in before writing, so the name goes into the file as well.
  if (d.t.description.empty()) d.t.description = STRIPFILEPATH(path.c_str(), 0);
  if (!PqWriteTemplate(path.c_str(), d.t)) {
    MessageBox(hwnd, ("\"" + path + "\" could not be written.").c_str(), "Cover Page Designer", MB_OK | MB_ICONHAND);
    return false;
  }
  d.path = path;
  d.changed = false;
  DesignerRetitle();
  return true;
}

// A picture goes into the template by its bare name: the drawing reads
// pictures only from the template's own folder, so one chosen elsewhere is
// copied beside the template (never over another file of that name).
bool InsertImage(HWND hwnd) {
  namespace fs = std::filesystem;
  Designer& d = TheDesigner();
  const char* caption = "Cover Page Designer";
  if (d.path.empty()) {
    MessageBox(hwnd, "Save the cover page first: its pictures are kept in its folder.", caption,
               MB_OK | MB_ICONINFORMATION);
    return false;
  }
  char name[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd;
  ofn.lpstrFilter = "Pictures (*.bmp;*.tif;*.pcx;*.gif;*.jpg;*.png)\0*.bmp;*.tif;*.pcx;*.gif;*.jpg;*.png\0"
                    "All files (*.*)\0*.*\0";
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) return false;
  // With an error code the filesystem calls report failure by their result and don't throw.
  std::error_code ec;
  const fs::path source(name);
  const fs::path target = fs::path(d.path).parent_path() / source.filename();
  const std::string bare = source.filename().string();
  if (!fs::is_regular_file(source, ec)) {
    MessageBox(hwnd, ("\"" + bare + "\" is not a picture file.").c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // True when the picture already lies in the template's folder, and then nothing is copied. A
  // target that doesn't exist gives false, which leads on to the copy.
  if (!fs::equivalent(source, target, ec)) {
    if (fs::exists(target, ec)) {
      MessageBox(hwnd, ("Another file named \"" + bare + "\" is already in the cover page's folder.").c_str(),
                 caption, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (!fs::copy_file(source, target, ec)) {
      MessageBox(hwnd, ("\"" + bare + "\" could not be copied beside the cover page.").c_str(), caption,
                 MB_OK | MB_ICONHAND);
      return false;
    }
  }
  // Added after the copy has worked, so a failure above leaves the design as it was. The record
  // lands at the end of the list, where the next line gives it its name.
  AddRecord(PQTPL_IMAGE);
  d.t.records.back().text = bare;
  return true;
}

// A template file into the designer; a message and nothing changed when
// it cannot be read.
bool OpenDesign(HWND hwnd, const std::string& path) {
  // Read into a local template and moved over only on success, which is what keeps the open design
  // intact on failure.
  PqTemplate t;
  if (const int r = PqReadTemplate(path.c_str(), &t)) {
    // CreateMainWindow passes no window at the start, and the failure is then silent.
    if (hwnd)
      MessageBox(hwnd, ("\"" + path + "\" is not a template that can be read (" + std::to_string(r) + ").").c_str(),
                 "Cover Page Designer", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  Designer& d = TheDesigner();
  d.t = std::move(t);
  d.path = path;
  // Must come before DesignerRetitle: the old index may lie beyond the new records.
  d.selected = -1;
  d.changed = false;
  DesignerRetitle();
  return true;
}

void DesignerCommand(HWND hwnd, UINT id) {
  Designer& d = TheDesigner();
  switch (id) {
    case kDNew: {
      const bool header = d.t.header;
      // The window lives on, so its handles are carried into the fresh state, while path,
      // selection and the changed mark start over. The kind, header or cover page, is kept too.
      d = Designer{PqTemplate{}, "", -1, false, d.frame, d.edit};
      d.t.header = header;
      if (header) d.t.height = 300;
      break;
    }
    case kDOpen: {
      char name[MAX_PATH] = "";
      OPENFILENAME ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = hwnd;
      ofn.lpstrFilter = "Templates (*.cvr;*.hdr)\0*.cvr;*.hdr\0";
      ofn.lpstrFile = name;
      ofn.nMaxFile = sizeof name;
      ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
      if (GetOpenFileName(&ofn)) OpenDesign(hwnd, name);
      return;
    }
    case kDSave: SaveDesign(hwnd, false); return;
    case kDSaveAs: SaveDesign(hwnd, true); return;
    case kDClose: DestroyWindow(hwnd); return;
    case kDText: AddRecord(PQTPL_TEXT); break;
    case kDLine: AddRecord(PQTPL_LINE); break;
    case kDArrow: AddRecord(PQTPL_ARROW); break;
    case kDBox: AddRecord(PQTPL_BOX); break;
    case kDEllipse: AddRecord(PQTPL_ELLIPSE); break;
    case kDImage:
      // Cancelled or refused: nothing was added, so nothing needs redrawing.
      if (!InsertImage(hwnd)) return;
      break;
    case kDDelete:
      if (d.selected >= 0 && size_t(d.selected) < d.t.records.size()) {
        d.t.records.erase(d.t.records.begin() + d.selected);
        d.selected = -1;
        d.changed = true;
      }
      break;
    default: return;
  }
  DesignerRetitle();
}

HMENU DesignerMenu() {
  return MenuBar({
      {"&File",
       {{kDNew, "&New"}, {kDOpen, "&Open..."}, {kDSave, "&Save"}, {kDSaveAs, "Save &As..."}, {0, nullptr},
        {kDClose, "E&xit"}}},
      {"&Insert",
       {{kDText, "&Text"}, {kDLine, "&Line"}, {kDArrow, "&Arrow"}, {kDBox, "&Box"}, {kDEllipse, "&Ellipse"},
        {kDImage, "&Picture..."}, {0, nullptr}, {kDDelete, "&Delete\tDel"}}},
  });
}

LRESULT CALLBACK DesignerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Designer& d = TheDesigner();
  switch (msg) {
    case WM_CREATE:
      d.frame = hwnd;
      CreateWindow("STATIC", "Text:", WS_CHILD | WS_VISIBLE | SS_LEFT, 6, 6, 40, 18, hwnd, nullptr,
                   PelquinCurrentInstance(), nullptr);
      d.edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 50, 4, 400, 22, hwnd,
                            (HMENU)(uintptr_t)kDEdit, PelquinCurrentInstance(), nullptr);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT page = DesignPage(hwnd);
      // A header fills the whole rectangle and gets no selection frame, since OnScreen's positions
      // hold for a cover page.
      if (d.t.header) {
        DrawTemplate(dc, d.t, d.path.c_str(), page);
      } else {
        page.bottom = page.top + std::max(1, int(int64_t(page.right - page.left) * d.t.height / 1728));
        DrawTemplate(dc, d.t, d.path.c_str(), page);
        if (d.selected >= 0 && size_t(d.selected) < d.t.records.size()) {
          RECT sel = OnScreen(hwnd, d.t.records[size_t(d.selected)]);
          InflateRect(&sel, 3, 3);
          DrawFocusRect(dc, &sel);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      // The last record under the click is chosen (it was drawn on top).
      const POINT pt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      d.selected = -1;
      for (int i = int(d.t.records.size()) - 1; i >= 0 && !d.t.header; --i) {
        RECT r = OnScreen(hwnd, d.t.records[size_t(i)]);
        // A record may run from right to left or upwards, while PtInRect needs its edges in order.
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        // Three pixels all round let a level line, which has no height, be hit in a strip six
        // pixels high.
        InflateRect(&r, 3, 3);
        if (PtInRect(&r, pt)) {
          d.selected = i;
          break;
        }
      }
      DesignerRetitle();
      // Takes the focus from the text field, so that the arrow keys and Delete reach this window.
      SetFocus(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      if (d.selected < 0 || size_t(d.selected) >= d.t.records.size()) return 0;
      PqTemplateRecord& r = d.t.records[size_t(d.selected)];
      // In template units, not pixels; Shift gives the fine step.
      const int step = GetKeyState(VK_SHIFT) < 0 ? 4 : 24;
      int dx = 0, dy = 0;
      switch (wParam) {
        case VK_LEFT: dx = -step; break;
        case VK_RIGHT: dx = step; break;
        case VK_UP: dy = -step; break;
        case VK_DOWN: dy = step; break;
        case VK_DELETE: DesignerCommand(hwnd, kDDelete); return 0;
        default: return 0;
      }
      // Placed on the page: moved, never out of it.
      const int w = r.right - r.left, h = r.bottom - r.top;
      // A record 800 wide may have its left edge at 928 at most. From 920 a step of 24 asks for
      // 944 and stops at 928, with the right edge at 1728. The inner max keeps the bounds in order
      // for a record larger than the page.
      const int nl = std::clamp(r.left + dx, 0, std::max(0, 1728 - w)), nt = std::clamp(r.top + dy, 0, std::max(0, d.t.height - h));
      r.left = int16_t(nl);
      r.top = int16_t(nt);
      r.right = int16_t(nl + w);
      r.bottom = int16_t(nt + h);
      d.changed = true;
      DesignerRetitle();
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kDEdit) {
        // The field edits text records only; a picture's name is not its text.
        if (HIWORD(lParam) == EN_CHANGE && d.selected >= 0 && size_t(d.selected) < d.t.records.size() &&
            (d.t.records[size_t(d.selected)].type == PQTPL_TEXT ||
             d.t.records[size_t(d.selected)].type == PQTPL_DESCRIPTION)) {
          char text[1024] = "";
          GetWindowText(d.edit, text, sizeof text);
          // DesignerRetitle fills this field too, so the text is compared first; otherwise merely
          // choosing a record could mark the design as changed.
          if (d.t.records[size_t(d.selected)].text != text) {
            d.t.records[size_t(d.selected)].text = text;
            d.changed = true;
            InvalidateRect(hwnd, nullptr, TRUE);
          }
        }
        return 0;
      }
      DesignerCommand(hwnd, UINT(LOWORD(wParam)));
      return 0;
    case WM_DESTROY:
      // From here on DesignerRetitle returns at once.
      d.frame = d.edit = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool Register(const char* name, WNDPROC proc, HBRUSH background = (HBRUSH)GetStockObject(WHITE_BRUSH)) {
  WNDCLASS wc{};
  // A class already registered counts as success, so a second call does no harm.
  if (GetClassInfo(nullptr, name, &wc)) return true;
  wc.lpfnWndProc = proc;
  wc.hInstance = PelquinCurrentInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

Command ParseCommand(const std::vector<std::string>& args) {
  Command c;
  if (args.empty()) return c;
  // One argument may hold the whole cover-page command; split it at blanks,
  // but keep what follows the keywords whole (a path may hold blanks).
  std::string line;
  // Joined with blanks, so it makes no difference whether the command came as one argument or as
  // several.
  for (size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
  size_t at = 0;
  auto nextWord = [&](std::string* word) {
    size_t b = line.find_first_not_of(' ', at);
    if (b == std::string::npos) return false;
    size_t e = line.find(' ', b);
    *word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    // Left at the start of the word, not past it. The caller steps over a word once it has
    // accepted it, so the first one that isn't a keyword remains as the start of the file name.
    at = b;
    return true;
  };
  std::string word;
  if (!nextWord(&word) || Upper(word) != "COVERPAGE") {
    c.file = args[0];  // the file is the first argument, exactly as given
    return c;
  }
  c.kind = Command::CoverPage;
  at += word.size();
  // Keywords may come in any order and in any case. "coverpage maxchild header my page.hdr" sets
  // header and leaves "my page.hdr" as the file.
  while (nextWord(&word)) {
    const std::string u = Upper(word);
    if (u == "HEADER") c.header = true;
    else if (u == "NEW") c.isNew = true;
    else if (u != "MAXCHILD") break;
    at += word.size();
  }
  const size_t b = line.find_first_not_of(' ', at);
  if (b != std::string::npos) c.file = line.substr(b);
  return c;
}

std::string ViewerTitle(const std::string& file, int page, int count) {
  if (file.empty()) return "Fax Viewer";
  std::string title = std::string("Fax Viewer - ") + STRIPFILEPATH(file.c_str(), 0);
  // Left out when the file couldn't be opened or recognized, as count is 0 then.
  if (count > 0) title += " - Page " + std::to_string(page) + " of " + std::to_string(count);
  return title;
}

std::string DesignerTitle(const Command& c) {
  const char* what = c.header ? "header" : "cover page";
  std::string text = "Cover Page Designer - ";
  if (c.isNew || c.file.empty())
    text += std::string("New ") + what;
  else
    text += std::string(c.header ? "Header" : "Cover page") + " " + STRIPFILEPATH(c.file.c_str(), 0);
  return text;
}

HWND CreateMainWindow(const Command& c, int show) {
  HWND hwnd = nullptr;
  if (c.kind == Command::CoverPage) {
    if (!Register(kDesignerClass, DesignerProc)) return nullptr;
    // Done before CreateWindow, because WM_CREATE makes EDIT and STATIC children.
    PelquinRegisterControlClasses();
    Designer& d = TheDesigner();
    d.t = PqTemplate{};
    d.t.header = c.header;
    if (c.header) d.t.height = 300;
    d.path.clear();
    d.selected = -1;
    hwnd = CreateWindow(kDesignerClass, DesignerTitle(c).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        560, 760, nullptr, DesignerMenu(), PelquinCurrentInstance(), nullptr);
    if (!hwnd) return nullptr;
    // A template not there (or not readable) starts new under that name.
    if (!c.isNew && !c.file.empty()) {
      // When reading fails, the empty template prepared above stays in use, and Save will write to
      // the name that was given.
      if (!OpenDesign(nullptr, c.file)) {
        d.path = c.file;
        DesignerRetitle();
      }
    } else {
      DesignerRetitle();
    }
  } else {
    // The area has no background brush, since Paint fills all of it itself and erasing first would
    // only flicker.
    if (!Register(kViewerClass, ViewerProc, (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1)) ||
        !Register(kAreaClass, AreaProc, nullptr))
      return nullptr;
    PelquinRegisterControlClasses();
    Viewer& v = TheViewer();
    // Opened before the window exists, so the first title already has the page count. Ranges and
    // status line need the child windows and follow with Refresh below.
    v.OpenOther(c.file);
    hwnd = CreateWindow(kViewerClass, ViewerTitle(v.file, v.page, v.count).c_str(), WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, 640, 800, nullptr, MakeMenu(), PelquinCurrentInstance(),
                        nullptr);
    if (!hwnd) return nullptr;
    Refresh();
  }
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  return hwnd;
}

}  // namespace kxview
