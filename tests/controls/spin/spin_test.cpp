// The spin control: stepping in each mode, typed text, the texts shown and
// the class registrations.
#include <gtest/gtest.h>

#include <string>

#include "spin.h"

namespace {

// Each test gets a registered class and a host window, and makes its spin with Make. The steps and
// texts then go through window messages, as they would in a dialog. One spin per test is tracked,
// in hwnd.
class SpinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Make creates the spin by class name, so the registration has to come first.
    // RegistrationsAreCounted builds on this one.
    ASSERT_NE(CQSpin::RegisterWndClass(), 0);
    parent = ::CreateWindow("static", "Spin host", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    ::WriteProfileString("Intl", "sTime", ":");
    ::WriteProfileString("Intl", "sDate", "/");
  }
  void TearDown() override {
    // The order matters: spin, then host, then class, because a window class can't be unregistered
    // while windows of it exist. hwnd stays null in a test that never calls Make.
    if (hwnd) ::DestroyWindow(hwnd);
    ::DestroyWindow(parent);
    CQSpin::UnregisterWndClass();
  }
  CQSpin* Make() {
    // 756 is the control ID that StepsNotifyTheOwner expects back in the notification.
    hwnd = ::CreateWindow("CQSpin", "", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, parent, (HMENU)(uintptr_t)756, nullptr,
                          nullptr);
    // The object was made along with the window. The permanent lookup finds that very object, or
    // null, and makes no temporary wrapper. The spin deletes itself with its window, so a test
    // must not delete it.
    return static_cast<CQSpin*>(CWnd::FromHandlePermanent(hwnd));
  }
  void Up() { Scroll(SB_LINEUP); }
  void Down() { Scroll(SB_LINEDOWN); }
  void Scroll(UINT code) {
    // The message carries the bar's handle in the high word of lParam and a position of 0 in the
    // low word, the 16-bit layout of WM_VSCROLL.
    HWND bar = ::GetDlgItem(hwnd, IDC_SPIN_SCROLL);
    ::SendMessage(hwnd, WM_VSCROLL, code, MAKELPARAM(0, HandleValue(bar)));
  }
  std::string Text() {
    char text[64] = "";
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
  }
  // Text as the keyboard puts it in: held to the edit's limit.
  std::string Typed(const char* text) {
    // The edit is emptied first, so that old text doesn't use up part of the limit.
    HWND edit = ::GetDlgItem(hwnd, IDC_SPIN_EDIT);
    ::SetWindowText(edit, "");
    ::SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)text);
    return Text();
  }
  // Setting the window text isn't held to the edit's limit, unlike Typed. That is how "500" gets
  // into a spin whose range ends at 10.
  void Type(const char* text) { ::SetWindowText(::GetDlgItem(hwnd, IDC_SPIN_EDIT), text); }
  CWinApp app{"Spin Test"};
  HWND parent = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(SpinTest, TemplateWindowGetsItsObjectAndParts) {
  CQSpin* spin = Make();
  ASSERT_TRUE(spin);
  EXPECT_TRUE(spin->IsSelfDeleting());
  HWND edit = ::GetDlgItem(hwnd, IDC_SPIN_EDIT), bar = ::GetDlgItem(hwnd, IDC_SPIN_SCROLL);
  ASSERT_TRUE(edit && bar);
  // The host is never shown, so IsWindowVisible would answer false for its children. The style bit
  // tells whether the part itself is shown.
  EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE);
  spin->SetIntRange(nullptr, 0, 10, 1, 1);
  spin->SetTimeDateMode(nullptr, SPIN_TIME);
  EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & WS_VISIBLE) << "setting the mode keeps the edit shown";
  CRect rb, client;
  ::GetClientRect(hwnd, client);
  ::GetWindowRect(bar, rb);
  EXPECT_EQ(rb.Width(), 12);
  EXPECT_EQ(rb.Height(), client.Height());
  // The spin's own text is its edit's.
  ::SetWindowText(hwnd, "42");
  EXPECT_EQ(Text(), "42");
  // Three bytes hold the two digits and the terminator, so the text just fits.
  char small[3] = "";
  EXPECT_EQ(::GetWindowText(hwnd, small, sizeof small), 2);
  EXPECT_STREQ(small, "42");
}

