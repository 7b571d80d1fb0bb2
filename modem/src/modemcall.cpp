#include "modemcall.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>

#include "pump.h"

namespace {

// Profile items the handler reads.
constexpr int kItemMobileInit = 56;       // long
constexpr int kItemModemInit = 58;        // long
constexpr int kItemModemName = 109;       // short
constexpr int kItemPrefix = 112;          // short
// WaitForConnect reads the nine items from here in order and adds the index to MCR_OK, so the
// items and the MCR_ codes must keep the same order.
constexpr int kItemOk = 116;              // short, then the other responses up to 124
constexpr int kItemNoCarrier = 118;
constexpr int kItemError = 119;
constexpr int kItemFaxEngineParam = 148;      // numeric
constexpr int kItemModemOption = 149;         // numeric
constexpr int kItemMaxCommand = 155;          // numeric
constexpr int kItemRpiOptions = 156;          // numeric
constexpr int kItemRingText = 159;            // short, then distinctive A-D 160-163

constexpr unsigned kLineBuffer = 200;  // the command-line buffer
// A wait returns the index of the matched text, and the MCR_ codes start at 10, so more than ten
// entries would make the two collide. matchTable has eleven entries, leaving a cleared one to end
// it.
constexpr int kMaxList = 10;           // responses a wait can watch

// The item numbers of a list that MC_ENDLIST ends, at most kMaxList of them.
int CollectItems(int first, va_list ap, int* items) {
  // The list must really end with MC_ENDLIST, since the loop fetches the next argument before it
  // tests the count. Items beyond the tenth are ignored.
  int n = 0;
  for (int it = first; it != MC_ENDLIST && n < kMaxList; it = va_arg(ap, int)) items[n++] = it;
  return n;
}

// SendTexts takes the prefix off these items, so that a line that already starts with it does not
// carry it twice.
bool IsPrefixedItem(int item) {
  return item == 58 || item == 113 || item == 114 || item == 115 || item == 146 || item == 148;
}

}  // namespace


// 0 WaitForResponses, 1 WaitForStrings, 2 WaitForConnect.
CModemCallHandler::WaitState& CModemCallHandler::WaitOf(int kind) {
  // One slot for each kind of wait serves the whole program. When another handler begins a wait of
  // the same kind it takes the slot over, and the first handler's next poll starts afresh with a
  // full timeout.
  static CModemCallHandler::WaitState waits[3];
  return waits[kind];
}

// ---- construction --------------------------------------------------------

CModemCallHandler::CModemCallHandler() : profile(0) { ResetState(); }

CModemCallHandler::CModemCallHandler(GFSERIAL* p, HWND w) : profile(0) {
  // ResetState clears the port, so it has to run before Attach.
  ResetState();
  Attach(p, w);
}

CModemCallHandler::~CModemCallHandler() {
  // Clears the owner too, so that a later handler created at the same address cannot continue this
  // one's wait. The port is not deleted here; the handler only borrows it.
  for (int k = 0; k < 3; ++k)
    if (WaitOf(k).owner == this) WaitOf(k) = WaitState();
}

void CModemCallHandler::OnChar(char) {}
void CModemCallHandler::OnRing() {}

// Called between reads and for characters that complete no match. A pumped message may run window
// code that calls Cancel, which is why the wait loops test the flag again after it.
void CModemCallHandler::Idle(unsigned long flags) {
  if (flags & MCF_PUMP) {
    if (!ModemPumpOneMessage()) cancel = 1;  // WM_QUIT: end the wait, the program is closing
  }
  if (port) port->ONIDLE();
}

int CModemCallHandler::Attach(GFSERIAL* p, HWND w) {
  port = p;
  notifyWindow = w;
  // The count refers to bytes held by the previous port and means nothing for the new one.
  echoedAhead_ = 0;
  return 1;
}

// Also detaches the port, so Attach must follow before the handler can be used again. The prefix
// and the command limit are read from the profile here and kept until the next reset.
int CModemCallHandler::ResetState() {
  port = nullptr;
  notifyWindow = nullptr;
  callerName[0] = callerNumber[0] = callerDate[0] = callerTime[0] = 0;
  callFlags = 0;
  ringTableLoaded = 0;
  connectText[0] = 0;
  cancel = 0;
  memset(matchTable, 0, sizeof matchTable);
  memset(ringTable, 0, sizeof ringTable);
  ringPending_ = -1;
  // The match table was just cleared, so a wait that a poll left running must not continue on it.
  ++tableGeneration_;
  connectSetup = {0, 0, 0, 1};
  connectionStatus = -1;
  ShortItem(kItemPrefix, prefix, sizeof prefix);
  unsigned long max = NumItem(kItemMaxCommand);
  // A plain cast would turn a stored 70000 into 4464; the clamp keeps it large, and CommandBound
  // then reduces it to the line buffer.
  maxCommandLength = (unsigned short)(max > 0xFFFF ? 0xFFFF : max);
  return 1;
}

