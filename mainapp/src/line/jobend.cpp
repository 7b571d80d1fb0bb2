// The end of a fax job (the record, retries, the received-fax actions) and
// what the General pane shows: summaries, the new-fax counter, callers.
#include "linecontroller.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "deskrail.h"
#include "faxactions.h"
#include "kxcmmn1.h"
#include "kxloc1.h"
#include "mainapp.h"
#include "outbox.h"

namespace {

// Today's callers, kept for the whole program.
long callersToday = 0;

// Compares calendar days in local time, not a span of 24 hours: 23:59 and 00:01 two minutes later
// are different days. If a time cannot be converted the answer is false, which makes CountCaller
// start again from 0.
bool SameDay(long a, long b) {
  const std::time_t ta = std::time_t(a), tb = std::time_t(b);
  std::tm ma{}, mb{};
  if (!localtime_r(&ta, &ma) || !localtime_r(&tb, &mb)) return false;
  return ma.tm_year == mb.tm_year && ma.tm_mon == mb.tm_mon && ma.tm_mday == mb.tm_mday;
}

// The General pane's summary of the last job of a kind: the profile items
// that keep its time, its other party and its result, and the pane's fields
// that show them.
struct JobSummary {
  // The two arrays run in parallel: items[i] is shown by show[i], in the order time, other party,
  // result. EndJob writes in the same order, so a change to one must be made in the others.
  int items[3];
  void (CDeskrailView::*show[3])(LPCSTR);
};
// The setters do not match their names on this pane: SetConnection receives the date and time of
// the last sent fax, and SetDestination the party it went to.
const JobSummary kSentSummary = {
    {75, 76, 77}, {&CDeskrailView::SetConnection, &CDeskrailView::SetDestination, &CDeskrailView::SetSentResult}};
const JobSummary kReceivedSummary = {
    {72, 73, 74}, {&CDeskrailView::SetResolution, &CDeskrailView::SetStation, &CDeskrailView::SetResult}};

// Results shown when the job's record could not be written.
constexpr int kRecordNotWritten = 6009;
constexpr int kReceivedNotStored = 6008;

}  // namespace

// Writes the job's record through the scheduler, a second time when the
// first write fails (a busy table); false when neither was done.
bool CLineController::WriteJobRecord(bool create) {
  if (!scheduler) return false;
  for (int attempt = 0; attempt < 2; ++attempt)
    if (create ? scheduler->CreateRecord(&jobRecord) : scheduler->UpdateRecord(&jobRecord)) return true;
  return false;
}

void CLineController::EndJob(int kind) {
  const long stamp = GETDATETIMEFROMLOGRECORD(&jobRecord);
  std::string summary = FORMATDATESTRING(stamp, 1);
  summary += "  ";
  summary += FORMATTIMESTRING(stamp);
  const std::string resultText = GETERRSTRING(jobRecord.Result());
  const JobSummary& kept = kind == 1 ? kSentSummary : kReceivedSummary;
  // A sent fax names whom it went to; a received one, the station it came from.
  const std::string party =
      kind != 1 ? jobRecord.Station() : jobRecord.Name().empty() ? jobRecord.Company() : jobRecord.Name();
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)kept.items[0], summary.c_str());
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)kept.items[1], party.c_str());
  profile.SETPROFILE((ESETUPSHORTSTRITEMS)kept.items[2], resultText.c_str());
  ShowSummary(kind);

  char locationPath[260] = "";
  profile.GETPROFILE(ELONG_LOCATIONPATH, locationPath, sizeof locationPath);
  if (const KXLOCATIONSTRUCT* location = READLOCATIONSTRUCT(locationPath))
    jobRecord.SetLocation(le::GetText(location->bytes, KXLOC_NAME, 50).c_str());

  if (kind == 1) {
    DestroyFaxList();
    uint16_t flags = uint16_t(jobRecord.Flags() & ~LOGFLAG_INPROGRESS);
    bool filed = true;
    if (jobRecord.Result() == 0) {
      jobRecord.SetFolder("Sent");
      flags = uint16_t((flags & ~LOGFLAG_FAILED) | LOGFLAG_SENT);
      jobRecord.SetFlags(flags);
      jobRecord.SetSchedule(LOGSCHED_NONE);
      filed = WriteJobRecord(false);
    } else {
      jobRecord.SetFlags(uint16_t(flags | LOGFLAG_FAILED));
      const uint32_t attempts = uint32_t(profile.GETPROFILE(ENUM_DIALATTEMPTS));
      if (uint32_t(jobRecord.Attempts()) >= attempts || jobRecord.Result() == 1001) {
        jobRecord.SetFolder("Sent");
        jobRecord.SetSchedule(LOGSCHED_NONE);
        filed = WriteJobRecord(false);
      } else if (scheduler) {
        filed = scheduler->Reschedule(&jobRecord) || scheduler->Reschedule(&jobRecord);
      }
    }
    if (!filed) {
      // The table still holds the fax as due and in progress: this program
      // does not take it again, and the user is told that its end was not
      // filed.
      if (scheduler) scheduler->Withhold(jobRecord.RecordNumber());
      Trace("EndJob(): record %d of the sent fax could not be written\n", int(jobRecord.RecordNumber()));
      profile.SETPROFILE((ESETUPSHORTSTRITEMS)kSentSummary.items[2], GETERRSTRING(kRecordNotWritten));
      ShowSummary(kind);
    }
  } else if (kind == 2) {
    if (jobRecord.Folder().empty()) jobRecord.SetFolder("InBox");
    jobRecord.SetFlags(uint16_t(jobRecord.Flags() | (jobRecord.Result() != 0 ? LOGFLAG_FAILED : LOGFLAG_RECEIVED)));
    // A call that brought no page is logged but is no new fax to read.
    if (jobRecord.Result() != 0 && jobRecord.Amount() == 0)
      jobRecord.SetFlags(uint16_t(jobRecord.Flags() | LOGFLAG_READ));
    // The record is stored once; its new number comes back in it, so the
    // actions below write that record and no other.
    const bool created = WriteJobRecord(true);
    if (!created) {
      // The fax file stays where the engine put it; the user is told that
      // its record is missing.
      Trace("EndJob(): the record of the received fax %s could not be written\n", jobRecord.FaxFile().c_str());
      profile.SETPROFILE((ESETUPSHORTSTRITEMS)kReceivedSummary.items[2], GETERRSTRING(kReceivedNotStored));
      ShowSummary(kind);
    }

    notifier = new CFaxNotifier(&jobRecord);
    if (profile.GETPROFILE(ENUM_RXPLAYSOUND)) {
      if (profile.GETPROFILE(ENUM_RXSOUNDBEEP))
        notifier->Beep();
      else
        notifier->PlaySound();
    }
    if (profile.GETPROFILE(ENUM_RXCURSOR)) notifier->ShowWaitCursor();
    if (profile.GETPROFILE(ENUM_RXMESSAGEBOX)) notifier->ShowFaxJustIn();
    delete notifier;
    notifier = nullptr;

    if (jobRecord.Amount() != 0) {
      forwarder = new CFaxForwarder(&jobRecord, scheduler);
      uint16_t flags = jobRecord.Flags();
      if (profile.GETPROFILE(ENUM_RXFORWARD) && forwarder->Forward() == 1) flags |= LOGFLAG_FORWARDED;
      if (profile.GETPROFILE(ENUM_RXVIEW) && forwarder->ViewFax() == 0) flags |= LOGFLAG_READ;
      if (profile.GETPROFILE(ENUM_RXPRINT) && forwarder->PrintFax() == 1) flags |= LOGFLAG_PRINTED;
      if (profile.GETPROFILE(ENUM_RXOCR) && forwarder->ConvertFax() == 1) flags |= LOGFLAG_CONVERTED;
      jobRecord.SetFlags(flags);
      delete forwarder;
      forwarder = nullptr;
      if (created) scheduler->UpdateRecord(&jobRecord);
    }
    RefreshNewFaxCounter();
  }
  busy = 0;
  jobKind = 0;
  if (portSetUpPending) {
    portSetUpPending = false;
    SetUpPort();
  }
  jobRecord.Clear();
  sendRecord.Clear();
  ShowLinePane(0);
}

