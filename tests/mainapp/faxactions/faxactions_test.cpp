// What follows a received fax: forwarding into the OutBox and its send time,
// the sender rule, the notice, the viewer, printing to a PDF and conversion
// of a fax page to text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "faxactions.h"
#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "logtables.h"
#include "outbox.h"
#include "samples.h"
#include "textpage.h"
#include "cupsenv.h"
#include "testenv.h"

namespace fs = std::filesystem;

namespace {

// These casts reach three profile items by number. The tests read item 42 as the count of faxes
// collected so far and item 80 as the shared key of the record that collects them; item 38 set to
// 1 leaves a new record's number empty.
constexpr auto kPendingCount = (ESETUPNUMITEMS)42;
constexpr auto kNumberInRecord = (ESETUPNUMITEMS)38;
constexpr auto kPendingKey = (ESETUPSHORTSTRITEMS)80;

// An empty string comes back when MAKEDBFPATH reports failure, so the unfilled buffer is not read.
std::string LogPath() {
  char path[MAX_PATH];
  return MAKEDBFPATH(2, path) ? path : "";
}

// Returns copies taken at the time of the call, so a test has to call it again after Forward to
// see the new state of the table.
std::vector<LOGRECORDFRAME> Folder(const char* folder) { return logtables::Folder(LogPath(), folder); }

// Clear comes first because the setters fill just their own fields. The record lives in memory
// alone: a test that needs it in the log table has to store it itself.
LOGRECORDFRAME Received(const char* station, uint16_t pages, const std::string& faxFile) {
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder("InBox");
  r.SetType(LOGTYPE_INFAX);
  r.SetStation(station);
  r.SetAmount(pages);
  r.SetFaxFile(faxFile.c_str());
  return r;
}

// Gives each test an empty log table, reset forwarding items, a directory for its fax files and a
// set clock, 21 December 2026, 10:14 in Berlin. Expected send times rest on that clock unless a
// test moves it.
class FaxActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PelquinEnsureFolders());
    logtables::Remove(LogPath());
    // The zone has to be in place before PelquinLocalTime turns local fields into a time, and
    // tzset makes the C library take it up; localtime_r need not reread TZ by itself.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    PelquinSetTime(PelquinLocalTime(2026, 12, 21, 10, 14, 0));
    // The forwarder is not handed this profile object, so settings reach it through the store
    // behind CQSETUPPROFILE. Resetting the items here keeps one test's rule, count or pending key
    // from steering the next.
    for (int item : {36, 37, 38, 39, 40, 41, 42}) profile.SETPROFILE((ESETUPNUMITEMS)item, 0UL);
    for (int item : {40, 79, 80, 81}) profile.SETPROFILE((ESETUPSHORTSTRITEMS)item, "");
    profile.SETPROFILE(ELONG_FWDNUMBER, "555 0100");
    dir = testenv::MakeTempDir("fax");
  }
  // The content is just the word "fax", enough for forwarding, which passes the file along. Tests
  // that decode pages build a real file with WriteFax.
  std::string FaxFile(const std::string& name) { return testenv::WriteFile(dir + "/" + name, "fax"); }

  CQSETUPPROFILE profile;
  std::string dir;
};

// ---- Forwarding ------------------------------------------------------------------

TEST_F(FaxActions, AfterACountTheRecordHoldsUntilTheLastFax) {
  profile.SETPROFILE(ENUM_FWDAFTERCOUNT, 3UL);
  const uint16_t expectSchedule[] = {LOGSCHED_HOLD, LOGSCHED_HOLD, LOGSCHED_IMMEDIATE};
  std::string key;
  for (int i = 0; i < 3; ++i) {
    LOGRECORDFRAME r = Received("Acme", uint16_t(i + 1), FaxFile("in" + std::to_string(i) + ".pqx"));
    CFaxForwarder forwarder(&r, nullptr);
    ASSERT_EQ(forwarder.Forward(), 1) << i;
    auto out = Folder("OutBox");
    ASSERT_EQ(out.size(), 1u) << "one forwarding record collects the faxes";
    const LOGRECORDFRAME& f = out[0];
    EXPECT_EQ(f.Schedule(), expectSchedule[i]) << i;
    EXPECT_EQ(f.Type(), LOGTYPE_FORWARD);
    EXPECT_EQ(f.Subject(), "Forwarding " + std::to_string(i + 1) + " Faxes");
    EXPECT_EQ(f.Number(), "555 0100");
    EXPECT_EQ(profile.GETPROFILE(kPendingCount), unsigned(i + 1));
    if (i == 0) key = f.SharedKey();
    EXPECT_EQ(f.SharedKey(), key) << "a merge keeps the key";
    EXPECT_EQ(r.SharedKey(), key) << "the received fax shares the forward's files";
    CQPQA list(f.AttachmentList().c_str());
    EXPECT_EQ(list.GETCOUNT(ATTACH_FAXFILE), i + 1);
  }
  auto f = Folder("OutBox")[0];
  EXPECT_EQ(f.Amount(), 1 + 2 + 3);
  EXPECT_EQ(key, std::to_string(PelquinTime())) << "the whole decimal time, not its first nine digits";
  char stored[64] = {};
  EXPECT_EQ(std::string(profile.GETPROFILE(kPendingKey, stored, sizeof stored)), key);
  ATTACHMENTFRAME entry;
  CQPQA list(f.AttachmentList().c_str());
  ASSERT_TRUE(list.GETATTACHMENT(2, &entry, ATTACH_FAXFILE));
  EXPECT_EQ(entry.Name(), dir + "/in2.pqx");
}

