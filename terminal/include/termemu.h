// The terminal emulators: the TTY base with its cell buffer, scroll-back,
// cursor, tab stops, capture and print capture; the ANSI emulator; the
// VT100 emulator with its VT52 mode.  The view owns one emulator, chosen by
// the connection's terminal type, and forwards its window messages to it.
#pragma once

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQTERMCONFIG;
class CQTERMSETTINGS;
class GFSERIAL;
class CTermDisplay;
class CTermConnection;
class CTermPrint;

// Cell attribute bits.
#define TA_BOLD 0x0001
#define TA_UNDERLINE 0x0002
#define TA_BLINK 0x0004
#define TA_REVERSE 0x0008
#define TA_CONCEALED 0x0040
#define TA_SELECTED 0x0080
#define TA_CONFIGBACK 0x0100

constexpr int kCellBytes = 5;
constexpr int kMaxBufferRows = 100, kMaxBufferCols = 132;
constexpr UINT kBlinkTimer = 500, kRingTimer = 501;

class CTermEmulator {
 public:
  CTermEmulator();
  virtual ~CTermEmulator();
  CTermEmulator(const CTermEmulator&) = delete;
  CTermEmulator& operator=(const CTermEmulator&) = delete;

  // The table of virtual operations, in its order.
  virtual int Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols,
                     int minRows, int minCols, int reconfigure);
  virtual int GetTerminalType();
  virtual void ClearScrollback();
  virtual void ClearScreen();
  virtual void MoveCursorTo(int row, int col);
  virtual void CursorHome();
  virtual void CursorUp(int n);
  virtual void CursorDown(int n);
  virtual void CursorRight(int n);
  virtual void CursorLeft(int n);
  virtual void SetBackgroundColor(int index);
  virtual int SetColors(int fore, int back);
  virtual int SetAttributes(int word);
  virtual int GetAttributes();
  virtual void ReservedA(int, int);
  virtual void ReceiveChar(int ch);
  virtual void ReceiveString(const char* text);
  virtual void UpdateNow();
  virtual void EraseToEndOfLine();
  virtual void EraseToEndOfScreen();
  virtual void EraseFromStartOfScreen();
  virtual void EraseFromStartOfLine();
  virtual void DeleteLines();
  virtual void InsertLines();
  virtual void InsertChars();
  virtual void DeleteChar();
  virtual void ScrollViewBack(int n);
  virtual void ScrollViewForward(int n);
  virtual void ReservedB(int, int, int, int);
  virtual void ShowCursor();
  virtual void HideCursor();
  virtual int IsCursorShown();
  virtual void SetTabStop();
  virtual void ClearTabStop();
  virtual void ResetTabStops();
  virtual void BackTab();
  virtual void Tab();
  virtual void SendString(const char* text);
  virtual void SendChar(int ch);
  virtual void RequestCallLogRecord();
  virtual LRESULT OnCommNotify(WPARAM wParam, LPARAM lParam, int unused);
  virtual void OnPaint();
  virtual void OnTimer(UINT id);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnHScroll(int code, int pos, int, int);
  virtual void OnVScroll(int code, int pos, int, int);
  virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
  virtual void OnFunctionKey(UINT vk, int, int);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnSysChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnLButtonDown(UINT flags, int x, int y);
  virtual void OnMouseMove(UINT flags, int x, int y);
  virtual void OnKillFocus(HWND other, int);
  virtual void OnSetFocus(HWND other, int);
  virtual int OnTermRequest(int code, LPARAM param);
  virtual int DispatchEscape(int final);

  // Received bytes with their count: a NUL byte is skipped, the rest shown.
  virtual void ReceiveBytes(const char* data, size_t n);

  int CaptureControl(int mode, const char* fileName);
  int PrintCaptureControl(int mode, const char* fileName);
  int LearnControl(int mode, const char* fileName);
  long GetTextSize(int kind);
  int CopyToClipboard(int kind);
  int SaveText(int kind, const char* fileName);
  int PasteFromClipboard();
  void PrintText(int kind);
  int PrintSetup();
  int MailText(int kind);
  int MailAvailable();
  int FitToWindow(RECT* rect);
  HWND GetViewWindow() const { return view_; }
  CQTERMCONFIG* GetConfiguration() const { return config_.get(); }
  CTermDisplay* GetDisplay() const { return display_.get(); }
  CTermConnection* GetConnection() const { return connection_.get(); }
  CQTERMSETTINGS* GetSettings() const { return settings_; }
  GFSERIAL* GetPort() const { return port_; }

  // Forwarders to the connection controller.
  const unsigned char* UpdateStatus();
  int SetupPortFrom(const unsigned char* block);
  void SetDialWindow(HWND dialog);
  int SendBreak();
  bool HangUp();
  int Dial(char* number, int logon, char dialMethod);
  int Answer();
  void OnRing();
  void CancelModemWait();
  int InitModem();
  void SetOnline(int flag);

  // The program's port came or went after creation.
  void TakePort(GFSERIAL* port);
  void DropPort() { TakePort(nullptr); }

  // What is sent goes here instead of the port when set (tools, tests).
  void SetSendSink(std::function<void(const char*, size_t)> sink);

  // The buffer, for the display, the exports and tests.
  int BufferRows() const { return bufRows_; }
  int BufferCols() const { return bufCols_; }
  int ScreenRows() const { return scrRows_; }
  int ScreenCols() const { return scrCols_; }
  int ScreenTop() const { return top_; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  int Colors() const { return colors_; }
  // Cell of buffer row r, column c (r, c inside the buffer).
  uint8_t* Cell(int r, int c) {
    return cells_.data() + (size_t((r + base_) % bufRows_) * size_t(bufCols_) + size_t(c)) * kCellBytes;
  }
  const uint8_t* Cell(int r, int c) const {
    return cells_.data() + (size_t((r + base_) % bufRows_) * size_t(bufCols_) + size_t(c)) * kCellBytes;
  }
  bool HasBuffer() const { return !cells_.empty(); }
  int LineCounter() const { return lineCounter_; }
  bool TabStopAt(int col) const { return col >= 0 && col < kMaxBufferCols && (tabs_[col] & 1); }

 protected:
  // Cursor placement with the wrap rules (buffer row, column).
  void Place(int row, int col);
  void WriteCell(int ch);
  void ClearCells(int row, int c1, int c2);  // all bytes 0, columns c1..c2
  void Invalidate(int r1, int c1, int r2, int c2, bool erase);
  virtual void LineFeed();
  int Config(size_t at) const;
  void SetConfig(size_t at, int value);
  void Resize(int rows, int cols);
  void SendText(const char* text, bool record = false);  // through the controller, no echo
  // A key's sequence: sent and, while learning, recorded.
  void SendKeys(const char* text) { SendText(text, true); }

  HWND view_ = nullptr;
  CQTERMSETTINGS* settings_ = nullptr;
  GFSERIAL* port_ = nullptr;
  std::vector<uint8_t> cells_;
  int base_ = 0;  // physical row of buffer row 0: scrolling the buffer moves no memory
  int lineCounter_ = 0;
  int row_ = 0, col_ = 0;
  uint8_t tabs_[kMaxBufferCols] = {};
  int tabWidth_ = 8;
  int bufRows_ = 25, bufCols_ = 80;
  int scrRows_ = 25, scrCols_ = 80;
  int top_ = 0;
  std::unique_ptr<CQTERMCONFIG> config_;
  std::unique_ptr<CTermDisplay> display_;
  std::unique_ptr<CTermPrint> print_;
  std::unique_ptr<CTermConnection> connection_;
  uint8_t colors_ = 7;
  int attributes_ = 0;
  FILE* capture_ = nullptr;
  FILE* printCapture_ = nullptr;
  std::string printCaptureName_;
  bool cursorShown_ = false;
  // The VT100 wraps a character written in the last column only when the
  // next one comes.
  bool deferWrap_ = false;
  bool wrapPending_ = false;
  std::function<void(const char*, size_t)> sink_;
  bool sinkSet_ = false;
};

