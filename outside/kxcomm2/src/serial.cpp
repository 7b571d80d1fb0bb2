/*
 * Drives a tty as a serial port and feeds its line states to the attached monitor. A port name is
 * resolved to a device path, OpenDevice opens it without blocking, and ApplySettings turns the
 * stored settings into termios. Those settings live in the object, so they survive CLOSE and are
 * applied again by REOPEN. Reads take pushed-back bytes before the device's own, and both
 * directions report activity to the lights. Where a device has no modem lines, STATUS builds them
 * from the DTR setting and a carrier state shared through a map and a small file.
 */
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "kxcomm2.h"
#include "watch.h"

namespace {

// Guards the map of modelled carriers; the file access is done outside the lock.
std::mutex g_modelMutex;
std::map<std::string, bool>& ModelledCarriers() {
  static std::map<std::string, bool> m;
  return m;
}

// Where the modelled carrier of a device is kept for the other programs of
// the session: a one-byte file named after the device.
std::string CarrierFile(const std::string& device) {
  // Without a session directory the carrier is known within this process alone. For /dev/pts/3 the
  // file name becomes carrier_dev_pts_3.
  const char* session = PelquinSessionDir();
  if (!session || !*session) return {};
  std::string name = device;
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(session) + "/carrier" + name;
}

// Carrier state the far end of a line without modem lines has reported;
// -1 when it has said nothing.  The far end may be in another program.
int ModelledCarrier(const std::string& device) {
  {
    std::lock_guard<std::mutex> lock(g_modelMutex);
    auto it = ModelledCarriers().find(device);
    // A value set in this process takes precedence, and the file is then not read.
    if (it != ModelledCarriers().end()) return it->second ? 1 : 0;
  }
  const std::string file = CarrierFile(device);
  if (file.empty()) return -1;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char c = 0;
  const ssize_t n = read(fd, &c, 1);
  close(fd);
  // An empty or unreadable file counts as no report, which lets STATUS fall back on the connection
  // state.
  return n == 1 ? (c == '1' ? 1 : 0) : -1;
}

// Resolves symbolic links so that different names of one device share a carrier entry. A path that
// cannot be resolved is used as it stands.
std::string Canonical(const char* path) {
  char* real = realpath(path, nullptr);
  if (!real) return path;
  std::string s = real;
  free(real);
  return s;
}

// "COM1".."COM4" (a trailing colon allowed) to the device WIN.INI names.
std::string ResolvePortName(const char* name) { return KXCOMMDEVICEOFPORT(name); }

}  // namespace

std::string KXCOMMDEVICEOFPORT(const char* name) {
  if (!name) return {};
  std::string n = name;
  while (!n.empty() && isspace((unsigned char)n.back())) n.pop_back();
  size_t start = 0;
  while (start < n.size() && isspace((unsigned char)n[start])) ++start;
  n = n.substr(start);
  // A path leaves here before the colon is stripped, so a device name ending in a colon stays
  // whole.
  if (!n.empty() && n[0] == '/') return n;
  if (!n.empty() && n.back() == ':') n.pop_back();
  // Takes " com2: " as well: trimming and dropping the colon leave com2, the key becomes COM2 and
  // the default is /dev/ttyS1. COM5 falls through to the empty result.
  if (n.size() == 4 && strncasecmp(n.c_str(), "COM", 3) == 0 && n[3] >= '1' && n[3] <= '4') {
    char key[5] = {'C', 'O', 'M', n[3], 0};
    char value[MAX_PATH] = {};
    GetProfileString("ports", key, "", value, sizeof value);
    // Windows keeps line settings ("9600,n,8,1") under these keys; only a
    // device path names the device.
    if (value[0] == '/') return value;
    return std::string("/dev/ttyS") + char('0' + (n[3] - '1'));
  }
  return {};
}

namespace {

struct SpeedEntry {
  long bps;
  speed_t code;
};
const SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
};

// The termios speed nearest to bps; a tie goes to the higher one.
SpeedEntry NearestSpeed(long bps) {
  SpeedEntry best = kSpeeds[0];
  long bestDiff = -1;
  for (const SpeedEntry& e : kSpeeds) {
    long diff = labs(e.bps - bps);
    // The table rises, so accepting an equal difference picks the higher speed. For 14400 both
    // 9600 and 19200 are 4800 away, and 19200 wins.
    if (bestDiff < 0 || diff <= bestDiff) {
      best = e;
      bestDiff = diff;
    }
  }
  return best;
}

}  // namespace

