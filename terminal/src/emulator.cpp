#include "termemu.h"

#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxtset1.h"
#include "mapibinding.h"
#include "pqmessages.h"
#include "termconn.h"
#include "termdisplay.h"
#include "termprint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
constexpr COLORREF kPalette[16] = {
    RGB(0, 0, 0),     RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128), RGB(128, 0, 0),   RGB(128, 0, 128),
    RGB(128, 128, 0), RGB(192, 192, 192), RGB(0, 0, 255), RGB(0, 255, 0),   RGB(0, 255, 255), RGB(255, 0, 0),
    RGB(255, 0, 255), RGB(255, 255, 0), RGB(128, 128, 128), RGB(255, 255, 255)};
}  // namespace

COLORREF TermPalette(int index) { return kPalette[index & 15]; }

std::unique_ptr<CTermEmulator> MakeEmulator(int type) {
  switch (type) {
    case 1:
    case 3:
      return std::make_unique<CAnsiEmulator>();
    case 4:
      return std::make_unique<CChatEmulator>();
    case 2:
      return std::make_unique<CVT100Emulator>();
    default:
      return std::make_unique<CTermEmulator>();
  }
}

CTermEmulator::CTermEmulator() { ResetTabStops(); }

CTermEmulator::~CTermEmulator() {
  if (view_) KillTimer(view_, kBlinkTimer);
  CaptureControl(0, nullptr);
  PrintCaptureControl(0, nullptr);
  display_.reset();
  print_.reset();
  connection_.reset();
  config_.reset();
}

int CTermEmulator::Config(size_t at) const { return config_ ? config_->Get(at) : 0; }
void CTermEmulator::SetConfig(size_t at, int value) {
  if (config_) config_->Set(at, value);
}

void CTermEmulator::SetSendSink(std::function<void(const char*, size_t)> sink) {
  sink_ = std::move(sink);
  if (connection_) connection_->SetSink(sink_);
}

int CTermEmulator::Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols,
                          int minRows, int minCols, int reconfigure) {
  if (reconfigure && config_ && display_) {
    if (settings_)
      config_->SetName(settings_->Text(termset::ConfigAt, termset::ConfigSize).c_str());
    config_->LOAD();
    Resize(config_->Rows(), config_->Cols());
    display_->Initialize(view_, font, bufRows_, bufCols_, scrRows_, scrCols_, config_.get(), 1);
    SetBackgroundColor(Config(termcfg::BackGroundColorAt));
    SetColors(Config(termcfg::TextColorOutAt), Config(termcfg::BackGroundColorAt));
    ShowCursor();
    if (view_) {
      KillTimer(view_, kBlinkTimer);
      SetTimer(view_, kBlinkTimer, UINT(Config(termcfg::BlinkRateAt)), nullptr);
      InvalidateRect(view_, nullptr, TRUE);
      UpdateWindow(view_);
    }
    return 0;
  }
  view_ = view;
  settings_ = settings;
  port_ = port;
  auto config = std::make_unique<CQTERMCONFIG>();
  if (settings) config->SetName(settings->Text(termset::ConfigAt, termset::ConfigSize).c_str());
  config->LOAD();
  // The buffer holds at least the configured screen.
  bufRows_ = std::clamp(std::max(rows, config->Rows()), std::max(minRows, 1), kMaxBufferRows);
  bufCols_ = std::clamp(std::max(cols, config->Cols()), std::max(minCols, 1), kMaxBufferCols);
  bufRows_ = std::max(bufRows_, std::min(minRows, kMaxBufferRows));
  bufCols_ = std::max(bufCols_, std::min(minCols, kMaxBufferCols));
  try {
    cells_.assign(size_t(bufRows_) * size_t(bufCols_) * kCellBytes, 0);
  } catch (const std::bad_alloc&) {
    cells_.clear();
    return 0;
  }
  base_ = 0;
  config_ = std::move(config);
  scrRows_ = std::min(config_->Rows(), bufRows_);
  scrCols_ = std::min(config_->Cols(), bufCols_);
  display_ = std::make_unique<CTermDisplay>(this);
  if (!display_->Initialize(view_, font, bufRows_, bufCols_, scrRows_, scrCols_, config_.get(), 0)) {
    display_.reset();
    return 0;
  }
  print_ = std::make_unique<CTermPrint>(view_, display_.get(), config_.get());
  top_ = 0;
  display_->ScrollToRow(0, false);
  display_->ScrollToColumn(0, false);
  ResetTabStops();
  Place(0, 0);
  SetColors(Config(termcfg::TextColorOutAt), Config(termcfg::BackGroundColorAt));
  SetBackgroundColor(Config(termcfg::BackGroundColorAt));
  SetAttributes(0);
  ShowCursor();
  if (view_) {
    SetTimer(view_, kBlinkTimer, UINT(Config(termcfg::BlinkRateAt)), nullptr);
    InvalidateRect(view_, nullptr, TRUE);
    UpdateWindow(view_);
  }
  connection_ = std::make_unique<CTermConnection>(this, settings_);
  if (sink_) connection_->SetSink(sink_);
  connection_->SetPort(port_);
  return 1;
}

