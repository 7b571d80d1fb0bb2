// The item pane: each record's row values, sorting by a header click,
// editing a cell, the popup on the header row and the refresh message.
#include "logfixture.h"

#include "kxcmmn1.h"
#include "logtables.h"
#include "pqmessages.h"
#include "kxstp1.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>
#include <sys/stat.h>
#include <cstring>

using namespace logtest;
using namespace itemrow;

namespace widgets {
QTableView* GridView(HWND grid);
}

namespace {

std::string Icons(std::initializer_list<const char*> names) {
  std::string s;
  for (const char* n : names) s += ItemIconText(n);
  return s;
}

class ItemPane : public LogApp {
 protected:
  QTableView* View() { return widgets::GridView(Grid()->m_hWnd); }
  std::string Cell(long row, size_t at, size_t size) {
    uint8_t values[LOG_ROWSIZE] = {};
    if (!Grid()->GetRowData(row, values)) return "<no row>";
    return GetText(values, at, size);
  }
  int32_t RowNumber(long row) {
    uint8_t values[LOG_ROWSIZE] = {};
    return Grid()->GetRowData(row, values) ? le::GetI32(values, 0) : -1;
  }
  // A click on the header cell of a field.
  void ClickHeader(int field) {
    QHeaderView* h = View()->horizontalHeader();
    QPoint at(h->sectionViewportPosition(field) + 5, h->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &press);
    QApplication::sendEvent(h->viewport(), &release);
    testenv::PumpMessages();
  }
  void ClickCell(int row, int field) {
    QRect r = View()->visualRect(View()->model()->index(row, field));
    QPoint at = r.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, View()->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, View()->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &press);
    QApplication::sendEvent(View()->viewport(), &release);
    testenv::PumpMessages();
  }
};

// ---- Row values -----------------------------------------------------------------------
struct RowCase {
  const char* what;
  std::function<void(LOGRECORDFRAME&)> fill;
  size_t at, size;
  std::string expected;
};

TEST_F(ItemPane, RecordsBecomeTheirRowValues) {
  ASSERT_TRUE(Start("/fInBox"));
  auto icon = [](const char* n) { return ItemIconText(n); };
  std::string station20 = "ABCDEFGHIJKLMNOPQRST";
  const RowCase cases[] = {
      {"received fax type icon", [](LOGRECORDFRAME& r) { r.SetType(3); }, TypeAt, TypeSize, icon("IDB_INFAX")},
      {"type past 13 is empty", [](LOGRECORDFRAME& r) { r.SetType(14); }, TypeAt, TypeSize, ""},
      {"channel 3", [](LOGRECORDFRAME& r) { r.SetChannel(3); }, ViaAt, ViaSize, "Binary File Transfer"},
      {"channel 5 is empty", [](LOGRECORDFRAME& r) { r.SetChannel(5); }, ViaAt, ViaSize, ""},
      {"20-character station stays whole", [&](LOGRECORDFRAME& r) { r.SetStation(station20.c_str()); }, StationAt,
       StationSize, station20},
      {"fax pages", [](LOGRECORDFRAME& r) { r.SetType(2), r.SetAmount(3); }, SizeAt, SizeSize, "3 Pages"},
      {"voice seconds sent", [](LOGRECORDFRAME& r) { r.SetType(5), r.SetAmountSent(40); }, AmountSentAt,
       AmountSentSize, "40 Seconds"},
      {"attempts", [](LOGRECORDFRAME& r) { r.SetAttempts(2); }, AttemptsAt, AttemptsSize, "2"},
      {"connection rate", [](LOGRECORDFRAME& r) { r.SetConnectionRate(14400); }, RateAt, RateSize, "14400"},
      {"sending, read, hold in this order", [](LOGRECORDFRAME& r) { r.SetFlags(0x11), r.SetSchedule(3); },
       StatusAt, StatusSize, Icons({"IDB_SENDING", "IDB_READ", "IDB_HOLD"})},
      {"schedule 4 shows no schedule icon", [](LOGRECORDFRAME& r) { r.SetFlags(0x10), r.SetSchedule(4); },
       StatusAt, StatusSize, Icons({"IDB_READ"})},
      {"immediate", [](LOGRECORDFRAME& r) { r.SetSchedule(1); }, StatusAt, StatusSize,
       Icons({"IDB_UNREAD", "IDB_IMMEDIATE"})},
      {"queued", [](LOGRECORDFRAME& r) { r.SetSchedule(0); }, StatusAt, StatusSize,
       Icons({"IDB_UNREAD", "IDB_QUEUED"})},
  };
  for (const RowCase& c : cases) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetSchedule(4);
    c.fill(r);
    uint8_t values[LOG_ROWSIZE];
    Items()->FormatRow(values, &r);
    EXPECT_EQ(GetText(values, c.at, c.size), c.expected) << c.what;
  }
}