TEST_F(SpinTest, IntegerSteps) {
  struct Case {
    // 9 with step 3 would be 12 and stops at 10; 2 less 3 would be -1 and stops at 1.
    int min, max, value, step;
    const char* typed;  // nullptr: none
    UINT code;
    int want;
  } cases[] = {
      {1, 10, 9, 3, nullptr, SB_LINEUP, 10},
      {1, 10, 2, 3, nullptr, SB_LINEDOWN, 1},
      {1, 10, 5, 1, "12a", SB_LINEUP, 6},    // refused: steps from the old value
      {1, 10, 5, 1, "500", SB_LINEDOWN, 9},  // clamped to 10, then down
      {-100, 10, 0, 1, "-100", SB_LINEUP, -99},
      {0, 600, 0, 1, "700", SB_LINEUP, 600},
  };
  CQSpin* spin = Make();
  ASSERT_TRUE(spin);
  CWnd notify;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "-");
    spin->SetIntRange(nullptr, c.min, c.max, c.value, c.step);
    // The typed text is taken in before the step. "700" is first clamped to 600, and the step up
    // then stays at 600.
    if (c.typed) Type(c.typed);
    Scroll(c.code);
    int v = 0;
    spin->GetValue(&v);
    EXPECT_EQ(v, c.want);
    EXPECT_EQ(Text(), std::to_string(c.want));
  }
}

TEST_F(SpinTest, TextLimitFitsBothEndsAndReadTextClamps) {
  CQSpin* spin = Make();
  ASSERT_TRUE(spin);
  spin->SetIntRange(nullptr, -100, 10, 0, 1);
  // The limit comes from the longer end of the range: "-100" needs four characters, so the fifth
  // of "-1000" is refused.
  EXPECT_EQ(Typed("-1000"), "-100");
  spin->SetIntRange(nullptr, 1, 10, 1, 1);
  Type("500");
  // A number out of range still counts as read and is clamped to 10. "5x" below isn't a number and
  // answers FALSE.
  EXPECT_TRUE(spin->ReadText());
  int v = 0;
  spin->GetValue(&v);
  EXPECT_EQ(v, 10);
  Type("5x");
  EXPECT_FALSE(spin->ReadText());
}

TEST_F(SpinTest, StepsNotifyTheOwner) {
  struct Recorder : CWnd {
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      // The control ID is in the low word of wParam and the notification code in the high word of
      // lParam, as in 16-bit WM_COMMAND. A Win32 reader would look for the code in wParam.
      if (m == WM_COMMAND) {
        id = LOWORD(w);
        code = HIWORD(l);
        return 0;
      }
      return CWnd::WindowProc(m, w, l);
    }
    int id = 0, code = 0;
  } owner;
  // The owner isn't the spin's parent here, so a recorded code shows that the notification goes to
  // the window given to SetIntRange.
  ASSERT_TRUE(owner.CreateEx(0, "static", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  CQSpin* spin = Make();
  spin->SetIntRange(&owner, 0, 10, 5, 1);
  Up();
  EXPECT_EQ(owner.id, 756);
  EXPECT_EQ(owner.code, SPIN_STEPUP);
  Down();
  EXPECT_EQ(owner.code, SPIN_STEPDOWN);
  // owner is a local object, so its window is closed while the object still exists.
  owner.DestroyWindow();
}

TEST_F(SpinTest, TimeStepsAndCarry) {
  struct Case {
    SpinTime start;
    int step;  // +1 up, -1 down, 0 only set
    const char* text;
    SpinTime want;
  } cases[] = {
      {{23, 59, 0, 0}, 1, "12:00 AM", {0, 0, 0, 0}},
      {{0, 0, 0, 0}, -1, "11:59 PM", {23, 59, 0, 0}},
      {{13, 5, 0, 0}, 0, "01:05 PM", {13, 5, 0, 0}},
      {{12, 0, 0, 0}, 0, "12:00 PM", {12, 0, 0, 0}},
      {{10, 59, 75, 0}, 0, "11:00 AM", {11, 0, 15, 0}},
      {{10, 30, 0, 0}, 1, "10:31 AM", {10, 31, 0, 0}},
  };
  CQSpin* spin = Make();
  spin->SetTimeDateMode(nullptr, SPIN_TIME);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Setting alone already carries: 10:59 and 75 seconds becomes 11:00 and 15 seconds. That is
    // why a step of 0 is a case too.
    spin->SetValue(&c.start);
    if (c.step) Scroll(c.step > 0 ? SB_LINEUP : SB_LINEDOWN);
    SpinTime t{};
    spin->GetValue(&t);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(t.hour, c.want.hour);
    EXPECT_EQ(t.minute, c.want.minute);
    EXPECT_EQ(t.second, c.want.second);
  }
  // The separator is [Intl]'s; a fresh suite (no key, or an empty one) has the factory's.
  const struct {
    // WriteProfileString deletes the key when the value is null and stores an empty one for "".
    // Both must lead to ':'.
    const char* sTime;
    const char* text;
  } separators[] = {{nullptr, "01:05 PM"}, {"", "01:05 PM"}, {".", "01.05 PM"}, {":", "01:05 PM"}};
  for (const auto& c : separators) {
    SCOPED_TRACE(c.sTime ? c.sTime : "(none)");
    ::WriteProfileString("Intl", "sTime", c.sTime);
    SpinTime t{13, 5, 0, 0};
    spin->SetValue(&t);
    EXPECT_EQ(Text(), c.text);
  }
  ::WriteProfileString("Intl", "sTime", nullptr);
}

