// Modem Setup over the detection library and the modem simulator.
#include <gtest/gtest.h>

#include <memory>

#include "kxdbf1_modem.h"
#include "modemcall.h"
#include "modemsim.h"
#include "setuplib.h"

namespace {

using namespace setuptest;
using modemsim::Result;

class ModemSetupTest : public SetupLibTest {
 protected:
  void SetUp() override {
    SetupLibTest::SetUp();
    profile_.SETPROFILE(ELONG_COMMPORT, sim.SlavePath().c_str());
    profile_.SETPROFILE((ESETUPSHORTSTRITEMS)33, "KXDETM1.DLL");
    profile_.SETPROFILE((ESETUPSHORTSTRITEMS)110, "Generic Class 2");
    profile_.SETPROFILE((ESETUPLONGSTRITEMS)58, "ATOLD");
    profile_.SETPROFILE((ESETUPNUMITEMS)7, 0UL);
    sim.SetDefaultReply(Result("OK"));
    sim.Expect("ATI", {"\r\nTest Fax Modem 3000\r\n" + Result("OK")});
    sim.Expect("AT+FCLASS=?", {"\r\n0,1,2.0\r\n" + Result("OK")});
    sim.Expect("AT+FTM=?", {"\r\n24,48,72,96\r\n" + Result("OK")});
    sim.Expect("AT+FRM=?", {"\r\n24,48,72,96,121,145\r\n" + Result("OK")});
  }
  std::vector<std::string> ListTexts(HWND page, int id) {
    std::vector<std::string> out;
    int n = (int)SendMessage(Item(page, id), CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char t[64] = "";
      SendMessage(Item(page, id), CB_GETLBTEXT, i, (LPARAM)t);
      out.push_back(t);
    }
    return out;
  }
  modemsim::ModemSim sim;
};

TEST_F(ModemSetupTest, DefaultFillsGeneralAndFaxFromTheProbeAndOkStoresIt) {
  std::string initShown, initDefault, model;
  std::vector<std::string> classes, rx;
  WORD r = Run("DoComDevSetupDlgModal", KXSTDG_MODEM_TITLE, [&](HWND sheet) {
    HWND general = Page(sheet);
    initShown = Text(general, 1129);
    model = Text(general, 1221);
    Press(sheet, IDC_SHEET_DEFAULT);
    initDefault = Text(general, 1129);
    TurnTo(sheet, 1);
    HWND fax = Page(sheet);
    Press(sheet, IDC_SHEET_DEFAULT);
    classes = ListTexts(fax, 1062);
    rx = ListTexts(fax, 813);
    TurnTo(sheet, 0);
    SetText(Page(sheet), 1129, "AT&F1E0");
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(initShown, "ATOLD") << "the stored configuration";
  EXPECT_EQ(model, "Generic Class 2");
  EXPECT_EQ(initDefault, "AT&FE0V1Q0") << "the table's entry for the modem";
  EXPECT_EQ(classes, (std::vector<std::string>{"None", "Class 1", "Class 2.0"}));
  EXPECT_EQ(rx, (std::vector<std::string>{"2400", "4800", "7200", "9600", "12000", "14400"}));
  EXPECT_TRUE(sim.WaitForReceived("AT+FCLASS=?"));
  EXPECT_EQ(ProfileGet("long", 58), "AT&F1E0");
  EXPECT_EQ(ProfileGet("num", 164), "1") << "Class 1 chosen by the probe";
  EXPECT_EQ(ProfileGet("short", 113), "ATA");
  // The modem handler's next initialisation sends the new string.
  std::unique_ptr<GFSERIAL> port;
  std::unique_ptr<CModemCallHandler> handler;
  ASSERT_TRUE(OpenModemPort(sim.SlavePath().c_str(), nullptr, 11, port, handler));
  handler->SendLongCommandItem(58);
  EXPECT_TRUE(sim.WaitForReceived("AT&F1E0\r")) << sim.Received();
}

TEST_F(ModemSetupTest, WithoutTheDetectionLibraryOkSaysSoAndStoresNothing) {
  profile_.SETPROFILE((ESETUPSHORTSTRITEMS)33, "NOSUCHLIB.DLL");
  auto before = Snapshot();
  std::string text;
  WORD r = Run("DoComDevSetupDlgModal", KXSTDG_MODEM_TITLE, [&](HWND sheet) {
    SetText(Page(sheet), 1129, "ATNEW");
    PelquinSetMessageBoxAnswer(IDOK);
    Press(sheet, IDOK);
    PelquinLastMessageBox(&text, nullptr, nullptr);
  });
  EXPECT_EQ(r, 2);
  EXPECT_NE(text.find("detection library"), std::string::npos) << text;
  ExpectSame(before, Snapshot());
}

TEST_F(ModemSetupTest, AdvancedModeShowsTheCommandPagesAndTheModeSwitchRemovesThem) {
  profile_.SETPROFILE((ESETUPNUMITEMS)7, 1UL);
  profile_.SETPROFILE((ESETUPNUMITEMS)154, 0UL);
  int pagesAdvanced = 0, pagesSimple = 0;
  std::string ok;
  WORD r = Run("DoComDevSetupDlgModal", KXSTDG_MODEM_TITLE, [&](HWND sheet) {
    for (int i = 0; i < 8; ++i)
      if (SendMessage(sheet, PSM_SETCURSEL, i, 0)) pagesAdvanced = i + 1;
    TurnTo(sheet, 3);
    ok = Text(Page(sheet), 1110);
    SetText(Page(sheet), 1110, "OKAY");
    TurnTo(sheet, 0);
    Press(Page(sheet), 1614);
    for (int i = 0; i < 8; ++i)
      if (SendMessage(sheet, PSM_SETCURSEL, i, 0)) pagesSimple = i + 1;
    Press(sheet, IDOK);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(pagesAdvanced, 4) << "General, Fax, Commands, Response";
  EXPECT_EQ(pagesSimple, 2);
  EXPECT_EQ(ProfileGet("short", 116), "OKAY") << "what was typed on a page that went is kept";
  EXPECT_EQ(ProfileGet("num", 7), "0");
}

TEST(ModemTable, StartsWithTheGenericEntriesInNameOrder) {
  char path[260] = "";
  ASSERT_TRUE(MAKEDBFPATH(7, path));
  MODEMDBF table(path, 1);
  ASSERT_EQ(table.OPEN(), 1);
  EXPECT_EQ(table.GETCOUNT(), 3);
  MODEMINFOSTRUCT r;
  ASSERT_EQ(table.GETRECORDFROMOFFSET(&r, 3, 1, MODEMINDEX_NAME), 1);
  EXPECT_EQ(r.Text(mis::Name), "Generic Class 2.0");
  EXPECT_EQ(table.GETRECORDFROMOFFSET(&r, 4, 1, MODEMINDEX_NAME), 0);
  r.Clear();
  r.SetText(mis::Name, "generic class 1");
  ASSERT_EQ(table.GETMATCHEDRECORD(&r, MODEMINDEX_NAME), 1);
  EXPECT_EQ(r.Get16(mis::FaxClass), 1);
  r.Clear();
  r.SetText(mis::Name, "Generic");
  EXPECT_EQ(table.GETMATCHEDRECORD(&r, MODEMINDEX_NAME), 0) << "names match whole, never by prefix";
  EXPECT_EQ(r.Text(mis::Name), "Generic");
}

}  // namespace