unsigned long CModemCallHandler::NumItem(int item) { return profile.GETPROFILE((ESETUPNUMITEMS)item); }

// With a buffer the result is that buffer. Without one it is the profile's own pointer, or an
// empty text in place of null, so callers need no null test.
const char* CModemCallHandler::ShortItem(int item, char* buffer, unsigned short size) {
  const char* t = profile.GETPROFILE((ESETUPSHORTSTRITEMS)item, buffer, size);
  if (buffer) return buffer;
  return t ? t : "";
}

unsigned long CModemCallHandler::GetFaxEngineParam() { return NumItem(kItemFaxEngineParam); }
const char* CModemCallHandler::GetModemName() { return ShortItem(kItemModemName, nullptr, 0); }
unsigned long CModemCallHandler::GetModemOption() { return NumItem(kItemModemOption); }

// A line never outgrows the buffer, whatever the profile allows; a zero
// limit (no limit stored) leaves the buffer's.
unsigned CModemCallHandler::CommandBound() const {
  if (maxCommandLength == 0) return kLineBuffer;
  return std::min<unsigned>(maxCommandLength, kLineBuffer);
}

// ---- caret codes and setting words -----------------------------------------

void CModemCallHandler::TranslateCaretCodes(char* out, const char* in) {
  if (!out) return;
  if (!in) {
    *out = 0;
    return;
  }
  // "^M" and "^m" both become 77 - 64 = 13, a carriage return. "^^" becomes character 30, not a
  // caret, while a single caret at the end stays. The output is never longer than the input, so a
  // buffer of the same size is enough.
  while (*in) {
    if (in[0] == '^' && in[1]) {
      unsigned char x = (unsigned char)in[1];
      if (x >= 'a' && x <= 'z') x = (unsigned char)(x - 'a' + 'A');
      if (x > '@' && x <= '_') {
        *out++ = (char)(x - 64);
        in += 2;
        continue;
      }
      // "^@" would end the text and "^" before anything else stands for no
      // control character: both characters stay.
      *out++ = *in++;
      *out++ = *in++;
      continue;
    }
    *out++ = *in++;
  }
  *out = 0;
}

// Turns a setting such as the dial method into the number of the item that holds its command: item
// 104 with the word "Pulse" gives 126. Words are compared without regard to case, an unknown word
// gives the fallback, and items other than 101 to 105 come back unchanged.
int CModemCallHandler::ResolveSettingCommand(int item) {
  struct Word {
    const char* word;
    int command;
  };
  static const Word speaker[] = {{"Connect", 142}, {"Off", 141}, {"On", 143}};
  static const Word volume[] = {{"Low", 132}, {"Medium", 133}, {"High", 134}};
  static const Word speed[] = {{"Normal", 136}, {"Fast", 137}, {"Slow", 135}};
  static const Word method[] = {{"Tone", 125}, {"Pulse", 126}};
  static const Word detection[] = {{"All", 130}, {"Busy", 129}, {"Tone", 128}, {"None", 127}};
  const Word* words = nullptr;
  int n = 0, fallback = item;
  switch (item) {
    case 101: words = speaker, n = 3, fallback = 142; break;
    case 102: words = volume, n = 3, fallback = 132; break;
    case 103: words = speed, n = 3, fallback = 136; break;
    case 104: words = method, n = 2, fallback = 125; break;
    case 105: words = detection, n = 4, fallback = 130; break;
    default: return item;
  }
  char word[40] = {};
  ShortItem(item, word, sizeof word);
  for (int i = 0; i < n; ++i)
    if (strcasecmp(word, words[i].word) == 0) return words[i].command;
  return fallback;
}

// ---- sending ---------------------------------------------------------------

