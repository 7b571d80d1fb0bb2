// The line controller: its window, blocks, the fax engine and the send and
// receive events the engine reports.
#include "linecontroller.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "deskrail.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxloc1.h"
#include "mainapp.h"
#include "modemcall.h"
#include "outbox.h"
#include "pqmessages.h"

namespace {

// Timers of the panes' duration clocks.
constexpr UINT kSendClock = 200;
// Receive event 6 starts this clock, and events 7 and 33 stop it.
constexpr UINT kReceiveClock = 300;

long Now() { return long(PelquinTime()); }

// Entries of the transfer library.
using InitXferFn = int (*)();
using ConvertBatchFn = int (*)(void*);
using DeInitXferFn = int (*)();

}  // namespace

FaxSpeed FaxSpeedOfCode(int code) {
  // The string of each speed is the one that reads as its rate, so the
  // Connection field always agrees with the rate stored in the record.
  switch (code) {
    case 0: return {2400, 509};
    case 1: return {4800, 510};
    case 2: return {7200, 511};
    case 4: return {12000, 513};
    case 5: return {14400, 514};
    case 6: return {28800, 0};
    // Code 3 and unknown codes count as 9600. Code 6 above has string 0, meaning no string, and
    // ShowConnection then prints the rate itself.
    default: return {9600, 512};
  }
}

// ---- Blocks -------------------------------------------------------------------------

bool LineBlock::Allocate(size_t bytes) {
  // The fax engine is given the handle of such a block, while this program works through data. The
  // lock is held until Free, so data stays valid for the life of the block.
  handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(bytes));
  if (!handle) return false;
  data = static_cast<uint8_t*>(GlobalLock(handle));
  // A block that cannot be locked is given back at once, so handle and data are either both set or
  // both null.
  if (!data) {
    GlobalFree(handle);
    handle = nullptr;
    return false;
  }
  size = bytes;
  Zero();
  return true;
}

// May be called on a block that was not allocated or is already freed, because the handle is
// cleared here. SetUp and the destructor rely on that.
void LineBlock::Free() {
  if (handle) {
    GlobalUnlock(handle);
    GlobalFree(handle);
  }
  handle = nullptr;
  data = nullptr;
  size = 0;
}

void LineBlock::Zero() {
  if (data) std::memset(data, 0, size);
}

// ---- Window and set-up -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLineController, CWnd)
  ON_MESSAGE(WM_PQ_SENDFAXEVENT, OnSendFaxEvent)
  ON_MESSAGE(WM_PQ_RECVFAXEVENT, OnReceiveFaxEvent)
  ON_MESSAGE(WM_PQ_XFEREVENT, OnXferEvent)
  ON_MESSAGE(WM_PQ_HOSTEVENT, OnHostEvent)
  ON_MESSAGE(WM_PQ_MAINNOTIFY, OnMainNotify)
  ON_MESSAGE(WM_COMMNOTIFY, OnCommNotify)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CLineController::CLineController(int number) : lineNumber(number) {
  jobRecord.Clear();
  sendRecord.Clear();
  Create(nullptr, PQ_LINE_TITLE, 0, CFrameWnd::rectDefault, CWnd::GetDesktopWindow(), 0);
  // FillSetupBlock passes this handle to the fax engine.
  selfWindow = m_hWnd;
  CreateMonitor();
}

// Takes things down in order of use: the script program is told first, the objects that hold
// pointers to others go before those others, and the blocks and the window go last.
CLineController::~CLineController() {
  scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  if (scriptWindow) ::PostMessage(scriptWindow, WM_PQ_SCRIPTCMD, 4, 0);
  if (ringTimerRunning && m_hWnd) ::KillTimer(m_hWnd, 101);
  ringTimerRunning = false;
  // The handle of the list box is in the job block, so this must run before job.Free().
  DestroyFaxList();
  // The host object holds copies of the port and modem handler pointers, so it goes before both.
  delete host;
  host = nullptr;
  // The port goes before its handler and lights, as ReleasePort does.
  delete port;
  port = nullptr;
  delete modemHandler;
  modemHandler = nullptr;
  delete monitor;
  monitor = nullptr;
  connect.Free();
  setup.Free();
  job.Free();
  receive.Free();
  if (m_hWnd) DestroyWindow();
}