TEST_F(SpinTest, DateStepsFollowTheCalendar) {
  struct Case {
    // The fields run day, month, year, while the text shows month, day, year. At the ends of the
    // range the day and month wrap but the year stays: a step up from 12/31/2099 gives 01/01/2099,
    // and a step down from 01/01/1980 gives 12/31/1980.
    SpinDate start;
    UINT code;
    const char* text;
  } cases[] = {
      {{31, 12, 2099, 0}, SB_LINEUP, "01/01/2099"},
      {{1, 2, 2023, 0}, SB_LINEDOWN, "01/31/2023"},
      {{1, 1, 1980, 0}, SB_LINEDOWN, "12/31/1980"},
      {{31, 1, 2023, 0}, SB_LINEUP, "02/01/2023"},
      {{28, 2, 2023, 0}, SB_LINEUP, "03/01/2023"},
      {{28, 2, 2024, 0}, SB_LINEUP, "02/29/2024"},
      {{29, 2, 2024, 0}, SB_LINEUP, "03/01/2024"},
      {{1, 3, 2024, 0}, SB_LINEDOWN, "02/29/2024"},
      {{1, 5, 2023, 0}, SB_LINEDOWN, "04/30/2023"},
  };
  CQSpin* spin = Make();
  spin->SetTimeDateMode(nullptr, SPIN_DATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    spin->SetValue(&c.start);
    Scroll(c.code);
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(SpinTest, DatesTakeTheSeparatorOfIntlElseTheFactorys) {
  // SetUp stored "/", so the null case first has to delete that key before the fallback can show.
  struct Case {
    const char* sDate;  // null: no such key, as in a fresh suite
    const char* text;
  } cases[] = {{nullptr, "01/01/1980"}, {".", "01.01.1980"}, {"-", "01-01-1980"}, {"", "01/01/1980"}};
  CQSpin* spin = Make();
  spin->SetTimeDateMode(nullptr, SPIN_DATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sDate ? c.sDate : "(none)");
    ::WriteProfileString("Intl", "sDate", c.sDate);
    SpinDate d{1, 1, 1980, 0};
    SpinDate other{2, 2, 1990, 0};
    spin->SetValue(&other);  // the text is set only when it changes
    spin->SetValue(&d);
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(SpinTest, RealMode) {
  CQSpin* spin = Make();
  spin->SetRealRange(nullptr, 0.0f, 2.0f, 1.5f, 0.25f);
  // The text is padded to seven characters with two decimals.
  EXPECT_EQ(Text(), "   1.50");
  Up();
  Up();
  // The steps give 1.75 and 2.00, and this third one stays at the maximum.
  Up();
  float v = 0;
  spin->GetValue(&v);
  EXPECT_FLOAT_EQ(v, 2.0f);
}

TEST_F(SpinTest, RegistrationsAreCounted) {
  // SetUp holds one; a second page registers and leaves again.
  EXPECT_EQ(CQSpin::RegisterWndClass(), 1);
  EXPECT_TRUE(CQSpin::UnregisterWndClass());
  WNDCLASS wc;
  // Giving back the second registration must leave the class in place for the first holder.
  // Creating a spin below shows that it is still usable.
  EXPECT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), "CQSpin", &wc));
  EXPECT_TRUE(Make());
}

}  // namespace