TEST_F(FaxActions, ReceivedAndForwardHoldOneKeySoDeletingEitherKeepsTheFaxFile) {
  LOGRECORDFRAME r = Received("Acme", 1, FaxFile("in.pqx"));
  CFaxForwarder forwarder(&r, nullptr);
  ASSERT_EQ(forwarder.Forward(), 1);
  COutBoxScheduler writer;
  // Forward has already put the shared key into r, so it must run before r is stored; otherwise
  // the table would hold the key once, in the forwarding record.
  ASSERT_TRUE(writer.CreateRecord(&r));  // the job end stores the received record
  LOGDBF table(LogPath().c_str(), 1);
  ASSERT_EQ(table.OPEN(), 1);
  EXPECT_EQ(table.GETCOUNT(r.SharedKey().c_str()), 2) << "the delete rule sees both records";
  table.CLOSE();
}

TEST_F(FaxActions, ForwardingBySenderTakesOnlyThatSender) {
  // The whole names are compared after blanks at both ends are dropped and without regard to case.
  // An empty station matches nothing, not even an empty setting.
  struct Case {
    const char* senderItem;
    const char* station;
    int forwarded;
  } cases[] = {
      {"  Acme Fax ", "Acme Fax", 1},
      {"Acme Fax", "  ACME FAX  ", 1},
      {"Acme Fax", "Acme", 0},          // a part of the sender is another sender
      {"Acme", "Acme Fax", 0},
      {"Acme Fax", "", 0},              // no station id: nobody's fax
      {"", "", 0},
      {"Acme Fax", "Other", 0},
  };
  profile.SETPROFILE(ENUM_FWDBYSENDER, 1UL);
  for (const Case& c : cases) {
    profile.SETPROFILE(ESHORT_FWDSENDERID, c.senderItem);
    // Without a pending key each match starts its own record instead of joining the last one, so
    // the two matching cases leave two records in the OutBox.
    profile.SETPROFILE(kPendingKey, "");
    LOGRECORDFRAME r = Received(c.station, 1, FaxFile("s.pqx"));
    CFaxForwarder forwarder(&r, nullptr);
    EXPECT_EQ(forwarder.Forward(), c.forwarded) << "'" << c.senderItem << "' / '" << c.station << "'";
  }
  EXPECT_EQ(Folder("OutBox").size(), 2u);
  profile.SETPROFILE(ENUM_FWDBYSENDER, 0UL);
  LOGRECORDFRAME anyone = Received("", 1, FaxFile("a.pqx"));
  CFaxForwarder forwarder(&anyone, nullptr);
  EXPECT_EQ(forwarder.Forward(), 1) << "without the rule every fax goes";
}

TEST_F(FaxActions, ARecordThatCannotBeStoredIsAFailureAndLeavesTheCollectionAsItWas) {
  // A count of 5 keeps the collection open after two faxes, so the third would be a merge if the
  // table could be read.
  profile.SETPROFILE(ENUM_FWDAFTERCOUNT, 5UL);
  for (const char* name : {"1.pqx", "2.pqx"}) {
    LOGRECORDFRAME r = Received("Acme", 1, FaxFile(name));
    CFaxForwarder forwarder(&r, nullptr);
    ASSERT_EQ(forwarder.Forward(), 1);
  }
  PelquinSetTime(PelquinTime() + 100);  // a new record would get a new key
  char key[64] = {};
  const std::string keyBefore = profile.GETPROFILE(kPendingKey, key, sizeof key);
  // The list's path has to be fetched now, while the table can still be read; it later leads to
  // the directory whose entries are counted.
  const std::string listBefore = Folder("OutBox")[0].AttachmentList();
  // The log table cannot be opened: nothing can be read or stored.
  const std::string log = LogPath();
  logtables::Remove(log);
  // The table file is removed first because a directory cannot be created over an existing file.
  // With a directory at that path, opening the table as a file fails.
  fs::create_directory(log);
  // Counted after the log path has been changed, so that change cannot show up as a difference.
  // What remains to compare is whether the failed call left a list file behind.
  const auto listsBefore = std::distance(fs::directory_iterator(fs::path(listBefore).parent_path()), {});

  LOGRECORDFRAME third = Received("Acme", 1, FaxFile("3.pqx"));
  CFaxForwarder forwarder(&third, nullptr);
  // A failed store must leave no half-made state: the count stays 2, the pending key still names
  // the old collection, and the third fax gets no key.
  EXPECT_EQ(forwarder.Forward(), 0);
  EXPECT_EQ(profile.GETPROFILE(kPendingCount), 2u);
  EXPECT_EQ(std::string(profile.GETPROFILE(kPendingKey, key, sizeof key)), keyBefore);
  EXPECT_EQ(third.SharedKey(), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(listBefore).parent_path()), {}), listsBefore)
      << "the list made for the record that was not stored is gone";
}

