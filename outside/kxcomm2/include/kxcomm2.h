// The serial port of the suite and its modem-monitor lights.
//
// GFSERIAL drives a tty device through termios.  "COM1".."COM4" are the
// devices that WIN.INI [ports] names under the keys COM1..COM4 (a value that
// is not a device path, such as "9600,n,8,1", leaves the default
// /dev/ttyS0../dev/ttyS3); any other name that begins with "/" is taken as a
// device path.  Notifications (WM_COMMNOTIFY) come from the event loop
// watching the descriptor; the modem lines come from TIOCMGET where the
// device has them.
#pragma once

#include "windows.h"

#include <cstdint>
#include <functional>
#include <string>

#ifndef WM_COMMNOTIFY
#define WM_COMMNOTIFY 0x0044
#endif
#ifndef CN_RECEIVE
#define CN_RECEIVE 0x0001
#endif
#ifndef CN_TRANSMIT
#define CN_TRANSMIT 0x0002
#endif
#ifndef CN_EVENT
#define CN_EVENT 0x0004
#endif

// GETCOMMERROR results.
#define KXCOMM_OK 0
#define KXCOMM_ERR_OPEN 114      // the device could not be opened (missing, busy, not a tty)
#define KXCOMM_ERR_CLOSED 115    // the port is given away (CLOSE) or was never opened
#define KXCOMM_ERR_IO 116        // a read, write or set-up call of the device failed

// Settings of the data connection (error correction and compression) that
// OPENCONNECTION takes, in this order.
struct KXCOMMCONNECTSETUPSTRUCT {
  WORD protocolType;  // 0 V.42 auto-reliable, 1 V.42 reliable, 2 MNP only, 3 none
  WORD v42bisType;    // 0 both directions, 1 transmit only, 2 receive only, 3 disabled
  WORD inactivity;    // seconds
  WORD mnp5;          // 0 off, 1 on
};

// Lights of the modem monitor.
enum KXMONITORLIGHT : int {
  KXLIGHT_DTR = 0,  // data terminal ready (ours)
  KXLIGHT_RTS,      // request to send (ours)
  KXLIGHT_CTS,      // clear to send
  KXLIGHT_DSR,      // data set ready
  KXLIGHT_CD,       // carrier detect
  KXLIGHT_RI,       // ring indicator
  KXLIGHT_TX,       // data sent since the last idle step
  KXLIGHT_RX,       // data received since the last idle step
  KXLIGHT_OFFHOOK,
  KXLIGHT_AUTOANSWER,
  KXLIGHT_FAX,
  KXLIGHT_DATA,
  KXLIGHT_HOST,
  KXLIGHT_COUNT
};
// Light states: 0 on, 1 on and blinking (activity), 2 off.
#define KXLIGHT_ON 0
#define KXLIGHT_BLINK 1
#define KXLIGHT_OFF 2

// The lights window: a row of lamps, each a small rectangle with its label
// under it.  Line lamps (TR, RS, CS, MR, CD, RI, SD, RD for DTR, RTS, CTS,
// DSR, CD, RI, sent and received data) are green, call lamps (OH off hook,
// AA auto answer, FX fax, DA data call, HS host) red; a lamp that is off
// shows the dark shade, a blinking one changes shade every
// KXMONITOR_BLINKMS on the tick clock.
#define KXMONITOR_LINELAMPS 8
#define KXMONITOR_CELL 16
#define KXMONITOR_HEIGHT 24
#define KXMONITOR_LAMPTOP 3
#define KXMONITOR_LAMPW 10
#define KXMONITOR_LAMPH 8
#define KXMONITOR_BLINKMS 250
#define KXMONITOR_LINEON RGB(0, 255, 0)
#define KXMONITOR_LINEOFF RGB(0, 128, 0)
#define KXMONITOR_CALLON RGB(255, 0, 0)
#define KXMONITOR_CALLOFF RGB(128, 0, 0)

// The state of the modem-monitor lights and the window that shows them.
// The port feeds the line lights at every STATUS and ONIDLE; the programs
// set the call lights.  Every change redraws the window; a listener may
// also be told.
class GFSERIAL;
class CQMODEMMONITOR {
 public:
  using Listener = std::function<void(int light, int state)>;
  CQMODEMMONITOR(HINSTANCE instance, HINSTANCE resources);
  CQMODEMMONITOR(const CQMODEMMONITOR&) = delete;  // its window refers back to it
  CQMODEMMONITOR& operator=(const CQMODEMMONITOR&) = delete;
  virtual ~CQMODEMMONITOR();