TEST_F(ItemPane, AllStatusIconsThatFitAreShownWhole) {
  ASSERT_TRUE(Start("/fInBox"));
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFlags(0x1FFF);
  r.SetSchedule(1);
  uint8_t values[LOG_ROWSIZE];
  Items()->FormatRow(values, &r);
  std::string all = Icons({"IDB_SENDING", "IDB_FAILED", "IDB_RECEIVED", "IDB_SENT", "IDB_READ", "IDB_IMMEDIATE",
                           "IDB_REPLY", "IDB_FORWARD", "IDB_PRINTED", "IDB_REMOTE", "IDB_COMPRESS",
                           "IDB_CONSTRUCT"});
  std::string shown = GetText(values, StatusAt, StatusSize);
  ASSERT_LE(shown.size(), StatusSize);
  EXPECT_EQ(all.compare(0, shown.size(), shown), 0);
  // Each part is a whole icon text: it ends on an instance number.
  EXPECT_EQ((size_t)std::count(shown.begin(), shown.end(), '\x01') * 2, (size_t)std::count(shown.begin(), shown.end(), ','));
  // The twelve status icons the flags and schedules give, each on its own.
  const struct {
    uint16_t flags, schedule;
    const char* icon;
  } each[] = {{0x01, 4, "IDB_SENDING"}, {0x02, 4, "IDB_FAILED"},  {0x08, 4, "IDB_RECEIVED"}, {0x04, 4, "IDB_SENT"},
              {0x10, 4, "IDB_READ"},    {0x00, 4, "IDB_UNREAD"},  {0x10, 1, "IDB_IMMEDIATE"}, {0x10, 3, "IDB_HOLD"},
              {0x10, 0, "IDB_QUEUED"},  {0x30, 4, "IDB_REPLY"},   {0x50, 4, "IDB_FORWARD"},   {0x90, 4, "IDB_PRINTED"},
              {0x110, 4, "IDB_REMOTE"}, {0x210, 4, "IDB_COMPRESS"}, {0x1010, 4, "IDB_CONSTRUCT"}};
  for (const auto& e : each) {
    r.SetFlags(e.flags);
    r.SetSchedule(e.schedule);
    Items()->FormatRow(values, &r);
    EXPECT_NE(GetText(values, StatusAt, StatusSize).find(ItemIconText(e.icon)), std::string::npos) << e.icon;
  }
}

TEST_F(ItemPane, DataCallWithoutAmountCountsItsAttachments) {
  ASSERT_TRUE(Start("/fData"));
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  std::string a = testenv::WriteFile(testenv::MakeTempDir("att") + "/a.bin", std::string(1536, 'a'));
  std::string b = testenv::WriteFile(testenv::MakeTempDir("att2") + "/b.bin", std::string(2560, 'b'));
  CQPQA pqa(list);
  ASSERT_EQ(1, pqa.ADDATTACHMENT(0, a.c_str(), ATTACH_DOCUMENT, 1));
  ASSERT_EQ(1, pqa.ADDATTACHMENT(0, b.c_str(), ATTACH_DOCUMENT, 1));
  LOGRECORDFRAME r;
  r.Clear();
  r.SetType(7);
  r.SetAttachmentList(list);
  uint8_t values[LOG_ROWSIZE];
  Items()->FormatRow(values, &r);
  EXPECT_EQ(GetText(values, SizeAt, SizeSize), "4 KBytes");
}

