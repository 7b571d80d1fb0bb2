// Receive Fax Setup: the General and Forward pages, the forwarding check and
// the OCR pages' "&Default".
#include <gtest/gtest.h>

#include <filesystem>

#include "pqtemplate.h"
#include "win/commdlg.h"
#include "setuplib.h"

#include "testenv.h"

namespace {

using namespace setuptest;

class ReceiveFaxTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    inbox = testenv::MakeTempDir("rxinbox");
    WriteProfileString("Intl", "sTime", ":");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)5, inbox.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)52, inbox.c_str());
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)54, inbox.c_str());
    profile_.SETPROFILE(ENUM_RXFORWARD, 0UL);
    profile_.SETPROFILE(ELONG_FWDNUMBER, "");
  }
  std::string inbox;
};

TEST_F(ReceiveFaxTest, OkStoresGeneralAndForwardWithTheDailyTime) {
  profile_.SETPROFILE(ESHORT_FWDTIME, "0730");
  profile_.SETPROFILE(ENUM_FWDWHEN, 2UL);
  std::string shown, after;
  bool defaults[4] = {};
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    for (int i = 0; i < 4; ++i) {
      TurnTo(sheet, i);
      defaults[i] = IsWindowEnabled(GetDlgItem(sheet, IDC_SHEET_DEFAULT));
    }
    TurnTo(sheet, 0);
    HWND general = Page(sheet);
    Click(general, 1581);
    Click(general, 1579);
    TurnTo(sheet, 1);
    HWND forward = Page(sheet);
    shown = Text(forward, 1079);
    HWND spin = Item(forward, 1079);
    SendMessage(spin, WM_VSCROLL, SB_LINEUP, MAKELPARAM(0, HandleValue(GetDlgItem(spin, 100))));
    after = Text(forward, 1079);
    SetText(forward, 1056, "5550123");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(defaults[0] || defaults[1]) << "Default is off on General and Forward";
  EXPECT_TRUE(defaults[2] && defaults[3]) << "and on on the OCR pages";
  EXPECT_EQ(shown, "07:30 AM");
  EXPECT_EQ(after, "07:40 AM");
  EXPECT_EQ(ProfileGet("num", 24), "1");
  EXPECT_EQ(ProfileGet("num", 31), "1");
  EXPECT_EQ(ProfileGet("short", 79), "0740");
  EXPECT_EQ(ProfileGet("long", 37), "5550123");
}

TEST_F(ReceiveFaxTest, ForwardingWithoutANumberIsRefusedEvenUnshown) {
  auto before = Snapshot();
  std::string text;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    Click(Page(sheet), 1579);
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(text, "Please enter the forwarding fax number.");
  ExpectSame(before, Snapshot());
}

TEST_F(ReceiveFaxTest, AMissingReceiveFolderKeepsTheSheetOpen) {
  auto before = Snapshot();
  std::string text;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 1558, "/nonexistent/inbox");
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(r, 2);
  EXPECT_NE(text.find("Path does not exist"), std::string::npos) << text;
  ExpectSame(before, Snapshot());
}

TEST_F(ReceiveFaxTest, TheCoverListHoldsTaggedCoverPagesAndKeepsTheStoredOneByName) {
  char data[300] = "";
  profile_.GETPROFILE((ESETUPLONGSTRITEMS)0, data, sizeof data);
  const std::string folder = std::string(data) + "/covers";
  std::filesystem::create_directories(folder);
  profile_.SETPROFILE((ESETUPLONGSTRITEMS)1, "covers");
  for (const char* name : {"a.cvr", "B.CVR", "top.hdr"}) {
    PqTemplate t;
    t.header = std::string(name).ends_with(".hdr");
    t.description = name;
    ASSERT_TRUE(PqWriteTemplate((folder + "/" + name).c_str(), t));
  }
  PqTemplate header;
  header.header = true;
  ASSERT_TRUE(PqWriteTemplate((folder + "/header.cvr").c_str(), header));  // a header's tag
  profile_.SETPROFILE(ESHORT_FWDCOVERPAGE, "b.cvr");
  profile_.SETPROFILE(ENUM_FWDCOVERPAGE, 1UL);
  int count = 0, chosen = -2;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    TurnTo(sheet, 1);
    HWND forward = Page(sheet);
    count = (int)SendMessage(Item(forward, 857), CB_GETCOUNT, 0, 0);
    chosen = Chosen(forward, 857);
    Choose(forward, 857, 0);
    SetText(forward, 1056, "5550123");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(chosen, 1) << "the stored name, case ignored";
  EXPECT_EQ(ProfileGet("short", 40), "a.cvr");
}