int CModemCallHandler::SendCommandLine(unsigned long flags, unsigned long timeoutMs, const char* line) {
  if (!port || !line) return MCR_ERROR;
  // A new command makes any wait a poll left running meaningless.
  for (int k = 0; k < 3; ++k)
    if (WaitOf(k).owner == this) WaitOf(k).running = false;
  if (flags & MCF_TXFLUSH) port->TXFLUSH();
  // Old input is discarded before the write, so that a late response to an earlier command is not
  // taken as the answer to this one.
  if (flags & MCF_RXFLUSH) {
    port->RXFLUSH(0);
    echoedAhead_ = 0;
  }
  if (flags & MCF_WAITREPLY) port->COMMNOTIFY(2, 0, -1, -1);
  // PUTSTRING reports the characters it took, and mode -2 adds a carriage return that counts as
  // well: "ATZ" must report 4 with MCF_APPENDCR and 3 without it.
  unsigned expected = (unsigned)strlen(line);
  unsigned taken;
  if (flags & MCF_APPENDCR) {
    taken = port->PUTSTRING(line, -2);
    ++expected;
  } else {
    taken = port->PUTSTRING(line, -1);
  }
  if (taken != expected) {
    if (flags & MCF_WAITREPLY) port->COMMNOTIFY(3, 0, -1, -1);
    return MCR_WRITEFAILED;
  }
  if (!(flags & MCF_WAITREPLY)) return MCR_OK;
  // MCF_POLL is removed so that the call ends with a final result. Index 0 is OK and 1 is ERROR,
  // in the order of the arguments; a timeout or a cancel is passed on as it is.
  int r = WaitForResponses(flags & ~MCF_POLL, timeoutMs, kItemOk, kItemError, MC_ENDLIST);
  if (r == 0) return MCR_OK;
  if (r == 1) return MCR_ERROR;
  return r;
}

int CModemCallHandler::SendTexts(unsigned long flags, unsigned long timeoutMs, const int* items,
                                 const char* const* texts, int count) {
  // Packs as many commands into a line as the limit allows and sends the line when the next one
  // would not fit. With a limit of 40, commands of 20 and 25 characters count 3 + 20 = 23, then
  // 48, so the first goes out alone and the second starts a new line at 28. The first line that
  // fails ends the sequence, and the commands after it are not sent.
  if (!port) return MCR_ERROR;
  const unsigned bound = CommandBound();
  const size_t prefixLen = strlen(prefix);
  std::string line;
  unsigned used = 0;  // counted as the modem counts: the prefix as two, plus the carriage return
  auto startLine = [&]() {
    if (flags & MCF_PREFIX) {
      line = prefix;
      used = 3;
    } else {
      line.clear();
      used = 1;
    }
  };
  startLine();
  for (int i = 0; i < count; ++i) {
    char itemText[kLineBuffer] = {};
    const char* text;
    if (items) {
      int resolved = ResolveSettingCommand(items[i]);
      ShortItem(resolved, itemText, sizeof itemText);
      text = itemText;
      // These items are stored with the prefix; take it off only where the
      // text really begins with it.
      if ((flags & MCF_PREFIX) && IsPrefixedItem(resolved) && prefixLen &&
          strncasecmp(text, prefix, prefixLen) == 0)
        text += prefixLen;
    } else {
      text = texts[i] ? texts[i] : "";
    }
    // A text of 200 characters or more counts as 200, which with the carriage return exceeds every
    // possible limit. It is refused below rather than sent cut short.
    size_t len = strnlen(text, kLineBuffer);
    used += (unsigned)len;
    if (used > bound) {
      int r = SendCommandLine(flags, timeoutMs, line.c_str());
      if (r != MCR_OK) return r;
      startLine();
      used += (unsigned)len;
      // A command too long for any line is not sent.
      if (used > bound) return MCR_ERROR;
    }
    // The count above takes the prefix as two characters whatever its real length, so the actual
    // line is checked as well.
    if (line.size() + len >= kLineBuffer) return MCR_ERROR;
    line.append(text, len);
  }
  return SendCommandLine(flags, timeoutMs, line.c_str());
}

int CModemCallHandler::SendItemCommands(unsigned long flags, unsigned long timeoutMs, int item, ...) {
  int items[kMaxList];
  va_list ap;
  va_start(ap, item);
  const int n = CollectItems(item, ap, items);
  va_end(ap);
  return SendTexts(flags, timeoutMs, items, nullptr, n);
}

// The list must end with a null const char pointer; texts after the tenth are ignored.
int CModemCallHandler::SendStringCommands(unsigned long flags, unsigned long timeoutMs, const char* text, ...) {
  const char* texts[kMaxList];
  int n = 0;
  va_list ap;
  va_start(ap, text);
  for (const char* t = text; t && n < kMaxList; t = va_arg(ap, const char*)) texts[n++] = t;
  va_end(ap);
  return SendTexts(flags, timeoutMs, nullptr, texts, n);
}

bool CModemCallHandler::SendCommandItem(int item) { return SendCommandItemEx(item, MCF_DEFAULT); }

bool CModemCallHandler::SendCommandItemEx(int item, unsigned long flags) {
  return SendItemCommands(flags & ~MCF_POLL, 3000, item, MC_ENDLIST) == MCR_OK;
}