// ---- Sorting ------------------------------------------------------------------------------
TEST_F(ItemPane, HeaderClickSortsAndTheChoiceSurvivesARestart) {
  AddRecord("OutBox", [](LOGRECORDFRAME& r) { FORMATDATEFORLOGRECORD(&r, 5, 2, 126), r.SetName("B"); });
  AddRecord("OutBox", [](LOGRECORDFRAME& r) { FORMATDATEFORLOGRECORD(&r, 5, 1, 126), r.SetName("C"); });
  AddRecord("OutBox", [](LOGRECORDFRAME& r) { FORMATDATEFORLOGRECORD(&r, 5, 3, 126), r.SetName("A"); });
  ASSERT_TRUE(Start("/fOutBox"));
  ClickHeader(14);  // Name
  EXPECT_EQ(Items()->GetSortIndex(), LOGINDEX_NAME);
  EXPECT_EQ(Cell(0, NameAt, NameSize), "A");
  EXPECT_EQ(Cell(2, NameAt, NameSize), "C");
  ClickHeader(7);  // Date: oldest first in the OutBox
  EXPECT_EQ(Items()->GetSortIndex(), LOGINDEX_DATETIME);
  EXPECT_EQ(Cell(0, NameAt, NameSize), "C");
  // A click on a data row does not sort.
  ClickCell(1, 14);
  EXPECT_EQ(Items()->GetSortIndex(), LOGINDEX_DATETIME);
  TearDown();
  ASSERT_TRUE(Start("/fOutBox"));
  EXPECT_EQ(Items()->GetSortIndex(), LOGINDEX_DATETIME);
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), 7);
}

TEST_F(ItemPane, DateSortsNewestFirstOutsideTheOutBox) {
  AddRecord("Sent", [](LOGRECORDFRAME& r) { FORMATDATEFORLOGRECORD(&r, 5, 1, 126), r.SetName("old"); });
  AddRecord("Sent", [](LOGRECORDFRAME& r) { FORMATDATEFORLOGRECORD(&r, 5, 9, 126), r.SetName("new"); });
  ASSERT_TRUE(Start("/fSent"));
  ClickHeader(7);
  EXPECT_EQ(Items()->GetSortIndex(), LOGINDEX_DATETIMENEWEST);
  EXPECT_EQ(Cell(0, NameAt, NameSize), "new");
}

// ---- Editing ------------------------------------------------------------------------------
TEST_F(ItemPane, EditingTheSubjectChangesOnlyTheSubject) {
  int32_t n = AddRecord("OutBox", [](LOGRECORDFRAME& r) {
    r.SetSubject("old subject");
    r.SetNumber("5551234");
    r.SetKeyWords(std::string(100, 'k').c_str());  // longer than its cell
    FORMATDATEFORLOGRECORD(&r, 1, 2, 126);
    FORMATTIMEFORLOGRECORD(&r, 13, 14, 15);
  });
  LOGRECORDFRAME before = ReadRecord(n);
  ASSERT_TRUE(Start("/fOutBox"));
  QModelIndex subject = View()->model()->index(0, 5);
  ASSERT_TRUE(View()->model()->setData(subject, QString("new subject"), Qt::EditRole));
  LOGRECORDFRAME after = ReadRecord(n);
  EXPECT_EQ(after.Subject(), "new subject");
  after.SetSubject(before.Subject().c_str());
  EXPECT_EQ(std::memcmp(after.bytes, before.bytes, sizeof before.bytes), 0) << "only the subject changes";
  EXPECT_EQ(Cell(0, SubjectAt, SubjectSize), "new subject");
}

TEST_F(ItemPane, ACommitWhoseRecordIsGoneStoresNothing) {
  int32_t n = AddRecord("OutBox");
  ASSERT_TRUE(Start("/fOutBox"));
  uint8_t values[LOG_ROWSIZE];
  ASSERT_TRUE(Grid()->GetRowData(0, values));
  le::Put32(values, RecordNumberAt, uint32_t(n + 1000));
  PutText(values, SubjectAt, SubjectSize, "lost");
  EXPECT_FALSE(Items()->CommitRow(0, values));
  EXPECT_EQ(logtables::Folder(LogPath(), "OutBox").size(), 1u);
}

// ---- Popup and refresh ----------------------------------------------------------------------
TEST_F(ItemPane, RightClickOnTheHeaderAsksForTheFields) {
  AddRecord("InBox");
  ASSERT_TRUE(Start("/fInBox"));
  QHeaderView* h = View()->horizontalHeader();
  emit h->customContextMenuRequested(QPoint(30, 5));
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(LOWORD(m.wParam), ID_LOG_FIELDS);
}

