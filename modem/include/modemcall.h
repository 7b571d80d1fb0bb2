// The modem call handler: drives a command-set modem on the program's serial
// port.  It builds command lines from the modem strings of the setup profile,
// waits for the modem's responses while the program's windows keep running,
// recognises rings and dials, answers and hangs up calls.
#pragma once

#include "kxcomm2.h"
#include "kxstp1.h"

#include <cstdint>
#include <memory>
#include <string>

// Modem flags.
#define MCF_WAITREPLY 0x1UL
#define MCF_PREFIX 0x2UL
#define MCF_APPENDCR 0x4UL
#define MCF_POLL 0x8UL
#define MCF_ECHORX 0x10UL
#define MCF_RXFLUSH 0x20UL
#define MCF_TXFLUSH 0x40UL
#define MCF_BULKREAD 0x80UL
#define MCF_UPPERCASE 0x100UL
#define MCF_EOL_CRLF 0x200UL
#define MCF_EOL_CR 0x400UL
#define MCF_EOL_LF 0x800UL
#define MCF_PUMP 0x1000UL
#define MCF_SKIPBLANKS 0x2000UL
#define MCF_RINGCHECK 0x8000UL
#define MCF_LOCATION 0x10000UL
#define MCF_COPYBACK 0x20000UL
#define MCF_ECHOTX 0x40000UL
#define MCF_DEFAULT 0x112E7UL

// Results.
#define MCR_NOMATCH 10
#define MCR_WRITEFAILED 11
#define MCR_TIMEOUT 12
#define MCR_POLLED 13
#define MCR_CANCELLED 14
#define MCR_OK 15
#define MCR_CONNECT 16
#define MCR_NOCARRIER 17
#define MCR_ERROR 18
#define MCR_NODIALTONE 19
#define MCR_BUSY 20
#define MCR_NOANSWER 21
#define MCR_OTHER 22

// Call flags of a ring.
#define CF_RING 0x1
#define CF_DISTINCTIVE 0x2
#define CF_RINGA 0x4
#define CF_RINGB 0x8
#define CF_RINGC 0x10
#define CF_RINGD 0x20
#define CF_CALLERID 0x40

// Call types.
#define CT_NEVER 0
#define CT_FAX 1
#define CT_DATA 2
#define CT_VOICE 3
#define CT_AUTO 4

// Ends the item lists of SendItemCommands, WaitForResponses, CollectReply.
#define MC_ENDLIST 171

// One text a wait watches for, and how much of it has arrived.
struct MODEMMATCHENTRY {
  char text[30];
  uint16_t position;
  uint16_t length;  // 0 ends the table; MC_NOTEXT (an empty text) matches nothing
};
#define MC_NOTEXT 0xFFFF

class CModemCallHandler {
 public:
  CModemCallHandler();
  CModemCallHandler(GFSERIAL* port, HWND notifyWindow);
  virtual ~CModemCallHandler();

  virtual void OnChar(char ch);
  virtual void Idle(unsigned long flags);
  virtual void OnRing();

  int Attach(GFSERIAL* port, HWND notifyWindow);
  int ResetState();
  void Cancel() { cancel = 1; }
  int IsCancelled() const { return cancel; }
  int GetCallFlags() const { return callFlags; }
  int GetConnectionStatus() const { return connectionStatus; }
  unsigned long GetFaxEngineParam();
  const char* GetModemName();
  unsigned long GetModemOption();
  const char* GetConnectText() const { return connectText; }
  GFSERIAL* GetPort() const { return port; }

  // Sending.
  int SendCommandLine(unsigned long flags, unsigned long timeoutMs, const char* line);
  int SendItemCommands(unsigned long flags, unsigned long timeoutMs, int item, ...);
  int SendStringCommands(unsigned long flags, unsigned long timeoutMs, const char* text, ...);
  int ResolveSettingCommand(int item);
  bool SendCommandItem(int item);
  bool SendCommandItemEx(int item, unsigned long flags);
  bool SendLongCommandItem(int item);
  bool SendLongCommandItemEx(int item, unsigned long flags);
  void SendChar(char ch, unsigned long flags);
  unsigned SendString(const char* text, int mode, unsigned long flags);
  int QueryModem(unsigned long flags, unsigned* result, const char* command, unsigned long timeoutMs,
                 const char* test, ...);
  void Delay(unsigned long ms);

  // Waiting and reading.
  int WaitForResponses(unsigned long flags, unsigned long timeoutMs, int item, ...);
  int WaitForStrings(unsigned long flags, unsigned long timeoutMs, const char* text, ...);
  int WaitForConnect(unsigned long flags, unsigned long timeoutMs, bool dialing);
  int CollectReply(unsigned long flags, unsigned long timeoutMs, char* buffer, int size, int item, ...);
  int ReadChars(unsigned long flags, char* buffer);
  int ReadLine(unsigned long flags, unsigned long timeoutMs, char* buffer, int size);
  int MatchResponse(unsigned long flags, const char* text, int length, MODEMMATCHENTRY* table);
  static void TranslateCaretCodes(char* out, const char* in);

