// The line controller: one modem line of the main program.  A hidden window
// ("KXVQ-Pelquin Madmin") that the fax engine and the script program send
// their events to; it owns the line's serial port, modem call handler and
// modem-monitor lights, the global blocks it hands to the fax engine, the
// record of the job in progress, and fills the status panes as jobs and
// calls go on.  Only line 0 is set up; the other lines are bare windows.
#pragma once

#include <string>

#include <cstdint>
#include <functional>

#include "afxwin.h"
#include "kxdbf1.h"
#include "kxstp1.h"

class CModemCallHandler;
class CDeskrailView;
class COutBoxScheduler;
class CQMODEMMONITOR;
class GFSERIAL;
class CFaxNotifier;
class CFaxForwarder;
class CLineController;

#include "pqblocks.h"

// Start results of the jobs.
enum : int {
  LINE_OK = 0,
  LINE_NOFAX = 7002,      // fax is not enabled on the line
  LINE_BUSY = 7009,       // the line or the engine is busy, or the engine refused the job
  LINE_NOENGINE = 2027,   // the engine could not be found after starting it
};

// The connection speed of a speed code of the engine's connection report:
// its rate in bits per second and the string that shows it (0: the rate in
// decimal, for speeds the string table has no text of).
struct FaxSpeed {
  long rate;
  UINT stringId;
};
FaxSpeed FaxSpeedOfCode(int code);

// The "Settings" section of a connection file in the suite folder
// ("DEFAULT.PQC" unless another file is named).
struct PqcSettings {
  long baudRate = 19200;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
};
PqcSettings ReadConnectionFile(const char* fileName);

// A global block locked for the controller's whole life.
struct LineBlock {
  HGLOBAL handle = nullptr;
  uint8_t* data = nullptr;
  size_t size = 0;
  bool Allocate(size_t bytes);
  void Free();
  void Zero();
};

// Host mode: the script program running the host script on the line.
class CHostMode {
 public:
  CHostMode(CLineController* line);
  ~CHostMode();
  CHostMode(const CHostMode&) = delete;
  CHostMode& operator=(const CHostMode&) = delete;
  // 0 when the script program was told to run the host; else its start
  // error, or 1003 when it cannot be found after starting it.
  int Load();

  CQSETUPPROFILE profile;
  CLineController* line;
  CModemCallHandler* modemHandler;
  GFSERIAL* port;
  CDeskrailView* hostPane;
  HWND scriptWindow = nullptr;
  HGLOBAL pathBlock = nullptr;
};

class CLineController : public CWnd {
 public:
  explicit CLineController(int lineNumber);
  ~CLineController() override;

  // Line 0 at start-up: the blocks, the panes (given, or the application's
  // when null), the frame's OutBox scheduler and the bar the modem-monitor
  // lights go on.  Without a scheduler no send job can start (StartSendJob
  // answers LINE_BUSY).  1 when done, 0 when a block could not be made.
  int SetUp(COutBoxScheduler* frameScheduler = nullptr, HWND monitorBar = nullptr,
            CDeskrailView* const* givenPanes = nullptr);
  // A pane that goes (with its frame): events that come later are not shown.
  void ForgetPane(const CDeskrailView* pane);

  // The fax engine.
  // The started program's instance goes to `started` when asked for.
  int StartFaxEngine(HINSTANCE* started = nullptr);
  bool FindFaxEngine();
  void ShutDownFaxEngine();
  int StartSendJob();
  int StartReceiveJob(int callType);
  int ConvertAttachments();
  void FillSetupBlock(bool send);

  // The serial port and the lights.
  int OpenPort();
  void SetUpPort();
  // What keeps the line from working, said for the user ("" when nothing
  // known does).
  std::string PortProblem();
  int ReleasePort();
  void CreateMonitor();
  // Puts the lights on the frame's monitor bar (the one SetUp was given, or
  // this one, which is kept for later).
  void ShowMonitor(HWND bar = nullptr);

  // Calls.
  void AnswerCall();
  void HandOverDataCall(int fromRing);
  // Dials a number for another program (WM_PQ_DIALNUMBER): only while the
  // line holds its port and no job or host runs on it.  The dial result, or
  // -1 when the line cannot dial now or the number is not dialable.
  int DialNumber(const char* number);

