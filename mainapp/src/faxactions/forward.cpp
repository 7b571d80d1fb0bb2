// Forwarding of received faxes: each one is collected into the pending
// "Forward" record of the OutBox, which gets its send time from the
// forwarding rule of the receive setup.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "faxactions.h"
#include "kxcmmn1.h"
#include "mainapp.h"
#include "outbox.h"

namespace {

constexpr auto kPendingCount = (ESETUPNUMITEMS)42;
constexpr auto kFwdNumberInRecord = (ESETUPNUMITEMS)38;
constexpr auto kPendingKey = (ESETUPSHORTSTRITEMS)80;

// Text of nothing but blanks comes back empty, which Forward() relies on to reject a blank station
// id. The casts matter: isspace is undefined for a negative char.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace((unsigned char)s[b])) ++b;
  while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// "HHMM" of the daily forwarding time; false for anything else.
bool ParseDailyTime(const char* text, int* hour, int* minute) {
  // The first four characters decide and what follows is not looked at: "0730" gives 7 and 30,
  // "2460" fails the range check. On false the two outputs are left untouched.
  if (!text || std::strlen(text) < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isdigit((unsigned char)text[i])) return false;
  const int h = (text[0] - '0') * 10 + (text[1] - '0');
  const int m = (text[2] - '0') * 10 + (text[3] - '0');
  if (h > 23 || m > 59) return false;
  *hour = h;
  *minute = m;
  return true;
}

// The attachment list as it was before a merge, put back when the merged
// record cannot be stored.
struct ListSnapshot {
  std::string path;
  std::string bytes;
  bool had = false;
  void Take(const std::string& p) {
    path = p;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // Set after a read that reached the end without error, so Restore() cannot write back half a
    // list. A list that could not be opened leaves it false, and Restore() then does nothing.
    had = !std::ferror(f);
    std::fclose(f);
  }
  void Restore() const {
    if (had) WriteFileAtomically(path, bytes.data(), bytes.size());
  }
};

}  // namespace

CFaxForwarder::CFaxForwarder(LOGRECORDFRAME* r, COutBoxScheduler* s) : record(r), scheduler(s) {
  // A scheduler passed in stays the caller's; one made here is also kept in ownScheduler, the
  // pointer the destructor deletes.
  if (!scheduler) scheduler = ownScheduler = new COutBoxScheduler;
}

CFaxForwarder::~CFaxForwarder() { delete ownScheduler; }

// Moves to the next full hour: 14:20 becomes 15:00, and 23:10 becomes 00:00 on tomorrow's date.
// Year, month and day are the date fields it sets; the weekday and day of the year stay as they
// were.
void CFaxForwarder::NextHour(struct tm* time, const struct tm* tomorrow) {
  time->tm_min = 0;
  time->tm_hour += 1;
  if (time->tm_hour > 23) {
    time->tm_hour = 0;
    time->tm_year = tomorrow->tm_year;
    time->tm_mon = tomorrow->tm_mon;
    time->tm_mday = tomorrow->tm_mday;
  }
}

// Turns the current local time in t into the send time. With when 1 it goes to the next step of
// the interval, with 2 to the daily time; other values leave t unchanged. The seconds are not
// touched.
void CFaxForwarder::ForwardTime(struct tm* t, const struct tm* tomorrow, unsigned long when,
                                unsigned long interval, const char* dailyTime) {
  if (when == 1) {
    switch (interval) {
      case 0: {
        bool found = false;
        // The next quarter hour, strictly later than now: 10:20 gives 10:30, 10:30 gives 10:45,
        // and 10:50 finds none and goes to 11:00.
        for (int m : {15, 30, 45})
          if (m > t->tm_min) {
            t->tm_min = m;
            found = true;
            break;
          }
        if (!found) NextHour(t, tomorrow);
        break;
      }
      case 1:
        // The next half hour: 10:10 gives 10:30, while 10:30 itself already goes to 11:00.
        if (t->tm_min < 30)
          t->tm_min = 30;
        else
          NextHour(t, tomorrow);
        break;
      case 2:
        NextHour(t, tomorrow);
        break;
      case 3:
        // The next even hour, on the hour.
        if (t->tm_hour % 2 == 0) t->tm_hour += 1;
        // An even hour was raised by one above, so both 14:20 and 15:20 come out as 16:00. 22:20
        // becomes 23, then midnight of tomorrow.
        NextHour(t, tomorrow);
        break;
      case 4: {
        bool found = false;
        for (int h : {4, 8, 12, 16, 20})
          if (h > t->tm_hour) {
            t->tm_hour = h;
            found = true;
            break;
          }
        if (!found) {
          // Hour 24 forces the roll-over in NextHour(): it counts to 25, which is past 23, and so
          // sets 00:00 with tomorrow's date.
          t->tm_hour = 24;
          NextHour(t, tomorrow);
        }
        break;
      }
      default:
        break;
    }
  } else if (when == 2) {
    int hh = 0, mm = 0;
    if (!ParseDailyTime(dailyTime, &hh, &mm)) return;
    // Today's time has passed: at 18:30 a daily time of 07:15 means tomorrow. The call serves to
    // move the date, since hour and minute are overwritten below. A time equal to the present
    // minute stays today.
    if (hh < t->tm_hour || (hh == t->tm_hour && mm < t->tm_min)) {
      t->tm_hour = 24;
      NextHour(t, tomorrow);
    }
    t->tm_hour = hh;
    t->tm_min = mm;
  }
}