class CAnsiEmulator : public CTermEmulator {
 public:
  CAnsiEmulator();
  int Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols, int minRows,
             int minCols, int reconfigure) override;
  int GetTerminalType() override { return 1; }
  void ReceiveChar(int ch) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  int DispatchEscape(int final) override;

 protected:
  // The n-th parameter (from 0) of the sequence, or def.
  int Param(int n, int def) const;
  int ParamCount() const;
  void Colours();
  void Report(int row, int col);

  int inSequence_ = 0;
  char seq_[256] = {};
  int seqLen_ = 0;
  int savedRow_ = 0, savedCol_ = 0;
  int savedAttributes_ = 0;
  // Parameters of any length, 0 counting as 1 (the VT100's reading).
  bool vtParams_ = false;
  // The foreground a reset of the colours goes back to; -1: TextColorOut.
  int resetFore_ = -1;
};

// The chat terminal: received text in one colour, typed text in another.
class CChatEmulator : public CAnsiEmulator {
 public:
  int Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols, int minRows,
             int minCols, int reconfigure) override;
  int GetTerminalType() override { return 4; }
  void ReceiveString(const char* text) override;
  void ReceiveBytes(const char* data, size_t n) override;
  void SendString(const char* text) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;

 private:
  void Local();
};

class CVT100Emulator : public CAnsiEmulator {
 public:
  CVT100Emulator();
  int Create(HWND view, HFONT font, CQTERMSETTINGS* settings, GFSERIAL* port, int rows, int cols, int minRows,
             int minCols, int reconfigure) override;
  int GetTerminalType() override { return 2; }
  void ReceiveChar(int ch) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnFunctionKey(UINT vk, int, int) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  int DispatchEscape(int final) override;

  int AnsiMode() const { return ansiMode_; }
  int KeypadMode() const { return keypadMode_; }

 private:
  void Control(int ch);
  void Print(int ch);
  void SetModes(bool on);
  void LineFeed() override;
  void ReverseIndex();
  // Moves the rows of the scrolling region by one, up or down.
  void ScrollRegion(bool up);
  bool FullRegion() const { return marginTop_ == 0 && marginBottom_ >= scrRows_ - 1; }

  int marginTop_ = 0, marginBottom_ = 1000;  // screen rows of the scrolling region

  int ansiMode_ = 1;
  int cursorKeyMode_ = 0;
  int originMode_ = 0;
  int autoWrap_ = 1;
  int newlineMode_ = 0;
  int keypadMode_ = 0;
  int keyHandled_ = 0;
  uint8_t g0_ = 0, g1_ = 0;
  int activeSet_ = 0;
};

// A new emulator for a terminal type (0 TTY, 1 and 3 ANSI, 2 VT100, 4 chat).
std::unique_ptr<CTermEmulator> MakeEmulator(int type);

// The palette of the terminal's colour indexes.
COLORREF TermPalette(int index);
