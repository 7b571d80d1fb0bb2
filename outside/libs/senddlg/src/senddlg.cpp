// The Send Fax and Rapidsend dialogs: they take the recipient, the documents
// and the schedule, and store the job in the OutBox as a log record with its
// send record and attachment list, where the main program's OutBox check
// finds it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxsend1.h"
#include "kxstp1.h"
#include "lookfeeldlg.h"
#include "lookfeelfiledlg.h"
#include "modemcall.h"

namespace {

// Gathers a fax job from one of two modal dialogs and stores it on disk in three linked pieces.
// RunDialog opens the dialog on the caller's record; on OK the dialog checks its fields, fills a
// Job and passes it to Store, which calls StoreJob and closes the dialog only when that succeeds.
// The send key joins the log record to the send record, and the log record also names the
// attachment list. The caller's record supplies the starting values and is overwritten only once
// all three pieces are stored.
constexpr int kNameLimit = int(logrec::NameSize) - 1;
constexpr int kNumberLimit = int(logrec::NumberSize) - 1;
constexpr int kSubjectLimit = int(logrec::SubjectSize) - 1;
constexpr int kPathLimit = int(pqa::NameSize) - 1;
constexpr uint16_t kScheduleQueued = 2;
// Number of the numeric setup item both dialogs read for the resolution; any value but 0 means
// fine.
constexpr int kSendResolutionItem = 11;

std::string LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return (LPCSTR)text;
}

// A folder or device fails the regular-file test even when it can be read.
bool ReadableFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// "YYYY-MM-DD" and "HH:MM" as a local time; false for anything else.
bool ParseWhen(const std::string& date, const std::string& time, long* out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  // The last %c catches trailing text: "2024-05-07x" converts four items instead of three and is
  // refused, while trailing blanks are skipped and do no harm.
  if (std::sscanf(date.c_str(), " %4d-%2d-%2d %c", &y, &mo, &d, &tail) != 3) return false;
  if (std::sscanf(time.c_str(), " %2d:%2d %c", &h, &mi, &tail) != 2) return false;
  if (y < 1970 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59)
    return false;
  std::tm t{};
  // struct tm counts years from 1900 and months from 0, so May 2024 becomes 124 and 4.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  // A negative value makes mktime work out for itself whether summer time applies on that date.
  t.tm_isdst = -1;
  const std::time_t stamp = std::mktime(&t);
  // mktime moves 31 February on to March: such a day does not exist.
  if (stamp == std::time_t(-1) || t.tm_mday != d || t.tm_mon != mo - 1) return false;
  *out = long(stamp);
  return true;
}

// A send key no record of the send table holds yet (the table refuses a
// key it holds, and the caller draws again).
std::string NewSendKey() {
  // Seeded once and then kept, so repeated calls go on along one sequence.
  static std::mt19937_64 draw{std::random_device{}()};
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string key = "F";
  uint64_t bits = draw() ^ uint64_t(PelquinTime());
  // Base 36 digits are taken from the low end, and the key stops one short of KeySize for the
  // terminator. Once bits reaches 0 the rest is filled with '0': bits of 37 would give "F11"
  // followed by zeros.
  while (key.size() < sendrec::KeySize - 1) {
    key += kDigits[bits % 36];
    bits /= 36;
  }
  return key;
}

// The job as the dialog gathered it.
struct Job {
  // The defaults describe a job to be sent at once; when counts only if now is false.
  std::string name, number, subject;
  std::vector<std::string> documents;
  bool now = true;
  long when = 0;
  bool fine = false;
};