void KxcommSetModelledCarrier(const char* devicePath, bool on) {
  if (!devicePath) return;
  const std::string device = Canonical(devicePath);
  {
    std::lock_guard<std::mutex> lock(g_modelMutex);
    ModelledCarriers()[device] = on;
  }
  // Written whole under another name first, so a reader never sees it half.
  const std::string file = CarrierFile(device);
  if (file.empty()) return;
  const std::string temp = file + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char c = on ? '1' : '0';
  const bool ok = write(fd, &c, 1) == 1;
  close(fd);
  if (!ok || rename(temp.c_str(), file.c_str()) != 0) unlink(temp.c_str());
}

GFSERIAL::GFSERIAL(int portType, const char* portName, HWND notifyWindow, int, int, unsigned, unsigned,
                   int, int)
    : name_(portName ? portName : ""), notifyWindow_(notifyWindow) {
  if (portType != 1) {
    // device_ stays empty here, so REOPEN cannot succeed later. A resolved device that failed to
    // open can still be tried again through REOPEN.
    openFailed_ = true;
    error_ = KXCOMM_ERR_OPEN;
    return;
  }
  std::string dev = ResolvePortName(portName);
  device_ = dev.empty() ? dev : Canonical(dev.c_str());
  if (device_.empty() || !OpenDevice()) {
    openFailed_ = true;
    error_ = KXCOMM_ERR_OPEN;
  }
}

GFSERIAL::~GFSERIAL() {
  if (monitor_) monitor_->port_ = nullptr;
  CloseDevice();
}

bool GFSERIAL::OpenDevice() {
  // O_NONBLOCK keeps the open from waiting for a carrier and later reads from blocking. O_NOCTTY
  // keeps the device from becoming the controlling terminal.
  int fd = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (!isatty(fd)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  int bits = 0;
  // This probe has to come before ApplySettings, which uses the result to decide whether DTR low
  // is expressed as speed B0.
  hasModemLines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  if (ApplySettings() != 0) {
    CloseDevice();
    return false;
  }
  if (hasModemLines_) {
    // RTS is raised or dropped together with DTR on opening; the DTR method later changes DTR
    // alone.
    int dtr = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, dtr_ ? TIOCMBIS : TIOCMBIC, &dtr);
  }
  STATUS();
  return true;
}

void GFSERIAL::CloseDevice() {
  if (fd_ >= 0) {
    // The watch is removed while the descriptor is still open, since its number may be reused
    // after close.
    if (watching_) KxcommUnwatchDescriptor(fd_);
    close(fd_);
  }
  watching_ = false;
  fd_ = -1;
}

int GFSERIAL::ApplySettings() {
  if (fd_ < 0) return KXCOMM_ERR_CLOSED;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return KXCOMM_ERR_IO;
  cfmakeraw(&t);
  // CLOCAL makes the driver ignore the carrier line, so the port works before a call is connected.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
#ifdef CMSPAR
  t.c_cflag &= ~CMSPAR;
#endif
  switch (dataBits_) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (toupper((unsigned char)parity_)) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
#ifdef CMSPAR
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
#endif
    // Parity N comes here, and so do M and S where CMSPAR is not defined: they run without parity.
    default: break;
  }
  if (stopBits_ != 1) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (flow_ == 1) t.c_cflag |= CRTSCTS;
  if (flow_ == 2) t.c_iflag |= IXON | IXOFF;
  // With VMIN and VTIME both 0, a read returns at once with whatever is there, possibly nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  SpeedEntry s = NearestSpeed(speed_);
  actualSpeed_ = s.bps;
  // Without modem lines DTR low is the speed 0 (the POSIX hang-up).
  speed_t out = (!hasModemLines_ && !dtr_) ? B0 : s.code;
  cfsetispeed(&t, s.code);
  cfsetospeed(&t, out);
  if (tcsetattr(fd_, TCSANOW, &t) == 0) return 0;
  // A pseudo-terminal has a fixed framing (8 bits, no parity) and refuses a
  // request that changes nothing else; the rest of the settings still hold.
  if (errno == EINVAL) {
    t.c_cflag &= ~(CSIZE | PARENB | PARODD);
#ifdef CMSPAR
    t.c_cflag &= ~CMSPAR;
#endif
    t.c_cflag |= CS8;
    if (tcsetattr(fd_, TCSANOW, &t) == 0) return 0;
  }
  return KXCOMM_ERR_IO;
}

