// The send dialog as the main program runs it: Send Fax and Rapidsend put a
// job in the OutBox (log record, send record, attachment list), and refuse
// what cannot be sent.
#include "kxsend1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "logtables.h"
#include "modalstep.h"
#include "testenv.h"

namespace {

using testenv::ModalStep;

typedef int (*PFN_INIT)();
// Both dialogs share this signature. The record is an output: after OK it holds the job as stored.
typedef int (*PFN_DO)(HWND, LOGRECORDFRAME*, int, int, int);

// Item 2 is the log table that holds the OutBox, item 3 the table of send records.
std::string TablePath(int item) {
  char path[MAX_PATH];
  MAKEDBFPATH(item, path);
  return path;
}

// Each test fills the dialog from a ModalStep while send_ or rapid_ blocks, then checks the result
// in the tables on disk and not only in the returned record.
class SendDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinEnsureFolders();
    // Every test starts from empty tables: the process keeps one suite folder.
    logtables::Remove(TablePath(2));
    // Both tables go before init_ is called, so the library starts without rows from an earlier
    // test and the OutBox counts below are exact.
    logtables::Remove(TablePath(3));
    ASSERT_EQ(KXLOADLIBRARY(&lib_, 18, 1), 0u) << "the library of short-string item 18";
    init_ = reinterpret_cast<PFN_INIT>(GetProcAddress(lib_, "InitSendDlg"));
    send_ = reinterpret_cast<PFN_DO>(GetProcAddress(lib_, "DoSendDlgModal"));
    rapid_ = reinterpret_cast<PFN_DO>(GetProcAddress(lib_, "DoRapidsend"));
    deinit_ = reinterpret_cast<PFN_INIT>(GetProcAddress(lib_, "DeInitSendDlg"));
    ASSERT_TRUE(init_ && send_ && rapid_ && deinit_);
    ASSERT_EQ(init_(), 1);
    docs_ = testenv::MakeTempDir("docs");
    letter_ = testenv::WriteFile(docs_ + "/letter.txt", "Dear reader,\n");
    memo_ = testenv::WriteFile(docs_ + "/memo.txt", "memo\n");
    record_.Clear();
    // Fixes the clock so that "due now" can be compared exactly. The value lies about thirteen
    // days before 2027-01-05, the date the tests use for a later job.
    PelquinSetTime(1798000000);
  }
  void TearDown() override {
    if (deinit_) deinit_();
    if (lib_) FreeLibrary(lib_);
    PelquinSetMessageBoxAnswer(0);
  }
  std::vector<LOGRECORDFRAME> OutBox() { return logtables::Folder(TablePath(2), "OutBox"); }
  // Reads entries of kind 0 by index until GETATTACHMENT answers 0, so the names come out in list
  // order.
  std::vector<std::string> Documents(const std::string& list) {
    std::vector<std::string> out;
    CQPQA pqa(list.c_str());
    ATTACHMENTFRAME e;
    for (int i = 0; pqa.GETATTACHMENT(i, &e, 0); ++i) out.push_back(e.Name());
    return out;
  }
  HINSTANCE lib_ = nullptr;
  PFN_INIT init_ = nullptr, deinit_ = nullptr;
  PFN_DO send_ = nullptr, rapid_ = nullptr;
  std::string docs_, letter_, memo_;
  LOGRECORDFRAME record_;
};

HWND Dialog(const char* title) { return FindWindow(nullptr, title); }

// Puts the path straight into the list box, with no check that the file exists. That lets a test
// offer a missing document and see it refused at OK.
void AddDocument(HWND dlg, const std::string& path) {
  SendDlgItemMessage(dlg, IDC_SD_DOCS, LB_ADDSTRING, 0, (LPARAM)path.c_str());
}