// Returns 1 when the line is ready, or 0 if a block could not be allocated. In that case the
// blocks already made are freed, so the line does not stay half set up.
int CLineController::SetUp(COutBoxScheduler* frameScheduler, HWND bar, CDeskrailView* const* givenPanes) {
  if (!connect.Allocate(kConnectBlockSize) || !setup.Allocate(kSetupBlockSize) || !job.Allocate(kJobBlockSize) ||
      !receive.Allocate(kReceiveBlockSize)) {
    connect.Free();
    setup.Free();
    job.Free();
    receive.Free();
    return 0;
  }
  const unsigned long faxClass = profile.GETPROFILE((ESETUPNUMITEMS)164);
  le::Put16(setup.data, lineblk::SetupFaxClassAt, uint16_t(faxClass));
  // A fax class of 0 turns fax off for this line, and both job starters then return LINE_NOFAX.
  if (faxClass == 0) faxEnabled = 0;

  CMainApp* app = PqMainApp();
  // The given panes win, then those of the application. A pane may end up null, and the event
  // handlers return early for it.
  for (int i = 0; i < 6; ++i) panes[i] = givenPanes ? givenPanes[i] : app ? app->panes[i] : nullptr;
  generalPane = panes[0];
  sendPane = panes[1];
  receivePane = panes[2];
  hostPane = panes[3];
  // The batch pane gets its idle state first, then the single-file pane,
  // which stays the transfer pane until a transfer says otherwise.
  transferPane = panes[5];
  // The handlers are called directly with event 1, so each pane shows its idle state before SetUp
  // returns. This must follow the pane assignments above.
  OnSendFaxEvent(1, 0);
  OnReceiveFaxEvent(1, 0);
  OnXferEvent(1, 0);
  OnHostEvent(1, 0);
  OnMainNotify(1, 0);
  transferPane = panes[4];
  OnXferEvent(1, 0);

  scheduler = frameScheduler;
  monitorBar = bar;
  RefreshNewFaxCounter();
  return 1;
}

void CLineController::ForgetPane(const CDeskrailView* pane) {
  for (CDeskrailView** p : {&generalPane, &sendPane, &receivePane, &hostPane, &transferPane})
    if (*p == pane) *p = nullptr;
  for (auto& p : panes)
    if (p == pane) p = nullptr;
}

void CLineController::ShowLinePane(int index) {
  if (CMainApp* app = PqMainApp()) app->ShowPane(index);
}

// ---- The fax engine ------------------------------------------------------------------

int CLineController::StartFaxEngine(HINSTANCE* started) {
  if (started) *started = nullptr;
  const unsigned long faxClass = profile.GETPROFILE((ESETUPNUMITEMS)164);
  if (faxClass == 0) return 2;
  const int item = faxClass == 1 ? 13 : faxClass == 4 ? 19 : 14;
  char program[MAX_PATH] = "";
  profile.GETPROFILE((ESETUPLONGSTRITEMS)item, program, sizeof program);
  return ExecProgram(program, nullptr, SW_SHOWNA, started);
}

// Looks the engine up by title at each call and stores the result, even when it is null. Callers
// use faxEngineWindow right after a true result, so they do not work with the handle of an engine
// that has closed.
bool CLineController::FindFaxEngine() {
  faxEngineWindow = ::FindWindow(nullptr, PQ_FAXENGINE_TITLE);
  return faxEngineWindow != nullptr;
}

void CLineController::ShutDownFaxEngine() {
  if (FindFaxEngine()) {
    ::PostMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_SHUTDOWN, 0);
    KXSLEEP(2);
  }
}