// A new screen size from the configuration: the buffer grows to hold it,
// keeping its last rows.
void CTermEmulator::Resize(int rows, int cols) {
  const int newRows = std::clamp(std::max(rows, bufRows_), 1, kMaxBufferRows);
  const int newCols = std::clamp(std::max(cols, bufCols_), 1, kMaxBufferCols);
  if (newRows != bufRows_ || newCols != bufCols_) {
    std::vector<uint8_t> cells;
    try {
      cells.assign(size_t(newRows) * size_t(newCols) * kCellBytes, 0);
    } catch (const std::bad_alloc&) {
      return;
    }
    for (int r = 0; r < bufRows_; ++r)
      std::memcpy(cells.data() + size_t(r) * size_t(newCols) * kCellBytes, Cell(r, 0), size_t(bufCols_) * kCellBytes);
    cells_.swap(cells);
    base_ = 0;
    bufRows_ = newRows;
    bufCols_ = newCols;
  }
  scrRows_ = std::min(rows, bufRows_);
  scrCols_ = std::min(cols, bufCols_);
  top_ = std::clamp(top_, 0, bufRows_ - scrRows_);
  Place(std::clamp(row_, top_, top_ + scrRows_ - 1), std::min(col_, scrCols_ - 1));
}

int CTermEmulator::GetTerminalType() { return 0; }

void CTermEmulator::Invalidate(int r1, int c1, int r2, int c2, bool erase) {
  if (view_ && display_) display_->InvalidateCells(r1, c1, r2, c2, erase);
}

void CTermEmulator::Place(int row, int col) {
  wrapPending_ = false;
  if (!HasBuffer()) return;
  if (row < 0) row = 0;
  if (col >= scrCols_) {
    if (Config(termcfg::LineWrapAt)) {
      col = 0;
      ++row;
    } else {
      col = scrCols_ - 1;
    }
  }
  if (col < 0) {
    if (Config(termcfg::BackWrapAt) && row > top_) {
      col = scrCols_ - 1;
      --row;
    } else {
      col = 0;
    }
  }
  lineCounter_ += row - row_;
  if (row >= bufRows_) {
    const int k = std::min(row - bufRows_ + 1, bufRows_);
    base_ = (base_ + k) % bufRows_;
    for (int r = bufRows_ - k; r < bufRows_; ++r) std::memset(Cell(r, 0), 0, size_t(bufCols_) * kCellBytes);
    row = bufRows_ - 1;
    top_ -= k;
    if (display_) display_->BufferScrolled(k);
  }
  // A wrap or line feed below the screen moves the screen down.
  if (row >= top_ + scrRows_) top_ = row - scrRows_ + 1;
  if (top_ < 0) top_ = 0;
  row_ = row;
  col_ = col;
  if (display_) display_->SetCursor(row_, col_);
}