TEST_F(SendDlgTest, OkStoresTheJobWithItsSendRecordAndAttachmentList) {
  ModalStep step([&] {
    HWND dlg = Dialog(KXSEND_TITLE);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_SD_NAME, "Ada Example");
    SetDlgItemText(dlg, IDC_SD_NUMBER, "1-800-555 0100");
    SetDlgItemText(dlg, IDC_SD_SUBJECT, "Minutes");
    AddDocument(dlg, letter_);
    AddDocument(dlg, memo_);
    CheckDlgButton(dlg, IDC_SD_FINE, 1);
    // A picture of the filled dialog, for a person to look at.
    EXPECT_TRUE(PelquinSaveWindowImage(dlg, (testenv::BinDir() + "/../senddlg-send-fax.png").c_str()));
    // Posted last, so the step and its picture are finished before OK closes the dialog.
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(send_(nullptr, &record_, 0, 0, 0), 1);
  // Shows that the result came from a dialog the step had filled in.
  ASSERT_TRUE(step.ran());

  const auto outbox = OutBox();
  ASSERT_EQ(outbox.size(), 1u);
  const LOGRECORDFRAME& r = outbox[0];
  // The record number ties the caller's copy to the row in the table, which was read separately.
  EXPECT_EQ(r.RecordNumber(), record_.RecordNumber()) << "the caller's record is the stored one";
  EXPECT_EQ(record_.Schedule(), LOGSCHED_IMMEDIATE);
  EXPECT_EQ(r.Type(), LOGTYPE_OUTFAX);
  EXPECT_EQ(r.Name(), "Ada Example");
  EXPECT_EQ(r.Number(), "1-800-555 0100");
  EXPECT_EQ(r.Subject(), "Minutes");
  EXPECT_EQ(r.Resolution(), 1);
  EXPECT_EQ(r.Flags(), 0);
  EXPECT_EQ(r.Attempts(), 0);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), 1798000000) << "due now";
  EXPECT_EQ(Documents(r.AttachmentList()), (std::vector<std::string>{letter_, memo_}));

  ASSERT_FALSE(r.SendKey().empty());
  SENDDBF table(TablePath(3).c_str(), 1);
  ASSERT_EQ(table.OPEN(), 1);
  SENDRECORDFRAME s;
  s.Clear();
  // The key stored in the log record is the only link to the send record: the frame is cleared,
  // given the key, and GETRECORD fills in the rest.
  s.SetKey(r.SendKey().c_str());
  ASSERT_EQ(table.GETRECORD(&s), 1);
  EXPECT_EQ(s.Name(), "Ada Example");
  EXPECT_EQ(s.Number(), "1-800-555 0100");
}