// Fills the block the engine reads before a job. The parameter send selects the pair of speeds,
// and everything else comes out the same for both directions.
void CLineController::FillSetupBlock(bool send) {
  if (!setup.data) return;
  uint8_t* b = setup.data;
  // Zeroing removes the values of the last job, and also the fax class that SetUp wrote, which is
  // why the class is written again below.
  setup.Zero();
  // The window field has 16 bits, so only the low part of the handle is stored, while the
  // monitor's field has room for 32.
  le::Put16(b, lineblk::SetupWindowAt, uint16_t(uintptr_t(selfWindow)));
  le::Put32(b, lineblk::SetupMonitorAt, monitor ? uint32_t(uintptr_t(monitor->WINDOW())) : 0);
  le::Put16(b, lineblk::SetupEngineParamAt, uint16_t(profile.GETPROFILE(ENUM_FAXENGINEPARAM)));
  le::Put16(b, lineblk::SetupFaxClassAt, uint16_t(profile.GETPROFILE((ESETUPNUMITEMS)164)));
  char flow[40] = "";
  profile.GETPROFILE((ESETUPSHORTSTRITEMS)147, flow, sizeof flow);
  le::Put16(b, lineblk::SetupFlowAt, uint16_t(STRINGTOFLOWCONTROLS(flow)));
  // Items 170 and 171 are the speeds for sending, 172 and 173 those for receiving.
  const int first = send ? 170 : 172, second = send ? 171 : 173;
  le::Put16(b, lineblk::SetupSpeed1At, uint16_t(UINTTOFAXBAUDS(unsigned(profile.GETPROFILE((ESETUPNUMITEMS)first)))));
  le::Put16(b, lineblk::SetupSpeed2At, uint16_t(UINTTOFAXBAUDS(unsigned(profile.GETPROFILE((ESETUPNUMITEMS)second)))));
  le::Put32(b, lineblk::SetupValue178At, uint32_t(profile.GETPROFILE((ESETUPNUMITEMS)178)));
  le::Put16(b, lineblk::SetupWord163At, uint16_t(profile.GETPROFILE((ESETUPNUMITEMS)163)));
  le::Put16(b, lineblk::SetupMobileAt, uint16_t(profile.GETPROFILE(ENUM_MOBILEMODE)));
}

int CLineController::ClaimEngine() {
  // The line counts as busy from here on: the wait for a starting engine
  // runs the program's messages, and a second job must not start meanwhile.
  busy = 1;
  int result = LINE_OK;
  if (!FindFaxEngine()) {
    HINSTANCE engine = nullptr;
    result = StartFaxEngine(&engine);
    if (result == 0) {
      // The engine publishes its window once it has started; one that has
      // ended without it never will.
      for (int i = 0; i < 100 && !FindFaxEngine(); ++i) {
        if (engine && GetModuleUsage(engine) == 0 && !FindFaxEngine()) break;
        KXSLEEP(100);
      }
      if (!faxEngineWindow) result = LINE_NOENGINE;
    }
  }
  if (result == LINE_OK && ::SendMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_BUSY, 0) != 0) result = LINE_BUSY;
  if (result != LINE_OK) busy = 0;
  return result;
}

int CLineController::StartSendJob() {
  if (scheduler) {
    LOGRECORDFRAME due;
    scheduler->CopyDueRecord(&due);
    if (due.Channel() == 1) {
      HINSTANCE library = nullptr;
      if (KXLOADLIBRARY(&library, 34, 1) == 0 && library) {
        using HostSendFax = int (*)();
        if (auto fn = reinterpret_cast<HostSendFax>(GetProcAddress(library, "HostSendFax"))) fn();
        FreeLibrary(library);
      }
    }
  }
  if (!faxEnabled) return LINE_NOFAX;
  if (busy) return LINE_BUSY;
  // A line without blocks or scheduler has nothing to run a job with.
  if (!job.data || !setup.data || !scheduler) return LINE_BUSY;
  if (const int r = ClaimEngine()) return r;

  job.Zero();
  scheduler->CopyDueRecord(&jobRecord);
  scheduler->CopyDueSendRecord(&sendRecord);

  if (ConvertAttachments() != 0) {
    ::SendMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_DROP, 0);
    DestroyFaxList();
    // Counted as a failed attempt so that the record does not stay the most
    // due one and hold up the OutBox at every check.
    jobRecord.SetAttempts(uint16_t(jobRecord.Attempts() + 1));
    FailSendAttempt(2028);
    busy = 0;
    jobRecord.Clear();
    return LINE_OK;
  }

  jobRecord.SetFlags(uint16_t(jobRecord.Flags() | LOGFLAG_INPROGRESS));
  jobRecord.SetAttempts(uint16_t(jobRecord.Attempts() + 1));
  StampRecordNow();
  scheduler->UpdateRecord(&jobRecord);

  FillSetupBlock(true);
  ::SendMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_SETUP, LPARAM(setup.handle));

  char number[256] = "";
  std::snprintf(number, sizeof number, "%s", jobRecord.Number().c_str());
  le::Put16(job.data, lineblk::JobChannelAt, jobRecord.Channel());
  le::Put16(job.data, lineblk::JobResolutionAt, jobRecord.Resolution());
  char location[260] = "";
  profile.GETPROFILE(ELONG_LOCATIONPATH, location, sizeof location);
  WORD dialResult = 0;
  ADDCUSTOMIZATIONTODIALSTR(number, 0, 0, char(jobRecord.DialMethod()), &dialResult, location);
  le::SetText(job.data, lineblk::JobNumberAt, lineblk::JobNumberSize, number);

  jobKind = 1;
  if (::SendMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_SEND, LPARAM(job.handle)) != 0) {
    // The engine will not run it: free the line and put the record back in
    // the OutBox's order (the attempt is already counted).
    jobKind = 0;
    DestroyFaxList();
    FailSendAttempt(LINE_BUSY);
    busy = 0;
    jobRecord.Clear();
    sendRecord.Clear();
    return LINE_BUSY;
  }
  OnSendFaxEvent(1, 0);
  ShowLinePane(1);
  return LINE_OK;
}