// The printer through the real Print Setup dialog: it starts on the stored
// printer and its paper settings; what it returns is stored with the sheet's
// OK only (device name cut to the 31 characters of a device-mode block).
TEST_F(ReceiveFaxTest, ThePrinterAndItsPaperSettingsComeFromThePrintDialog) {
  const std::string longName = "PDF:" + std::string(40, 'q') + ".pdf";
  struct Case {
    const char* what;
    const char* driver;  // stored before; empty: none stored
    const char* storedDevice;
    unsigned long orientation, paper, source;
    std::string typed;  // printer typed in the dialog; empty: keep the one shown
    const char* paperChosen;
    const char* orientationChosen;
    bool sheetOk;
    // shown in the dialog
    const char *shownDevice, *shownPaper, *shownOrientation;
    // stored after
    std::string deviceAfter;
    const char *orientationAfter, *paperAfter, *sourceAfter;
  } cases[] = {
      {"stored printer, new paper", "WINSPOOL", "PDF:rx.pdf", 2, 11, 7, "", "Legal", "Portrait", true,
       "PDF:rx.pdf", "A5", "Landscape", "PDF:rx.pdf", "1", "5", "7"},
      {"none stored, another printer", "", "", 0, 0, 0, "PDF:other.pdf", "A4", "Landscape", true, nullptr,
       "Printer default", "Printer default", "PDF:other.pdf", "2", "9", "0"},
      {"printer defaults chosen", "WINSPOOL", "PDF:rx.pdf", 1, 9, 0, "", "Printer default", "Printer default",
       true, "PDF:rx.pdf", "A4", "Portrait", "PDF:rx.pdf", "0", "0", "0"},
      {"a long name", "", "", 0, 0, 0, longName, nullptr, nullptr, true, nullptr, nullptr, nullptr,
       longName.substr(0, 31), "0", "0", "0"},
      {"sheet cancelled", "WINSPOOL", "PDF:rx.pdf", 2, 11, 7, "PDF:other.pdf", "A4", "Portrait", false,
       "PDF:rx.pdf", "A5", "Landscape", "PDF:rx.pdf", "2", "11", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile_.SETPROFILE(ENUM_RXPRINT, 1UL);
    profile_.SETPROFILE(ELONG_RXPRINTERDRIVER, c.driver);
    profile_.SETPROFILE(ELONG_RXPRINTER, c.storedDevice);
    profile_.SETPROFILE(ESHORT_RXPRINTERPORT, c.driver[0] ? "FILE:" : "");
    profile_.SETPROFILE((ESETUPNUMITEMS)32, c.orientation);
    profile_.SETPROFILE((ESETUPNUMITEMS)33, c.paper);
    profile_.SETPROFILE((ESETUPNUMITEMS)34, c.source);
    std::string device, paper, orientation, label;
    bool shown = false;
    WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
      HWND general = Page(sheet);
      testenv::ModalStep dialog([&] {
        HWND dlg = GetActiveWindow();
        shown = dlg != nullptr;
        device = testenv::DlgText(dlg, cmb1);
        paper = testenv::DlgText(dlg, cmb2);
        orientation = testenv::DlgText(dlg, cmb3);
        if (!c.typed.empty()) SetDlgItemText(dlg, cmb1, c.typed.c_str());
        if (c.paperChosen) SendDlgItemMessage(dlg, cmb2, CB_SELECTSTRING, WPARAM(-1), (LPARAM)c.paperChosen);
        if (c.orientationChosen)
          SendDlgItemMessage(dlg, cmb3, CB_SELECTSTRING, WPARAM(-1), (LPARAM)c.orientationChosen);
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
      });
      Press(general, 1047);
      label = Text(general, 1050);
      EXPECT_EQ(ProfileGet("long", 36), c.storedDevice) << "not before the sheet's OK";
      Press(sheet, c.sheetOk ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(r, c.sheetOk ? 1 : 2);
    ASSERT_TRUE(shown);
    if (c.shownDevice) {
      EXPECT_EQ(device, c.shownDevice);
    }
    if (c.shownPaper) {
      EXPECT_EQ(paper, c.shownPaper);
    }
    if (c.shownOrientation) {
      EXPECT_EQ(orientation, c.shownOrientation);
    }
    const std::string chosen = c.typed.empty() ? c.shownDevice : c.typed.substr(0, 31);
    EXPECT_EQ(label, chosen + " on FILE:");
    EXPECT_EQ(ProfileGet("long", 36), c.deviceAfter);
    EXPECT_EQ(ProfileGet("long", 35), c.sheetOk ? "WINSPOOL" : c.driver);
    EXPECT_EQ(ProfileGet("short", 78), c.sheetOk || c.driver[0] ? "FILE:" : "");
    EXPECT_EQ(ProfileGet("num", 32), c.orientationAfter);
    EXPECT_EQ(ProfileGet("num", 33), c.paperAfter);
    EXPECT_EQ(ProfileGet("num", 34), c.sourceAfter);
  }
}

TEST_F(ReceiveFaxTest, CancellingThePrintDialogChangesNothing) {
  profile_.SETPROFILE(ENUM_RXPRINT, 1UL);
  profile_.SETPROFILE(ELONG_RXPRINTERDRIVER, "WINSPOOL");
  profile_.SETPROFILE(ELONG_RXPRINTER, "PDF:rx.pdf");
  profile_.SETPROFILE(ESHORT_RXPRINTERPORT, "FILE:");
  profile_.SETPROFILE((ESETUPNUMITEMS)33, 11UL);
  auto before = Snapshot();
  std::string label;
  WORD r = Run("DoReceiveFaxSetupDlgModal", KXSTDG_RECEIVE_TITLE, [&](HWND sheet) {
    HWND general = Page(sheet);
    testenv::ModalStep dialog([&] {
      HWND dlg = GetActiveWindow();
      SendDlgItemMessage(dlg, cmb2, CB_SELECTSTRING, WPARAM(-1), (LPARAM)"A4");
      SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    Press(general, 1047);
    label = Text(general, 1050);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(label, "PDF:rx.pdf on FILE:");
  EXPECT_EQ(ProfileGet("num", 33), "11");
  EXPECT_EQ(ProfileGet("long", 36), "PDF:rx.pdf");
}

}  // namespace