bool CModemCallHandler::SendLongCommandItem(int item) { return SendLongCommandItemEx(item, MCF_DEFAULT); }

bool CModemCallHandler::SendLongCommandItemEx(int item, unsigned long flags) {
  char text[201] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)item, text, sizeof text);
  // The initialisation strings carry their own prefix.
  if (item == kItemMobileInit || item == kItemModemInit) flags &= ~MCF_PREFIX;
  // The text goes out as a single line and is not split. With the largest limit of 200 and no
  // prefix it may have 199 characters, because the carriage return counts.
  return SendStringCommands(flags & ~MCF_POLL, 3000, text, (const char*)nullptr) == MCR_OK;
}

void CModemCallHandler::SendChar(char ch, unsigned long flags) {
  if (!port) return;
  // The character is shown before it is written, so the echo does not tell whether the write
  // succeeded.
  if (flags & MCF_ECHOTX) OnChar(ch);
  port->WRITECHAR(ch);
}

unsigned CModemCallHandler::SendString(const char* text, int mode, unsigned long flags) {
  if (!port || !text) return 0;
  if (flags & MCF_ECHOTX)
    for (const char* p = text; *p; ++p) OnChar(*p);
  return port->PUTSTRING(text, mode);
}

void CModemCallHandler::Delay(unsigned long ms) {
  if (port) port->DELAY(ms);
}

// Sends a command and reports which of up to eight test strings occur in the reply. Tests "1", "2"
// and "8" against a reply "0,1,2" set bits 0 and 1, so the result is 3. MCR_OK is also returned
// when nothing came back, with the result left at 0.
int CModemCallHandler::QueryModem(unsigned long flags, unsigned* result, const char* command,
                                  unsigned long timeoutMs, const char* test, ...) {
  if (result) *result = 0;
  if (!port) return MCR_ERROR;
  // SendCommandLine must not wait for the response itself, since it would consume the reply that
  // CollectReply is to gather.
  flags &= ~(MCF_WAITREPLY | MCF_POLL);
  if (SendCommandLine(flags, 0, command) != MCR_OK) return MCR_ERROR;
  char reply[80];
  if (CollectReply(flags, timeoutMs, reply, sizeof reply, kItemOk, kItemError, MC_ENDLIST) == 0) return MCR_OK;
  // Bit i of the result: test string i was found in the reply.
  unsigned found = 0;
  va_list ap;
  va_start(ap, test);
  int i = 0;
  for (const char* t = test; t && i < 8; t = va_arg(ap, const char*), ++i) {
    std::string s = t;
    // ReadChars has turned the reply into capitals under this flag, so the tests must be changed
    // too or they could not match.
    if (flags & MCF_UPPERCASE)
      for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (!s.empty() && strstr(reply, s.c_str())) found |= 1u << i;
  }
  va_end(ap);
  if (result) *result = found;
  return MCR_OK;
}

// ---- reading and matching --------------------------------------------------

void CModemCallHandler::WaitForPort(int ms) {
  // Bytes given back are held by the port object, where poll on the descriptor does not see them,
  // so the wait is skipped while there are some.
  if (!port || port->DESCRIPTOR() < 0 || port->UNREADCOUNT() > 0) return;
  pollfd p{port->DESCRIPTOR(), POLLIN, 0};
  poll(&p, 1, ms);
}

// The buffer must hold at least 60 bytes, for up to 59 characters and the ending zero. Without
// MCF_BULKREAD one character is taken.
int CModemCallHandler::ReadChars(unsigned long flags, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!port) return 0;
  unsigned waiting = port->RXCOUNT();
  if (waiting == 0) return 0;
  // Given-back bytes may have been read by other means since, so the count is held to what the
  // port still has.
  echoedAhead_ = std::min(echoedAhead_, port->UNREADCOUNT());
  int n;
  if (flags & MCF_BULKREAD)
    n = (int)port->GETBUFFER(buffer, std::min(waiting, 59u));
  else
    n = port->READCHAR(buffer) ? 1 : 0;
  if (n < 0) n = 0;
  // Copied before the change to capitals, so that GiveBack can return the original bytes. The copy
  // lasts only until the next ReadChars.
  memcpy(lastRaw_, buffer, (size_t)n);
  buffer[n] = 0;
  if (flags & MCF_UPPERCASE)
    for (int i = 0; i < n; ++i)
      if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = char(buffer[i] - 32);
  // Bytes a wait gave back after its response were shown already.
  unsigned seen = std::min<unsigned>(echoedAhead_, (unsigned)n);
  echoedAhead_ -= seen;
  if (flags & MCF_ECHORX)
    for (int i = (int)seen; i < n; ++i) OnChar(buffer[i]);
  return n;
}