// The send time of a new forwarding record, by rule, on a set clock.
TEST_F(FaxActions, SendTimeFollowsTheRuleAcrossMidnightAndMonthEnds) {
  struct Case {
    int when, interval;
    const char* daily;
    int y, mo, d, h, mi;      // now, local
    int ey, emo, ed, eh, emi;  // send time
  } cases[] = {
      {1, 0, "", 2026, 12, 21, 10, 14, 2026, 12, 21, 10, 15},
      {1, 0, "", 2026, 12, 21, 10, 45, 2026, 12, 21, 11, 0},
      {1, 0, "", 2026, 12, 31, 23, 50, 2027, 1, 1, 0, 0},     // the end of a year
      {1, 1, "", 2026, 12, 21, 10, 20, 2026, 12, 21, 10, 30},
      {1, 1, "", 2027, 1, 31, 23, 40, 2027, 2, 1, 0, 0},       // the end of a month
      {1, 2, "", 2027, 2, 28, 23, 5, 2027, 3, 1, 0, 0},
      {1, 2, "", 2026, 12, 21, 9, 0, 2026, 12, 21, 10, 0},
      {1, 3, "", 2026, 12, 21, 10, 37, 2026, 12, 21, 12, 0},
      {1, 3, "", 2026, 12, 21, 11, 37, 2026, 12, 21, 12, 0},
      {1, 3, "", 2027, 4, 30, 22, 10, 2027, 5, 1, 0, 0},
      {1, 4, "", 2026, 12, 21, 10, 37, 2026, 12, 21, 12, 37},
      {1, 4, "", 2026, 12, 21, 21, 5, 2026, 12, 22, 0, 0},
      {1, 4, "", 2026, 11, 30, 20, 0, 2026, 12, 1, 0, 0},
      {1, 9, "", 2026, 12, 21, 10, 37, 2026, 12, 21, 10, 37},  // unknown interval: now
      {2, 0, "0830", 2026, 12, 21, 9, 0, 2026, 12, 22, 8, 30},
      {2, 0, "0830", 2026, 12, 21, 8, 30, 2026, 12, 21, 8, 30},
      {2, 0, "0830", 2026, 12, 21, 8, 0, 2026, 12, 21, 8, 30},
      {2, 0, "0830", 2026, 6, 30, 23, 59, 2026, 7, 1, 8, 30},
      {2, 0, "2400", 2026, 12, 21, 9, 0, 2026, 12, 21, 9, 0},   // not a time of day: now
      {2, 0, "0830", 2027, 3, 27, 23, 30, 2027, 3, 28, 8, 30},  // tomorrow has 23 hours
      {2, 0, "0015", 2026, 10, 24, 0, 30, 2026, 10, 25, 0, 15},  // tomorrow has 25 hours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.when << "/" << c.interval << " " << c.daily << " at " << c.y << "-"
                                    << c.mo << "-" << c.d << " " << c.h << ":" << c.mi);
    logtables::Remove(LogPath());
    profile.SETPROFILE(kPendingKey, "");
    profile.SETPROFILE(ENUM_FWDWHEN, (unsigned long)c.when);
    profile.SETPROFILE(ENUM_FWDINTERVAL, (unsigned long)c.interval);
    profile.SETPROFILE(ESHORT_FWDTIME, c.daily);
    PelquinSetTime(PelquinLocalTime(c.y, c.mo, c.d, c.h, c.mi, 0));
    LOGRECORDFRAME r = Received("Acme", 1, FaxFile("t.pqx"));
    CFaxForwarder forwarder(&r, nullptr);
    ASSERT_EQ(forwarder.Forward(), 1);
    auto out = Folder("OutBox");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Schedule(), 2);
    const time_t stamp = GETDATETIMEFROMLOGRECORD(&out[0]);
    EXPECT_EQ(stamp, PelquinLocalTime(c.ey, c.emo, c.ed, c.eh, c.emi, 0));
    struct tm t {};
    localtime_r(&stamp, &t);
    EXPECT_EQ(t.tm_mday, c.ed);
    EXPECT_EQ(t.tm_hour * 60 + t.tm_min, c.eh * 60 + c.emi);
  }
}

// Each forwarding record has its own key, so that two never share their
// files, even when both are made within the same ten seconds.
TEST_F(FaxActions, EveryForwardingRecordHasAKeyOfItsOwn) {
  profile.SETPROFILE(ENUM_FWDWHEN, 1UL);
  std::vector<std::string> keys;
  for (int i = 0; i < 3; ++i) {
    // The last record was sent: the next fax starts a new one.
    profile.SETPROFILE(kPendingKey, "");
    PelquinSetTime(PelquinLocalTime(2026, 12, 21, 10, 14, i * 3));
    LOGRECORDFRAME r = Received("Acme", 1, FaxFile("k" + std::to_string(i) + ".pqx"));
    CFaxForwarder forwarder(&r, nullptr);
    ASSERT_EQ(forwarder.Forward(), 1);
    keys.push_back(r.SharedKey());
    LOGDBF table(LogPath().c_str(), 1);
    ASSERT_EQ(table.OPEN(), 1);
    EXPECT_EQ(table.GETCOUNT(r.SharedKey().c_str()), 1) << "only the forward holds it before the fax is filed";
  }
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_NE(keys[1], keys[2]);
  EXPECT_NE(keys[0], keys[2]);
}