TEST_F(ItemPane, RefreshCodesThreeToFiveReopenOthersDoNothing) {
  AddRecord("InBox");
  ASSERT_TRUE(Start("/fInBox"));
  AddRecord("InBox");
  HWND relay = Frame()->GetRelay()->m_hWnd;
  for (WPARAM code : {2, 6}) {
    ::SendMessage(relay, WM_PQ_REFRESHFOLDER, code, 0);
    EXPECT_EQ(Grid()->GetRowCount(), 1) << code;
  }
  ::SendMessage(relay, WM_PQ_REFRESHFOLDER, LOGCHANGE_CREATED, 0);
  EXPECT_EQ(Grid()->GetRowCount(), 2);
}

TEST_F(ItemPane, OpenFolderMessageOpensOnlyWithWParamOne) {
  AddRecord("Data");
  ASSERT_TRUE(Start("/fInBox"));
  HWND relay = Frame()->GetRelay()->m_hWnd;
  ::SendMessage(relay, WM_PQ_OPENFOLDER, 0, (LPARAM) "Data");
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "InBox");
  ::SendMessage(relay, WM_PQ_OPENFOLDER, 1, (LPARAM) "data");
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "InBox") << "folder names are matched exactly";
  ::SendMessage(relay, WM_PQ_OPENFOLDER, 1, (LPARAM) "Data");
  EXPECT_STREQ(Items()->GetOpenFolder()->GetName(), "Data");
  EXPECT_EQ(Grid()->GetRowCount(), 1);
}

}  // namespace

namespace {

TEST_F(ItemPane, PrintGoesToTheChosenPrinterAndMarksTheRecords) {
  if (!testenv::HaveTool("pdfinfo") || !testenv::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  std::vector<int32_t> numbers;
  for (int i = 0; i < 70; ++i)
    numbers.push_back(AddRecord("OutBox", [i](LOGRECORDFRAME& r) {
      r.SetName(("Person" + std::to_string(i) + "x").c_str());
      r.SetNumber("5551234");
      r.SetFlags(i % 2 ? LOGFLAG_SENT : 0);
    }));
  ASSERT_TRUE(Start("/fOutBox"));
  std::string pdf = testenv::MakeTempDir("print") + "/items.pdf";
  PelquinSetPrintDlgAnswer(("PDF:" + pdf).c_str());
  Frame()->SendMessage(WM_COMMAND, ID_LOG_PRINTERSETUP, 0);
  EXPECT_EQ(Items()->GetPrinter()->GETDEVICE(), "PDF:" + pdf);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_PRINT, 0);
  std::string info, text;
  ASSERT_EQ(testenv::Run({"pdfinfo", pdf}, &info), 0);
  EXPECT_EQ(info.find("Pages:          1\n"), std::string::npos) << "70 lines take more than one page";
  testenv::Run({"pdftotext", "-layout", pdf, "-"}, &text);
  for (int i = 0; i < 70; ++i) EXPECT_NE(text.find("Person" + std::to_string(i) + "x"), std::string::npos) << i;
  for (int32_t n : numbers) EXPECT_TRUE(ReadRecord(n).Flags() & LOGFLAG_PRINTED) << n;
  EXPECT_EQ(logtables::Folder(LogPath(), "OutBox").size(), 70u);
}

}  // namespace

namespace {

TEST_F(ItemPane, OpeningAFolderStoresNothingOfItsLayout) {
  AddRecord("InBox");
  ASSERT_TRUE(Start("/fInBox"));
  CFolderBase probe;
  // A write replaces the file: a new file where the old one was.
  struct stat before {}, after {};
  ASSERT_EQ(stat(probe.GetPath(), &before), 0);
  Items()->OpenFolder(Items()->GetOpenFolder());
  ASSERT_EQ(stat(probe.GetPath(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the pane's own column changes are no layout change";
  // A layout notice that changes nothing stores nothing.
  Items()->SaveLayout();
  ASSERT_EQ(stat(probe.GetPath(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A width the user drags is stored.
  View()->setColumnWidth(7, 133);
  testenv::PumpMessages();
  Items()->GetOpenFolder()->Read(1);
  EXPECT_EQ(Items()->GetOpenFolder()->columns[0].width, 133);  // Date, the InBox's first column
}

}  // namespace