// What a read took beyond the response it completed stays for the next read.
void CModemCallHandler::GiveBack(unsigned long flags, const char* raw, int used, int count) {
  // If one read takes "OK\r\nRING" and the response is "OK\r\n", used is 4 and the four bytes of
  // "RING" go back. Under MCF_ECHORX they have been shown already, so they are counted to keep
  // them from being shown twice.
  if (!port || used >= count) return;
  port->UNREAD(raw + used, (unsigned)(count - used));
  if (flags & MCF_ECHORX) echoedAhead_ += (unsigned)(count - used);
}

// One entry's step on a byte: on to its next letter, or back to the start
// on any other byte (even one that would start it again).
static bool MatchStep(MODEMMATCHENTRY& en, char c) {
  if (en.position >= en.length) en.position = 0;
  if (c == en.text[en.position]) {
    if (++en.position == en.length) {
      en.position = 0;
      return true;
    }
  } else {
    en.position = 0;
  }
  return false;
}

static int MatchCore(CModemCallHandler* h, unsigned long flags, const char* text, int length,
                     MODEMMATCHENTRY* table, int* used) {
  if (used) *used = length;
  if (!text || !table) return MCR_NOMATCH;
  // A byte moves only the entries it starts and those part-way through (or
  // left in a state to be reset); the others stay at 0 whatever it is.  So
  // each byte looks at those, in table order, as a walk of all would.
  int entries = 0;
  while (table[entries].length != 0) ++entries;
  if (entries > 64) {
    for (int i = 0; i < length; ++i) {
      const char c = text[i];
      if ((flags & MCF_SKIPBLANKS) && c == ' ') continue;
      for (int e = 0; e < entries; ++e) {
        // An empty text, or a length the text cannot hold, matches nothing.
        if (table[e].length >= sizeof table[e].text) continue;
        if (MatchStep(table[e], c)) {
          if (used) *used = i + 1;
          return e;
        }
      }
      h->Idle(flags);
    }
    return MCR_NOMATCH;
  }
  uint64_t starts[256] = {};
  uint64_t moving = 0;  // entries not at 0
  for (int e = 0; e < entries; ++e) {
    const MODEMMATCHENTRY& en = table[e];
    if (en.length >= sizeof en.text) continue;
    starts[(unsigned char)en.text[0]] |= uint64_t(1) << e;
    if (en.position != 0) moving |= uint64_t(1) << e;
  }
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if ((flags & MCF_SKIPBLANKS) && c == ' ') continue;
    for (uint64_t look = starts[(unsigned char)c] | moving; look; look &= look - 1) {
      const int e = __builtin_ctzll(look);
      MODEMMATCHENTRY& en = table[e];
      if (MatchStep(en, c)) {
        if (used) *used = i + 1;
        return e;
      }
      if (en.position != 0)
        moving |= uint64_t(1) << e;
      else
        moving &= ~(uint64_t(1) << e);
    }
    h->Idle(flags);
  }
  return MCR_NOMATCH;
}

int CModemCallHandler::MatchResponse(unsigned long flags, const char* text, int length, MODEMMATCHENTRY* table) {
  return MatchCore(this, flags, text, length, table, nullptr);
}

void CModemCallHandler::LoadTable(const char* const* texts, int count) {
  // Clearing the whole table resets the positions and leaves a zero length behind the last text,
  // which ends it. Texts are cut to 29 characters. An empty text keeps its place, so the index a
  // wait returns still fits the caller's list.
  memset(matchTable, 0, sizeof matchTable);
  count = std::min(count, kMaxList);
  for (int i = 0; i < count; ++i) {
    strncpy(matchTable[i].text, texts[i], sizeof matchTable[i].text - 1);
    size_t len = strlen(matchTable[i].text);
    matchTable[i].length = len ? (uint16_t)len : (uint16_t)MC_NOTEXT;
  }
  // All kinds of waits share this table, so any reload makes a wait left by a poll begin again.
  ++tableGeneration_;
}