  // Where the lamps are drawn, as x offsets in the window: kind 0 is the
  // terminal (call lamps OH, DA), 1 the main program (OH, AA, FX, HS).
  // positions[1..count] are the line lamps (count at most 8) and
  // positions[count+1] the end of their row; the call lamps stand at
  // positions[0], then positions[10], [11], ...; a call lamp whose position
  // is missing follows the one before at the same step.
  int SETLIGHTPOS(int kind, const short* positions, int count);
  const short* LIGHTPOSITIONS() const { return positions_; }
  int LIGHTCOUNT() const { return shown_; }
  // Creates the lights window as a visible child of parent at (x, y) with
  // the given font (an HFONT; null: a small font of its own).  1 on success.
  int CREATE(HWND parent, void* font, int x, int y);
  HWND WINDOW() const { return window_; }
  // Where a light's lamp is drawn in the window; 0 when it is not shown.
  int LampPosition(int light, RECT* lamp) const;
  // The size CREATE gives the window.
  SIZE WindowSize() const;

  void SETOFFHOOK(int state) { SetLight(KXLIGHT_OFFHOOK, state); }
  void SETFAX(int state) { SetLight(KXLIGHT_FAX, state); }
  void SETDATA(int state) { SetLight(KXLIGHT_DATA, state); }
  void SETHOST(int state) { SetLight(KXLIGHT_HOST, state); }
  // Called when the program answers a call by itself.
  void SETAUTOANSWER() { SetLight(KXLIGHT_AUTOANSWER, KXLIGHT_ON); }

  int GetLight(int light) const;
  void SetLight(int light, int state);
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // The colour a lamp shows now.
  static COLORREF LampColour(int light, int state);
  // For the window procedure.
  void Paint(HDC dc);
  void OnBlinkTick();
  void WindowGone();

 private:
  static bool BlinkLit();
  int CallLamps(int* x, int* light) const;  // how many
  void Lamps(int* x, int* light, int* n) const;
  int LineShift() const;
  int FittingLampTop(HDC dc) const;

  int lights_[KXLIGHT_COUNT];
  short positions_[20] = {};
  int kind_ = 0;
  int shown_ = 0;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT callerFont_ = nullptr;
  bool blinkLit_ = true;
  int lampTop_ = KXMONITOR_LAMPTOP;
  Listener listener_;
  friend class GFSERIAL;
  class GFSERIAL* port_ = nullptr;  // the port that feeds the lights
};

class GFSERIAL {
 public:
  // portType 1 is a serial port; portName as above; notifyWindow receives
  // WM_COMMNOTIFY; product and application identify the caller for port
  // sharing; the buffer sizes are kept for the caller (the tty driver
  // buffers); the last two are reserved.
  GFSERIAL(int portType, const char* portName, HWND notifyWindow, int product, int application,
           unsigned rxSize, unsigned txSize, int reserved1, int reserved2);
  virtual ~GFSERIAL();
  // Reads one waiting character; 1 when one was read, 0 when none waits.
  virtual int READCHAR(char* ch);
  // Writes one character; 1 when it was taken.
  virtual int WRITECHAR(char ch);

  // 0 when the port is usable; else the first error since the last call
  // (a port that could not be opened keeps answering KXCOMM_ERR_OPEN).
  int GETCOMMERROR(int* status = nullptr);
  const char* DEVICEPATH() const { return device_.c_str(); }
  int DESCRIPTOR() const { return fd_; }

  // Line settings: speed in bit/s, parity letter (N, O, E, M, S), data bits
  // 5-8, stop bits 1, 2 or 3 (1.5).  Values termios cannot express take the
  // nearest it can (ties go to the higher speed; 4 data bits become 5; 1.5
  // stop bits become 2).  0 on success.
  int SETUP(long speed, char parity, int dataBits, int stopBits);
  // Flow control: (0, 0) none, (4, 11) hardware RTS/CTS, (1, 1) software
  // XON/XOFF; or the setting's text ("None", "Hardware ...", "Software ...").
  int SETHANDSHAKE(int mode, int detail);
  int SETHANDSHAKE(const char* text);
  long BAUDRATE() const { return speed_; }
  int DATALENGTH() const { return dataBits_; }
  char PARITY() const { return parity_; }
  int STOPBITS() const { return stopBits_; }
  // The speed termios actually runs at (see SETUP).
  long ACTUALBAUDRATE() const { return actualSpeed_; }

