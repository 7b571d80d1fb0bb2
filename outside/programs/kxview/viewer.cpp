// The viewer's windows.  Pages are decoded by the image library, loaded as
// the setup profile names it, one page at a time; the page is drawn scaled
// to the window with its proportions kept.
#include "viewer.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "kxcmmn1.h"
#include "kximg1.h"
#include "kxstp1.h"

namespace kxview {

namespace {

constexpr char kViewerClass[] = "KXViewPage";
constexpr char kDesignerClass[] = "KXViewDesigner";

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative char values other than EOF.
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

// The page viewer's state, one per program.
struct Viewer {
  std::string file;
  HINSTANCE library = nullptr;
  // Stays open between pages, because Decode reads each page from it on demand.
  int fd = -1;
  // 0 means no file is open or it could not be read; Go then does nothing.
  int count = 0;
  // Counted from 1.
  int page = 1;
  // -1 means none; 0 is a valid bitmap.
  int bitmap = -1;
  std::string problem;  // why nothing is shown

  template <class Fn>
  Fn Entry(const char* name) {
    // Null when the library or the entry is missing, so callers test the result before calling it.
    return library ? reinterpret_cast<Fn>(GetProcAddress(library, name)) : nullptr;
  }

  // Loads the library, opens the file, counts its pages and decodes the first. A failure leaves
  // its reason in problem, which Paint shows in place of the page.
  void Open() {
    if (file.empty()) return;
    if (KXLOADLIBRARY(&library, ESHORT_IMAGEDLL, 1) != 0 || !library) {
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
    // Type 0 is counted by the TIFF entry and type 11 by the DCX entry; other types from 0 up
    // count as one page. A negative type, or a missing counter, gives 0 and so the
    // unrecognized-format message.
    count = t == 0 ? (tiff ? tiff(fd) : 0) : t == 11 ? (dcx ? dcx(fd) : 0) : t >= 0 ? 1 : 0;
    if (count < 1) {
      count = 0;
      problem = "File \"" + file + "\" has an unrecognized format.";
      return;
    }
    Decode();
  }

  void Release() {
    if (bitmap >= 0)
      if (auto del = Entry<PFN_IMG_DELETE_BITMAP>("IMG_delete_bitmap")) del(bitmap);
    bitmap = -1;
  }

  void Decode() {
    // The old page goes first, so at most one bitmap is held, and a failed decode leaves none
    // rather than the previous page.
    Release();
    auto decode = Entry<PFN_IMG_DECOMPRESS_BITMAP_FD>("IMG_decompress_bitmap_fd");
    // The library counts pages from 0: page 3 is asked for as 2.
    const int b = decode ? decode(fd, 0, page - 1) : -1;
    if (b < 0) {
      problem = "Page " + std::to_string(page) + " cannot be shown.";
      return;
    }
    problem.clear();
    bitmap = b;
  }

  void Go(int to) {
    // With 5 pages, 6 becomes 5 and 0 becomes 1. The upper bound is at least 1 because clamp needs
    // its bounds in order, even with no pages.
    to = std::clamp(to, 1, std::max(count, 1));
    if (count == 0 || to == page) return;
    page = to;
    Decode();
  }

  // Turns the library's bitmap into a locked DIB and draws it centred. If any step on the way
  // fails, the text in problem is drawn instead, or "No file." when there is none.
  void Paint(HDC dc, const RECT& area) {
    FillRect(dc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
    auto info = Entry<PFN_IMG_BITMAP_INFO>("IMG_bitmap_info");
    int w = 0, h = 0, bits = 0;
    const int handle = bitmap >= 0 && info ? info(bitmap, &w, &h, &bits) : -1;
    HGLOBAL mem = handle > 0 ? HandleFromValue<HGLOBAL>(UINT(handle)) : nullptr;
    const void* dib = mem ? GlobalLock(mem) : nullptr;
    BITMAPINFOHEADER header{};
    size_t headerSize = 0;
    // headerSize stays 0 when the header cannot be read, which sends the code below to the text.
    if (dib && PelquinReadBitmapInfoHeader(dib, GlobalSize(mem), &header))
      headerSize = PelquinDIBHeaderSize(&header, DIB_RGB_COLORS);
    if (!dib || headerSize == 0 || w <= 0 || h <= 0) {
      // The lock may have succeeded although the header or the size was unusable.
      if (dib) GlobalUnlock(mem);
      RECT r = area;
      const std::string text = problem.empty() ? "No file." : problem;
      DrawText(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    // The whole page in the window, its proportions kept.
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    // Fits the width first, then the height if that is too tall. A 1728 by 2200 page in a 640 by
    // 800 area gives 640 by 814, which is too tall, so it becomes 628 by 800 with 6 pixels free at
    // each side. The products are 64-bit so that large sizes do not overflow.
    int dw = aw, dh = int(int64_t(aw) * h / w);
    if (dh > ah) {
      dh = ah;
      dw = int(int64_t(ah) * w / h);
    }
    // A reduced fax page keeps its thin black lines.
    SetStretchBltMode(dc, bits == 1 ? BLACKONWHITE : COLORONCOLOR);
    // The pixels start headerSize bytes into the block, after the header and any colour table.
    StretchDIBits(dc, area.left + (aw - dw) / 2, area.top + (ah - dh) / 2, dw, dh, 0, 0, w, h,
                  static_cast<const uint8_t*>(dib) + headerSize, static_cast<const BITMAPINFO*>(dib),
                  DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(mem);
  }

  void Close() {
    // Must come before FreeLibrary, because the function that deletes the bitmap lives in the
    // library.
    Release();
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (library) FreeLibrary(library);
    library = nullptr;
  }
};

// Created on first use and shared by CreateMainWindow and the window procedure.
Viewer& TheViewer() {
  static Viewer v;
  return v;
}

void Retitle(HWND hwnd) {
  const Viewer& v = TheViewer();
  SetWindowText(hwnd, ViewerTitle(v.file, v.page, v.count).c_str());
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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
    case WM_KEYDOWN: {
      // The target may lie outside the file, such as page 0 or one past the last; Go brings it
      // into range.
      int to = v.page;
      switch (wParam) {
        case VK_NEXT: case VK_RIGHT: case VK_DOWN: to = v.page + 1; break;
        case VK_PRIOR: case VK_LEFT: case VK_UP: to = v.page - 1; break;
        case VK_HOME: to = 1; break;
        case VK_END: to = v.count; break;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
      }
      v.Go(to);
      Retitle(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_DESTROY:
      // The bitmap, file and library are released here, before the message loop is told to end.
      v.Close();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DesignerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool Register(const char* name, WNDPROC proc) {
  WNDCLASS wc{};
  // A class that is already registered counts as success.
  if (GetClassInfo(nullptr, name, &wc)) return true;
  wc.lpfnWndProc = proc;
  wc.hInstance = PelquinCurrentInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

// Joins the arguments with single blanks and reads keywords in any order until the first word that
// is not one; the rest is the file. "COVERPAGE HEADER my page" gives a header template with the
// file "my page", and "COVERPAGE HEADER NEW" a new header with no file.
Command ParseCommand(const std::vector<std::string>& args) {
  Command c;
  if (args.empty()) return c;
  // One argument may hold the whole cover-page command; split it at blanks,
  // but keep what follows the keywords whole (a path may hold blanks).
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
  size_t at = 0;
  auto nextWord = [&](std::string* word) {
    size_t b = line.find_first_not_of(' ', at);
    if (b == std::string::npos) return false;
    size_t e = line.find(' ', b);
    *word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    // Left at the start of the word, not its end: the caller steps over it only once it is
    // accepted as a keyword, so the first other word stays part of the file name.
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
  while (nextWord(&word)) {
    const std::string u = Upper(word);
    // MAXCHILD is accepted and skipped without setting anything.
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
  // With count 0 the title ends at the file name, so no page number appears for a file that could
  // not be read.
  if (count > 0) title += " - Page " + std::to_string(page) + " of " + std::to_string(count);
  return title;
}

std::string DesignerTitle(const Command& c) {
  const char* what = c.header ? "header" : "cover page";
  std::string text = "Cover Page Designer - ";
  // NEW wins over a file name: the title then says "New header" or "New cover page" even if a file
  // was given.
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
    const std::string title = DesignerTitle(c);
    hwnd = CreateWindow(kDesignerClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480,
                        200, nullptr, nullptr, PelquinCurrentInstance(), nullptr);
    if (!hwnd) return nullptr;
    // The designer itself is not part of this program: the window says what
    // it would edit.
    std::string say = c.isNew || c.file.empty()
                          ? std::string("A new ") + (c.header ? "header" : "cover page") + " would be designed here."
                          : "This window would edit " + c.file + ".";
    CreateWindow("STATIC", say.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 450, 40, hwnd, (HMENU)100,
                 PelquinCurrentInstance(), nullptr);
  } else {
    if (!Register(kViewerClass, ViewerProc)) return nullptr;
    Viewer& v = TheViewer();
    v.file = c.file;
    // Opened before the window is made, so that the first title already has the page count. A file
    // that fails to open still gets a window, which shows the reason.
    v.Open();
    hwnd = CreateWindow(kViewerClass, ViewerTitle(v.file, v.page, v.count).c_str(), WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, 640, 800, nullptr, nullptr, PelquinCurrentInstance(), nullptr);
    if (!hwnd) return nullptr;
  }
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  return hwnd;
}

}  // namespace kxview