int CModemCallHandler::RunResponseWait(WaitState& wait, unsigned long flags, unsigned long timeoutMs,
                                       const char* const* texts, int count) {
  std::string signature;
  for (int i = 0; i < count; ++i) {
    signature += texts[i];
    signature += '\x01';
  }
  // Only the handler that began the wait, watching the same texts in a
  // table nothing has reloaded since, continues it.
  bool begin = !wait.running || cancel || wait.owner != this || wait.generation != tableGeneration_ ||
               wait.signature != signature;
  EnterWait(begin);
  if (begin) {
    port->COMMNOTIFY(2, 0, -1, -1);
    LoadTable(texts, count);
    cancel = 0;
    wait.running = true;
    wait.start = GetTickCount();
    wait.timeout = (DWORD)timeoutMs;
    wait.owner = this;
    wait.generation = tableGeneration_;
    wait.signature = signature;
  }
  char buffer[64];
  for (;;) {
    // Elapsed time, not a deadline: a tick count that wraps cannot end the wait early.
    if ((DWORD)(GetTickCount() - wait.start) >= wait.timeout || cancel) break;
    int n = ReadChars(flags, buffer);
    if (n > 0) {
      int used = n;
      int r = MatchCore(this, flags, buffer, n, matchTable, &used);
      NoteWaitBytes(flags, lastRaw_, used);
      if (r != MCR_NOMATCH) {
        GiveBack(flags, lastRaw_, used, n);
        wait.running = false;
        port->COMMNOTIFY(3, 0, -1, -1);
        return LeaveWait(r);
      }
    }
    if (flags & MCF_POLL) return LeaveWait(MCR_POLLED);
    Idle(flags);
    if (n == 0) WaitForPort(10);
  }
  wait.running = false;
  port->COMMNOTIFY(3, 0, -1, -1);
  if (cancel) {
    cancel = 0;
    return LeaveWait(MCR_CANCELLED);
  }
  return LeaveWait(MCR_TIMEOUT);
}

// Returns the position of the matched item in the argument list, starting at 0, or an MCR_ code of
// 10 or more.
int CModemCallHandler::WaitForResponses(unsigned long flags, unsigned long timeoutMs, int item, ...) {
  int items[kMaxList];
  va_list ap;
  va_start(ap, item);
  const int n = CollectItems(item, ap, items);
  va_end(ap);
  if (!port) return MCR_ERROR;
  char raw[kMaxList][30];
  char translated[kMaxList][30];
  const char* texts[kMaxList];
  for (int i = 0; i < n; ++i) {
    ShortItem(items[i], raw[i], sizeof raw[i]);
    TranslateCaretCodes(translated[i], raw[i]);
    texts[i] = translated[i];
  }
  return RunResponseWait(WaitOf(0), flags, timeoutMs, texts, n);
}

// Like WaitForResponses, but takes the texts directly, ended by a null pointer. It has its own
// wait slot but shares the match table, so beginning one kind of wait restarts a polled wait of
// the other.
int CModemCallHandler::WaitForStrings(unsigned long flags, unsigned long timeoutMs, const char* text, ...) {
  char translated[kMaxList][30];
  const char* texts[kMaxList];
  int n = 0;
  va_list ap;
  va_start(ap, text);
  for (const char* t = text; t && n < kMaxList; t = va_arg(ap, const char*)) {
    char cut[30] = {};
    strncpy(cut, t, 29);
    TranslateCaretCodes(translated[n], cut);
    texts[n] = translated[n];
    ++n;
  }
  va_end(ap);
  if (!port) return MCR_ERROR;
  return RunResponseWait(WaitOf(1), flags, timeoutMs, texts, n);
}

int CModemCallHandler::ReadLine(unsigned long flags, unsigned long timeoutMs, char* buffer, int size) {
  cancel = 0;
  if (buffer && size > 0) buffer[0] = 0;
  if (!port) return MCR_ERROR;
  // A line longer than the buffer ("CONNECT 115200/ARQ/V34/LAPM/V42BIS..."
  // and more) is still read to its end, so that its terminator completes
  // it; what does not fit is dropped and the line is matched on what was kept.
  constexpr int kKept = 60;
  char line[kKept + 1];
  bool shown[kKept + 1] = {};
  int len = 0;
  bool complete = false;
  bool overflowed = false;
  char previous = 0;
  auto echoKept = [&] {
    if (flags & MCF_ECHORX)
      for (int i = 0; i < len; ++i)
        if (!shown[i]) OnChar(line[i]);
  };
  DWORD start = GetTickCount();
  while (!complete && !cancel && (DWORD)(GetTickCount() - start) < (DWORD)timeoutMs) {
    bool got = false;
    if (port->RXCOUNT() > 0) {
      echoedAhead_ = std::min(echoedAhead_, port->UNREADCOUNT());
      char c;
      if (port->READCHAR(&c)) {
        got = true;
        bool seen = false;
        if (echoedAhead_) {
          seen = true;
          --echoedAhead_;
        }
        if (len < kKept) {
          shown[len] = seen;
          line[len++] = c;
        } else {
          // The kept part is shown first, then the rest as it comes.
          if (!overflowed) echoKept();
          overflowed = true;
          if ((flags & MCF_ECHORX) && !seen) OnChar(c);
        }
        if ((c == '\r' && (flags & MCF_EOL_CR)) || (c == '\n' && (flags & MCF_EOL_LF)) ||
            (c == '\n' && previous == '\r' && (flags & MCF_EOL_CRLF)))
          complete = true;
        previous = c;
      }
    }
    if (!complete) {
      Idle(flags);
      if (!got) WaitForPort(10);
    }
  }
  line[len] = 0;
  if (!overflowed) echoKept();
  if (complete) {
    if (buffer && size > 0) lstrcpyn(buffer, line, size);
    if (waitDepth_ > 0) {
      // Inside a wait a ring is kept for after it.
      NoteWaitBytes(flags, line, len);
    } else if (flags & MCF_RINGCHECK) {
      char ring[20] = {};
      ShortItem(kItemRingText, ring, sizeof ring);
      if (char* caret = strchr(ring, '^')) *caret = 0;
      // An empty ring text is no ring.
      if (ring[0] && strstr(line, ring)) OnRing();
    }
    return MCR_OK;
  }
  if (cancel) {
    cancel = 0;
    return MCR_CANCELLED;
  }
  return MCR_TIMEOUT;
}