// Stores the job: the attachment list, the send record, the log record, in
// that order, each undone when a later one fails.  1 with the stored record
// in *record.
int StoreJob(const Job& job, LOGRECORDFRAME* record) {
  char list[256];
  if (!MAKEPQAFILENAME(list, sizeof list)) return 0;
  {
    // The inner block ends the list object's life before the tables are touched. Documents are
    // numbered from 1 in the order of the vector.
    CQPQA pqa(list);
    for (size_t i = 0; i < job.documents.size(); ++i)
      if (pqa.ADDATTACHMENT(int(i + 1), job.documents[i].c_str(), ATTACH_DOCUMENT, 1) != 1) {
        std::remove(list);
        return 0;
      }
  }
  char sendPath[MAX_PATH], logPath[MAX_PATH];
  if (!MAKEDBFPATH(3, sendPath) || !MAKEDBFPATH(2, logPath)) {
    std::remove(list);
    return 0;
  }
  SENDRECORDFRAME send;
  send.Clear();
  send.SetName(job.name.c_str());
  send.SetNumber(job.number.c_str());
  {
    SENDDBF table(sendPath, 3);
    bool stored = false;
    if (table.OPEN() == 1) {
      // Any refusal by the table draws a new key, and eight tries bound the loop when the cause is
      // something other than a duplicate. The key that worked stays in send, for the log record
      // and for the undo below.
      for (int tries = 0; tries < 8 && !stored; ++tries) {
        send.SetKey(NewSendKey().c_str());
        stored = table.CREATERECORD(&send) == 1;
      }
      table.CLOSE();
    }
    if (!stored) {
      std::remove(list);
      return 0;
    }
  }

  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder("OutBox");
  r.SetType(LOGTYPE_OUTFAX);
  r.SetSchedule(job.now ? uint16_t(LOGSCHED_IMMEDIATE) : kScheduleQueued);
  // An immediate job is stamped with the time of storing, not the time the dialog opened.
  const long stamp = job.now ? long(PelquinTime()) : job.when;
  FORMATDATEFORLOGRECORD(&r, stamp);
  FORMATTIMEFORLOGRECORD(&r, stamp);
  r.SetResolution(job.fine ? 1 : 0);
  r.SetName(job.name.c_str());
  r.SetNumber(job.number.c_str());
  r.SetSubject(job.subject.c_str());
  r.SetSendKey(send.Key().c_str());
  r.SetAttachmentList(list);
  // The log record is what puts the job in the OutBox, so it goes in last, when the send record
  // and the list it refers to already exist.
  LOGDBF table(logPath, 3);
  table.SETPOSTBACK(::FindWindow(nullptr, "KXVQ-Pelquin Log"));
  int created = 0;
  if (table.OPEN() == 1) {
    created = table.CREATERECORD(&r);
    table.CLOSE();
  }
  if (created != 1) {
    // The send record was stored and its table closed, so the table is opened again to take it
    // out; send still holds the key it was stored under.
    SENDDBF undo(sendPath, 3);
    if (undo.OPEN() == 1) {
      undo.DELETERECORD(&send);
      undo.CLOSE();
    }
    std::remove(list);
    return 0;
  }
  *record = r;
  return 1;
}

// What both dialogs share: the number's check, picking a document, storing.
class CSendBaseDlg : public CLookFeelDialog {
 public:
  // The record belongs to the caller and must outlive the dialog. RunDialog turns a null one away,
  // so the methods use it unchecked.
  CSendBaseDlg(UINT templateId, CWnd* parent, LOGRECORDFRAME* record)
      : CLookFeelDialog(templateId, parent, 0, PlaceOnParent), record_(record) {}