  // Writes text; mode -1 as it stands, -2 followed by the command terminator
  // (a carriage return), a mode of 0 or more writes that many characters.
  // Answers the number of characters taken.
  unsigned PUTSTRING(const char* text, int mode);
  // Writes n bytes; *sent gets the count taken.  0 when all were taken.
  int PUTBUFFER(const char* data, unsigned n, unsigned* sent);
  // Bytes waiting to be read.
  unsigned RXCOUNT();
  // Reads at most n waiting bytes; answers the count read.
  unsigned GETBUFFER(char* buffer, unsigned n);
  // Puts bytes back in front of what waits, so the next read takes them
  // first (a reader that took more than it used gives the rest back).
  void UNREAD(const char* data, unsigned n);
  unsigned UNREADCOUNT() const { return (unsigned)pushback_.size(); }
  void RXFLUSH(int unused);
  void TXFLUSH();

  // Data terminal ready.  Where the device has no modem lines (a
  // pseudo-terminal) DTR low is shown to the other end the POSIX way: the
  // line speed is set to 0 (B0) and restored when DTR comes back.
  int DTR(int on);
  // Reads the modem lines (TIOCM_* bits) and feeds the monitor.
  int STATUS();
  // 1 when the last STATUS saw the carrier.
  int CARRIER();
  // Pauses the program; messages are not served meanwhile.
  void DELAY(unsigned long ms);

  // Notification modes: 0 off, 1 on (WM_COMMNOTIFY with CN_EVENT when data
  // arrives), 2 held while a modem wait reads the port itself, 3 back to the
  // mode before 2.  The notice is WM_COMMNOTIFY(the port's descriptor as its
  // id, CN_EVENT); after one, the next comes once RESETCOMMNOTIFY re-arms.
  int COMMNOTIFY(int mode, int unused, int rxThreshold, int txThreshold);
  void RESETCOMMNOTIFY();
  int NOTIFYMODE() const { return notifyMode_; }
  // One idle step: refreshes the lights.
  void ONIDLE();

  // The data connection of the modem options: opened before answering
  // (type 1) or dialling (type 0), started on CONNECT, closed at the end.
  int OPENCONNECTION(int type, void* reserved, const KXCOMMCONNECTSETUPSTRUCT* setup);
  int STARTCONNECTION();
  int CLOSECONNECTION();
  int CONNECTIONSTATE() const { return connection_; }  // 0 none, 1 opened, 2 started

  // Port sharing between the suite's programs.
  int CLOSE();          // gives the device away; settings are kept
  int REOPEN();         // takes it back and applies the settings again
  int ISPORTSTOLEN();   // 1 while the device is given away
  int STEALPORT();      // takes the device back for this program; 1 on success
  int SAFETODESTROY();  // 0 while a wait or a data connection uses the port
  int PASSRING() { return 1; }
  int PASSIDLE() { return 1; }
  int REGISTERPRIORITIES(int ringPriority, int idlePriority);
  // The monitor the port feeds (null: none).  Deleting either side detaches.
  int ATTACHMODEMMONITOR(CQMODEMMONITOR* monitor);

 private:
  bool OpenDevice();
  void CloseDevice();
  int ApplySettings();
  void ArmWatch();
  void NoteActivity(int light);
  unsigned ReadDevice(char* buffer, unsigned n);

  std::string name_;
  std::string device_;
  HWND notifyWindow_;
  int fd_ = -1;
  int error_ = KXCOMM_OK;
  bool openFailed_ = false;
  bool stolen_ = false;
  long speed_ = 19200;
  long actualSpeed_ = 19200;
  char parity_ = 'N';
  int dataBits_ = 8;
  int stopBits_ = 1;
  int flow_ = 0;  // 0 none, 1 hardware, 2 software
  bool dtr_ = true;
  bool hasModemLines_ = false;
  int lines_ = 0;
  int notifyMode_ = 0;
  int heldMode_ = 0;
  bool watching_ = false;
  int connection_ = 0;
  KXCOMMCONNECTSETUPSTRUCT setup_ = {0, 0, 0, 1};
  int ringPriority_ = 0, idlePriority_ = 0;
  CQMODEMMONITOR* monitor_ = nullptr;
  std::string pushback_;
};

// The program's hook on the serial ports while it owns one: the tty driver
// keeps the device to its opener already, so the hook only counts its
// holders (ADDCOMHOOK and REMOVECOMHOOK answer the count after the call).
int ADDCOMHOOK();
int REMOVECOMHOOK();
int COMHOOKCOUNT();

// For devices without modem lines the carrier is modelled: the program at the
// other end of a pseudo-terminal (the tests' modem) says whether it holds
// the carrier.  Real serial ports read it from the device.
void KxcommSetModelledCarrier(const char* devicePath, bool on);

// The device a port name opens: "COM1".."COM4" as WIN.INI [ports] maps them
// (default /dev/ttyS0..3), a path as it stands; "" for any other name.
std::string KXCOMMDEVICEOFPORT(const char* portName);