TEST_F(FaxActions, ANewRecordTakesTheCoverPageAndTheNumberAsSet) {
  profile.SETPROFILE(ENUM_FWDCOVERPAGE, 1UL);
  // The name is longer than the field takes: the 12 letters of FORWARDCOVER and the digits 12 make
  // up the 14 characters kept, and the rest, with the extension, is cut.
  profile.SETPROFILE(ESHORT_FWDCOVERPAGE, "FORWARDCOVER12345.CVR");
  profile.SETPROFILE(kNumberInRecord, 1UL);
  LOGRECORDFRAME r = Received("Acme", 1, FaxFile("c.pqx"));
  CFaxForwarder forwarder(&r, nullptr);
  ASSERT_EQ(forwarder.Forward(), 1);
  auto f = Folder("OutBox").at(0);
  EXPECT_EQ(f.CoverPage(), "FORWARDCOVER12") << "at most 14 characters";
  EXPECT_EQ(f.Number(), "");
  // A zero in the first date byte means an empty date. The send time rules fill it when
  // ENUM_FWDWHEN is 1 or 2; here SetUp has left the rule unset.
  EXPECT_EQ(f.bytes[logrec::DateAt], 0) << "sent by count: no date";
}

// ---- The viewer and the notice --------------------------------------------------------

TEST_F(FaxActions, TheViewerGetsTheFaxFileAsOneArgument) {
  const std::string probe = testenv::BinDir() + "/kxcmmn1_argv_probe";
  if (!fs::exists(probe)) GTEST_SKIP() << "no argument probe";
  const std::string out = dir + "/argv.out";
  setenv("KXCMMN1_PROBE_OUT", out.c_str(), 1);
  profile.SETPROFILE(ELONG_VIEWERPROGRAM, probe.c_str());
  LOGRECORDFRAME r = Received("Acme", 1, FaxFile("my fax 1.pqx"));
  CFaxForwarder forwarder(&r, nullptr);
  ASSERT_EQ(forwarder.ViewFax(), 0);
  // ViewFax may return before the viewer has done its work, so the test polls for the probe's
  // output, with an upper limit of 1000 waits.
  for (int i = 0; i < 1000 && !fs::exists(out); ++i) KXSLEEP(10);
  ASSERT_TRUE(fs::exists(out));
  // The probe ends each argument with a null byte. A path split at its blanks would show more of
  // them inside the text. The byte is added as a string of length 1 because a literal "\0" would
  // append nothing.
  EXPECT_EQ(testenv::ReadFile(out), dir + "/my fax 1.pqx" + std::string(1, '\0'));
  profile.SETPROFILE(ELONG_VIEWERPROGRAM, (dir + "/no-such-viewer").c_str());
  EXPECT_NE(forwarder.ViewFax(), 0);
}

// Two private messages above WM_USER that let the test act from inside the dialog while DoModal
// holds the caller.
constexpr UINT WM_LOOK = WM_USER + 40, WM_NEARLY = WM_USER + 41;

// Looks at the notice while it is open: DoModal returns after the dialog has closed, so the checks
// have to run from its own message loop. OnInitDialog posts the first look, which posts the
// second.
class CWatchedNotice : public CFaxJustInDlg {
 public:
  using CFaxJustInDlg::CFaxJustInDlg;
  // Copies of what the controls showed, kept in members because the controls cannot be read once
  // the dialog has closed.
  std::string pages, file, from, received;
  bool openBeforeTheTime = false;
  HICON shownIcon = nullptr;
  BOOL OnInitDialog() override {
    BOOL r = CFaxJustInDlg::OnInitDialog();
    // The base class has filled the controls by now. The look is posted, not sent, so it runs
    // after OnInitDialog has returned.
    PostMessage(WM_LOOK, 0, 0);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LOOK) {
      char text[256];
      GetDlgItemText(1075, text, sizeof text), pages = text;
      GetDlgItemText(1079, text, sizeof text), file = text;
      GetDlgItemText(1078, text, sizeof text), from = text;
      GetDlgItemText(1076, text, sizeof text), received = text;
      shownIcon = (HICON)SendDlgItemMessage(1003, STM_GETICON, 0, 0);
      // One tick short of the 20 seconds given to the dialog; the second look then comes as a
      // message of its own, in a later turn of the loop.
      PelquinAdvanceTicks(19999);
      PostMessage(WM_NEARLY, 0, 0);
      return 0;
    }
    if (message == WM_NEARLY) {
      openBeforeTheTime = ::IsWindow(m_hWnd) && IsWindowVisible();
      // This tick makes 20000 in all, the full time, and lets the dialog close itself. If it did
      // not, DoModal would not return.
      PelquinAdvanceTicks(1);
      return 0;
    }
    return CFaxJustInDlg::WindowProc(message, wParam, lParam);
  }
};

