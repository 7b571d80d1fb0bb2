// Rings, answer mode, answering, dialling and hang-up.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "kxloc1.h"
#include "modemcall.h"

namespace {

// The numeric and the short text items are numbered apart: short text 153 to 156 are the four
// caller tags, while number 156 is kItemRpiOptions. kItemRingText, kItemRingAType and
// kItemCallerTags are the first of a run reached by adding an index, so the items behind them must
// stay consecutive.
constexpr int kItemMobileMode = 2;
constexpr int kItemLocationPath = 22;
constexpr int kItemSpeaker = 101, kItemVolume = 102, kItemDialSpeed = 103, kItemDialMethod = 104,
              kItemDetection = 105;
constexpr int kItemAnswerMode = 107;
constexpr int kItemAnswer = 113, kItemHangUp = 114, kItemReset = 115, kItemOk = 116;
constexpr int kItemCallWaitingOff = 131;
constexpr int kItemPulse = 126;
constexpr int kItemDisableCallWaiting = 137, kItemCallerId = 138, kItemDistinctiveRing = 139, kItemRingAType = 140;
constexpr int kItemConnectTimeout = 150, kItemRpiOptions = 156;
constexpr int kItemCallerTags = 153, kItemRingText = 159, kItemMobileAnswer = 167;

// Estimates in milliseconds how long the modem needs for these digits, as the time limit for its
// OK. "9,5551234" by tone gives 2000 + 8 * 150 + 2000 = 5200, by pulse 2000 + 8 * 1000 + 2000 =
// 12000. Blanks, dashes and other characters add nothing.
unsigned long DialTime(const std::string& digits, bool pulse) {
  unsigned long ms = 2000;
  for (char c : digits) {
    if (isdigit((unsigned char)c) || c == '*' || c == '#')
      ms += pulse ? 1000 : 150;
    else if (c == ',')
      ms += 2000;
    else if (c == 'W' || c == 'w' || c == '@')
      ms += 5000;
  }
  return ms;
}

}  // namespace

// An empty number passes, so DialEx tests for that itself. A semicolon fails, which matters
// because DialEx uses one to end each partial dial line.
bool CModemCallHandler::IsDialableNumber(const char* number) {
  if (!number) return false;
  for (const char* p = number; *p; ++p) {
    char c = *p;
    if (isdigit((unsigned char)c)) continue;
    if (strchr("*#,@! ()-", c)) continue;
    char u = (char)toupper((unsigned char)c);
    if (u == 'W' || u == 'P' || u == 'T') continue;
    return false;
  }
  return true;
}

// ---- rings -------------------------------------------------------------------

void CModemCallHandler::LoadRingTable() {
  memset(ringTable, 0, sizeof ringTable);
  ringPending_ = -1;
  // Entry 0 is the plain ring and 1 to 4 are rings A to D; CheckRing turns this index into call
  // flags. The cleared entry after the last one keeps length 0 and ends the table.
  int last = NumItem(kItemDistinctiveRing) ? 4 : 0;
  for (int i = 0; i <= last; ++i) {
    char raw[30] = {};
    ShortItem(kItemRingText + i, raw, sizeof raw);
    TranslateCaretCodes(ringTable[i].text, raw);
    size_t len = strlen(ringTable[i].text);
    // An empty text matches nothing but does not end the table, so the
    // distinctive rings behind it still count.
    ringTable[i].length = len ? (uint16_t)len : (uint16_t)MC_NOTEXT;
  }
  ringTableLoaded = 1;
}