int GFSERIAL::GETCOMMERROR(int* status) {
  int e = error_;
  if (openFailed_)
    e = KXCOMM_ERR_OPEN;
  else if (fd_ < 0 && e == KXCOMM_OK)
    e = KXCOMM_ERR_CLOSED;
  // Reading the error clears it, except for an open failure. A closed port has no stored error of
  // its own: that answer is derived from the descriptor on each call.
  if (!openFailed_) error_ = KXCOMM_OK;
  if (status) *status = e;
  return e;
}

int GFSERIAL::SETUP(long speed, char parity, int dataBits, int stopBits) {
  speed_ = speed > 0 ? speed : 19200;
  char p = (char)toupper((unsigned char)parity);
  parity_ = (p == 'O' || p == 'E' || p == 'M' || p == 'S') ? p : 'N';
  dataBits_ = dataBits < 5 ? 5 : (dataBits > 8 ? 8 : dataBits);
  stopBits_ = stopBits == 1 ? 1 : 2;  // 1.5 (3) runs as 2
  int r = ApplySettings();
  // A closed port keeps the new settings for REOPEN. The caller gets KXCOMM_ERR_CLOSED, but it is
  // not stored as a device error.
  if (r != 0 && r != KXCOMM_ERR_CLOSED) error_ = r;
  return r;
}

int GFSERIAL::SETHANDSHAKE(int mode, int) {
  // Bit 4 is tested first, so a mode of 5 selects hardware flow control. The detail argument plays
  // no part.
  flow_ = (mode & 4) ? 1 : ((mode & 1) ? 2 : 0);
  int r = ApplySettings();
  return r == KXCOMM_ERR_CLOSED ? 0 : r;
}

int GFSERIAL::SETHANDSHAKE(const char* text) {
  if (text && strncasecmp(text, "Hardware", 8) == 0) return SETHANDSHAKE(4, 11);
  if (text && strncasecmp(text, "Software", 8) == 0) return SETHANDSHAKE(1, 1);
  return SETHANDSHAKE(0, 0);
}

// Mode 3 sends "ATD" of "ATDT", while mode 10 stops at the end of the text. With mode -2, "ATZ"
// sends four bytes, and the carriage return is included in the count.
unsigned GFSERIAL::PUTSTRING(const char* text, int mode) {
  if (!text) return 0;
  std::string data;
  if (mode >= 0)
    data.assign(text, strnlen(text, (size_t)mode));
  else
    data = text;
  if (mode == -2) data += '\r';
  unsigned sent = 0;
  PUTBUFFER(data.data(), (unsigned)data.size(), &sent);
  return sent;
}

int GFSERIAL::PUTBUFFER(const char* data, unsigned n, unsigned* sent) {
  unsigned done = 0;
  if (fd_ >= 0 && data) {
    // A tty that stops taking data (flow control held) gives up after a
    // while rather than hanging the program.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The two seconds cover the whole call, however many partial writes succeed. Running out of
    // time returns KXCOMM_ERR_IO but leaves error_ alone, and *sent tells how much went out.
    while (done < n) {
      ssize_t w = write(fd_, data + done, n - done);
      if (w > 0) {
        done += (unsigned)w;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) {
        error_ = KXCOMM_ERR_IO;
        break;
      }
      auto now = std::chrono::steady_clock::now();
      if (now >= giveUp) break;
      pollfd p{fd_, POLLOUT, 0};
      // The cast drops the fraction of a millisecond; adding 1 keeps poll from being called with 0
      // in a busy loop just before the deadline.
      poll(&p, 1, (int)std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - now).count() + 1);
    }
  }
  if (done) NoteActivity(KXLIGHT_TX);
  if (sent) *sent = done;
  return done == n ? 0 : KXCOMM_ERR_IO;
}

// Answers 0 alike for a closed port, no data and a read error, and does not set error_.
unsigned GFSERIAL::ReadDevice(char* buffer, unsigned n) {
  if (fd_ < 0 || n == 0) return 0;
  for (;;) {
    ssize_t r = read(fd_, buffer, n);
    if (r > 0) return (unsigned)r;
    if (r < 0 && errno == EINTR) continue;
    return 0;
  }
}

