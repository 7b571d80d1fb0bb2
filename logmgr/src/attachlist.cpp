/*
 * Fills an owner-drawn list box with the documents of a log record and opens the selected one in
 * its program. Items come in through AddRecord, AddFromList or AddItem, and each row's item data
 * is a number from which ItemOfData finds the entry for measuring, drawing and opening.
 * OpenAttachment takes a zipped document out of its archive if it is not on disk, starts the
 * program and leaves a copy of the item in g_watch. A timer then polls that program and puts an
 * extracted file back when it ends. As there is one g_watch, a second opening is refused while the
 * first program runs.
 */
#include "attachlist.h"

#include "compat.h"
#include "foldertree.h"
#include "kxstp1.h"
#include "preview.h"
#include "resource.h"
#include "zipbinding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Looks for the upper-case extension anywhere in the path: "A.TIF" is an image here, "a.tif" is
// not.
bool IsImagePath(const std::string& path) {
  return path.find(".TIF") != std::string::npos || path.find(".PQX") != std::string::npos;
}

// Turns a record's type into the kind AddRecord takes for its fax file. Type 3 gives 5, and type
// 11 gives 7, which OpenAttachment refuses; 0 makes AddRecord add no fax item.
int FaxFileKind(uint16_t type) {
  switch (type) {
    case 2:
    case 3: return 5;
    case 5:
    case 6:
    case 11:
    case 12: return 7;
    case 7: return 2;
    case 8: return 3;
    default: return 0;
  }
}