// Records a failed attempt for a job that did not get as far as EndJob. The caller must have
// counted the attempt already. At the limit the record goes to "Sent" without a schedule,
// otherwise it is rescheduled. The line stays busy until the caller clears it.
void CLineController::FailSendAttempt(int16_t result) {
  if (!scheduler) return;
  jobRecord.SetFlags(uint16_t((jobRecord.Flags() & ~LOGFLAG_INPROGRESS) | LOGFLAG_FAILED));
  // A result of 0 leaves the one already in the record.
  if (result) jobRecord.SetResult(result);
  const unsigned long attempts = profile.GETPROFILE(ENUM_DIALATTEMPTS);
  if (uint32_t(jobRecord.Attempts()) >= uint32_t(attempts)) {
    jobRecord.SetFolder("Sent");
    jobRecord.SetSchedule(LOGSCHED_NONE);
    scheduler->UpdateRecord(&jobRecord);
  } else {
    scheduler->Reschedule(&jobRecord);
  }
}

void CLineController::DestroyFaxList() {
  if (!job.data) return;
  HWND list = HWND(uintptr_t(le::Get16(job.data, lineblk::JobListBoxAt)));
  // The stored handle may be out of date, and the system can give an old value to a new window. It
  // is therefore destroyed only if it is a window of this program.
  if (list && IsWindow(list) && PelquinIsOwnWindow(list)) ::DestroyWindow(list);
  // Clearing the field makes a second call harmless, which matters because several paths end up
  // here.
  le::Put16(job.data, lineblk::JobListBoxAt, 0);
}