// Like MatchResponse over the ring table, but where one ring text begins
// another ("RING" and "RING A") the longer one wins: a completed text is
// held while a longer one that spans it can still complete.
int CModemCallHandler::MatchRing(unsigned long flags, const char* text, int length, int* used) {
  *used = length;
  // Positions and ringPending_ outlive the call, so a ring text split over two reads is still
  // recognised.
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if ((flags & MCF_SKIPBLANKS) && c == ' ') continue;
    int completed = -1;
    for (int e = 0; ringTable[e].length != 0; ++e) {
      MODEMMATCHENTRY& en = ringTable[e];
      if (en.length >= sizeof en.text) continue;
      if (en.position >= en.length) en.position = 0;
      if (c == en.text[en.position]) {
        if (++en.position == en.length) {
          en.position = 0;
          if (completed < 0 || en.length > ringTable[completed].length) completed = e;
        }
      } else {
        en.position = 0;
      }
    }
    if (completed >= 0 &&
        (ringPending_ < 0 || ringTable[completed].length >= ringTable[ringPending_].length))
      ringPending_ = completed;
    // With "RING" and "RING A" in the table, the G completes the first while the second stands at
    // position 4, so the result is held. A following blank and A complete the second and return 1;
    // a carriage return puts it back to 0 and returns 0. The byte that settles the matter counts
    // as used.
    if (ringPending_ >= 0) {
      bool longerRunning = false;
      for (int e = 0; ringTable[e].length != 0; ++e) {
        const MODEMMATCHENTRY& en = ringTable[e];
        if (en.length < sizeof en.text && en.length > ringTable[ringPending_].length &&
            en.position >= ringTable[ringPending_].length)
          longerRunning = true;
      }
      if (!longerRunning) {
        int r = ringPending_;
        ringPending_ = -1;
        *used = i + 1;
        return r;
      }
    }
    Idle(flags);
  }
  return MCR_NOMATCH;
}

bool CModemCallHandler::CheckRing(unsigned long flags, const char* text) {
  if (!ringTableLoaded) LoadRingTable();
  char buffer[64];
  const char* t = text;
  int length;
  if (text) {
    length = (int)strlen(text);
  } else {
    if (!port) return false;
    length = ReadChars(flags, buffer);
    t = buffer;
  }
  if (length <= 0) return false;
  int used = length;
  int m = MatchRing(flags, t, length, &used);
  if (!text) {
    GiveBack(flags, lastRaw_, used, length);
    TakeCallerLines(t, used);
  }
  if (m == MCR_NOMATCH) {
    // Still deciding between a ring and a longer distinctive ring: the
    // next read settles it.
    if (ringPending_ < 0) callFlags &= CF_CALLERID;
    return false;
  }
  callFlags = (m == 0 ? CF_RING : (CF_DISTINCTIVE | (CF_RINGA << (m - 1)))) | (callFlags & CF_CALLERID);
  return true;
}

// Most modems send the caller's identification before the first ring, as
// tagged lines among the bytes the ring check reads: with caller
// identification on, those lines fill the caller fields whenever they come.
void CModemCallHandler::TakeCallerLines(const char* bytes, int count) {
  if (!NumItem(kItemCallerId)) return;
  char* fields[4] = {callerName, callerNumber, callerDate, callerTime};
  for (int i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      // A line longer than any caller line is no caller line.
      if (callerLine_.size() < 80) callerLine_ += c;
      continue;
    }
    if (callerLine_.empty()) continue;
    for (int f = 0; f < 4; ++f) {
      char tag[50] = {};
      ShortItem(kItemCallerTags + f, tag, sizeof tag);
      if (tag[0] && strstr(callerLine_.c_str(), tag)) {
        ExtractCallerField(fields[f], callerLine_.c_str(), tag);
        callFlags |= CF_CALLERID;
      }
    }
    callerLine_.clear();
  }
}

void CModemCallHandler::ClearCallerId() {
  callerName[0] = callerNumber[0] = callerDate[0] = callerTime[0] = 0;
  callFlags &= ~CF_CALLERID;
  callerLine_.clear();
}

