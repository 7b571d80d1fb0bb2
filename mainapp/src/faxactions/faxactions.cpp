/*
 * Gives the fax notifier, notice dialog, image file and forwarder bodies that do almost nothing:
 * the work methods return at once, with a fixed value where one is due, and the dialog's
 * OnInitDialog() and OnOK() pass straight to the base class. DecodePage() answers 0 and
 * PrintPage() 1, which both read as failure, so no page counts as printed. The forwarder keeps the
 * scheduler it is given and creates none. convert.cpp, forward.cpp, notice.cpp and print.cpp
 * define the same functions, so a program links either this set or theirs.
 */
#include "faxactions.h"
#include "outbox.h"

void BusyWait(int) {}
CFaxNotifier::CFaxNotifier(LOGRECORDFRAME* r) : record(r) {}
void CFaxNotifier::Beep() {}
void CFaxNotifier::PlaySound() {}
void CFaxNotifier::ShowWaitCursor() {}
void CFaxNotifier::ShowFaxJustIn() {}

BEGIN_MESSAGE_MAP(CFaxJustInDlg, CLookFeelDialog)
END_MESSAGE_MAP()
CFaxJustInDlg::CFaxJustInDlg(CWnd* parent, LOGRECORDFRAME* r, WORD s)
    : CLookFeelDialog(IDD, parent, 1, PlaceOnParent), seconds(s), record(r) {}
BOOL CFaxJustInDlg::OnInitDialog() { return CLookFeelDialog::OnInitDialog(); }
void CFaxJustInDlg::OnOK() { CLookFeelDialog::OnOK(); }
void CFaxJustInDlg::OnPaint() {}
void CFaxJustInDlg::OnTimer(UINT_PTR) {}

CFaxImageFile::CFaxImageFile(HINSTANCE l) : library(l) {}
CFaxImageFile::~CFaxImageFile() {}
int16_t CFaxImageFile::Open(const char*) { return 0; }
void CFaxImageFile::Close() {}
int16_t CFaxImageFile::DecodePage(int) { return 0; }
void CFaxImageFile::ReleasePage() {}
SIZE FaxPrintedSize(int, int, int, int, int) { return SIZE{0, 0}; }
int PrintPage(HINSTANCE, const FAXPAGEINFO&, HDC, int) { return 1; }

CFaxForwarder::CFaxForwarder(LOGRECORDFRAME* r, COutBoxScheduler* s) : record(r), scheduler(s) {}
CFaxForwarder::~CFaxForwarder() { delete ownScheduler; }
int16_t CFaxForwarder::Forward() { return 0; }
int16_t CFaxForwarder::ViewFax() { return 1; }
int16_t CFaxForwarder::PrintFax() { return 0; }
int16_t CFaxForwarder::ConvertFax() { return 0; }
HDC CFaxForwarder::CreatePrinterDC() { return nullptr; }
void CFaxForwarder::NextHour(struct tm*, const struct tm*) {}
void CFaxForwarder::ForwardTime(struct tm*, const struct tm*, unsigned long, unsigned long, const char*) {}
void FillOcrBlock(uint8_t*, CQSETUPPROFILE&) {}