void CTermEmulator::WriteCell(int ch) {
  uint8_t* p = Cell(row_, col_);
  p[0] = uint8_t(ch);
  p[1] = 0;
  p[2] = colors_;
  p[3] = uint8_t(attributes_);
  p[4] = uint8_t(attributes_ >> 8);
  Invalidate(row_, col_, row_, col_, false);
}

void CTermEmulator::ClearCells(int row, int c1, int c2) {
  if (row < 0 || row >= bufRows_) return;
  c1 = std::max(c1, 0);
  c2 = std::min(c2, bufCols_ - 1);
  if (c1 > c2) return;
  std::memset(Cell(row, c1), 0, size_t(c2 - c1 + 1) * kCellBytes);
  Invalidate(row, c1, row, c2, true);
}

void CTermEmulator::LineFeed() { Place(row_ + 1, col_); }

void CTermEmulator::ReceiveChar(int ch) {
  if (!HasBuffer()) return;
  ch &= 0xFF;
  switch (ch) {
    case 7:
      MessageBeep(0);
      break;
    case 8:
      Place(row_, col_ - 1);
      if (Config(termcfg::DestructiveBackSpaceAt)) {
        const int keep = attributes_;
        attributes_ &= ~TA_CONFIGBACK;
        WriteCell(0);
        attributes_ = keep;
      }
      break;
    case 9:
      Tab();
      break;
    case 10:
      LineFeed();
      break;
    case 12:
      ClearScreen();
      break;
    case 13:
      Place(row_, 0);
      if (Config(termcfg::CRLFInAt)) LineFeed();
      break;
    case 127:
      WriteCell(' ');
      break;
    default: {
      if (Config(termcfg::StripHighBitAt)) ch &= 0x7F;
      if (wrapPending_) {
        Place(row_, 0);
        LineFeed();
      }
      WriteCell(ch);
      if (deferWrap_ && col_ >= scrCols_ - 1) {
        // The cursor waits on the last column; the next character wraps.
        if (Config(termcfg::LineWrapAt)) wrapPending_ = true;
      } else {
        Place(row_, col_ + 1);
      }
      break;
    }
  }
}

void CTermEmulator::ReceiveString(const char* text) {
  if (!text) return;
  for (; *text; ++text) ReceiveChar(uint8_t(*text));
}

void CTermEmulator::ReceiveBytes(const char* data, size_t n) {
  if (capture_ && n) fwrite(data, 1, n, capture_);
  if (printCapture_ && n) fwrite(data, 1, n, printCapture_);
  for (size_t i = 0; i < n; ++i)
    if (data[i]) ReceiveChar(uint8_t(data[i]));
}

void CTermEmulator::UpdateNow() {
  if (view_) UpdateWindow(view_);
}

void CTermEmulator::MoveCursorTo(int row, int col) {
  if (row < 0 || col < 0 || row >= scrRows_ || col >= scrCols_) return;
  Place(row + top_, col);
}

void CTermEmulator::CursorHome() { Place(top_, 0); }
void CTermEmulator::CursorUp(int n) {
  if (row_ - n >= top_) Place(row_ - n, col_);
}
void CTermEmulator::CursorDown(int n) {
  if (row_ + n < top_ + scrRows_) Place(row_ + n, col_);
}
void CTermEmulator::CursorRight(int n) {
  if (col_ + n < scrCols_) Place(row_, col_ + n);
}
void CTermEmulator::CursorLeft(int n) {
  if (col_ - n >= 0) Place(row_, col_ - n);
}

void CTermEmulator::SetBackgroundColor(int index) {
  if (display_) display_->SetViewBackground(index & 15);
}
int CTermEmulator::SetColors(int fore, int back) {
  colors_ = uint8_t((fore & 15) + 16 * (back & 15));
  return colors_;
}
int CTermEmulator::SetAttributes(int word) {
  attributes_ = word & 0xFFFF;
  return attributes_;
}
int CTermEmulator::GetAttributes() { return attributes_; }
void CTermEmulator::ReservedA(int, int) {}
void CTermEmulator::ReservedB(int, int, int, int) {}

