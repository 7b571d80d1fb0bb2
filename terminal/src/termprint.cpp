#include "termprint.h"

#include "kxcmmn1.h"
#include "kxmbx1.h"
#include "termdisplay.h"
#include "termemu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool g_abort = false;
HWND g_abortDialog = nullptr;

BOOL CALLBACK AbortDialogProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetFocus(GetDlgItem(dlg, IDCANCEL));
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    g_abort = true;
    return TRUE;
  }
  return FALSE;
}

// Runs what waits, the abort dialog's messages first; false once aborted.
BOOL CALLBACK AbortProc(HDC, int) {
  MSG msg;
  while (!g_abort && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!g_abortDialog || !IsDialogMessage(g_abortDialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return !g_abort;
}

void ShowNumber(int id, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", value);
  if (g_abortDialog) SetDlgItemText(g_abortDialog, id, text);
}

}  // namespace

std::vector<std::string> SplitTextLines(const char* text, size_t size) {
  std::vector<std::string> lines;
  if (!text) return lines;
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\n') {
      size_t end = i;
      if (end > start && text[end - 1] == '\r') --end;
      lines.emplace_back(text + start, end - start);
      start = i + 1;
    }
  }
  if (start < size) lines.emplace_back(text + start, size - start);
  return lines;
}

HDC OpenTermPrinter(const std::string& chosen, HWND owner) {
  if (!chosen.empty()) return CreateDC("WINSPOOL", chosen.c_str(), nullptr, nullptr);
  // The default printer as Windows keeps it: "name,driver,port".
  char entry[300] = "";
  GetProfileString("windows", "device", "", entry, sizeof entry);
  std::string name = entry;
  if (const size_t comma = name.find(','); comma != std::string::npos) name.resize(comma);
  if (!name.empty()) return CreateDC("WINSPOOL", name.c_str(), nullptr, nullptr);
  PRINTDLG pd = {};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | PD_RETURNDEFAULT | PD_NOPAGENUMS;
  pd.nCopies = 1;
  if (!PrintDlg(&pd)) {
    CommDlgExtendedError();
    return nullptr;
  }
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  return pd.hDC;
}

TermPrintResult PrintTextLines(HDC dc, HWND owner, const std::vector<std::string>& lines, int columns) {
  TermPrintResult result;
  if (!dc || lines.empty()) return result;
  const int pageHeight = GetDeviceCaps(dc, VERTRES), pageWidth = GetDeviceCaps(dc, HORZRES);
  const int height = std::max(pageHeight / 60, 4);
  const int width = std::max(pageWidth / std::max(columns, 1), 2);
  // The screen's code page 437 glyphs, box drawing included.
  HFONT font = CreateFont(-(height - 2), width - 1, 0, 0, 100, 0, 0, 0, OEM_CHARSET, 4, 0, 1, FIXED_PITCH, nullptr);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  DOCINFO info = {};
  info.cbSize = sizeof info;
  info.lpszDocName = "TERMINAL";
  if (StartDoc(dc, &info) <= 0) {
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
    return result;
  }
  SetAbortProc(dc, AbortProc);
  g_abort = false;
  g_abortDialog = CreateDialog(GetModuleHandle(nullptr), "AbortDlg", owner, AbortDialogProc);
  if (owner) EnableWindow(owner, FALSE);
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  const int lineHeight = std::max(int(tm.tmHeight + tm.tmExternalLeading + 2), 1);
  result.linesPerPage = std::max(pageHeight / lineHeight, 4);
  // Three lines of every page stay free; the count of pages agrees with it.
  const int perPage = result.linesPerPage - 3;
  const int pages = int((lines.size() + size_t(perPage) - 1) / size_t(perPage));
  ShowNumber(1000, 1);
  ShowNumber(1002, pages);
  if (g_abortDialog) ShowWindow(g_abortDialog, SW_SHOW);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  int line = 0;
  StartPage(dc);
  result.pages = 1;
  for (size_t i = 0; i < lines.size() && AbortProc(dc, 0); ++i) {
    if (line == perPage) {
      EndPage(dc);
      StartPage(dc);
      line = 0;
      ShowNumber(1000, ++result.pages);
    }
    TextOut(dc, 0, line * lineHeight, lines[i].data(), int(lines[i].size()));
    ++line;
  }
  result.cancelled = g_abort;
  EndPage(dc);
  EndDoc(dc);
  if (owner) EnableWindow(owner, TRUE);
  if (g_abortDialog) DestroyWindow(g_abortDialog);
  g_abortDialog = nullptr;
  if (oldFont) SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
  return result;
}

int CTermPrint::PrinterSetup() {
  PRINTDLG pd = {};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = view_;
  pd.Flags = PD_PRINTSETUP | PD_NOPAGENUMS;
  pd.nCopies = 1;
  if (!PrintDlg(&pd)) return 0;
  if (pd.hDevNames) {
    chosen_ = PelquinDevNamesDevice(pd.hDevNames);
    GlobalFree(pd.hDevNames);
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDC) DeleteDC(pd.hDC);
  return 1;
}

int CTermPrint::PrintText(int kind) {
  last_ = TermPrintResult{};
  if (!display_) return 0;
  // A failed export prints nothing.
  HGLOBAL h = display_->ExportText(kind);
  if (!h) return 0;
  const char* text = static_cast<const char*>(GlobalLock(h));
  std::vector<std::string> lines = text ? SplitTextLines(text, strnlen(text, GlobalSize(h))) : std::vector<std::string>{};
  if (text) GlobalUnlock(h);
  GlobalFree(h);
  if (lines.empty()) return 0;
  HDC dc = OpenTermPrinter(chosen_, view_);
  if (!dc) {
    char caption[64] = "", text[128] = "";
    LoadString(GetModuleHandle(nullptr), 2, caption, sizeof caption);
    LoadString(GetModuleHandle(nullptr), kNoPrinterText, text, sizeof text);
    _KXMESSAGEBOX(view_, text, caption, 0x30, 0, 1, 0);
    return 0;
  }
  last_ = PrintTextLines(dc, view_, lines, display_->BufferColumns());
  DeleteDC(dc);
  return last_.pages > 0 ? 1 : 0;
}