// Converts the record's attachments through the transfer library and then lists the resulting
// files in a list box for the engine. Returns 0 on success and 1 on failure, and unloads the
// library on each path once it is loaded.
int CLineController::ConvertAttachments() {
  HINSTANCE library = nullptr;
  if (KXLOADLIBRARY(&library, ESHORT_XFERDLL, 1) != 0 || !library) return 1;
  const std::string listFile = jobRecord.AttachmentList();

  int result = 0;
  if (auto init = reinterpret_cast<InitXferFn>(GetProcAddress(library, "InitXferDlgDLL"))) init();
  // The layout is fixed by offsets: window at 0, resolution at 2, send record at 6 and the list
  // file's path at 1196. The path field of 260 bytes ends at 1456, the size of the block, and the
  // send record must end before 1196.
  uint8_t block[1456] = {};
  CWnd* main = AfxGetMainWnd();
  le::Put16(block, 0, uint16_t(uintptr_t(main ? main->GetSafeHwnd() : nullptr)));
  le::Put16(block, 2, jobRecord.Resolution());
  std::memcpy(block + 6, sendRecord.bytes, sizeof sendRecord.bytes);
  le::SetText(block, 1196, 260, listFile.c_str());
  if (auto convert = reinterpret_cast<ConvertBatchFn>(GetProcAddress(library, "ConvertBatchDoc")))
    result = convert(block);
  if (auto deinit = reinterpret_cast<DeInitXferFn>(GetProcAddress(library, "DeInitXferDlgDLL"))) deinit();

  // Documents that did not convert cannot be sent.
  if (result != 0) {
    FreeLibrary(library);
    return 1;
  }

  // The list box has no parent, size or visible style, so it does not appear on screen. It serves
  // as a container whose handle travels in the job block. Without a sort style it keeps its
  // entries in the order they were added: cover page, header page, documents.
  HWND list = CreateWindow("LISTBOX", "Fax List", 0, 0, 0, 0, 0, nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
  if (!list) {
    FreeLibrary(library);
    return 1;
  }
  le::Put16(job.data, lineblk::JobListBoxAt, uint16_t(uintptr_t(list)));

  char home[260] = "", db[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  profile.GETPROFILE((ESETUPLONGSTRITEMS)2, db, sizeof db);
  const std::string dir = JOINPATH(home, db);
  CQPQA pqa(listFile.c_str());
  ATTACHMENTFRAME entry;
  // The message is sent, so the path is still alive while the list box copies it.
  auto add = [&](const std::string& path) { ::SendMessage(list, LB_ADDSTRING, 0, LPARAM(path.c_str())); };
  entry.Clear();
  if (pqa.GETATTACHMENT(0, &entry, ATTACH_COVERPAGE)) add(JOINPATH(dir.c_str(), entry.ShortName().c_str()));
  entry.Clear();
  if (pqa.GETATTACHMENT(0, &entry, ATTACH_HEADERPAGE)) add(JOINPATH(dir.c_str(), entry.ShortName().c_str()));
  // Documents are numbered from 0, apart from the cover and header pages, and the first index
  // without an entry ends the list.
  for (int i = 0;; ++i) {
    entry.Clear();
    if (!pqa.GETATTACHMENT(i, &entry, ATTACH_DOCUMENT)) break;
    const std::string shortName = entry.ShortName();
    // A document with a short name is looked for in the database folder. One without it is added
    // under its own name.
    add(shortName.empty() ? entry.Name() : JOINPATH(dir.c_str(), shortName.c_str()));
  }
  FreeLibrary(library);
  return 0;
}

int CLineController::StartReceiveJob(int callType) {
  if (!faxEnabled) return LINE_NOFAX;
  if (busy) return LINE_BUSY;
  if (!receive.data || !setup.data) return LINE_BUSY;
  if (const int r = ClaimEngine()) return r;

  jobRecord.Clear();
  jobRecord.SetType(LOGTYPE_INFAX);
  jobRecord.SetSchedule(LOGSCHED_NONE);
  FillSetupBlock(false);
  ::SendMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_SETUP, LPARAM(setup.handle));
  receive.Zero();
  le::Put16(receive.data, lineblk::ReceiveCallTypeAt, uint16_t(callType));
  jobKind = 2;
  if (::SendMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_RECEIVE, LPARAM(receive.handle)) != 0) {
    // Refused: no job will end on this line, so it must not stay busy.
    jobKind = 0;
    busy = 0;
    jobRecord.Clear();
    return LINE_BUSY;
  }
  OnReceiveFaxEvent(1, 0);
  ShowLinePane(2);
  return LINE_OK;
}

// ---- Engine events -------------------------------------------------------------------

void CLineController::StampRecordNow() {
  // Time and date are formatted from one reading of the clock. With two readings, a job at
  // midnight could get the time of one day and the date of the next.
  const long now = Now();
  FORMATTIMEFORLOGRECORD(&jobRecord, now);
  FORMATDATEFORLOGRECORD(&jobRecord, now);
}

void CLineController::FaxLightIdle() {
  if (monitor) monitor->SETFAX(profile.GETPROFILE((ESETUPNUMITEMS)20) ? KXLIGHT_ON : KXLIGHT_OFF);
}

bool CLineController::CopyForeignBlock(LPARAM handle, uint8_t* out, size_t size) {
  return PqCopyBlock(handle, out, size);
}

// The buffer must hold at least kFaxStatusSize bytes. It may be read only if the result is true.
bool CLineController::ReadStatusRecord(LPARAM handle, uint8_t* out) {
  return CopyForeignBlock(handle, out, kFaxStatusSize);
}