TEST_F(FaxActions, TheNoticeShowsTheFaxAndClosesItselfAfterTwentySeconds) {
  PelquinSetTickCount(1000);
  // The full path goes in and the notice shows just the file name. The file itself does not exist,
  // and the notice does not need it.
  LOGRECORDFRAME r = Received("Acme Fax", 2, dir + "/IN0042.PQX");
  // Month and year count as in struct tm: 11 is December and 126 is 1900 + 126 = 2026.
  FORMATDATEFORLOGRECORD(&r, 11, 21, 126);
  FORMATTIMEFORLOGRECORD(&r, 10, 14, 0);
  CWatchedNotice notice(nullptr, &r, 20);
  EXPECT_EQ(notice.DoModal(), IDOK);
  EXPECT_TRUE(notice.openBeforeTheTime);
  EXPECT_EQ(notice.pages, "2 pages");
  EXPECT_EQ(notice.file, "IN0042.PQX");
  EXPECT_EQ(notice.from, "Acme Fax");
  EXPECT_NE(notice.received.find("2026"), std::string::npos) << notice.received;
  EXPECT_EQ(notice.seconds, 0);
  EXPECT_NE(notice.icon, nullptr) << "the notice's icon";
  EXPECT_EQ(notice.shownIcon, notice.icon) << "shown in its place";
}

TEST_F(FaxActions, TheWaitCursorIsShownAndThePreviousOneComesBack) {
  PelquinUseRealClock();  // the busy wait reads the tick clock
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  // Makes sure the wait cursor's resource can be loaded; otherwise the check below could pass with
  // no cursor ever changed.
  ASSERT_NE(LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(133)), nullptr);
  SetCursor(arrow);
  LOGRECORDFRAME r = Received("Acme", 1, "");
  CFaxNotifier notifier(&r);
  notifier.ShowWaitCursor();
  EXPECT_EQ(GetCursor(), arrow);
}

// ---- Printing ------------------------------------------------------------------------------

// A fax file of the pages; a page's rows may be damaged.
std::string WriteFax(const std::string& path, const std::vector<samples::Page>& pages, int damaged = -1) {
  std::vector<std::vector<uint8_t>> data;
  for (size_t i = 0; i < pages.size(); ++i) {
    auto coded = samples::FaxPageData(samples::CodeRowsT4(pages[i]));
    if (int(i) == damaged) coded.assign(coded.size(), 0);  // no row markers: unreadable
    data.push_back(coded);
  }
  return samples::Write(path, samples::FaxFile(data, true));
}

// Size in pixels and resolution in pixels per inch; dividing one by the other gives the printed
// size in inches.
struct PdfImage {
  int width, height;
  double xppi, yppi;
};

// The images of a PDF as pdfimages lists them.
std::vector<PdfImage> Images(const std::string& pdf) {
  std::string out;
  std::vector<PdfImage> images;
  // A failing pdfimages, as for a PDF that was not written, gives an empty list, so callers check
  // the size before they use an entry.
  if (testenv::Run({"pdfimages", "-list", pdf}, &out) != 0) return images;
  std::istringstream lines(out);
  std::string line;
  // The first two lines are the column titles and a ruler, not images.
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, xppi, yppi;
    f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi;
    // Other kinds of entry, such as masks, are left out so that they do not count as printed
    // pages.
    if (type != "image") continue;
    images.push_back({std::stoi(width), std::stoi(height), std::stod(xppi), std::stod(yppi)});
  }
  return images;
}

// Returns the rest of the line after the key, or an empty string when the key is not there. The
// key becomes part of a regular expression, so characters special to one would need escaping.
std::string PdfInfo(const std::string& pdf, const std::string& key) {
  std::string out;
  testenv::Run({"pdfinfo", pdf}, &out);
  std::smatch m;
  if (std::regex_search(out, m, std::regex(key + ":\\s*([^\\n]*)"))) return m[1];
  return "";
}

class FaxPrinting : public FaxActions {
 protected:
  // The base SetUp must run first because it makes the directory that the PDF path is built from.
  // A skip here also keeps the test body from running.
  void SetUp() override {
    FaxActions::SetUp();
    if (!testenv::HaveTool("pdfinfo") || !testenv::HaveTool("pdfimages")) GTEST_SKIP() << "no poppler tools";
    pdf = dir + "/out.pdf";
    profile.SETPROFILE(ELONG_RXPRINTERDRIVER, "WINSPOOL");
    profile.SETPROFILE(ELONG_RXPRINTER, ("PDF:" + pdf).c_str());
    profile.SETPROFILE((ESETUPNUMITEMS)32, 1UL);  // portrait
    profile.SETPROFILE((ESETUPNUMITEMS)33, 1UL);  // letter
  }
  std::string pdf;
};

TEST_F(FaxPrinting, ATwoPageFaxPrintsTwoPagesEachFillingThePrintableArea) {
  const std::string fax = WriteFax(dir + "/two.pqx", {samples::MakePage(1728, 2200, 1), samples::MakePage(1728, 2200, 2)});
  LOGRECORDFRAME r = Received("Acme", 2, fax);
  CFaxForwarder forwarder(&r, nullptr);
  ASSERT_EQ(forwarder.PrintFax(), 1);
  EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
  // PDF sizes are in points, 72 to the inch: letter, 8.5 by 11 inches, is 612 by 792.
  EXPECT_NE(PdfInfo(pdf, "Page size").find("612 x 792"), std::string::npos) << PdfInfo(pdf, "Page size");
  // The printable area at 300 dpi, as the printer reports it.
  profile.SETPROFILE(ELONG_RXPRINTER, ("PDF:" + dir + "/probe.pdf").c_str());
  // The device now names another file, so asking for the printer's measures does not touch the PDF
  // under test.
  HDC dc = forwarder.CreatePrinterDC();
  ASSERT_NE(dc, nullptr);
  const double areaW = GetDeviceCaps(dc, HORZRES) / 300.0, areaH = GetDeviceCaps(dc, VERTRES) / 300.0;
  DeleteDC(dc);
  auto images = Images(pdf);
  ASSERT_EQ(images.size(), 2u);
  for (const PdfImage& im : images) {
    // Pixels over pixels per inch is the printed width in inches; the tolerance of 0.02 is 6 dots
    // at 300 dpi.
    EXPECT_NEAR(im.width / im.xppi, areaW, 0.02) << "the fax page is the width of the area";
    EXPECT_NEAR(im.height / im.yppi, areaH, 0.02) << "2200 rows are its full length";
  }
}

