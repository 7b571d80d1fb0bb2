// The terminal display: draws the emulator's cells in the view window with a
// fixed-pitch OEM font and the 16-colour palette, keeps the scroll position,
// blinks, shows the cursor as a caret, keeps the row selection and exports
// text.  Without a view window it keeps its positions and draws nothing.
#pragma once

#include "windows.h"

class CTermEmulator;
class CQTERMCONFIG;

class CTermDisplay {
 public:
  explicit CTermDisplay(CTermEmulator* emulator);
  ~CTermDisplay();
  CTermDisplay(const CTermDisplay&) = delete;
  CTermDisplay& operator=(const CTermDisplay&) = delete;

  int Initialize(HWND view, HFONT font, int bufRows, int bufCols, int scrRows, int scrCols, CQTERMCONFIG* config,
                 int reconfigure);
  int ComputeMetrics(RECT* rect);
  void ScrollToRow(int row, bool limited);
  void ScrollToColumn(int col, bool limited);
  void SetCursor(int row, int col);
  void Paint();
  void BlinkStep();
  void ShowCaret();
  void HideCaret();
  int IsCaretShown() const { return caretShown_; }
  void InvalidateCells(int r1, int c1, int r2, int c2, bool erase);
  void BeginSelection(int flag, int y);
  void ExtendSelection(int y);
  long GetTextSize(int kind);
  HGLOBAL ExportText(int kind);
  void SetViewBackground(int index);
  void OnSize(UINT, int, int) {}
  // The buffer scrolled up by n rows (the view's contents follow).
  void BufferScrolled(int n);

  int FirstRow() const { return firstRow_; }
  int FirstCol() const { return firstCol_; }
  int ScrollExtent() const { return extent_; }
  void SetScrollExtent(int v) { extent_ = v; }
  int WidestCol() const { return widest_; }
  void SetWidestCol(int v) { widest_ = v; }
  int BufferColumns() const { return bufCols_; }
  int CellHeight() const { return cellH_; }
  int CellWidth() const { return cellW_; }
  int LastVisibleRow() const;
  int LastVisibleCol() const;
  int VisibleRows() const;
  int SelectionAnchor() const { return anchor_; }
  int SelectionCurrent() const { return current_; }
  void SetPainting(int on) { painting_ = on; }

 private:
  void DrawRun(HDC dc, int i, int j, int row, int col, int n);
  void ClientSize(int* w, int* h) const;
  void ClearSelectedBits();

  int bufRows_ = 25, bufCols_ = 80, scrRows_ = 25, scrCols_ = 80;
  int curRow_ = 0, curCol_ = 0;
  int extent_ = 0, widest_ = 0;
  int firstRow_ = 0, firstCol_ = 0;
  int cellH_ = 16, cellW_ = 8;
  int painting_ = 1;
  int caretShown_ = 0;
  int blinkPhase_ = 1;
  HGLOBAL export_ = nullptr;
  int selecting_ = 0;
  int anchor_ = 0, current_ = 0;
  HWND view_ = nullptr;
  HFONT font_ = nullptr;
  bool ownFont_ = false;
  CQTERMCONFIG* config_ = nullptr;
  CTermEmulator* emulator_;
};