// A plain ring, or no flags, takes the mode from the stored word. Otherwise the lowest distinctive
// ring bit picks its own stored type. An unknown word, a type above CT_AUTO or flags without a
// ring bit give CT_AUTO.
int CModemCallHandler::GetAnswerMode(int flags) {
  if ((flags & CF_RING) || flags == 0) {
    char word[10] = {};
    ShortItem(kItemAnswerMode, word, sizeof word);
    struct Mode {
      const char* word;
      int type;
    };
    static const Mode modes[] = {{"Fax", CT_FAX}, {"Auto", CT_AUTO}, {"Data", CT_DATA}, {"Voice", CT_VOICE},
                                 {"Never", CT_NEVER}};
    for (const Mode& m : modes)
      if (strcasecmp(word, m.word) == 0) return m.type;
    return CT_AUTO;
  }
  const int bits[] = {CF_RINGA, CF_RINGB, CF_RINGC, CF_RINGD};
  for (int i = 0; i < 4; ++i)
    if (flags & bits[i]) {
      unsigned long type = NumItem(kItemRingAType + i);
      return type <= CT_AUTO ? (int)type : CT_AUTO;
    }
  return CT_AUTO;
}

// ---- answering and dialling -------------------------------------------------------

int CModemCallHandler::Answer() { return AnswerEx(MCF_DEFAULT); }

// With MCF_WAITREPLY the result comes from WaitForConnect. If MCF_POLL makes that return
// MCR_POLLED, continue by calling WaitForConnect; another AnswerEx would send the answer command
// again.
int CModemCallHandler::AnswerEx(unsigned long flags) {
  if (!port) return MCR_ERROR;
  if (NumItem(kItemRpiOptions)) port->OPENCONNECTION(1, nullptr, &connectSetup);
  int command = NumItem(kItemMobileMode) ? kItemMobileAnswer : kItemAnswer;
  // The flag is removed because the modem's next response is the outcome of the call, which
  // WaitForConnect must receive. SendCommandLine would consume it while looking for OK or ERROR.
  if (SendItemCommands(flags & ~MCF_WAITREPLY, 3000, command, MC_ENDLIST) != MCR_OK) return MCR_ERROR;
  if (flags & MCF_WAITREPLY) return WaitForConnect(flags, NumItem(kItemConnectTimeout), false);
  return MCR_OK;
}

int CModemCallHandler::Dial(char* number, char dialMethod) { return DialEx(number, dialMethod, MCF_DEFAULT); }