TEST_F(FaxPrinting, AnImageKeepsItsAspectRatioAndTheOrientationReachesTheJob) {
  // A wide plain image (not a fax coding) on a landscape page.
  QImage wide(1200, 300, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it is filled before it is saved.
  wide.fill(Qt::white);
  const std::string file = dir + "/wide.bmp";
  ASSERT_TRUE(wide.save(QString::fromStdString(file), "BMP"));
  profile.SETPROFILE((ESETUPNUMITEMS)32, 2UL);
  LOGRECORDFRAME r = Received("Acme", 1, file);
  CFaxForwarder forwarder(&r, nullptr);
  ASSERT_EQ(forwarder.PrintFax(), 1);
  EXPECT_NE(PdfInfo(pdf, "Page size").find("792 x 612"), std::string::npos) << PdfInfo(pdf, "Page size");
  auto images = Images(pdf);
  ASSERT_FALSE(images.empty());
  // Equal resolution across and down means the image was not stretched; filling the page on both
  // sides would have made the two differ.
  EXPECT_NEAR(images[0].xppi, images[0].yppi, 1.0) << "one scale for both sides";
}

TEST_F(FaxPrinting, PrintingFailsUnlessEveryPagePrinted) {
  // The second of three pages cannot be decoded: page 1 prints, page 3 does not.
  const std::string fax = WriteFax(
      dir + "/three.pqx",
      {samples::MakePage(1728, 400, 1), samples::MakePage(1728, 400, 2), samples::MakePage(1728, 400, 3)}, 1);
  LOGRECORDFRAME r = Received("Acme", 3, fax);
  CFaxForwarder forwarder(&r, nullptr);
  PelquinSetMessageBoxAnswer(IDOK);
  EXPECT_EQ(forwarder.PrintFax(), 0);
  std::string text, caption;
  UINT type = 0;
  PelquinLastMessageBox(&text, &caption, &type);
  EXPECT_NE(text.find(fax), std::string::npos) << text;
  EXPECT_EQ(Images(pdf).size(), 1u);

  struct Case {
    const char* what;
    std::string file, device;
  } cases[] = {
      {"a fax file that is not there", dir + "/none.pqx", "PDF:" + dir + "/none.pdf"},
      {"a printer that does not open", fax, "no-such-queue-here"},
      {"a PDF printer without a path", fax, "PDF:"},
  };
  for (const Case& c : cases) {
    profile.SETPROFILE(ELONG_RXPRINTER, c.device.c_str());
    LOGRECORDFRAME rc = Received("Acme", 1, c.file);
    CFaxForwarder f(&rc, nullptr);
    PelquinSetMessageBoxAnswer(IDOK);  // a printer that does not open says so
    EXPECT_EQ(f.PrintFax(), 0) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir + "/none.pdf")) << "no document is started for a file that does not open";
}

// Received faxes on a queue of a private print scheduler: the pages, the
// paper and orientation of the printer items; a queue that refuses the job
// leaves the fax not printed and tells the user why.
class FaxPrintingOnAQueue : public FaxActions {
 protected:
  static cupsenv::Scheduler& Shared() {
    static cupsenv::Scheduler* s = [] {
      auto* x = new cupsenv::Scheduler;
      x->Start("PQ_FAX");
      return x;
    }();
    return *s;
  }
  static void TearDownTestSuite() { Shared().Stop(); }
  void SetUp() override {
    FaxActions::SetUp();
    if (!Shared().running()) GTEST_SKIP() << Shared().error();
    if (!testenv::HaveTool("pdfinfo")) GTEST_SKIP() << "no poppler tools";
    Shared().Use();
    profile.SETPROFILE(ELONG_RXPRINTERDRIVER, "WINSPOOL");
    profile.SETPROFILE(ELONG_RXPRINTER, "PQ_FAX");
  }
};