int16_t CFaxForwarder::Forward() {
  if (!record || !scheduler) return 0;
  LOGRECORDFRAME& r = *record;

  // Forwarding by sender takes only the faxes of that one sender; a fax
  // without a station id is nobody's.
  if (profile.GETPROFILE(ENUM_FWDBYSENDER)) {
    char sender[256] = {};
    profile.GETPROFILE(ESHORT_FWDSENDERID, sender, sizeof sender);
    const std::string station = Trimmed(r.Station());
    if (station.empty() || !SameIgnoringCase(station, Trimmed(sender))) return 0;
  }

  LOGRECORDFRAME f;
  f.Clear();
  char pendingKey[64] = {};
  profile.GETPROFILE(kPendingKey, pendingKey, sizeof pendingKey);
  f.SetSharedKey(pendingKey);

  bool merge = false;
  unsigned long count = 1;
  if (pendingKey[0] && scheduler->FindPendingForward(&f) == 1) {
    merge = true;
    count = profile.GETPROFILE(kPendingCount) + 1;
  }

  f.SetAmount(uint16_t(f.Amount() + r.Amount()));
  if (profile.GETPROFILE(ENUM_FWDWHEN) == 0)
    f.SetSchedule(count < profile.GETPROFILE(ENUM_FWDAFTERCOUNT) ? LOGSCHED_HOLD : LOGSCHED_IMMEDIATE);

  // The fax joins the record's attachment list; what this changes is undone
  // when the record cannot be stored.
  ListSnapshot before;
  if (merge) {
    before.Take(f.AttachmentList());
  } else {
    char list[256];
    if (!MAKEPQAFILENAME(list, sizeof list)) return 0;
    f.SetAttachmentList(list);
  }
  auto undoList = [&] {
    if (merge)
      before.Restore();
    else
      std::remove(f.AttachmentList().c_str());
  };
  {
    CQPQA attachments(f.AttachmentList().c_str());
    if (attachments.ADDATTACHMENT(int(count), r.FaxFile().c_str(), ATTACH_FAXFILE, 1) != 1) {
      undoList();
      return 0;
    }
  }

  char subject[81];
  std::snprintf(subject, sizeof subject, "Forwarding %lu Faxes", count);
  f.SetSubject(subject);

  if (merge) {
    if (!scheduler->UpdateRecord(&f)) {
      undoList();
      return 0;
    }
  } else {
    f.SetRecordNumber(-1);
    f.SetType(LOGTYPE_FORWARD);
    f.SetFolder("OutBox");
    const unsigned long when = profile.GETPROFILE(ENUM_FWDWHEN);
    if (when != 0) {
      f.SetSchedule(2);
      const time_t now = (time_t)PelquinTime();
      struct tm t {}, tomorrow {};
      localtime_r(&now, &t);
      // The next calendar day: a day across a change of summer time is not
      // 86,400 seconds long.
      tomorrow = t;
      tomorrow.tm_mday += 1;
      tomorrow.tm_hour = 12;
      tomorrow.tm_isdst = -1;
      const time_t noon = mktime(&tomorrow);
      localtime_r(&noon, &tomorrow);
      char daily[64] = {};
      profile.GETPROFILE(ESHORT_FWDTIME, daily, sizeof daily);
      ForwardTime(&t, &tomorrow, when, profile.GETPROFILE(ENUM_FWDINTERVAL), daily);
      FORMATDATEFORLOGRECORD(&f, t.tm_mon, t.tm_mday, t.tm_year);
      FORMATTIMEFORLOGRECORD(&f, t.tm_hour, t.tm_min, 0);
    }
    if (profile.GETPROFILE(ENUM_FWDCOVERPAGE)) {
      char cover[15] = {};
      profile.GETPROFILE(ESHORT_FWDCOVERPAGE, cover, sizeof cover);
      f.SetCoverPage(cover);
    }
    const std::string key = scheduler->UnusedSharedKey(long(PelquinTime()));
    f.SetSharedKey(key.c_str());
    if (profile.GETPROFILE(kFwdNumberInRecord) == 0) {
      char number[260] = {};
      profile.GETPROFILE(ELONG_FWDNUMBER, number, sizeof number);
      f.SetNumber(number);
    }
    if (!scheduler->CreateRecord(&f)) {
      undoList();
      return 0;
    }
    profile.SETPROFILE(kPendingKey, key.c_str());
  }
  profile.SETPROFILE(kPendingCount, count);
  // The received fax holds the forward's key, so that removing either
  // record leaves the fax file to the other.
  r.SetSharedKey(f.SharedKey().c_str());
  return 1;
}

// Without a record the result is 1. A record with no file still starts the viewer, just without an
// argument.
int16_t CFaxForwarder::ViewFax() {
  if (!record) return 1;
  const std::string file = record->FaxFile();
  std::vector<std::string> args;
  if (!file.empty()) args.push_back(file);  // the file is one argument, whatever it holds
  return int16_t(ExecSuiteProgram(ELONG_VIEWERPROGRAM, args, SW_SHOW, 1));
}