void CTermEmulator::EraseToEndOfLine() { ClearCells(row_, col_, bufCols_ - 1); }
void CTermEmulator::EraseFromStartOfLine() { ClearCells(row_, 0, col_); }
void CTermEmulator::EraseToEndOfScreen() {
  EraseToEndOfLine();
  for (int r = row_ + 1; r < top_ + scrRows_ && r < bufRows_; ++r) ClearCells(r, 0, bufCols_ - 1);
}
void CTermEmulator::EraseFromStartOfScreen() {
  for (int r = top_; r < row_; ++r) ClearCells(r, 0, bufCols_ - 1);
  EraseFromStartOfLine();
}

void CTermEmulator::ClearScreen() {
  if (!HasBuffer()) return;
  // The screen goes into the scroll-back: the new screen starts below it.
  const int oldTop = top_;
  Place(oldTop + 2 * scrRows_ - 1, 0);
  for (int r = top_; r < top_ + scrRows_ && r < bufRows_; ++r) ClearCells(r, 0, bufCols_ - 1);
  if (display_) display_->ScrollToRow(top_, false);
  CursorHome();
}

void CTermEmulator::ClearScrollback() {
  if (!HasBuffer() || top_ <= 0) return;
  const int n = top_;
  base_ = (base_ + n) % bufRows_;
  for (int r = bufRows_ - n; r < bufRows_; ++r) std::memset(Cell(r, 0), 0, size_t(bufCols_) * kCellBytes);
  top_ = 0;
  const int row = row_ - n;
  row_ = std::max(row, 0);
  if (display_) {
    display_->SetScrollExtent(0);
    display_->ScrollToRow(0, false);
    display_->SetCursor(row_, col_);
  }
  if (view_) InvalidateRect(view_, nullptr, TRUE);
}

void CTermEmulator::DeleteLines() {}
void CTermEmulator::InsertLines() {}
void CTermEmulator::InsertChars() {}
void CTermEmulator::DeleteChar() { ReceiveChar(127); }

void CTermEmulator::ScrollViewBack(int n) {
  if (display_) display_->ScrollToRow(display_->FirstRow() - n, true);
}
void CTermEmulator::ScrollViewForward(int n) {
  if (display_) display_->ScrollToRow(display_->FirstRow() + n, true);
}

void CTermEmulator::ShowCursor() {
  cursorShown_ = true;
  if (display_) display_->ShowCaret();
}
void CTermEmulator::HideCursor() {
  cursorShown_ = false;
  if (display_) display_->HideCaret();
}
int CTermEmulator::IsCursorShown() { return cursorShown_ ? 1 : 0; }

void CTermEmulator::SetTabStop() {
  if (col_ >= 0 && col_ < kMaxBufferCols) tabs_[col_] |= 1;
}
void CTermEmulator::ClearTabStop() {
  if (col_ >= 0 && col_ < kMaxBufferCols) tabs_[col_] &= uint8_t(~1);
}
void CTermEmulator::ResetTabStops() {
  std::memset(tabs_, 0, sizeof tabs_);
  for (int c = tabWidth_; c < kMaxBufferCols; c += tabWidth_) tabs_[c] = 1;
}

// The next stop after the cursor, the last screen column at most.
void CTermEmulator::Tab() {
  if (!HasBuffer()) return;
  const int last = scrCols_ - 1;
  int stop = col_ + 1;
  while (stop < last && !(tabs_[stop] & 1)) ++stop;
  stop = std::min(stop, last);
  if (!deferWrap_)
    for (int c = col_; c <= stop; ++c) {
      uint8_t* p = Cell(row_, c);
      p[0] = ' ';
      p[1] = 0;
      p[2] = colors_;
      p[3] = uint8_t(attributes_);
      p[4] = uint8_t(attributes_ >> 8);
    }
  Invalidate(row_, col_, row_, stop, false);
  Place(row_, stop);
}