// Reads connectInfo, which event 12 must have filled just before, and puts the same values into
// the pane and into jobRecord.
void CLineController::ShowConnection(CDeskrailView* pane) {
  const FaxSpeed speed = FaxSpeedOfCode(le::Get16(connectInfo, lineblk::ReportSpeedAt));
  char text[64] = "";
  // Code 5 loads string 514. Code 6 has no string, so the text becomes "28800", and a string that
  // fails to load is replaced by its rate in the same way.
  if (!speed.stringId || ::LoadString(AfxGetResourceHandle(), speed.stringId, text, sizeof text) <= 0)
    std::snprintf(text, sizeof text, "%ld", speed.rate);
  pane->SetConnection(text);
  const std::string station = le::GetText(connectInfo, lineblk::ReportStationAt, lineblk::ReportStationSize);
  pane->SetStation(station.c_str());
  const bool high = le::Get16(connectInfo, lineblk::ReportResolutionAt) != 0;
  pane->SetResolution(high ? "High" : "Standard");
  jobRecord.SetResolution(high ? 1 : 0);
  jobRecord.SetStation(station.c_str());
  jobRecord.SetConnectionRate(int32_t(speed.rate));
}

// A fax engine's progress code as the pane's status: the codes beyond the
// fax strings are not shown.
static void ShowFaxProgress(CDeskrailView* pane, LPARAM code) {
  // Code 0 gives string 550 and code 19 gives string 569. A code outside that range leaves the
  // status as it was.
  if (code >= 0 && code <= 19) pane->SetStatusString(UINT(550 + code));
}

// The fields of the last fax, emptied as a new one starts.
static void ClearFaxFields(CDeskrailView* pane) {
  // The destination and number are not among these fields, so send event 3 can set them before
  // this call.
  pane->SetConnection("");
  pane->SetStation("");
  pane->SetResolution("");
  pane->SetDocument("");
  pane->SetPage("");
  pane->ResetClock();
}

// How a fax job ended: its error's text, or the string of success.
static void ShowFaxResult(CDeskrailView* pane, int result) {
  if (result != 0)
    pane->SetStatus(GETERRSTRING(result));
  else
    pane->SetStatusString(559);
}

// The end of a job (event 29) files a record: it counts only for the job of
// its kind that runs on this line, not for a stray or repeated event.
bool CLineController::EventOfJob(int kind, WPARAM event) const { return event != 29 || jobKind == kind; }