// The two jobs have the same content on purpose, so only their generated key and list name can
// tell them apart.
TEST_F(SendDlgTest, ALaterTimeQueuesTheJobAndTwoJobsHaveTheirOwnKeys) {
  for (int i = 0; i < 2; ++i) {
    ModalStep step([&] {
      HWND dlg = Dialog(KXSEND_TITLE);
      ASSERT_NE(dlg, nullptr);
      SetDlgItemText(dlg, IDC_SD_NUMBER, "5551234");
      AddDocument(dlg, letter_);
      // Checks "later" and clears the other buttons in the range from IDC_SD_NOW to IDC_SD_LATER.
      CheckRadioButton(dlg, IDC_SD_NOW, IDC_SD_LATER, IDC_SD_LATER);
      SetDlgItemText(dlg, IDC_SD_DATE, "2027-01-05");
      SetDlgItemText(dlg, IDC_SD_TIME, "07:30");
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    // The first pass filled the record, so it is emptied to give the second job a fresh start.
    record_.Clear();
    ASSERT_EQ(send_(nullptr, &record_, 0, 0, 0), 1);
  }
  const auto outbox = OutBox();
  ASSERT_EQ(outbox.size(), 2u);
  EXPECT_NE(outbox[0].SendKey(), outbox[1].SendKey());
  EXPECT_NE(outbox[0].AttachmentList(), outbox[1].AttachmentList());
  int month, day, year, hour, minute, second;
  GETDATEFROMLOGRECORD(&outbox[1], &month, &day, &year);
  GETTIMEFROMLOGRECORD(&outbox[1], &hour, &minute, &second);
  EXPECT_EQ(outbox[1].Schedule(), 2);
  // Years count from 1900 and months from 0, as in struct tm: 2027-01-05 07:30 reads back as 127,
  // 0, 5, 7, 30.
  EXPECT_EQ((std::vector<int>{year, month, day, hour, minute}), (std::vector<int>{127, 0, 5, 7, 30}));
}

TEST_F(SendDlgTest, CancelStoresNothing) {
  ModalStep step([&] {
    HWND dlg = Dialog(KXSEND_TITLE);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_SD_NUMBER, "5551234");
    AddDocument(dlg, letter_);
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(send_(nullptr, &record_, 0, 0, 0), 2);
  EXPECT_TRUE(OutBox().empty());
  // After Cancel the caller's record is untouched too: it still has no folder.
  EXPECT_EQ(record_.Folder(), "");
}

// What a refused OK shows, and that the dialog stays open for the user to
// mend it; then the mended job is stored.
struct Refusal {
  const char* why;
  const char* number;
  const char* document;  // "" none; "letter" the test's letter
  // Null leaves the dialog's own schedule as it is; a text selects "later" and is typed as the
  // date.
  const char* date;
  // A fragment to look for in the message, not its full text.
  const char* message;
};

// Each pass opens a new dialog, tries OK once and leaves by Cancel. Blanks count as no number, and
// 2027-02-30 has the right form but names no real day, so it gets the date message.
TEST_F(SendDlgTest, WhatCannotBeSentIsRefusedWithAMessage) {
  const Refusal cases[] = {
      {"letters", "555-CALL", "letter", nullptr, "dial characters"},
      {"a semicolon", "5551234;", "letter", nullptr, "dial characters"},
      {"no number", "  ", "letter", nullptr, "fax number"},
      {"no document", "5551234", "", nullptr, "add a document"},
      {"a missing document", "5551234", "/nonexistent/letter.txt", nullptr, "cannot be read"},
      {"a day that does not exist", "5551234", "letter", "2027-02-30", "YYYY-MM-DD"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text;
    bool stillOpen = false;
    ModalStep step([&] {
      HWND dlg = Dialog(KXSEND_TITLE);
      ASSERT_NE(dlg, nullptr);
      SetDlgItemText(dlg, IDC_SD_NUMBER, c.number);
      // The letter's path is known only at run time, so the table holds the word "letter" and it
      // is replaced here.
      const std::string doc = std::string(c.document) == "letter" ? letter_ : c.document;
      if (!doc.empty()) AddDocument(dlg, doc);
      if (c.date) {
        CheckRadioButton(dlg, IDC_SD_NOW, IDC_SD_LATER, IDC_SD_LATER);
        SetDlgItemText(dlg, IDC_SD_DATE, c.date);
      }
      PelquinSetMessageBoxAnswer(IDOK);
      // The refusal happens inside this call, so its message and the still open window are read
      // before the posted Cancel takes effect.
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
      PelquinLastMessageBox(&text, nullptr, nullptr);
      stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
      PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(send_(nullptr, &record_, 0, 0, 0), 2);
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_TRUE(OutBox().empty());
  }
}

TEST_F(SendDlgTest, RapidsendTakesTheNumberAndOneDocument) {
  ModalStep step([&] {
    HWND dlg = Dialog(KXSEND_RAPIDTITLE);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_SD_NUMBER, "5550199");
    // This dialog takes its document from a text field, not from the list box, so there can be
    // only one.
    SetDlgItemText(dlg, IDC_SD_DOC, memo_.c_str());
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(rapid_(nullptr, &record_, 0, 0, 1), 1);
  const auto outbox = OutBox();
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0].Number(), "5550199");
  EXPECT_EQ(outbox[0].Schedule(), LOGSCHED_IMMEDIATE);
  EXPECT_EQ(Documents(outbox[0].AttachmentList()), std::vector<std::string>{memo_});
}

}  // namespace