void CTermEmulator::BackTab() {
  if (!HasBuffer()) return;
  const int start = col_;
  int c = col_;
  for (;;) {
    uint8_t* p = Cell(row_, c);
    if (Config(termcfg::DestructiveBackSpaceAt)) p[0] = ' ';
    p[1] = 0;
    p[2] = colors_;
    p[3] = uint8_t(attributes_);
    p[4] = uint8_t(attributes_ >> 8);
    if (c == 0 || (c != start && (tabs_[c] & 1))) break;
    --c;
  }
  Invalidate(row_, c, row_, start, false);
  Place(row_, c);
}

// The emulator's own replies (reports, key sequences go through here too).
void CTermEmulator::SendText(const char* text, bool record) {
  if (!connection_ || !text) return;
  char buf[258];
  const size_t n = strnlen(text, sizeof buf - 1);
  std::memcpy(buf, text, n);
  buf[n] = 0;
  connection_->SendText(buf, record);
}

void CTermEmulator::SendString(const char* text) {
  if (!text) return;
  char buf[258];
  const size_t n = strnlen(text, sizeof buf - 1);
  std::memcpy(buf, text, n);
  buf[n] = 0;
  if (connection_) connection_->SendText(buf);
  if (Config(termcfg::LocalEchoAt)) ReceiveString(buf);
}

void CTermEmulator::SendChar(int ch) {
  if (connection_) connection_->SendByte(char(ch));
  if (Config(termcfg::LocalEchoAt) || (connection_ && !connection_->IsOnline())) ReceiveChar(ch & 0xFF);
}

void CTermEmulator::RequestCallLogRecord() {
  if (view_) PostMessage(view_, WM_PQ_TERMCMD, 14, 0);
}

LRESULT CTermEmulator::OnCommNotify(WPARAM wParam, LPARAM lParam, int) {
  if (view_) KillTimer(view_, kBlinkTimer);
  const LRESULT r = connection_ ? connection_->ReceivePump(wParam, lParam) : 0;
  if (view_) SetTimer(view_, kBlinkTimer, UINT(std::max(Config(termcfg::BlinkRateAt), 50)), nullptr);
  return r;
}

void CTermEmulator::OnPaint() {
  if (display_) display_->Paint();
}

void CTermEmulator::OnTimer(UINT id) {
  if (id == kBlinkTimer && display_) display_->BlinkStep();
  if (id == kRingTimer && connection_) connection_->ResetRingCount();
}

void CTermEmulator::OnSize(UINT type, int cx, int cy) {
  if (display_) display_->OnSize(type, cx, cy);
}

void CTermEmulator::OnHScroll(int code, int pos, int, int) {
  if (!display_) return;
  const int cur = display_->FirstCol();
  int next = cur;
  switch (code) {
    case SB_LINELEFT: next = cur - 1; break;
    case SB_LINERIGHT: next = cur + 1; break;
    case SB_PAGELEFT: next = std::max(cur - 8, 0); break;
    case SB_PAGERIGHT: next = std::min(cur + 8, display_->WidestCol()); break;
    case SB_THUMBPOSITION: next = std::min(pos / std::max(display_->CellWidth(), 1), display_->WidestCol()); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = bufCols_ - 2; break;
    default: return;
  }
  display_->ScrollToColumn(next, true);
}

void CTermEmulator::OnVScroll(int code, int pos, int, int) {
  if (!display_) return;
  const int cur = display_->FirstRow();
  const int rows = display_->VisibleRows();
  int next = cur;
  switch (code) {
    case SB_LINEUP: next = cur - 1; break;
    case SB_LINEDOWN: next = cur + 1; break;
    case SB_PAGEUP: next = std::max(cur - rows, 0); break;
    case SB_PAGEDOWN: next = std::min(cur + rows + 1, display_->ScrollExtent()); break;
    case SB_THUMBPOSITION: next = std::min(pos / std::max(display_->CellHeight(), 1), display_->ScrollExtent()); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = display_->ScrollExtent(); break;
    default: return;
  }
  display_->ScrollToRow(next, true);
}

void CTermEmulator::OnKeyDown(UINT, UINT, UINT) {}
void CTermEmulator::OnFunctionKey(UINT, int, int) {}
void CTermEmulator::OnChar(UINT ch, UINT, UINT) { SendChar(int(ch & 0xFF)); }
void CTermEmulator::OnSysChar(UINT ch, UINT, UINT) {
  if (connection_) connection_->SendByte(char(ch));
}