  // Job end and the General pane.
  void EndJob(int kind);
  bool WriteJobRecord(bool create);
  bool EventOfJob(int kind, WPARAM event) const;
  void ShowSummary(int kind);
  long CountCaller(int connected);
  void RefreshNewFaxCounter();

  // Host mode.
  int LoadHost();
  void UnloadHost();

  HWND GetLineWindow() const { return selfWindow; }
  const uint8_t* ConnectBlock() const { return connect.data; }
  HGLOBAL ConnectBlockHandle() const { return connect.handle; }
  HGLOBAL SetupBlockHandle() const { return setup.handle; }
  HGLOBAL JobBlockHandle() const { return job.handle; }
  HGLOBAL ReceiveBlockHandle() const { return receive.handle; }
  const uint8_t* JobBlock() const { return job.data; }
  const uint8_t* SetupBlock() const { return setup.data; }

  // Message handlers.
  LRESULT OnSendFaxEvent(WPARAM event, LPARAM lParam);
  LRESULT OnReceiveFaxEvent(WPARAM event, LPARAM lParam);
  LRESULT OnXferEvent(WPARAM event, LPARAM lParam);
  LRESULT OnHostEvent(WPARAM event, LPARAM lParam);
  LRESULT OnMainNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnCommNotify(WPARAM portId, LPARAM flags);
  LRESULT OnShareCommPort(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT id);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Fields.
  HWND scriptWindow = nullptr;
  CModemCallHandler* modemHandler = nullptr;
  HWND selfWindow = nullptr;
  HWND faxEngineWindow = nullptr;
  HWND terminalWindow = nullptr;
  CDeskrailView* generalPane = nullptr;
  CDeskrailView* sendPane = nullptr;
  CDeskrailView* receivePane = nullptr;
  CDeskrailView* hostPane = nullptr;
  CDeskrailView* transferPane = nullptr;
  GFSERIAL* port = nullptr;
  CQMODEMMONITOR* monitor = nullptr;
  COutBoxScheduler* scheduler = nullptr;
  CFaxNotifier* notifier = nullptr;
  CFaxForwarder* forwarder = nullptr;
  CQSETUPPROFILE profile;
  int lineNumber = 0;
  int ringCount = 0;
  int portAvailable = 0;
  int modemAnswered = -1;  // to the set-up string: -1 not asked, 0 no answer, 1 answered
  int faxEnabled = 1;
  int busy = 0;
  // The job the engine runs for this line: 0 none, 1 send, 2 receive.  Fax
  // events of another kind, or with no job, are not this line's.
  int jobKind = 0;
  // The engine gave the port back during a receive job: set it up once
  // the job has ended (or its data call was hung up).
  bool portSetUpPending = false;
  int hostLoaded = 0;
  CHostMode* host = nullptr;
  UINT shareMessage = 0;
  LineBlock connect, setup, job, receive;
  uint8_t connectInfo[kConnectReportSize] = {};
  LOGRECORDFRAME jobRecord;
  SENDRECORDFRAME sendRecord;
  // Shows the Caller Details dialog for a caller's name (the Host pane's
  // Details button); set by the part of the program that has the dialog.
  std::function<void(const char*)> callerDetails;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // The panes by index (0 General .. 5 batch transfer) as SetUp took them.
  CDeskrailView* panes[6] = {};
  HWND monitorBar = nullptr;
  // Caller identification captured in the current ring sequence.
  bool callerIdCaptured = false;
  bool ringTimerRunning = false;

  // Sets busy and makes sure an idle engine runs: 0, or the start result.
  int ClaimEngine();
  void ShowLinePane(int index);
  void FaxLightIdle();
  void StampRecordNow();
  void DestroyFaxList();
  // A send job that cannot go out now: counts as a failed attempt, then
  // rescheduled, or moved to Sent as failed after the last attempt.
  void FailSendAttempt(int16_t result);
  bool ReadStatusRecord(LPARAM handle, uint8_t* out);
  bool CopyForeignBlock(LPARAM handle, uint8_t* out, size_t size);
  void ShowConnection(CDeskrailView* pane);
  void HangUpAndSetUp();
  void CollectCallerId();
};
