// What follows a received fax: the notices (sound, beep, wait cursor, the
// "Fax Just In ..." dialog) and the actions (forwarding through the OutBox,
// the viewer, printing on the received-fax printer, conversion to text).
// The line controller's job end makes one notifier and one forwarder per
// received fax and deletes them when the actions are done.
#pragma once

#include <cstdint>
#include <ctime>

#include "afxwin.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "lookfeeldlg.h"

class COutBoxScheduler;

// Busy-waits on the tick clock; no messages are processed meanwhile.
void BusyWait(int seconds);

class CFaxNotifier {
 public:
  explicit CFaxNotifier(LOGRECORDFRAME* record);

  void Beep();
  // Plays the received-fax sound (long-string item 34) when the file exists;
  // returns when the sound has ended.
  void PlaySound();
  // The program's wait cursor for one second.
  void ShowWaitCursor();
  // The "Fax Just In ..." notice, modal over the main window; it closes by
  // itself after 20 seconds.
  void ShowFaxJustIn();

  LOGRECORDFRAME* record;  // not owned
  CQSETUPPROFILE profile;
};

class CFaxJustInDlg : public CLookFeelDialog {
 public:
  enum { IDD = 80 };
  CFaxJustInDlg(CWnd* parent, LOGRECORDFRAME* record, WORD seconds);

  BOOL OnInitDialog() override;
  void OnOK() override;

  HICON icon = nullptr;
  WORD seconds = 0;          // closes by itself after these; 0 never
  LOGRECORDFRAME* record;    // not owned

 protected:
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT id);
  DECLARE_MESSAGE_MAP()
};

// One page as the image library decoded it, for printing.
struct FAXPAGEINFO {
  int16_t kind = 0;
  int16_t width = 0;
  int16_t height = 0;
  int bitmap = 0;  // handle of the image library
};

// A fax or image file opened through the image library (loaded by the
// caller), decoded one page at a time.
class CFaxImageFile : public CObject {
 public:
  explicit CFaxImageFile(HINSTANCE library);
  ~CFaxImageFile() override;

  // Non-zero when the file opened and has at least one page.
  int16_t Open(const char* path);
  void Close();
  // 1 when page (from 1) is decoded into `bitmap`, else 0 after a message.
  int16_t DecodePage(int page);
  virtual void ReleasePage();

  FAXPAGEINFO PageInfo() const { return FAXPAGEINFO{kind, width, height, bitmap}; }

  HINSTANCE library;
  CFile file;
  char fileName[260] = {};
  int16_t pageCount = 0;
  int bitmap = 0;
  int16_t bitmapHeld = 0;
  HGLOBAL infoHandle = nullptr;
  int16_t kind = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t bitsPerPixel = 0;

 private:
  bool isOpen = false;
};

// The printed size of a page of kind, imageWidth x imageHeight, on a
// printable area of pageWidth x pageHeight device units.
SIZE FaxPrintedSize(int kind, int imageWidth, int imageHeight, int pageWidth, int pageHeight);

// Prints a decoded page scaled to the page of dc; 0 = printed.
int PrintPage(HINSTANCE library, const FAXPAGEINFO& page, HDC dc, int state);

class CFaxForwarder {
 public:
  // The scheduler is the main frame's (not owned); with none the forwarder
  // keeps one of its own.
  CFaxForwarder(LOGRECORDFRAME* record, COutBoxScheduler* scheduler);
  ~CFaxForwarder();
  CFaxForwarder(const CFaxForwarder&) = delete;
  CFaxForwarder& operator=(const CFaxForwarder&) = delete;

  // 1 when the received fax was added to a stored forwarding record; 0 when
  // the sender rule excludes it or the record could not be stored.  On 1 the
  // received record holds the forward's shared key at +114 (both name the
  // same fax file); the caller writes the received record back.
  int16_t Forward();
  // 0 when the viewer was started with the fax file as its one argument.
  int16_t ViewFax();
  // 1 when every page of the fax was printed on the received-fax printer.
  int16_t PrintFax();
  // 1 when the OCR library converted the fax to text.
  int16_t ConvertFax();

  // The received-fax printer's device context (0 when none opens).
  HDC CreatePrinterDC();

  // On the hour after time; past 23 the date becomes tomorrow's.
  static void NextHour(struct tm* time, const struct tm* tomorrow);
  // The send time of a new forwarding record: now moved by the rule of
  // numeric item 37 (1 interval, 2 daily; else unchanged).
  static void ForwardTime(struct tm* t, const struct tm* tomorrow, unsigned long when,
                          unsigned long interval, const char* dailyTime);

  LOGRECORDFRAME* record;        // not owned
  CQSETUPPROFILE profile;
  COutBoxScheduler* scheduler;   // not owned unless ownScheduler

 private:
  COutBoxScheduler* ownScheduler = nullptr;
};

// The device-mode block of the received-fax printer: the device's name,
// orientation, paper size and source from the profile (numeric items 32-34).
constexpr size_t kPrinterDevModeSize = 68;
void FillPrinterDevMode(uint8_t* block, const char* device, CQSETUPPROFILE& profile);

// The OCR parameter block handed to the OCR library.
constexpr size_t kFaxOcrBlockSize = 1102;
// Fills block (kFaxOcrBlockSize bytes) from the profile; every byte not set is 0.
void FillOcrBlock(uint8_t* block, CQSETUPPROFILE& profile);