void CLineController::ShowSummary(int kind) {
  CDeskrailView* pane = generalPane;
  if (!pane) return;
  if (kind != 1 && kind != 2) return;
  const JobSummary& kept = kind == 1 ? kSentSummary : kReceivedSummary;
  for (int i = 0; i < 3; ++i) {
    char text[256] = "";
    profile.GETPROFILE((ESETUPSHORTSTRITEMS)kept.items[i], text, sizeof text);
    (pane->*kept.show[i])(text);
  }
}

void CLineController::RefreshNewFaxCounter() {
  CDeskrailView* pane = generalPane;
  if (!pane) return;
  char path[260] = "";
  if (!MAKEDBFPATH(2, path)) return;
  const long n = scheduler ? scheduler->CountNewFaxes(path)
                           : GETLOGRECORDCOUNT(path, "InBox", LOGCOUNT_UNREAD, DATATYPES_INFAX);
  char format[64] = "", text[80] = "";
  const UINT id = n == 0 ? 542 : n < 2 ? 541 : 540;
  if (::LoadString(AfxGetResourceHandle(), id, format, sizeof format) <= 0) return;
  if (id == 540)
    std::snprintf(text, sizeof text, format, n);
  else
    std::snprintf(text, sizeof text, "%s", format);
  pane->SetUnread(text);
}

LRESULT CLineController::OnMainNotify(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case 1:
      if (generalPane) generalPane->SetStatusString(57345);
      ShowSummary(1);
      ShowSummary(2);
      break;
    case 15:
      ShowSummary(2);
      break;
    case 16:
      ShowSummary(1);
      break;
    case 37:
      RefreshNewFaxCounter();
      break;
    default:
      break;
  }
  return 0;
}

// With connected nonzero, adds a caller, stores the count and returns the time of the call. With
// 0, it shows today's count and returns the time of the last call without storing anything.
long CLineController::CountCaller(int connected) {
  long time = 0;
  const long now = long(PelquinTime());
  // Item 49 serves both as the time of the last call and as the day item 50 counts for. It is read
  // before it is overwritten below, because the comparison needs the old day.
  const long last = long(int32_t(uint32_t(profile.GETPROFILE((ESETUPNUMITEMS)49))));
  if (connected) {
    time = connect.data ? long(int32_t(le::Get32(connect.data, lineblk::ConnTimeAt))) : now;
    // The stored count belongs to the day of the last call: a call on
    // another day starts the count again.
    callersToday = (last != 0 && SameDay(last, time)) ? long(profile.GETPROFILE((ESETUPNUMITEMS)50)) : 0;
    // If 7 is stored and the last call was today, this gives 8. If the last call was yesterday,
    // the count was just set to 0, so this gives 1.
    ++callersToday;
    profile.SETPROFILE((ESETUPNUMITEMS)49, (unsigned long)uint32_t(time));
    profile.SETPROFILE((ESETUPNUMITEMS)50, (unsigned long)callersToday);
  } else {
    time = last;
    callersToday = (last != 0 && SameDay(last, now)) ? long(profile.GETPROFILE((ESETUPNUMITEMS)50)) : 0;
  }
  if (hostPane) hostPane->SetCallersToday(uint16_t(callersToday));
  return time;
}