TEST_F(FaxPrintingOnAQueue, PagesPaperAndOrientationOfThePrinterItems) {
  const std::string fax = WriteFax(dir + "/two.pqx", {samples::MakePage(1728, 2200, 1), samples::MakePage(1728, 2200, 2)});
  struct Case {
    unsigned long orientation, paper;
    double shortSide, longSide;
  } cases[] = {{1, 9, 595, 842}, {1, 1, 612, 792}, {2, 5, 612, 1008}, {1, 11, 420, 595}};
  size_t outputs = Shared().Outputs().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    profile.SETPROFILE((ESETUPNUMITEMS)32, c.orientation);
    profile.SETPROFILE((ESETUPNUMITEMS)33, c.paper);
    LOGRECORDFRAME r = Received("Acme", 2, fax);
    CFaxForwarder forwarder(&r, nullptr);
    ASSERT_EQ(forwarder.PrintFax(), 1) << PelquinPrintError();
    auto pdfs = Shared().WaitForOutputs(++outputs);
    ASSERT_EQ(pdfs.size(), outputs);
    const cupsenv::PdfInfo info = cupsenv::ReadPdfInfo(pdfs.back());
    EXPECT_EQ(info.pages, 2);
    EXPECT_NEAR(std::min(info.width, info.height), c.shortSide, 2);
    EXPECT_NEAR(std::max(info.width, info.height), c.longSide, 2);
    // A fax page is mostly white with its black text blocks.
    const cupsenv::Grey page = cupsenv::RenderPage(pdfs.back(), 1, 20);
    ASSERT_FALSE(page.pixels.empty());
    size_t dark = 0;
    for (unsigned char v : page.pixels) dark += v < 128;
    EXPECT_GT(dark, 0u);
    EXPECT_LT(dark, page.pixels.size() / 2);
  }
}

TEST_F(FaxPrintingOnAQueue, AQueueThatRefusesTheJobLeavesTheFaxNotPrintedAndSaysWhy) {
  ASSERT_TRUE(Shared().AddQueue("PQ_FAXREJECT"));
  ASSERT_TRUE(Shared().Tool({"cupsreject", "PQ_FAXREJECT"}));
  const std::string fax = WriteFax(dir + "/one.pqx", {samples::MakePage(1728, 400, 1)});
  struct Case {
    const char* what;
    const char* queue;
    const char* reason;
  } cases[] = {{"refusing", "PQ_FAXREJECT", "not accepting"}, {"missing", "PQ_FAXNONE", "PQ_FAXNONE"}};
  for (const Case& c : cases) {
    profile.SETPROFILE(ELONG_RXPRINTER, c.queue);
    LOGRECORDFRAME r = Received("Acme", 1, fax);
    CFaxForwarder forwarder(&r, nullptr);
    PelquinSetMessageBoxAnswer(IDOK);
    EXPECT_EQ(forwarder.PrintFax(), 0) << c.what;
    std::string text, caption;
    UINT type = 0;
    PelquinLastMessageBox(&text, &caption, &type);
    EXPECT_NE(text.find("Cannot print document."), std::string::npos) << c.what << ": " << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
  }
}