LRESULT CLineController::OnSendFaxEvent(WPARAM event, LPARAM lParam) {
  CDeskrailView* pane = sendPane;
  if (!pane || !EventOfJob(1, event)) return 0;
  uint8_t status[kFaxStatusSize];
  switch (event) {
    case 1:
      pane->SetStatusString(550);
      pane->EnableCancel(FALSE);
      break;
    case 2:
      ShowFaxProgress(pane, lParam);
      break;
    case 3:
      if (monitor) monitor->SETFAX(1);
      pane->SetStatusString(551);
      pane->SetDestination(jobRecord.Name().c_str());
      pane->SetNumber(jobRecord.Number().c_str());
      ClearFaxFields(pane);
      pane->ShowPercent(0);
      pane->EnableCancel(TRUE);
      break;
    case 10:
      pane->SetStatusString(552);
      pane->StartClock(kSendClock, 1000);
      break;
    case 12:
      if (CopyForeignBlock(lParam, connectInfo, kConnectReportSize)) ShowConnection(pane);
      break;
    case 25:
      if (ReadStatusRecord(lParam, status)) {
        const uint32_t total = le::Get32(status, lineblk::StatTotalAt);
        const uint32_t done = le::Get32(status, lineblk::StatDoneAt);
        if (total != 0) pane->ShowPercent(int(uint64_t(done) * 100 / total));
      }
      break;
    case 26:
      if (ReadStatusRecord(lParam, status)) {
        jobRecord.SetAmountSent(le::Get16(status, lineblk::StatPageAt));
        const std::string path = le::GetText(status, lineblk::StatPathAt, lineblk::StatPathSize);
        char cover[32];
        std::snprintf(cover, sizeof cover, "COVER%d.PQX", lineNumber);
        pane->SetDocument(path.find(cover) != std::string::npos ? "Cover Page" : STRIPFILEPATH(path.c_str()));
      }
      break;
    case 29:
      ShowFaxResult(pane, jobRecord.Result());
      EndJob(1);
      FaxLightIdle();
      break;
    case 32:
      if (ReadStatusRecord(lParam, status)) {
        char text[32];
        std::snprintf(text, sizeof text, "%d of %d", le::Get16(status, lineblk::StatPageAt),
                      le::Get16(status, lineblk::StatPagesAt));
        pane->SetPage(text);
      }
      break;
    case 33:
      pane->EnableCancel(FALSE);
      jobRecord.SetDuration(int32_t(pane->StopClock(kSendClock)));
      break;
    case 34:
      jobRecord.SetResult(int16_t(uint16_t(lParam)));
      break;
    case 38:
      jobRecord.SetAmountSent(uint16_t(jobRecord.AmountSent() + 1));
      break;
    case 49:
      if (ReadStatusRecord(lParam, status)) pane->ShowPercent(le::Get16(status, lineblk::StatDoneAt));
      break;
    case 100:
      pane->SetStatusString(566);
      if (FindFaxEngine()) ::PostMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_CANCEL, 0);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT CLineController::OnReceiveFaxEvent(WPARAM event, LPARAM lParam) {
  CDeskrailView* pane = receivePane;
  if (!pane || !EventOfJob(2, event)) return 0;
  uint8_t status[kFaxStatusSize];
  switch (event) {
    case 1:
      pane->SetStatusString(550);
      pane->EnableHangup(FALSE);
      break;
    case 2:
      ShowFaxProgress(pane, lParam);
      break;
    case 3:
      pane->EnableHangup(TRUE);
      if (monitor) monitor->SETFAX(1);
      pane->SetStatusString(551);
      StampRecordNow();
      ClearFaxFields(pane);
      break;
    case 6:
      pane->SetStatusString(567);
      pane->StartClock(kReceiveClock, 1000);
      StampRecordNow();
      break;
    case 7:
      if (connect.data) {
        uint8_t block[kConnectBlockSize];
        if (CopyForeignBlock(lParam, block, sizeof block)) std::memcpy(connect.data, block, sizeof block);
      }
      pane->SetStatusString(61227);
      // The engine answered: the call is up on the line.
      portSetUpPending = false;
      if (modemHandler) modemHandler->SetCallUp(true);
      HandOverDataCall(0);
      pane->StopClock(kReceiveClock);
      pane->EnableHangup(FALSE);
      FaxLightIdle();
      busy = 0;
      jobKind = 0;
      jobRecord.Clear();
      break;
    case 9:
      pane->SetStatusString(61227);
      break;
    case 12:
      if (CopyForeignBlock(lParam, connectInfo, kConnectReportSize)) ShowConnection(pane);
      jobRecord.SetType(LOGTYPE_INFAX);
      break;
    case 26:
      if (ReadStatusRecord(lParam, status)) {
        const std::string path = le::GetText(status, lineblk::StatPathAt, lineblk::StatPathSize);
        // A path that does not fit the record's field would be cut into
        // another file's name: keep the field as it was.
        if (path.size() < logrec::FaxFileSize) jobRecord.SetFaxFile(path.c_str());
        pane->SetDocument(STRIPFILEPATH(path.c_str()));
      }
      break;
    case 29:
      pane->EnableHangup(FALSE);
      FaxLightIdle();
      ShowFaxResult(pane, jobRecord.Result());
      EndJob(2);
      break;
    case 32:
      if (ReadStatusRecord(lParam, status)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", le::Get16(status, lineblk::StatPageAt));
        pane->SetPage(text);
        jobRecord.SetAmount(le::Get16(status, lineblk::StatPageAt));
      }
      break;
    case 33:
      jobRecord.SetDuration(int32_t(pane->StopClock(kReceiveClock)));
      break;
    case 34:
      jobRecord.SetResult(int16_t(uint16_t(lParam)));
      break;
    case 50:
      if (lParam) {
        // The folder comes from another program: a name that does not fit the
        // field is not cut into another folder's name.
        const char* folder = reinterpret_cast<const char*>(lParam);
        if (strnlen(folder, logrec::FolderSize) < logrec::FolderSize) jobRecord.SetFolder(folder);
      }
      break;
    case 103:
      if (FindFaxEngine()) ::PostMessage(faxEngineWindow, WM_PQ_FAXENGINE, FAXREQ_HANGUP, 0);
      break;
    default:
      break;
  }
  return 0;
}