int CModemCallHandler::WaitForConnect(unsigned long flags, unsigned long timeoutMs, bool dialing) {
  if (!port) return MCR_ERROR;
  WaitState& wait = WaitOf(2);
  char raw[9][30];
  char translated[9][30];
  const char* texts[9];
  for (int i = 0; i < 9; ++i) {
    ShortItem(kItemOk + i, raw[i], sizeof raw[i]);
    TranslateCaretCodes(translated[i], raw[i]);
    texts[i] = translated[i];
  }
  std::string signature;
  for (const char* t : texts) signature += std::string(t) + '\x01';
  bool begin = !wait.running || cancel || wait.owner != this || wait.generation != tableGeneration_ ||
               wait.signature != signature;
  EnterWait(begin);
  if (begin) {
    port->COMMNOTIFY(2, 0, -1, -1);
    LoadTable(texts, 9);
    cancel = 0;
    wait.running = true;
    wait.start = GetTickCount();
    wait.timeout = (DWORD)timeoutMs;
    wait.owner = this;
    wait.generation = tableGeneration_;
    wait.signature = signature;
  }
  for (;;) {
    DWORD elapsed = GetTickCount() - wait.start;
    if (elapsed >= wait.timeout || cancel) break;
    char line[81];
    unsigned long lineWait = std::min<unsigned long>(3000, wait.timeout - elapsed);
    int r = ReadLine(flags | MCF_EOL_CRLF, lineWait, line, sizeof line - 1);
    if (r == MCR_OK) {
      int m = MatchResponse(flags, line, (int)strlen(line), matchTable);
      if (m != MCR_NOMATCH) {
        if (NumItem(kItemRpiOptions)) {
          if (m == 1)
            connectionStatus = port->STARTCONNECTION();
          else
            port->CLOSECONNECTION();
        }
        wait.running = false;
        port->COMMNOTIFY(3, 0, -1, -1);
        int result = (m == 7 || m == 8) ? MCR_OTHER : MCR_OK + m;
        if (result == MCR_CONNECT) lstrcpyn(connectText, line, sizeof connectText);
        return LeaveWait(result);
      }
    } else if (r == MCR_CANCELLED) {
      cancel = 1;
      break;
    }
    if (flags & MCF_POLL) return LeaveWait(MCR_POLLED);
    Idle(flags);
  }
  wait.running = false;
  // The interrupting wait below begins afresh and so clears the flag; what
  // ended this wait is kept across it.
  bool cancelled = cancel != 0;
  if (dialing) {
    port->WRITECHAR('\r');  // stops the modem's dialling
    WaitForResponses(flags & ~MCF_POLL, 3000, kItemOk, kItemNoCarrier, MC_ENDLIST);
  }
  cancel = 0;
  port->COMMNOTIFY(3, 0, -1, -1);
  return LeaveWait(cancelled ? MCR_CANCELLED : MCR_TIMEOUT);
}

void CModemCallHandler::EnterWait(bool fresh) {
  if (waitDepth_++ == 0 && fresh) waitLine_.clear();
}