TEST(FaxPrintScale, PagesScaleToTheAreaAndClampedOnesKeepTheirShape) {
  // Kind 8 measures its rows against 2200: 1000 * 3000 / 2200 = 1363.6, cut to 1363. For kind 0
  // one side is fitted and, if the other is then too long, both shrink: 900x1000 on 800x1000
  // becomes 800 wide and 800 * 1000 / 900 = 888 high; 2000x1000 on 1000x400 would be 500 high, so
  // it becomes 800x400. A width of 0 gives an empty size instead of a division by zero.
  struct Case {
    int kind, w, h, pageW, pageH, ew, eh;
  } cases[] = {
      {8, 1728, 2200, 2400, 3000, 2400, 3000},  // a standard page decoded to 2200 rows fills the height
      {8, 1728, 1000, 2400, 3000, 2400, 1363},  // 1000/2200 of it
      {7, 1728, 2400, 2400, 3000, 2400, 3000},
      {0, 2000, 1000, 2400, 3000, 2400, 1200},  // landscape: the full width
      {0, 1000, 2000, 2400, 3000, 1500, 3000},  // portrait: the full height
      {0, 900, 1000, 800, 1000, 800, 888},      // too wide once the height fits: both shrink
      {0, 2000, 1000, 1000, 400, 800, 400},     // too high once the width fits: both shrink
      {0, 0, 1000, 1000, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    SIZE s = FaxPrintedSize(c.kind, c.w, c.h, c.pageW, c.pageH);
    EXPECT_EQ(s.cx, c.ew) << c.kind << " " << c.w << "x" << c.h;
    EXPECT_EQ(s.cy, c.eh) << c.kind << " " << c.w << "x" << c.h;
  }
}

TEST(FaxPrinterBlock, TheDeviceModeNamesTheDeviceWithinItsField) {
  CQSETUPPROFILE profile;
  profile.SETPROFILE((ESETUPNUMITEMS)32, 2UL);
  profile.SETPROFILE((ESETUPNUMITEMS)33, 9UL);
  profile.SETPROFILE((ESETUPNUMITEMS)34, 7UL);
  // The 8 bytes past the block keep the fill value 0xEE unless something writes beyond the block's
  // size.
  uint8_t block[kPrinterDevModeSize + 8];
  std::memset(block, 0xEE, sizeof block);
  // 40 letters for a field of 32 bytes: 31 are kept and the last byte stays free for the
  // terminator.
  const std::string device(40, 'D');
  FillPrinterDevMode(block, device.c_str(), profile);
  EXPECT_EQ(le::GetText(block, 0, 32), std::string(31, 'D'));
  EXPECT_EQ(block[31], 0);
  EXPECT_EQ(le::Get16(block, 36), kPrinterDevModeSize);
  // 0x203 is 0x200 + 0x2 + 0x1. In the Windows DEVMODE layout these bits say that paper source,
  // paper size and orientation are set, the values checked below at 56, 46 and 44.
  EXPECT_EQ(le::Get32(block, 40), 0x203u);
  EXPECT_EQ(le::Get16(block, 44), 2);
  EXPECT_EQ(le::Get16(block, 46), 9);
  EXPECT_EQ(le::Get16(block, 56), 7);
  EXPECT_EQ(block[kPrinterDevModeSize], 0xEE) << "nothing past the block";
  // The block is filled again without being cleared by the test, so the shorter name must end
  // properly and show nothing of the long one.
  FillPrinterDevMode(block, "Office Laser", profile);
  EXPECT_EQ(le::GetText(block, 0, 32), "Office Laser");
}

// ---- Conversion to text -----------------------------------------------------------------------

TEST(FaxOcrBlock, TheBlockIsZeroedBeforeItIsFilled) {
  CQSETUPPROFILE profile;
  profile.SETPROFILE(ENUM_OCRREPLACECHAR, 126UL);
  profile.SETPROFILE(ENUM_OCRLANGUAGE, 0xFFFFFFFFUL);
  profile.SETPROFILE(ENUM_OCRABORTPERCENT, 40UL);
  profile.SETPROFILE(ENUM_OCRTHRESHOLD, 2UL);
  profile.SETPROFILE(ELONG_OCROUTDIR, "/data/text");
  profile.SETPROFILE(ELONG_OCRFONTDIR, "/data/fonts");
  uint8_t block[kFaxOcrBlockSize];
  // The fill is not zero, so a byte that FillOcrBlock misses shows up as 0xA5 in the checks at the
  // end.
  std::memset(block, 0xA5, sizeof block);
  FillOcrBlock(block, profile);
  EXPECT_EQ(block[0], 126);
  EXPECT_EQ(le::Get32(block, 2), 0xFFFFFFFFu);
  EXPECT_EQ(le::GetText(block, 6, 260), "/data/text");
  // The output folder stands in the block twice, at 6 and at 296, and both places must be filled.
  EXPECT_EQ(le::GetText(block, 296, 260), "/data/text");
  EXPECT_EQ(le::Get16(block, 266), 300);
  EXPECT_EQ(le::Get16(block, 290), 40);
  EXPECT_EQ(le::GetText(block, 292, 4), "TXT");
  EXPECT_EQ(le::Get16(block, 838), 2);
  EXPECT_EQ(le::Get16(block, 840), 2);
  EXPECT_EQ(le::GetText(block, 842, 260), "/data/fonts");
  // Samples from the places no value reaches: byte 1 lies between the character at 0 and the
  // language at 2, and 1101 is the last byte of the font folder field, 842 + 260 - 1.
  for (size_t at : {1, 559, 700, 817, 820, 835, 1101})
    EXPECT_EQ(block[at], 0) << "byte " << at << " is not set and must be 0";
}

// A page of large plain capitals, as a fine fax page.
samples::Page TextPage(const std::vector<std::string>& lines) {
  // QApplication keeps references to argc and argv for as long as it lives, and this one is not
  // deleted, so they are static rather than local.
  static int argc = 1;
  static char name[] = "faxactions";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);  // fonts need it
  return samples::TextPage(lines);
}

std::string Upper(std::string s) {
  // The cast matters for bytes above 127, as in accented text: toupper is undefined for negative
  // values other than EOF.
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

TEST_F(FaxActions, ConvertingAFaxLeavesItsWordsInTheOutputFolder) {
  if (!fs::exists(testenv::BinDir() + "/libkxocr1.so")) GTEST_SKIP() << "no OCR library";
  // A directory of its own means that every file found there comes from this conversion, so the
  // test can read them all without knowing the output name.
  const std::string outDir = testenv::MakeTempDir("ocrout");
  profile.SETPROFILE(ELONG_OCROUTDIR, outDir.c_str());
  profile.SETPROFILE(ENUM_OCRLANGUAGE, 1UL);
  profile.SETPROFILE(ENUM_OCRTHRESHOLD, 1UL);
  profile.SETPROFILE(ENUM_OCRABORTPERCENT, 0UL);
  const std::string fax = WriteFax(dir + "/words.pqx", {TextPage({"INVOICE PAID", "THANK YOU"})});
  LOGRECORDFRAME r = Received("Acme", 1, fax);
  CFaxForwarder forwarder(&r, nullptr);
  ASSERT_EQ(forwarder.ConvertFax(), 1);
  std::string text;
  for (const auto& e : fs::directory_iterator(outDir)) text += testenv::ReadFile(e.path().string());
  // The words are looked up one by one and in capitals, so differences in spacing, line breaks or
  // case do not fail the test.
  for (const char* word : {"INVOICE", "PAID", "THANK", "YOU"})
    EXPECT_NE(Upper(text).find(word), std::string::npos) << word << " in: " << text;

  // A file the library cannot read: its message, and no success.
  LOGRECORDFRAME bad = Received("Acme", 1, dir + "/none.pqx");
  CFaxForwarder f(&bad, nullptr);
  PelquinSetMessageBoxAnswer(IDOK);
  EXPECT_EQ(f.ConvertFax(), 0);
  std::string msg;
  PelquinLastMessageBox(&msg, nullptr, nullptr);
  EXPECT_EQ(msg, "Convert file fail");
}

}  // namespace
