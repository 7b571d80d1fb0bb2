#include "termdisplay.h"

#include "kxtset1.h"
#include "termemu.h"

#include <algorithm>
#include <cstring>

CTermDisplay::CTermDisplay(CTermEmulator* emulator) : emulator_(emulator) {}

CTermDisplay::~CTermDisplay() {
  HideCaret();
  if (font_ && ownFont_) DeleteObject(font_);
}

void CTermDisplay::ClientSize(int* w, int* h) const {
  if (view_) {
    RECT r;
    GetClientRect(view_, &r);
    *w = r.right - r.left;
    *h = r.bottom - r.top;
  } else {
    *w = scrCols_ * cellW_;
    *h = scrRows_ * cellH_;
  }
}

int CTermDisplay::LastVisibleRow() const {
  int w, h;
  ClientSize(&w, &h);
  return firstRow_ + h / std::max(cellH_, 1);
}
int CTermDisplay::LastVisibleCol() const {
  int w, h;
  ClientSize(&w, &h);
  return firstCol_ + w / std::max(cellW_, 1);
}
int CTermDisplay::VisibleRows() const { return LastVisibleRow() - firstRow_; }

int CTermDisplay::Initialize(HWND view, HFONT font, int bufRows, int bufCols, int scrRows, int scrCols,
                             CQTERMCONFIG* config, int reconfigure) {
  if (font) {
    if (font_ && ownFont_ && font_ != font) DeleteObject(font_);
    font_ = font;
    ownFont_ = true;
  }
  scrRows_ = scrRows;
  scrCols_ = scrCols;
  bufRows_ = bufRows;
  bufCols_ = bufCols;
  if (!reconfigure) {
    view_ = view;
    config_ = config;
  }
  if (!font && config_) config_->Set(termcfg::AutoFontAt, 1);
  RECT r = {0, 0, scrCols_ * cellW_, scrRows_ * cellH_};
  if (view_) {
    HWND parent = GetParent(view_);
    GetClientRect(parent ? parent : view_, &r);
  }
  ComputeMetrics(&r);
  return 1;
}

