// The dial-pad edit in a dialog with the pad's buttons: keys press the
// buttons (each click reaches the dialog when the press ends on the tick
// clock), every key is reported with WM_PQ_DIALPADKEY, and the editing keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialpad.h"
#include "dialpad_ids.h"
#include "winpump.h"

namespace {

const WORD kButtons[15] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, IDC_KEYBANG, 0};

class CRecordingPad : public CDialPadEdit {
 public:
  using CDialPadEdit::CDialPadEdit;
  int beeps = 0;

 protected:
  void Beep() override { ++beeps; }
};

class CPadDialog : public CDialog {
 public:
  CPadDialog() : CDialog(IDD_DIALPAD) {}
  std::vector<int> clicks;    // the buttons' ids, as they reported their clicks
  std::vector<LPARAM> keys;   // the keys the field reported
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && wParam >= 200 && wParam <= 213 && HIWORD(lParam) == BN_CLICKED)
      clicks.push_back(int(wParam));
    if (message == WM_PQ_DIALPADKEY) {
      EXPECT_EQ(wParam, 0u);
      keys.push_back(lParam);
      return 0;
    }
    if (message == WM_CLOSE) {
      DestroyWindow();
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

class DialPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinSetTickCount(500000);
    ASSERT_TRUE(dlg.Create(IDD_DIALPAD));
    pad = std::make_unique<CRecordingPad>(dlg.m_hWnd, kButtons);
    ASSERT_TRUE(pad->SubclassDlgItem(IDC_NUMBER, &dlg));
    pad->SetFocus();
  }
  void TearDown() override {
    if (dlg.m_hWnd) dlg.DestroyWindow();
    testenv::PumpMessages();
  }
  // A key as the user presses it, and the 50 ms of its press.
  void Key(UINT vk) {
    pad->SendMessage(WM_KEYDOWN, vk, 0);
    PelquinAdvanceTicks(50);
    testenv::PumpMessages();
  }
  void Shifted(UINT vk) {
    pad->SendMessage(WM_KEYDOWN, VK_SHIFT, 0);
    Key(vk);
    pad->SendMessage(WM_KEYUP, VK_SHIFT, 0);
  }
  std::string Text() {
    char text[256] = "";
    pad->GetWindowText(text, sizeof text);
    return text;
  }
  void SetNumber(const char* text, int caret) {
    pad->SetWindowText(text);
    pad->SetSel(caret, caret);
  }

  CWinApp app{"Dial Pad Test"};
  CPadDialog dlg;
  std::unique_ptr<CRecordingPad> pad;
};

TEST_F(DialPadTest, ALetteredNumberPressesItsDigitsAndEveryKeyIsReported) {
  EXPECT_EQ(pad->SendMessage(WM_GETDLGCODE, 0, 0), 4);
  const std::string typed = "1-800-PELQUIN";
  for (char c : typed) Key(c == '-' ? 189 : UINT(c));
  const std::vector<int> digits = {1, 8, 0, 0, 7, 3, 5, 7, 8, 4, 6};
  std::vector<int> expected;
  for (int d : digits) expected.push_back(200 + d);
  EXPECT_EQ(dlg.clicks, expected);
  ASSERT_EQ(dlg.keys.size(), typed.size()) << "every key, the dashes too";
  EXPECT_EQ(dlg.keys[1], 189);
  EXPECT_EQ(Text(), "") << "the field inserts nothing by itself";
  // The numeric pad and the "*" key of the pad.
  dlg.clicks.clear();
  Key(VK_NUMPAD5);
  Key(VK_MULTIPLY);
  EXPECT_EQ(dlg.clicks, (std::vector<int>{205, 210}));
}

TEST_F(DialPadTest, ShiftedKeysAndTheCommaAreTheDialSymbols) {
  Shifted('8');
  Shifted('3');
  Key(188);
  EXPECT_EQ(dlg.clicks, (std::vector<int>{210, 211, 212}));
  // "!" has no button: its character goes into the field.
  Shifted('1');
  EXPECT_EQ(dlg.clicks.size(), 3u);
  EXPECT_EQ(Text(), "!");
  EXPECT_EQ(dlg.keys, (std::vector<LPARAM>{DIALPAD_STAR, DIALPAD_POUND, DIALPAD_COMMA, DIALPAD_BANG}));
}

TEST_F(DialPadTest, TheNumberHoldsNinetyNineCharacters) {
  SetNumber(std::string(98, '5').c_str(), 98);
  pad->StoreSelection();
  pad->InsertChar('1');
  EXPECT_EQ(Text().size(), 99u);
  EXPECT_EQ(pad->beeps, 0);
  pad->InsertChar('2');
  EXPECT_EQ(Text().size(), 99u);
  EXPECT_EQ(Text().back(), '1');
  EXPECT_EQ(pad->beeps, 1);
}

TEST_F(DialPadTest, BackspaceAndDelete) {
  struct Case {
    const char* what;
    const char* text;
    int selStart, selEnd;
    UINT key;
    bool readOnly;
    const char* after;
    int beeps;
  } cases[] = {
      {"backspace before the caret", "5551234", 3, 3, VK_BACK, false, "551234", 0},
      {"backspace at the start", "5551234", 0, 0, VK_BACK, false, "5551234", 0},
      {"backspace takes a selection", "5551234", 1, 4, VK_BACK, false, "5234", 0},
      {"delete at the caret", "5551234", 3, 3, VK_DELETE, false, "555234", 0},
      {"delete takes a selection", "5551234", 1, 4, VK_DELETE, false, "5234", 0},
      {"read-only backspace", "5551234", 3, 3, VK_BACK, true, "5551234", 1},
      {"read-only delete", "5551234", 3, 3, VK_DELETE, true, "5551234", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pad->SetReadOnly(c.readOnly);
    pad->beeps = 0;
    pad->SetWindowText(c.text);
    pad->SetSel(c.selStart, c.selEnd);
    Key(c.key);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(pad->beeps, c.beeps);
  }
}

// A close of the dialog that comes while a button shows pressed ends
// cleanly: the press's end finds no freed field or button.
TEST_F(DialPadTest, AClosePostedDuringAPressEndsCleanly) {
  pad->SendMessage(WM_KEYDOWN, '5', 0);
  dlg.PostMessage(WM_CLOSE);
  testenv::PumpMessages();
  EXPECT_FALSE(IsWindow(dlg.m_hWnd));
  PelquinAdvanceTicks(100);
  testenv::PumpMessages();
  EXPECT_TRUE(dlg.clicks.empty());
}

}  // namespace