  // Calls.
  void LoadRingTable();
  bool CheckRing(unsigned long flags, const char* text);
  int GetAnswerMode(int flags);
  int Answer();
  int AnswerEx(unsigned long flags);
  // The number holds only dial characters (see IsDialableNumber); with
  // MCF_COPYBACK its buffer must hold 256 bytes for the customised number.
  int Dial(char* number, char dialMethod);
  int DialEx(char* number, char dialMethod, unsigned long flags);
  bool HangUp();
  // A call that is up is first left with the escape sequence between its
  // guard times, so the hang-up command reaches the modem and not the far
  // end; a port without a carrier signal (a pseudo-terminal) cannot show
  // that, so the program says so with SetCallUp.
  bool HangUpEx(unsigned long flags, unsigned long timeoutMs);
  void SetCallUp(bool up) { callUp_ = up; }
  bool IsCallUp() const { return callUp_; }
  bool ResetModem();
  bool ResetModemEx(unsigned long flags);
  void SetConnectSetup(int v42bisType, int protocolType, int mnp5, int inactivitySeconds);
  void SetConnectSetupFrom(const KXCOMMCONNECTSETUPSTRUCT* from);
  void GetConnectSetup(KXCOMMCONNECTSETUPSTRUCT* to) const;
  int WaitForCallerId(unsigned long flags, unsigned long timeoutMs);
  static void ExtractCallerField(char* field, const char* line, const char* tag);
  // Forgets the caller of the last call (its fields and CF_CALLERID).
  void ClearCallerId();
  const char* GetCallerName() const { return callerName; }
  const char* GetCallerNumber() const { return callerNumber; }
  const char* GetCallerDate() const { return callerDate; }
  const char* GetCallerTime() const { return callerTime; }

  // Whether a number holds only what a modem dials: digits, * # , W @ ! P T,
  // blanks, parentheses and dashes.
  static bool IsDialableNumber(const char* number);

 protected:
  GFSERIAL* port = nullptr;
  HWND notifyWindow = nullptr;
  char prefix[10] = {};
  unsigned short maxCommandLength = 0;
  int cancel = 0;
  int ringTableLoaded = 0;
  KXCOMMCONNECTSETUPSTRUCT connectSetup = {0, 0, 0, 1};
  int connectionStatus = -1;
  MODEMMATCHENTRY matchTable[11] = {};
  MODEMMATCHENTRY ringTable[6] = {};
  char callerName[50] = {};
  char callerNumber[50] = {};
  char callerDate[50] = {};
  char callerTime[50] = {};
  int callFlags = 0;
  char connectText[60] = {};
  CQSETUPPROFILE profile;

 public:
  // A polling wait of one kind, shared by the program's handlers: which
  // handler and which table it runs for, so that a wait a poll left running
  // is continued only by the same handler watching the same texts.
  struct WaitState {
    bool running = false;
    DWORD start = 0;
    DWORD timeout = 0;
    const CModemCallHandler* owner = nullptr;
    unsigned generation = 0;
    std::string signature;
  };

 private:
  static WaitState& WaitOf(int kind);
  int RunResponseWait(WaitState& wait, unsigned long flags, unsigned long timeoutMs, const char* const* texts,
                      int count);
  void LoadTable(const char* const* texts, int count);
  int SendTexts(unsigned long flags, unsigned long timeoutMs, const int* items, const char* const* texts,
                int count);
  int MatchRing(unsigned long flags, const char* text, int length, int* used);
  void WaitForPort(int ms);
  void TakeCallerLines(const char* bytes, int count);
  void GiveBack(unsigned long flags, const char* raw, int used, int count);
  unsigned CommandBound() const;
  const char* ShortItem(int item, char* buffer, unsigned short size);
  unsigned long NumItem(int item);
  // A ring the modem sends while a wait runs is not the wait's answer: it
  // is kept and, once the outermost wait ends, put back in front of the
  // port's data with a notice to the window, so that the program's own
  // ring check handles it there.
  void EnterWait(bool fresh);
  int LeaveWait(int result);
  void NoteWaitBytes(unsigned long flags, const char* raw, int count);
  bool IsRingLine(const std::string& line);

  unsigned tableGeneration_ = 0;  // changes whenever matchTable is loaded
  int ringPending_ = -1;          // a ring entry completed while a longer one may still complete
  unsigned echoedAhead_ = 0;      // bytes given back to the port that OnChar has already seen
  char lastRaw_[64] = {};         // what the last ReadChars took, as it came
  std::string callerLine_;        // the line the ring check is reading, for caller lines
  bool callUp_ = false;           // a call is up, whatever the port shows
  int waitDepth_ = 0;             // waits running, one inside another
  std::string waitLine_;          // the line a wait is reading, for rings
  std::string heldRings_;         // ring lines a wait read, as they came
  unsigned heldEchoed_ = 0;       // of those, bytes OnChar has already seen
};

// A program's own serial port on `device` with the modem handler over it,
// both telling `owner`; `application` names the program to the port
// sharing.  False, with both left empty, when the port cannot be opened.
bool OpenModemPort(const char* device, HWND owner, int application, std::unique_ptr<GFSERIAL>& port,
                   std::unique_ptr<CModemCallHandler>& modem);