int CTermDisplay::ComputeMetrics(RECT* rect) {
  const bool autoFont = config_ && config_->Get(termcfg::AutoFontAt);
  if (autoFont) {
    cellW_ = std::max(4, int(rect->right - rect->left) / std::max(scrCols_, 1));
    cellH_ = std::max(4, int(rect->bottom - rect->top) / std::max(scrRows_, 1));
    if (view_) {
      HFONT f = CreateFont(-cellH_, cellW_, 0, 0, 400, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                           nullptr);
      if (f) {
        if (font_ && ownFont_) DeleteObject(font_);
        font_ = f;
        ownFont_ = true;
      }
    }
  }
  if (view_ && font_) {
    HDC dc = GetDC(view_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRIC tm;
    if (GetTextMetrics(dc, &tm)) {
      if (!autoFont) {
        cellW_ = std::max(1, int(tm.tmAveCharWidth));
        cellH_ = std::max(1, int(tm.tmHeight + tm.tmExternalLeading));
      }
    }
    SelectObject(dc, old);
    ReleaseDC(view_, dc);
  }
  if (view_) {
    SetScrollRange(view_, SB_HORZ, 0, cellW_ * bufCols_, TRUE);
    SetScrollRange(view_, SB_VERT, 0, cellH_ * bufRows_, TRUE);
    SetScrollPos(view_, SB_VERT, firstRow_ * cellH_, TRUE);
    SetScrollPos(view_, SB_HORZ, firstCol_ * cellW_, TRUE);
  }
  if (caretShown_) {
    HideCaret();
    ShowCaret();
  }
  if (autoFont) {
    *rect = RECT{0, 0, cellW_ * scrCols_, cellH_ * scrRows_};
    return 1;
  }
  return 0;
}

void CTermDisplay::ScrollToRow(int row, bool limited) {
  if ((limited && row > extent_) || row < 0 || row > bufRows_) return;
  const int old = firstRow_;
  firstRow_ = row;
  if (view_ && old != row) {
    InvalidateRect(view_, nullptr, TRUE);
    SetScrollPos(view_, SB_VERT, row * cellH_, TRUE);
  }
}

void CTermDisplay::ScrollToColumn(int col, bool limited) {
  if (limited && col > bufCols_) return;
  if (col < 0 || col == firstCol_) return;
  if (col > firstCol_ && LastVisibleCol() - firstCol_ + col > bufCols_) return;
  firstCol_ = col;
  if (view_) {
    InvalidateRect(view_, nullptr, TRUE);
    SetScrollPos(view_, SB_HORZ, col * cellW_, TRUE);
  }
}

void CTermDisplay::BufferScrolled(int n) {
  firstRow_ = std::max(firstRow_ - n, 0);
  extent_ = std::max(extent_ - n, 0);
  anchor_ = std::max(anchor_ - n, 0);
  current_ = std::max(current_ - n, 0);
  if (view_) InvalidateRect(view_, nullptr, TRUE);
}

void CTermDisplay::SetCursor(int row, int col) {
  const int visible = VisibleRows();
  if (row > LastVisibleRow() - 1) ScrollToRow(std::max(row - visible + 1, 0), false);
  if (view_) InvalidateCells(curRow_, curCol_, curRow_, curCol_, false);
  curRow_ = row;
  curCol_ = col;
  if (extent_ < firstRow_) extent_ = firstRow_;
  if (extent_ < emulator_->ScreenTop()) extent_ = emulator_->ScreenTop();
  if (widest_ < col) widest_ = col;
  if (view_) {
    InvalidateCells(row, col, row, col, true);
    if (caretShown_) SetCaretPos((col - firstCol_) * cellW_, (row - firstRow_) * cellH_);
  }
}

void CTermDisplay::InvalidateCells(int r1, int c1, int r2, int c2, bool erase) {
  if (!view_) return;
  RECT r = {(c1 - firstCol_) * cellW_, (r1 - firstRow_) * cellH_, (c2 - firstCol_ + 1) * cellW_,
            (r2 - firstRow_ + 1) * cellH_};
  InvalidateRect(view_, &r, erase ? TRUE : FALSE);
}

void CTermDisplay::DrawRun(HDC dc, int i, int j, int row, int col, int n) {
  const uint8_t* cell = emulator_->Cell(row, col);
  if (cell[0] == 0) return;
  char text[kMaxBufferCols + 1];
  for (int k = 0; k < n; ++k) {
    const uint8_t ch = emulator_->Cell(row, col + k)[0];
    text[k] = char(ch ? ch : ' ');
  }
  const int attr = cell[3] | (cell[4] << 8);
  const int fore = cell[2] & 15, back = cell[2] >> 4;
  const int configured = config_ ? config_->Get(termcfg::BackGroundColorAt) : 0;
  const bool blinkHidden = (attr & TA_BLINK) && !blinkPhase_;
  COLORREF fill = TermPalette(back);
  if (attr & TA_SELECTED) fill = TermPalette(8);
  else if (blinkHidden || (attr & TA_CONFIGBACK)) fill = TermPalette(configured);
  const int x = j * cellW_, y = i * cellH_;
  HPEN pen = CreatePen(PS_SOLID, 1, fill);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
  Rectangle(dc, x, y, x + n * cellW_ + 1, y + cellH_ + 1);
  if (!(attr & TA_CONCEALED) && !blinkHidden) {
    SetTextColor(dc, TermPalette(fore));
    TextOut(dc, x, y, text, n);
    if (attr & TA_UNDERLINE) {
      MoveTo(dc, x, y + cellH_ - 1);
      LineTo(dc, x + n * cellW_, y + cellH_ - 1);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteObject(brush);
}

void CTermDisplay::Paint() {
  if (!view_) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(view_, &ps);
  if (!painting_ || !dc) {
    EndPaint(view_, &ps);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  const int r1 = std::max(int(ps.rcPaint.top) / cellH_, 0);
  const int r2 = (int(ps.rcPaint.bottom) - 1) / cellH_;
  const int c1 = std::max(int(ps.rcPaint.left) / cellW_, 0);
  const int c2 = std::min((int(ps.rcPaint.right) - 1) / cellW_, bufCols_ - 1 - firstCol_);
  for (int i = r1; i <= r2; ++i) {
    const int row = firstRow_ + i;
    if (row < 0 || row >= bufRows_) continue;
    int j = c1;
    while (j <= c2) {
      const int col = firstCol_ + j;
      // One run: equal colours and attributes up to an empty cell.
      const uint8_t* k = emulator_->Cell(row, col);
      int n = 1;
      while (j + n <= c2 && k[0] != 0) {
        const uint8_t* next = emulator_->Cell(row, col + n);
        if (next[0] == 0 || next[2] != k[2] || next[3] != k[3] || next[4] != k[4]) break;
        ++n;
      }
      DrawRun(dc, i, j, row, col, n);
      j += n;
    }
  }
  EndPaint(view_, &ps);
  if (caretShown_) SetCaretPos((curCol_ - firstCol_) * cellW_, (curRow_ - firstRow_) * cellH_);
}

void CTermDisplay::BlinkStep() {
  const int last = std::min(LastVisibleRow(), bufRows_);
  const int lastCol = std::min(LastVisibleCol(), bufCols_ - 1);
  for (int r = std::max(firstRow_, 0); r < last; ++r)
    for (int c = firstCol_; c <= lastCol; ++c) {
      const uint8_t* p = emulator_->Cell(r, c);
      if ((p[3] | (p[4] << 8)) & TA_BLINK) InvalidateCells(r, c, r, c, false);
    }
  blinkPhase_ = !blinkPhase_;
  if (view_) UpdateWindow(view_);
}

void CTermDisplay::ShowCaret() {
  if (caretShown_) return;
  int width = config_ ? config_->Get(termcfg::CursorWidthAt) : 2;
  if (width > cellW_ && config_) {
    width = cellW_;
    config_->Set(termcfg::CursorWidthAt, width);
  }
  caretShown_ = 1;
  if (view_) {
    CreateCaret(view_, nullptr, width, cellH_);
    ::ShowCaret(view_);
  }
  SetCursor(curRow_, curCol_);
}

void CTermDisplay::HideCaret() {
  if (!caretShown_) return;
  caretShown_ = 0;
  if (view_) {
    ::HideCaret(view_);
    DestroyCaret();
  }
}

void CTermDisplay::ClearSelectedBits() {
  for (int r = 0; r < bufRows_; ++r)
    for (int c = 0; c < bufCols_; ++c) emulator_->Cell(r, c)[3] &= uint8_t(~TA_SELECTED);
}

void CTermDisplay::BeginSelection(int flag, int y) {
  if (flag == 1 && !selecting_) {
    ClearSelectedBits();
    InvalidateCells(std::min(anchor_, current_), 0, std::max(anchor_, current_), bufCols_ - 1, false);
    anchor_ = current_ = std::clamp(firstRow_ + std::max(y, 0) / cellH_, 0, bufRows_);
  }
  selecting_ = flag;
}

void CTermDisplay::ExtendSelection(int y) {
  if (!selecting_) return;
  int w, h;
  ClientSize(&w, &h);
  if (y < 2 * cellH_) ScrollToRow(firstRow_ - 1, true);
  else if (y >= h - 2 * cellH_) ScrollToRow(firstRow_ + 1, true);
  current_ = std::min(firstRow_ + std::max(y, 0) / cellH_, bufRows_);
  ClearSelectedBits();
  for (int r = std::min(anchor_, current_); r < std::max(anchor_, current_) && r < bufRows_; ++r)
    for (int c = 0; c < bufCols_; ++c) emulator_->Cell(r, c)[3] |= uint8_t(TA_SELECTED);
  if (view_) InvalidateRect(view_, nullptr, FALSE);
}

long CTermDisplay::GetTextSize(int kind) {
  const long width = bufCols_ + 2;
  const int last = std::min(LastVisibleRow(), bufRows_);
  switch (kind) {
    case 0: {
      const int lo = std::min(anchor_, current_), hi = std::max(anchor_, current_);
      return lo < hi ? width * (hi - lo + 1) : 0;
    }
    case 1: return width * std::max(last - firstRow_, 0);
    case 2: return width * last;
    default: return 0;
  }
}

HGLOBAL CTermDisplay::ExportText(int kind) {
  const long size = GetTextSize(kind);
  if (size <= 0) return nullptr;
  int from = 0, to = 0;
  const int last = std::min(LastVisibleRow(), bufRows_);
  if (kind == 0) {
    from = std::min(anchor_, current_);
    to = std::min(std::max(anchor_, current_), bufRows_);
  } else if (kind == 1) {
    from = firstRow_;
    to = last;
  } else {
    to = last;
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(size + 1));
  char* out = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (!out) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  long at = 0;
  for (int r = std::max(from, 0); r < to; ++r) {
    int lastCol = bufCols_ - 1;
    while (lastCol > 0 && emulator_->Cell(r, lastCol)[0] == 0) --lastCol;
    for (int c = 0; c <= lastCol && at < size - 2; ++c) {
      const uint8_t ch = emulator_->Cell(r, c)[0];
      out[at++] = char(ch ? ch : ' ');
    }
    if (at + 2 <= size) {
      out[at++] = '\r';
      out[at++] = '\n';
    }
  }
  out[at] = 0;
  GlobalUnlock(h);
  export_ = h;
  return h;
}

void CTermDisplay::SetViewBackground(int index) {
  if (!view_) return;
  HBRUSH brush = CreateSolidBrush(TermPalette(index));
  const LONG old = SetClassLong(view_, GCW_HBRBACKGROUND, LONG(HandleValue(brush)));
  // The class keeps one brush: the one it had goes, unless a stock one.
  if (old) DeleteObject(HandleFromValue<HBRUSH>(UINT(old)));
}