int CModemCallHandler::DialEx(char* number, char dialMethod, unsigned long flags) {
  if (!port) return MCR_ERROR;
  // Nothing to dial, or a number with text the modem would take for
  // commands: refused before the line is touched.
  if (!number || !*number || !IsDialableNumber(number)) return MCR_ERROR;
  if (NumItem(kItemRpiOptions)) port->OPENCONNECTION(0, nullptr, &connectSetup);

  std::string settings = prefix;
  // The dial method must stay last, since its text is the dial command and the number follows it
  // directly.
  const int settingItems[] = {kItemSpeaker, kItemVolume, kItemDialSpeed, kItemDetection, kItemDialMethod};
  for (int item : settingItems) settings += ShortItem(ResolveSettingCommand(item), nullptr, 0);
  int methodItem = ResolveSettingCommand(kItemDialMethod);
  std::string dialCommand = ShortItem(methodItem, nullptr, 0);
  std::string afterDialCommand;
  if (NumItem(kItemDisableCallWaiting)) {
    afterDialCommand = ShortItem(kItemCallWaitingOff, nullptr, 0);
    settings += afterDialCommand;
  }
  // Tone or pulse comes from the profile; the dialMethod argument goes only to the location step
  // below.
  bool pulse = methodItem == kItemPulse;

  char work[256] = {};
  lstrcpyn(work, number, sizeof work);
  if (flags & MCF_LOCATION) {
    WORD result = 0;
    char path[MAX_PATH] = {};
    profile.GETPROFILE((ESETUPLONGSTRITEMS)kItemLocationPath, path, sizeof path);
    ADDCUSTOMIZATIONTODIALSTR(work, 0, 0, dialMethod, &result, path);
    work[sizeof work - 1] = 0;
    // The location step may have added text, so the number is checked again before it can reach
    // the modem.
    if (!IsDialableNumber(work)) return MCR_ERROR;
  }
  // The caller's buffer holds 256 bytes when it asks for the number back.
  if (flags & MCF_COPYBACK) strcpy(number, work);

  const unsigned bound = CommandBound();
  std::string rest = work;
  std::string line;
  // The 1 is the carriage return. The whole call goes out as one line if it fits the command
  // limit.
  if (settings.size() + rest.size() + 1 <= bound) {
    line = settings + rest;
  } else {
    std::string piecePrefix = std::string(prefix) + dialCommand;
    // The 2 leaves room for the semicolon and the carriage return. With a limit of 40 and a piece
    // prefix of 4 characters, each piece holds 34 digits.
    long room = (long)bound - (long)piecePrefix.size() - 2;
    // No room for a single digit, or no room for the settings themselves:
    // the number cannot be dialled.
    if (room <= 0 || settings.size() + 2 > bound) return MCR_ERROR;
    // The semicolon makes the modem return to command mode after dialling instead of waiting for a
    // carrier, so the rest of the number can follow in further lines.
    int r = SendCommandLine(flags, DialTime(afterDialCommand, pulse), (settings + ";").c_str());
    if (r != MCR_OK) return r;
    // Continuing the example, 50 digits send one piece of 34; the remaining 16 need 16 + 4 + 1 =
    // 21 characters and become the last line, without a semicolon.
    while (rest.size() + piecePrefix.size() + 1 > bound) {
      std::string piece = rest.substr(0, (size_t)room);
      // Each piece waits for its OK as long as its digits take to dial.
      r = SendCommandLine(flags, DialTime(piece, pulse), (piecePrefix + piece + ";").c_str());
      if (r != MCR_OK) return r;
      rest.erase(0, (size_t)room);
    }
    line = piecePrefix + rest;
  }
  // The last line bypasses SendCommandLine, so the waits left by earlier polls are dropped here;
  // otherwise WaitForConnect could continue an old one with its old start time.
  for (int k = 0; k < 3; ++k)
    if (WaitOf(k).owner == this) WaitOf(k).running = false;
  port->PUTSTRING(line.c_str(), -2);
  if (flags & MCF_WAITREPLY) return WaitForConnect(flags, NumItem(kItemConnectTimeout), true);
  return MCR_OK;
}

// ---- hang-up and reset -------------------------------------------------------

bool CModemCallHandler::HangUp() { return HangUpEx(MCF_DEFAULT, 3000); }

bool CModemCallHandler::HangUpEx(unsigned long flags, unsigned long timeoutMs) {
  if (!port) return false;
  port->STATUS();
  if (NumItem(kItemRpiOptions)) port->CLOSECONNECTION();
  // The modem takes "+++" as the escape only when it comes at once,
  // between a second of silence on either side.
  auto escape = [&] {
    port->PUTSTRING("+++", -1);
    port->DELAY(1000);
    WaitForResponses(flags & ~MCF_POLL, 3000, kItemOk, MC_ENDLIST);
  };
  if (port->CARRIER() == 1) {
    port->DTR(0);
    port->DELAY(500);
    port->DTR(1);
    port->DELAY(1000);  // also the silence the escape sequence needs before it
    port->STATUS();
    if (port->CARRIER() == 1) escape();
    port->RXFLUSH(0);
    echoedAhead_ = 0;
  } else if (callUp_) {
    // No carrier signal to go by: the call is left with the escape alone.
    port->DELAY(1000);
    escape();
    port->RXFLUSH(0);
    echoedAhead_ = 0;
  }
  callUp_ = false;
  return SendItemCommands(flags & ~MCF_POLL, timeoutMs, kItemHangUp, MC_ENDLIST) == MCR_OK;
}

bool CModemCallHandler::ResetModem() { return ResetModemEx(MCF_DEFAULT); }

bool CModemCallHandler::ResetModemEx(unsigned long flags) {
  return SendItemCommands(flags & ~MCF_POLL, 3000, kItemReset, MC_ENDLIST) == MCR_OK;
}