unsigned GFSERIAL::RXCOUNT() {
  int waiting = 0;
  if (fd_ >= 0 && ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
  return (unsigned)pushback_.size() + (unsigned)(waiting > 0 ? waiting : 0);
}

unsigned GFSERIAL::GETBUFFER(char* buffer, unsigned n) {
  if (!buffer || n == 0) return 0;
  unsigned got = 0;
  if (!pushback_.empty()) {
    got = (unsigned)std::min<size_t>(n, pushback_.size());
    memcpy(buffer, pushback_.data(), got);
    pushback_.erase(0, got);
  }
  // With 3 bytes pushed back and n = 10, those 3 are copied first and the device is asked for at
  // most 7 more.
  if (got < n) got += ReadDevice(buffer + got, n - got);
  if (got) NoteActivity(KXLIGHT_RX);
  return got;
}

void GFSERIAL::UNREAD(const char* data, unsigned n) {
  // Inserts at the front, so a reader that returns its surplus in pieces must give back the last
  // piece first.
  if (data && n) pushback_.insert(0, data, n);
}

int GFSERIAL::READCHAR(char* ch) {
  if (!ch) return 0;
  return GETBUFFER(ch, 1) == 1 ? 1 : 0;
}

int GFSERIAL::WRITECHAR(char ch) {
  unsigned sent = 0;
  PUTBUFFER(&ch, 1, &sent);
  return sent == 1 ? 1 : 0;
}

void GFSERIAL::RXFLUSH(int) {
  // Pushed-back bytes count as received data, so they are dropped even when the port is closed.
  pushback_.clear();
  if (fd_ < 0) return;
  tcflush(fd_, TCIFLUSH);
  char drop[256];
  while (ReadDevice(drop, sizeof drop) > 0) {
  }
}

void GFSERIAL::TXFLUSH() {
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

int GFSERIAL::DTR(int on) {
  // Stored before the descriptor test, so a change made while the port is closed takes effect when
  // OpenDevice runs again.
  dtr_ = on != 0;
  if (fd_ < 0) return KXCOMM_ERR_CLOSED;
  int r = 0;
  if (hasModemLines_) {
    int bit = TIOCM_DTR;
    r = ioctl(fd_, dtr_ ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : KXCOMM_ERR_IO;
  } else {
    r = ApplySettings();
  }
  STATUS();
  return r;
}

int GFSERIAL::STATUS() {
  int bits = 0;
  if (fd_ >= 0 && hasModemLines_) {
    if (ioctl(fd_, TIOCMGET, &bits) != 0) bits = 0;
  } else if (fd_ >= 0) {
    // CTS and DSR are taken to follow our own DTR on a device without modem lines.
    if (dtr_) bits |= TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR;
    int modelled = ModelledCarrier(device_);
    // A report from the far end decides. Without one, a started connection counts as carrier, and
    // DTR low hides the carrier in both cases.
    bool carrier = modelled >= 0 ? modelled == 1 : connection_ == 2;
    if (carrier && dtr_) bits |= TIOCM_CD;
  }
  lines_ = bits;
  if (monitor_) {
    monitor_->SetLight(KXLIGHT_DTR, (bits & TIOCM_DTR) ? KXLIGHT_ON : KXLIGHT_OFF);
    monitor_->SetLight(KXLIGHT_RTS, (bits & TIOCM_RTS) ? KXLIGHT_ON : KXLIGHT_OFF);
    monitor_->SetLight(KXLIGHT_CTS, (bits & TIOCM_CTS) ? KXLIGHT_ON : KXLIGHT_OFF);
    monitor_->SetLight(KXLIGHT_DSR, (bits & TIOCM_DSR) ? KXLIGHT_ON : KXLIGHT_OFF);
    monitor_->SetLight(KXLIGHT_CD, (bits & TIOCM_CD) ? KXLIGHT_ON : KXLIGHT_OFF);
    monitor_->SetLight(KXLIGHT_RI, (bits & TIOCM_RI) ? KXLIGHT_ON : KXLIGHT_OFF);
  }
  return bits;
}

// Answers from the stored lines. ONIDLE refreshes them just when a monitor is attached, so other
// callers need STATUS first.
int GFSERIAL::CARRIER() { return (lines_ & TIOCM_CD) ? 1 : 0; }

void GFSERIAL::DELAY(unsigned long ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int GFSERIAL::COMMNOTIFY(int mode, int, int, int) {
  if (mode == 2) {
    // A second hold must not overwrite the saved mode with 2. The calls 1, 2, 2, 3 therefore end
    // in mode 1, and mode 3 without a hold changes nothing.
    if (notifyMode_ != 2) heldMode_ = notifyMode_;
    notifyMode_ = 2;
  } else if (mode == 3) {
    if (notifyMode_ == 2) notifyMode_ = heldMode_;
  } else {
    notifyMode_ = mode == 1 ? 1 : 0;
  }
  ArmWatch();
  return 1;
}

// Does not go through ArmWatch, because watching_ is still true after a notice and ArmWatch would
// skip the call.
void GFSERIAL::RESETCOMMNOTIFY() {
  // The notice that was taken leaves the watch resting; arm it again.
  if (notifyMode_ == 1 && fd_ >= 0 && notifyWindow_)
    watching_ = KxcommWatchDescriptor(fd_, notifyWindow_, (WPARAM)fd_);
}

// The event loop watches the descriptor only while notifications are on, so
// a modem wait that reads the port itself is not interrupted by notices.
void GFSERIAL::ArmWatch() {
  bool want = notifyMode_ == 1 && fd_ >= 0 && notifyWindow_;
  if (want && !watching_)
    watching_ = KxcommWatchDescriptor(fd_, notifyWindow_, (WPARAM)fd_);
  else if (!want && watching_ && fd_ >= 0) {
    KxcommUnwatchDescriptor(fd_);
    watching_ = false;
  }
}

void GFSERIAL::NoteActivity(int light) {
  if (monitor_) monitor_->SetLight(light, KXLIGHT_BLINK);
}

void GFSERIAL::ONIDLE() {
  if (monitor_) {
    STATUS();
    // NoteActivity sets these lamps blinking, and each idle step puts them out until more data
    // moves.
    monitor_->SetLight(KXLIGHT_TX, KXLIGHT_OFF);
    monitor_->SetLight(KXLIGHT_RX, KXLIGHT_OFF);
  }
}

int GFSERIAL::OPENCONNECTION(int type, void*, const KXCOMMCONNECTSETUPSTRUCT* setup) {
  if (fd_ < 0) return KXCOMM_ERR_CLOSED;
  // A null setup keeps the settings of the previous call, or the defaults.
  if (setup) setup_ = *setup;
  (void)type;
  connection_ = 1;
  return 0;
}

// The connection passes the data through as the modem delivers it; the
// status answers which protocol is in use: 3 (none).
int GFSERIAL::STARTCONNECTION() {
  if (fd_ < 0) return -1;
  // State 2 makes SAFETODESTROY answer 0 until CLOSECONNECTION sets it back.
  connection_ = 2;
  return 3;
}

int GFSERIAL::CLOSECONNECTION() {
  connection_ = 0;
  return 0;
}

// The notification mode is not changed, so REOPEN can resume the watch through ArmWatch.
// Pushed-back bytes are dropped with the device.
int GFSERIAL::CLOSE() {
  if (openFailed_) return KXCOMM_ERR_OPEN;
  CloseDevice();
  stolen_ = true;
  pushback_.clear();
  return 0;
}

int GFSERIAL::REOPEN() {
  if (device_.empty()) return KXCOMM_ERR_OPEN;
  if (fd_ >= 0) {
    stolen_ = false;
    return 0;
  }
  if (!OpenDevice()) {
    // A failed attempt leaves stolen_ as it was, so the port still counts as given away and the
    // caller may try again.
    error_ = KXCOMM_ERR_OPEN;
    return KXCOMM_ERR_OPEN;
  }
  openFailed_ = false;
  stolen_ = false;
  ArmWatch();
  return 0;
}

int GFSERIAL::ISPORTSTOLEN() { return stolen_ ? 1 : 0; }

int GFSERIAL::STEALPORT() { return REOPEN() == 0 ? 1 : 0; }

int GFSERIAL::SAFETODESTROY() { return (notifyMode_ == 2 || connection_ == 2) ? 0 : 1; }

int GFSERIAL::REGISTERPRIORITIES(int ringPriority, int idlePriority) {
  ringPriority_ = ringPriority;
  idlePriority_ = idlePriority;
  return 1;
}

int GFSERIAL::ATTACHMODEMMONITOR(CQMODEMMONITOR* monitor) {
  // A monitor feeds from one port; each side forgets the other when it goes,
  // so a monitor deleted while the port lives is never fed again.
  if (monitor_) monitor_->port_ = nullptr;
  // Takes the monitor away from another port first, so that two ports do not feed the same lights.
  if (monitor && monitor->port_ && monitor->port_ != this) monitor->port_->monitor_ = nullptr;
  monitor_ = monitor;
  if (monitor_) monitor_->port_ = this;
  // Shows the current lines at once instead of waiting for the next idle step.
  if (monitor_) STATUS();
  return 1;
}

namespace {
int comHooks = 0;
}

int ADDCOMHOOK() { return ++comHooks; }
// The count stops at 0, so an unmatched removal does not upset later additions.
int REMOVECOMHOOK() { return comHooks > 0 ? --comHooks : 0; }
int COMHOOKCOUNT() { return comHooks; }