void CTermEmulator::OnLButtonDown(UINT, int, int y) {
  if (!display_) return;
  display_->BeginSelection(1, y);
  if (view_) SetCapture(view_);
}

void CTermEmulator::OnMouseMove(UINT flags, int, int y) {
  if (!display_) return;
  if (flags & MK_LBUTTON) {
    display_->ExtendSelection(y);
  } else {
    display_->BeginSelection(0, y);
    ReleaseCapture();
  }
}

void CTermEmulator::OnKillFocus(HWND, int) {
  if (IsCursorShown()) HideCursor();
}
void CTermEmulator::OnSetFocus(HWND, int) {
  if (!IsCursorShown()) ShowCursor();
}

int CTermEmulator::DispatchEscape(int) { return 0; }

int CTermEmulator::OnTermRequest(int code, LPARAM param) {
  switch (code) {
    case 1: {
      HGLOBAL h = HGLOBAL(param);
      const DWORD size = h ? DWORD(GlobalSize(h)) : 0;
      const char* text = size ? static_cast<const char*>(GlobalLock(h)) : nullptr;
      if (text) {
        // Up to the block's end even when the sender left no zero.
        std::string copy(text, strnlen(text, size));
        GlobalUnlock(h);
        ReceiveBytes(copy.data(), copy.size());
        UpdateNow();
      }
      return 1;
    }
    case 2: {
      const char c = char(param & 0xFF);
      ReceiveBytes(&c, 1);
      return 1;
    }
    case 3:
      SendString(reinterpret_cast<const char*>(param));
      return 1;
    case 4:
      SendChar(int(param & 0xFF));
      return 1;
    case 5:
      if (port_ && port_->STEALPORT() && connection_) connection_->OnRing();
      return 1;
    case 6:
      return 1;
    case 8:
    case 9: {
      HWND top = view_;
      while (top && GetParent(top)) top = GetParent(top);
      if (top) ShowWindow(top, code == 8 ? SW_MINIMIZE : SW_SHOWNORMAL);
      return 1;
    }
    case 16:
      SetOnline(int(param));
      return 1;
    case 17:
      ClearScreen();
      return 1;
    case 19:
      InitModem();
      return 1;
    default:
      return 0;
  }
}

int CTermEmulator::CaptureControl(int mode, const char* fileName) {
  if (mode == 1 && !capture_ && fileName && *fileName) capture_ = fopen(fileName, "wb");
  if (mode == 0 && capture_) {
    fclose(capture_);
    capture_ = nullptr;
  }
  return capture_ ? 1 : 0;
}

int CTermEmulator::PrintCaptureControl(int mode, const char* fileName) {
  if (mode == 1 && !printCapture_ && fileName && *fileName) {
    lineCounter_ = 0;
    printCapture_ = fopen(fileName, "wb");
    if (printCapture_) printCaptureName_ = fileName;
  }
  if (mode == 0 && printCapture_) {
    fclose(printCapture_);
    printCapture_ = nullptr;
    lineCounter_ = 0;
    ExecProgram("KXPRNT.EXE", printCaptureName_.c_str(), SW_SHOWNA, nullptr);
  }
  return printCapture_ ? 1 : 0;
}

int CTermEmulator::LearnControl(int mode, const char* fileName) {
  return connection_ ? connection_->LearnControl(mode, fileName) : 0;
}

long CTermEmulator::GetTextSize(int kind) { return display_ ? display_->GetTextSize(kind) : 0; }

int CTermEmulator::CopyToClipboard(int kind) {
  if (!display_ || !OpenClipboard(view_)) return 0;
  EmptyClipboard();
  HGLOBAL h = display_->ExportText(kind);
  const bool ok = h && SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  return ok ? 1 : 0;
}