 protected:
  // Returns the field without blanks at either end, inner ones kept: "  555 0100 " has b = 2 and e
  // = 9, giving the 8 characters "555 0100". A field of blanks alone counts as empty. The limit
  // applies before trimming, and one more place is passed for the terminator.
  std::string Text(int id, int limit) {
    std::vector<char> buf(size_t(limit) + 2, 0);
    GetDlgItemText(id, buf.data(), limit + 1);
    std::string s = buf.data();
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  }
  void Refuse(UINT textId, int focusId, const std::string& detail = std::string()) {
    std::string text = LoadText(textId);
    if (!detail.empty()) text += "\n" + detail;
    MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    if (HWND w = ::GetDlgItem(m_hWnd, focusId)) ::SetFocus(w);
  }
  // The number as typed when a modem can dial it; otherwise a message.
  bool CheckNumber(std::string* number) {
    *number = Text(IDC_SD_NUMBER, kNumberLimit);
    if (number->empty()) {
      Refuse(IDS_SD_NONUMBER, IDC_SD_NUMBER);
      return false;
    }
    if (!CModemCallHandler::IsDialableNumber(number->c_str())) {
      Refuse(IDS_SD_BADNUMBER, IDC_SD_NUMBER);
      return false;
    }
    return true;
  }
  bool CheckDocuments(const std::vector<std::string>& documents, int focusId) {
    if (documents.empty()) {
      Refuse(IDS_SD_NODOC, focusId);
      return false;
    }
    // Stops at the first document that cannot be read and shows its path under the message.
    for (const std::string& d : documents)
      if (!ReadableFile(d)) {
        Refuse(IDS_SD_MISSINGDOC, focusId, d);
        return false;
      }
    return true;
  }
  // A document picked in the Open dialog; "" when none was.
  std::string PickDocument() {
    const std::string filter = LoadText(IDS_SD_FILTER);
    CLookFeelFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), this);
    if (dlg.DoModal() != IDOK) return std::string();
    return (LPCSTR)dlg.GetPathName();
  }
  // On failure the dialog stays open, so the user can try again without retyping.
  void Store(const Job& job) {
    if (StoreJob(job, record_) != 1) {
      MessageBox(LoadText(IDS_SD_NOTSTORED).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // The base version is named outright: a plain OnOK() would reach the derived dialog's override
    // and store the job a second time.
    CLookFeelDialog::OnOK();
  }
  LOGRECORDFRAME* record_;
};

class CSendFaxDlg : public CSendBaseDlg {
 public:
  CSendFaxDlg(CWnd* parent, LOGRECORDFRAME* record) : CSendBaseDlg(IDD_SENDFAX, parent, record) {}

  BOOL OnInitDialog() override {
    CSendBaseDlg::OnInitDialog();
    // The boxes take no more than the record fields hold with their terminator, the same limits
    // Text uses when reading them back.
    SendDlgItemMessage(IDC_SD_NAME, EM_LIMITTEXT, kNameLimit, 0);
    SendDlgItemMessage(IDC_SD_NUMBER, EM_LIMITTEXT, kNumberLimit, 0);
    SendDlgItemMessage(IDC_SD_SUBJECT, EM_LIMITTEXT, kSubjectLimit, 0);
    // 10 and 5 are the lengths of "YYYY-MM-DD" and "HH:MM".
    SendDlgItemMessage(IDC_SD_DATE, EM_LIMITTEXT, 10, 0);
    SendDlgItemMessage(IDC_SD_TIME, EM_LIMITTEXT, 5, 0);
    // The caller's record (a reply, a resend) gives the recipient.
    SetDlgItemText(IDC_SD_NAME, record_->Name().c_str());
    SetDlgItemText(IDC_SD_NUMBER, record_->Number().c_str());
    SetDlgItemText(IDC_SD_SUBJECT, record_->Subject().c_str());
    CheckRadioButton(IDC_SD_NOW, IDC_SD_LATER, IDC_SD_NOW);
    const std::time_t now = std::time_t(PelquinTime());
    std::tm t{};
    // Local time, as ParseWhen reads it, so the values filled in here would pass its check
    // unchanged.
    localtime_r(&now, &t);
    char date[16], time[8];
    std::strftime(date, sizeof date, "%Y-%m-%d", &t);
    std::strftime(time, sizeof time, "%H:%M", &t);
    SetDlgItemText(IDC_SD_DATE, date);
    SetDlgItemText(IDC_SD_TIME, time);
    CQSETUPPROFILE profile;
    CheckDlgButton(IDC_SD_FINE, profile.GETPROFILE((ESETUPNUMITEMS)kSendResolutionItem) ? 1 : 0);
    return TRUE;
  }

  void OnOK() override {
    Job job;
    // Each check shows its own message and returns, leaving the dialog open at the field
    // concerned.
    if (!CheckNumber(&job.number)) return;
    job.name = Text(IDC_SD_NAME, kNameLimit);
    job.subject = Text(IDC_SD_SUBJECT, kSubjectLimit);
    const LRESULT count = SendDlgItemMessage(IDC_SD_DOCS, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char path[MAX_PATH] = "";
      // LB_GETTEXT is given no buffer size, so the length is tested first; a text as long as the
      // buffer would leave no room for the terminator.
      if (SendDlgItemMessage(IDC_SD_DOCS, LB_GETTEXTLEN, (WPARAM)i, 0) >= LRESULT(sizeof path)) continue;
      SendDlgItemMessage(IDC_SD_DOCS, LB_GETTEXT, (WPARAM)i, (LPARAM)path);
      job.documents.push_back(path);
    }
    if (!CheckDocuments(job.documents, IDC_SD_DOCS)) return;
    job.now = IsDlgButtonChecked(IDC_SD_LATER) == 0;
    // The date and time are parsed only for a later job, so what stands in them is ignored when
    // sending now.
    if (!job.now && !ParseWhen(Text(IDC_SD_DATE, 10), Text(IDC_SD_TIME, 5), &job.when)) {
      Refuse(IDS_SD_BADWHEN, IDC_SD_DATE);
      return;
    }
    job.fine = IsDlgButtonChecked(IDC_SD_FINE) != 0;
    Store(job);
  }

  afx_msg void OnAdd() {
    const std::string path = PickDocument();
    // Covers a cancelled pick as well as a path too long for the attachment list's name field.
    if (path.empty() || path.size() > size_t(kPathLimit)) return;
    const LRESULT at = SendDlgItemMessage(IDC_SD_DOCS, LB_ADDSTRING, 0, (LPARAM)path.c_str());
    if (at >= 0) SendDlgItemMessage(IDC_SD_DOCS, LB_SETCURSEL, (WPARAM)at, 0);
  }
  afx_msg void OnRemove() {
    // With nothing selected the list box answers a negative value, and nothing is removed.
    const LRESULT sel = SendDlgItemMessage(IDC_SD_DOCS, LB_GETCURSEL, 0, 0);
    if (sel >= 0) SendDlgItemMessage(IDC_SD_DOCS, LB_DELETESTRING, (WPARAM)sel, 0);
  }
  DECLARE_MESSAGE_MAP()
};

// Only the extra buttons need entries here; OK arrives through the virtual OnOK.
BEGIN_MESSAGE_MAP(CSendFaxDlg, CSendBaseDlg)
ON_BN_CLICKED(IDC_SD_ADD, OnAdd)
ON_BN_CLICKED(IDC_SD_REMOVE, OnRemove)
END_MESSAGE_MAP()

class CRapidsendDlg : public CSendBaseDlg {
 public:
  CRapidsendDlg(CWnd* parent, LOGRECORDFRAME* record) : CSendBaseDlg(IDD_RAPIDSEND, parent, record) {}

  BOOL OnInitDialog() override {
    CSendBaseDlg::OnInitDialog();
    SendDlgItemMessage(IDC_SD_NUMBER, EM_LIMITTEXT, kNumberLimit, 0);
    SendDlgItemMessage(IDC_SD_DOC, EM_LIMITTEXT, kPathLimit, 0);
    SetDlgItemText(IDC_SD_NUMBER, record_->Number().c_str());
    return TRUE;
  }

  void OnOK() override {
    Job job;
    if (!CheckNumber(&job.number)) return;
    const std::string doc = Text(IDC_SD_DOC, kPathLimit);
    // An empty box adds nothing, so CheckDocuments reports that no document was given rather than
    // a missing file.
    if (!doc.empty()) job.documents.push_back(doc);
    if (!CheckDocuments(job.documents, IDC_SD_DOC)) return;
    CQSETUPPROFILE profile;
    // This dialog has no box for the resolution and takes the setup value; name and subject stay
    // empty, and the job goes out at once.
    job.fine = profile.GETPROFILE((ESETUPNUMITEMS)kSendResolutionItem) != 0;
    Store(job);
  }

  afx_msg void OnBrowse() {
    const std::string path = PickDocument();
    if (!path.empty() && path.size() <= size_t(kPathLimit)) SetDlgItemText(IDC_SD_DOC, path.c_str());
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRapidsendDlg, CSendBaseDlg)
ON_BN_CLICKED(IDC_SD_BROWSE, OnBrowse)
END_MESSAGE_MAP()

// Runs one of the dialogs with this library's resources.
template <class Dialog>
int RunDialog(HWND parent, LOGRECORDFRAME* record) {
  // A missing record is answered like a cancelled dialog, before any window is opened.
  if (!record) return 2;
  CWnd* owner = parent ? CWnd::FromHandle(parent) : nullptr;
  // The OK result is reached through Store alone, so 1 means the job is in the tables.
  return DoLibraryDialog<Dialog>("KXSEND1.DLL", owner, record) == IDOK ? 1 : 2;
}

}  // namespace

// There is nothing to prepare or release: StoreJob opens and closes the tables for each job.
int InitSendDlg() { return 1; }

// The three numbers after the record are accepted but not used, here and in DoRapidsend.
int DoSendDlgModal(HWND parent, LOGRECORDFRAME* record, int, int, int) {
  return RunDialog<CSendFaxDlg>(parent, record);
}

int DoRapidsend(HWND parent, LOGRECORDFRAME* record, int, int, int) {
  return RunDialog<CRapidsendDlg>(parent, record);
}

int DeInitSendDlg() { return 0; }

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitSendDlg)
  PELQUIN_EXPORT(2, DoSendDlgModal)
  PELQUIN_EXPORT(3, DoRapidsend)
  PELQUIN_EXPORT(4, DeInitSendDlg)
PELQUIN_EXPORTS_END