// The values are cut to 16 bits and take effect at the next OPENCONNECTION, which AnswerEx and
// DialEx call only when the profile asks for it.
void CModemCallHandler::SetConnectSetup(int v42bisType, int protocolType, int mnp5, int inactivitySeconds) {
  connectSetup.protocolType = (WORD)protocolType;
  connectSetup.v42bisType = (WORD)v42bisType;
  connectSetup.inactivity = (WORD)inactivitySeconds;
  connectSetup.mnp5 = (WORD)mnp5;
}

void CModemCallHandler::SetConnectSetupFrom(const KXCOMMCONNECTSETUPSTRUCT* from) {
  if (from) connectSetup = *from;
}

void CModemCallHandler::GetConnectSetup(KXCOMMCONNECTSETUPSTRUCT* to) const {
  if (to) *to = connectSetup;
}

// ---- caller identification ---------------------------------------------------------

void CModemCallHandler::ExtractCallerField(char* field, const char* line, const char* tag) {
  // Copies what follows the first tag up to the line end, at most 49 characters, so field must
  // hold 50 bytes. Tag "NMBR = " in "NMBR = 5551234" gives "5551234". Without the tag the field is
  // left empty.
  if (!field) return;
  field[0] = 0;
  if (!line || !tag || !*tag) return;
  const char* p = strstr(line, tag);
  if (!p) return;
  p += strlen(tag);
  int n = 0;
  while (p[n] && p[n] != '\r' && p[n] != '\n' && n < 49) ++n;
  memcpy(field, p, (size_t)n);
  field[n] = 0;
}

// Returns 1 after a ring, 0 if none came in time and MCR_CANCELLED when cancelled. With caller
// identification on, it goes on after the first ring until the second or the timeout.
int CModemCallHandler::WaitForCallerId(unsigned long flags, unsigned long timeoutMs) {
  callFlags = 0;
  if (!port) return 0;
  bool callerId = NumItem(kItemCallerId) != 0;
  char tags[4][50] = {};
  char* fields[4] = {callerName, callerNumber, callerDate, callerTime};
  if (callerId) {
    for (int i = 0; i < 4; ++i) {
      fields[i][0] = 0;
      ShortItem(kItemCallerTags + i, tags[i], sizeof tags[i]);
    }
  }
  int rings = 0;
  DWORD start = GetTickCount();
  // MCF_RINGCHECK is removed so that ReadLine does not call OnRing; CheckRing below judges the
  // rings.
  unsigned long lineFlags = (flags & ~(MCF_EOL_CR | MCF_EOL_LF | MCF_RINGCHECK | MCF_POLL)) | MCF_EOL_CRLF;
  for (;;) {
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= (DWORD)timeoutMs) break;
    // Tested before ReadLine, which clears the flag on entry and would lose a cancel set during
    // Idle.
    if (cancel) {
      cancel = 0;
      return MCR_CANCELLED;
    }
    char line[81];
    int r = ReadLine(lineFlags, std::min<unsigned long>(3000, timeoutMs - elapsed), line, sizeof line - 1);
    if (r == MCR_CANCELLED) return MCR_CANCELLED;
    if (r == MCR_OK) {
      // CheckRing rewrites callFlags, so the mark of an identification found in an earlier line is
      // carried over it.
      int keep = callFlags & CF_CALLERID;
      if (CheckRing(flags & ~MCF_ECHORX, line)) {
        callFlags |= keep;
        ++rings;
        // The identification comes between the first and the second ring.
        if (!callerId || rings >= 2) return 1;
      } else {
        callFlags = keep;
        for (int i = 0; callerId && i < 4; ++i) {
          if (tags[i][0] && strstr(line, tags[i])) {
            ExtractCallerField(fields[i], line, tags[i]);
            callFlags |= CF_CALLERID;
          }
        }
      }
    }
    Idle(flags);
  }
  return rings > 0 ? 1 : 0;
}