namespace {

// The lists that exist: a document going back into its archive is drawn
// anew in each (it leaves the disk).
std::vector<HWND> g_lists;

// Handles of destroyed windows can stay in the table until another list registers, hence the
// IsWindow test.
void RepaintLists() {
  for (HWND w : g_lists)
    if (::IsWindow(w)) ::InvalidateRect(w, nullptr, TRUE);
}

// The watch over the program of the last opening.
struct AttachWatchState {
  HINSTANCE instance = nullptr;
  // A copy, because the list may be cleared or destroyed long before the program ends.
  AttachItem item;
  bool extracted = false;  // the opening took the file out of its archive
  UINT timer = 0;
} g_watch;

void ZipWatchMessage(uintptr_t, const char* text) {
  CWnd* main = AfxGetMainWnd();
  ::MessageBox(main ? main->m_hWnd : nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// One file into or out of its archive under the progress dialog.
BOOL ZipOne(const AttachItem& item, bool in) {
  // Declared first so that it is destroyed last: messages held back during the work are posted
  // after the dialog and the libraries are gone.
  ZipWork work;
  ZipBinding zip;
  zip.Bind();
  std::snprintf(zip.archive, sizeof zip.archive, "%s", item.zip.c_str());
  zip.message = ZipWatchMessage;
  CWnd* main = AfxGetMainWnd();
  CZipProgressDlg dlg(main, zip.archive, in ? IDS_COMPRESSING : IDS_EXTRACTING, item.path.c_str(), nullptr);
  // Set only for the length of the call and cleared before the dialog is destroyed, so progress is
  // never posted to a dead window.
  g_zipProgressWindow = dlg.m_hWnd;
  // Packing removes the file from disk, which is why the lists are repainted afterwards.
  BOOL ok = in ? zip.ZipFile(item.path.c_str(), TRUE) : zip.UnzipFile(item.path.c_str(), nullptr);
  g_zipProgressWindow = nullptr;
  if (dlg.m_hWnd) dlg.DestroyWindow();
  return ok;
}

void StopWatch() {
  if (g_watch.timer) ::KillTimer(nullptr, g_watch.timer);
  g_watch.timer = 0;
}

void WatchTick(HWND, UINT, UINT, DWORD) {
  // A tick inside a zip call (its progress keeps messages running) waits
  // for the next one: the archive is in use.
  if (ZipCallActive()) return;
  // ShellExecute answers 32 or less for a failure, and null means nothing is watched, so there is
  // no program to wait for.
  if ((uintptr_t)g_watch.instance <= 32) {
    StopWatch();
    return;
  }
  if (!GetProgramStatus(g_watch.instance)) return;
  // Handle and timer go before the packing, because ZipOne keeps messages running and a further
  // tick must not find the ended program again.
  g_watch.instance = nullptr;
  StopWatch();
  // Only a file this opening took out goes back (and leaves the disk).
  if (g_watch.extracted && g_watch.item.inZip && !g_watch.item.zip.empty()) ZipOne(g_watch.item, true);
  g_watch.extracted = false;
  RepaintLists();
}

}  // namespace

bool AttachmentProgramRunning() {
  return g_watch.instance && (uintptr_t)g_watch.instance > 32 && !GetProgramStatus(g_watch.instance);
}

void OpenAttachment(HWND owner, const AttachItem& item) {
  if (AttachmentProgramRunning() || ZipCallActive()) return;
  // Kind 7 is never opened: nothing is taken out for it either (it would
  // stay out of its archive, no program's end bringing it back).
  if (item.kind == 7) return;
  bool extracted = false;
  // A file already on disk is opened as it is. extracted then stays false, so the file is not
  // packed and removed when the program ends.
  if (item.inZip && !item.zip.empty() && ::access(item.path.c_str(), F_OK) != 0) {
    // Success alone is not enough: the file must also be at the path the program will be given.
    if (!ZipOne(item, false) || ::access(item.path.c_str(), F_OK) != 0) {
      ::MessageBox(owner, "The document could not be extracted.", nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    extracted = true;
    RepaintLists();
  }
  HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  HINSTANCE started = ShellExecute(owner, "open", item.path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  ::SetCursor(old);
  g_watch.item = item;
  g_watch.extracted = extracted;
  g_watch.instance = started;
  if ((uintptr_t)started <= 32) {
    ::MessageBox(owner, "ShellExecute Failed", nullptr, MB_OK | MB_ICONEXCLAMATION);
    // A document taken out for a program that never started goes back at once.
    if (extracted) ZipOne(item, true);
    g_watch.extracted = false;
    RepaintLists();
    return;
  }
  // A timer without a window is known only by the returned id, which StopWatch needs. One still
  // running is kept rather than doubled.
  if (!g_watch.timer) g_watch.timer = ::SetTimer(nullptr, 100, 1000, WatchTick);
}

// ---- The list ------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CAttachList, CListBox)

CAttachList::CAttachList() = default;

CAttachList::~CAttachList() {
  if (m_hWnd) {
    g_lists.erase(std::remove(g_lists.begin(), g_lists.end(), m_hWnd), g_lists.end());
    // The list box goes while its items are still there to be drawn.
    DestroyWindow();
  }
}

BOOL CAttachList::Bind(UINT id, CWnd* parent) {
  return parent && SubclassDlgItem(id, parent);
}

bool CAttachList::PreviewsOn() {
  CQSETUPPROFILE profile;
  return profile.GETPROFILE((ESETUPNUMITEMS)55) != 0;
}

// Item data counts from 1, so 3 means items[2] and 0 means no entry. Numbers past the end give
// null as well.
const AttachItem* CAttachList::ItemOfData(DWORD data) const {
  return data >= 1 && data <= items.size() ? items[data - 1].get() : nullptr;
}

const AttachItem* CAttachList::ItemAt(int index) const {
  if (!m_hWnd || index < 0 || index >= GetCount()) return nullptr;
  return ItemOfData((DWORD)(uintptr_t)GetItemDataPtr(index));
}

// The rows go before the entries they refer to, so a row drawn meanwhile still finds its item.
// Numbering then starts again at 1.
void CAttachList::Clear() {
  if (m_hWnd) {
    ResetContent();
    SendMessage(LB_SETHORIZONTALEXTENT, 0, 0);
  }
  items.clear();
  added = 0;
  widest = 0;
}

// Keeps the scroll width at the longest path so far, measured in the font DrawItem uses. With
// widest at 300, a row of 250 changes nothing and one of 340 raises it. A preview is scaled into
// the row, so it needs no scrolling.
void CAttachList::Widen(const AttachItem& item) {
  if (item.image && PreviewsOn()) {
    SendMessage(LB_SETHORIZONTALEXTENT, 0, 0);
    widest = 0;
    return;
  }
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
  SIZE size{};
  ::GetTextExtentPoint(dc, item.path.c_str(), (int)item.path.size(), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  long width = size.cx + ATTACH_EXTENTMARGIN;
  if (width > widest) {
    widest = width;
    SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)width, 0);
  }
}

void CAttachList::AddItem(const char* path, int kind, int inZip, const char* zip) {
  if (!m_hWnd || !path) return;
  if (std::find(g_lists.begin(), g_lists.end(), m_hWnd) == g_lists.end()) {
    // Lists whose windows went with their dialogs leave the table.
    g_lists.erase(std::remove_if(g_lists.begin(), g_lists.end(), [](HWND w) { return !::IsWindow(w); }),
                  g_lists.end());
    g_lists.push_back(m_hWnd);
  }
  auto item = std::make_unique<AttachItem>();
  item->path = path;
  item->kind = kind;
  item->inZip = inZip != 0;
  if (zip) item->zip = zip;
  item->image = IsImagePath(item->path);
  items.push_back(std::move(item));
  // Passes the entry's number in place of a string, which relies on an owner-drawn list without
  // stored strings. The entry is pushed first because the list may ask for the row's height during
  // this call.
  int index = (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)items.size());
  if (index < 0) {
    // Keeps items.size() in step with the numbers in the rows; otherwise the next row would get a
    // number one too high.
    items.pop_back();
    return;
  }
  Widen(*items.back());
  SetCurSel(index);
  ++added;
}

void CAttachList::AddFromList(const char* listFile) {
  if (!m_hWnd || !listFile) return;
  list.SETFILENAME(listFile);
  SendMessage(WM_SETREDRAW, FALSE, 0);
  ATTACHMENTFRAME entry;
  // Stops at the first entry that cannot be read, or after 1000. Redrawing is off meanwhile, so
  // the list is painted once at the end.
  for (int i = 0; i < 1000 && list.GETATTACHMENT(i, &entry, 0); ++i) {
    std::string zip = entry.InZip() ? list.GETZIP() : "";
    AddItem(entry.Name().c_str(), entry.Type(), entry.InZip(), zip.c_str());
  }
  SendMessage(WM_SETREDRAW, TRUE, 0);
  Invalidate(TRUE);
}

void CAttachList::AddRecord(const LOGRECORDFRAME& record, int faxKind) {
  std::string fax = record.FaxFile();
  if (!fax.empty() && faxKind) AddItem(fax.c_str(), faxKind, 0, nullptr);
  if (!record.AttachmentList().empty()) AddFromList(record.AttachmentList().c_str());
}

void CAttachList::OpenSelected(CWnd* owner) {
  if (!m_hWnd) return;
  const AttachItem* item = ItemAt(GetCurSel());
  if (!item) return;
  OpenAttachment(owner ? owner->m_hWnd : nullptr, *item);
}

void CAttachList::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  const AttachItem* item = ItemOfData(mis->itemData);
  // Uses the same test as DrawItem, so a row drawn as a preview has the height for it.
  mis->itemHeight = item && item->image && PreviewsOn() ? ATTACH_PREVIEWHEIGHT : ATTACH_ITEMHEIGHT;
}

static const char* KindBitmap(int kind) {
  switch (kind) {
    case 1: return "IDB_ATTACHMENT";
    case 2: return "IDB_UPLOAD";
    case 3: return "IDB_DOWNLOAD";
    case 4: return "IDB_IMAGE";
    case 7: return "IDB_VOICE";
    default: return "IDB_UNKNOWN";
  }
}

// The icon of the program that opens the document (null: none).
static HICON ProgramIcon(const AttachItem& item) {
  if (item.kind == 7) return nullptr;
  HINSTANCE self = AfxGetInstanceHandle();
  HICON icon = nullptr;
  // A program shows its own first icon; any other document shows that of the program registered to
  // open it.
  if (item.path.find(".EXE") != std::string::npos || item.path.find(".COM") != std::string::npos) {
    icon = ExtractIcon(self, item.path.c_str(), 0);
  } else {
    char program[260] = {};
    if ((uintptr_t)FindExecutable(item.path.c_str(), nullptr, program) > 32) icon = ExtractIcon(self, program, 0);
  }
  // 1 says the file holds no icons.
  return (uintptr_t)icon > 1 ? icon : nullptr;
}

void CAttachList::DrawItem(LPDRAWITEMSTRUCT dis) {
  const AttachItem* item = (int)dis->itemID >= 0 ? ItemOfData(dis->itemData) : nullptr;
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  // An empty list sends item -1 just to show the focus. DrawFocusRect inverts, so a second call on
  // the same rectangle removes the frame again.
  if (!item || dis->itemAction == ODA_FOCUS) {
    ::DrawFocusRect(dc, &r);
    return;
  }
  bool selected = dis->itemState & ODS_SELECTED;
  HBRUSH brush = ::CreateSolidBrush(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  if (item->image && PreviewsOn()) {
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    int pages = 0;
    DrawPagePreview(m_hWnd, item->path.c_str(), r, 1, &pages);
    ::SetCursor(old);
    ::SelectObject(dc, oldFont);
    return;
  }
  if (showKinds) {
    if (HBITMAP bm = ::LoadBitmap(AfxGetResourceHandle(), KindBitmap(item->kind))) {
      DrawTransparentBitmap(dc, bm, r.left + 1, r.top + 1, RGB(255, 255, 255));
      ::DeleteObject(bm);
    }
    if (item->inZip) ::TextOut(dc, r.left + 10, r.top + 1, "C", 1);
  }
  // The kind column takes 35 pixels when shown. From left 0 the icon stands at 36 and the text at
  // 72; without the column they stand at 1 and 37.
  int x = r.left + 35 * showKinds + 1;
  HICON icon = ProgramIcon(*item);
  // An extracted icon belongs to this code and must be destroyed, while one from LoadIcon is
  // shared and must not be.
  bool own = icon != nullptr;
  if (!icon)
    icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(item->inZip ? IDI_ATTACH_ZIPPED : IDI_ATTACH_DOCUMENT));
  if (icon) {
    ::DrawIcon(dc, x, r.top + 1, icon);
    if (own) ::DestroyIcon(icon);
  }
  // Crosses out the 32-pixel icon in red when the file is not on disk, which includes a document
  // still inside its archive.
  if (::access(item->path.c_str(), F_OK) != 0) {
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x, r.top + 1, nullptr);
    ::LineTo(dc, x + 32, r.top + 33);
    ::MoveToEx(dc, x, r.top + 33, nullptr);
    ::LineTo(dc, x + 32, r.top + 1);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
  }
  RECT text{r.left + 35 * showKinds + 37, r.top, r.right, r.bottom};
  ::DrawText(dc, item->path.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  ::SelectObject(dc, oldFont);
}