int CTermEmulator::SaveText(int kind, const char* fileName) {
  if (!display_ || !fileName) return 0;
  HGLOBAL h = display_->ExportText(kind);
  if (!h) return 0;
  const char* text = static_cast<const char*>(GlobalLock(h));
  FILE* f = text ? fopen(fileName, "wb") : nullptr;
  bool ok = f != nullptr;
  if (f) {
    const size_t n = strnlen(text, GlobalSize(h));
    ok = fwrite(text, 1, n, f) == n;
    ok = fclose(f) == 0 && ok;
  }
  if (text) GlobalUnlock(h);
  GlobalFree(h);
  return ok ? 1 : 0;
}

int CTermEmulator::PasteFromClipboard() {
  if (!OpenClipboard(view_)) return 0;
  HANDLE h = GetClipboardData(CF_TEXT);
  const char* text = h ? static_cast<const char*>(GlobalLock(HGLOBAL(h))) : nullptr;
  if (!text) {
    CloseClipboard();
    return 0;
  }
  const size_t n = strnlen(text, GlobalSize(HGLOBAL(h)));
  std::string copy(text, n);
  GlobalUnlock(HGLOBAL(h));
  CloseClipboard();
  if (connection_)
    for (char c : copy) connection_->SendByte(c);
  return 1;
}

void CTermEmulator::PrintText(int kind) {
  if (print_) print_->PrintText(kind);
}
int CTermEmulator::PrintSetup() { return print_ ? print_->PrinterSetup() : 0; }
// The exported text of the kind as the note of a new mail, through the mail
// client's own send dialog; the binding says when the library is missing.
int CTermEmulator::MailText(int kind) {
  MapiBinding mail;
  if (!mail.Bound() || !display_) return 0;
  HGLOBAL h = display_->ExportText(kind);
  if (!h) return 0;
  const char* text = static_cast<const char*>(GlobalLock(h));
  std::string note = text ? std::string(text, strnlen(text, GlobalSize(h))) : std::string();
  GlobalUnlock(h);
  GlobalFree(h);
  if (!text) return 0;
  if (mail.SendMail("", note.c_str(), nullptr, 0)) return 1;
  // A failed send is said; the user cancelling is not a failure.
  if (mail.LastResult() != MAPI_USER_ABORT) {
    MessageBox(view_, "The mail could not be sent.", "Pelquin Terminal", MB_ICONEXCLAMATION);
  }
  return 0;
}
int CTermEmulator::MailAvailable() { return int(GetProfileInt("Mail", "Mapi", 0)); }

int CTermEmulator::FitToWindow(RECT* rect) {
  if (!display_ || !rect) return 0;
  const int changed = display_->ComputeMetrics(rect);
  display_->ScrollToRow(top_, false);
  return changed;
}

void CTermEmulator::TakePort(GFSERIAL* port) {
  port_ = port;
  if (connection_) connection_->SetPort(port);
}

const unsigned char* CTermEmulator::UpdateStatus() { return connection_ ? connection_->UpdateStatus() : nullptr; }
int CTermEmulator::SetupPortFrom(const unsigned char* block) { return connection_ ? connection_->SetupPort(block) : 100; }
void CTermEmulator::SetDialWindow(HWND dialog) {
  if (connection_) connection_->SetDialWindow(dialog);
}
int CTermEmulator::SendBreak() { return connection_ ? connection_->SendBreak() : 0; }
bool CTermEmulator::HangUp() { return connection_ && connection_->HangUpLine(); }
int CTermEmulator::Dial(char* number, int logon, char dialMethod) {
  return connection_ ? connection_->DialNumber(number, logon, dialMethod) : MCR_ERROR;
}
int CTermEmulator::Answer() { return connection_ ? connection_->AnswerIncoming() : MCR_ERROR; }
void CTermEmulator::OnRing() {
  if (connection_) connection_->OnRing();
}
void CTermEmulator::CancelModemWait() {
  if (connection_) connection_->Cancel();
}
int CTermEmulator::InitModem() { return connection_ ? connection_->InitModem() : MCR_ERROR; }
void CTermEmulator::SetOnline(int flag) {
  if (connection_) connection_->SetOnline(flag);
}