int CModemCallHandler::LeaveWait(int result) {
  if (waitDepth_ > 0) --waitDepth_;
  // A poll comes back to the same wait: what it held stays held.
  if (waitDepth_ > 0 || result == MCR_POLLED || heldRings_.empty() || !port) return result;
  port->UNREAD(heldRings_.data(), (unsigned)heldRings_.size());
  echoedAhead_ += heldEchoed_;
  heldRings_.clear();
  heldEchoed_ = 0;
  if (notifyWindow) ::PostMessage(notifyWindow, WM_COMMNOTIFY, 0, CN_EVENT);
  return result;
}

// Bytes a wait took: each line they complete that is a ring text is held.
void CModemCallHandler::NoteWaitBytes(unsigned long flags, const char* raw, int count) {
  for (int i = 0; i < count; ++i) {
    const char c = raw[i];
    if (c != '\r' && c != '\n') {
      // A line longer than any response is none.
      if (waitLine_.size() < 80) waitLine_ += c;
      continue;
    }
    if (!waitLine_.empty() && IsRingLine(waitLine_) && heldRings_.size() < 240) {
      heldRings_ += waitLine_ + "\r\n";
      if (flags & MCF_ECHORX) heldEchoed_ += unsigned(waitLine_.size() + 2);
    }
    waitLine_.clear();
  }
}

// A whole line equal to one of the ring texts ("RING", the distinctive
// ones), so that "RINGING" while a dial runs is no ring.
bool CModemCallHandler::IsRingLine(const std::string& line) {
  if (!ringTableLoaded) LoadRingTable();
  auto trim = [](std::string t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' ')) t.pop_back();
    size_t b = t.find_first_not_of(" \r\n");
    return b == std::string::npos ? std::string() : t.substr(b);
  };
  const std::string text = trim(line);
  if (text.empty()) return false;
  for (int e = 0; e < 6 && ringTable[e].length != 0; ++e) {
    if (ringTable[e].length >= sizeof ringTable[e].text) continue;
    if (trim(ringTable[e].text) == text) return true;
  }
  return false;
}

// Returns the number of characters stored, which include the response that ended the reply. The
// count does not tell a completed reply from one cut off by time, size or a cancel. After a cancel
// the flag stays set for the caller to see.
int CModemCallHandler::CollectReply(unsigned long flags, unsigned long timeoutMs, char* buffer, int size, int item,
                                    ...) {
  int items[kMaxList];
  va_list ap;
  va_start(ap, item);
  const int n = CollectItems(item, ap, items);
  va_end(ap);
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!port) return 0;
  port->COMMNOTIFY(2, 0, -1, -1);
  cancel = 0;
  DWORD start = GetTickCount();
  // Reading one byte at a time makes c[0] the whole read and stops exactly behind the response, so
  // there is nothing to give back.
  flags &= ~MCF_BULKREAD;
  char raw[kMaxList][30], translated[kMaxList][30];
  const char* texts[kMaxList];
  for (int i = 0; i < n; ++i) {
    ShortItem(items[i], raw[i], sizeof raw[i]);
    TranslateCaretCodes(translated[i], raw[i]);
    texts[i] = translated[i];
  }
  LoadTable(texts, n);
  int count = 0;
  bool done = false;
  // One byte of the buffer is kept for the ending zero.
  while (!done && (DWORD)(GetTickCount() - start) < (DWORD)timeoutMs && count < size - 1 && !cancel) {
    char c[64];
    int got = ReadChars(flags, c);
    if (got > 0) {
      if ((flags & MCF_SKIPBLANKS) && c[0] == ' ') continue;
      buffer[count++] = c[0];
      for (int e = 0; matchTable[e].length != 0; ++e) {
        MODEMMATCHENTRY& en = matchTable[e];
        if (en.length >= sizeof en.text) continue;
        if (en.position >= en.length) en.position = 0;
        if (c[0] == en.text[en.position]) {
          if (++en.position == en.length) {
            en.position = 0;
            done = true;
            break;
          }
        } else {
          en.position = 0;
        }
      }
    }
    Idle(flags);
    if (got == 0) WaitForPort(10);
  }
  buffer[count] = 0;
  port->COMMNOTIFY(3, 0, -1, -1);
  return count;
}

bool OpenModemPort(const char* device, HWND owner, int application, std::unique_ptr<GFSERIAL>& port,
                   std::unique_ptr<CModemCallHandler>& modem) {
  // The old handler points to the old port, so it is removed before the port is replaced.
  modem.reset();
  port = std::make_unique<GFSERIAL>(1, device, owner, 11, application, 0x4000, 0x4000, 0, 0);
  // The constructor cannot return a failure, so the port's error state is asked for, and no
  // handler is made over a port that did not open.
  if (port->GETCOMMERROR() != 0) {
    port.reset();
    return false;
  }
  modem = std::make_unique<CModemCallHandler>(port.get(), owner);
  return true;
}
