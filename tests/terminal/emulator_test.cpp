// The emulators on their cell buffer, without a window: the TTY rules,
// ANSI and VT100/VT52 sequences, replies, buffer sizes and capture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "termemu.h"
#include "testenv.h"

namespace {

struct Term {
  CQTERMSETTINGS settings;
  std::unique_ptr<CTermEmulator> emu;
  std::string sent;

  explicit Term(int type, int rows = 25, int cols = 80) {
    emu = MakeEmulator(type);
    emu->SetSendSink([this](const char* d, size_t n) { sent.append(d, n); });
    EXPECT_EQ(emu->Create(nullptr, nullptr, &settings, nullptr, rows, cols, 25, 80, 0), 1);
  }
  CQTERMCONFIG& Config() { return *emu->GetConfiguration(); }
  Term& Feed(const std::string& bytes) {
    emu->ReceiveBytes(bytes.data(), bytes.size());
    return *this;
  }
  // Screen row r (0-based from the screen top), empty cells as blanks,
  // trailing blanks cut.
  std::string Row(int r) const {
    std::string s;
    for (int c = 0; c < emu->ScreenCols(); ++c) {
      const uint8_t ch = emu->Cell(emu->ScreenTop() + r, c)[0];
      s += char(ch ? ch : ' ');
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  int Row() const { return emu->CursorRow() - emu->ScreenTop(); }
  int Col() const { return emu->CursorCol(); }
  const uint8_t* CellAt(int r, int c) const { return emu->Cell(emu->ScreenTop() + r, c); }
};

TEST(TermBuffer, RowsAndColumnsAreBounded) {
  struct Case {
    int rows, cols, wantRows, wantCols;
  } cases[] = {{150, 80, 100, 80}, {10, 80, 25, 80}, {25, 60, 25, 80}, {25, 200, 25, 132}, {0, 0, 25, 80}};
  for (const Case& c : cases) {
    Term t(0, c.rows, c.cols);
    EXPECT_EQ(t.emu->BufferRows(), c.wantRows) << c.rows;
    EXPECT_EQ(t.emu->BufferCols(), c.wantCols) << c.cols;
    EXPECT_EQ(t.emu->ScreenRows(), 25);
    EXPECT_EQ(t.emu->ScreenCols(), 80);
  }
}

TEST(TermBuffer, ReconfigurationGrowsTheBufferToTheNewScreen) {
  Term t(0);
  t.Feed("keep");
  t.Config().Set(termcfg::ColsAt, 132);
  t.Config().Set(termcfg::RowsAt, 40);
  t.Config().SetName("Wide");
  t.Config().SAVE();
  t.settings.SetText(termset::ConfigAt, termset::ConfigSize, "Wide");
  EXPECT_EQ(t.emu->Create(nullptr, nullptr, &t.settings, nullptr, 25, 80, 25, 80, 1), 0);
  EXPECT_EQ(t.emu->BufferCols(), 132);
  EXPECT_GE(t.emu->BufferRows(), 40);
  EXPECT_EQ(t.emu->ScreenCols(), 132);
  EXPECT_EQ(t.emu->ScreenRows(), 40);
  EXPECT_EQ(t.Row(0), "keep");
  t.Feed(std::string(131, 'x') + "yz");  // the last column and a wrap
  EXPECT_EQ(t.Row(0), "keep" + std::string(128, 'x'));
  EXPECT_EQ(t.Row(1), "xxxyz");
}

TEST(TermTty, WrapBackspaceTabAndLineFeed) {
  {  // a character in the last column wraps with LineWrap
    Term t(0);
    t.Feed(std::string(80, 'a'));
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(t.Col(), 0);
    t.Config().Set(termcfg::LineWrapAt, 0);
    t.Feed("\r" + std::string(80, 'b') + "c");
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(t.Col(), 79);
    EXPECT_EQ(t.Row(1), std::string(79, 'b') + "c");
  }
  {  // BS with BackWrap goes to the previous row, never above the screen
    Term t(0);
    t.Feed("\b");
    EXPECT_EQ(t.Row(), 0);
    EXPECT_EQ(t.Col(), 0);
    t.Feed("ab\r\n\b");
    EXPECT_EQ(t.Row(), 0);
    EXPECT_EQ(t.Col(), 79);
  }
  {  // TAB stops at the last column and blanks what it passes
    Term t(0);
    t.emu->MoveCursorTo(0, 75);
    t.Feed("\t");
    EXPECT_EQ(t.Row(), 0);
    EXPECT_EQ(t.Col(), 79);
    for (int c = 75; c < 80; ++c) EXPECT_EQ(t.CellAt(0, c)[0], ' ');
    t.emu->MoveCursorTo(0, 3);
    t.Feed("\tX");
    EXPECT_EQ(t.CellAt(0, 8)[0], 'X');
  }
  {  // LF on the last buffer row drops the first row
    Term t(0, 25);
    t.Feed("first");
    for (int i = 0; i < 24; ++i) t.Feed("\n");
    EXPECT_EQ(t.Row(), 24);
    t.Feed("\n");
    EXPECT_EQ(t.emu->CursorRow(), 24);
    EXPECT_EQ(t.Row(0), "");
  }
  {  // a LF below the screen moves the screen into the scroll-back
    Term t(0, 100);
    t.Feed("top");
    for (int i = 0; i < 30; ++i) t.Feed("\r\n");
    EXPECT_EQ(t.emu->ScreenTop(), 6);
    EXPECT_EQ(t.Row(), 24);
    t.emu->ClearScrollback();
    EXPECT_EQ(t.emu->ScreenTop(), 0);
    EXPECT_EQ(t.emu->CursorRow(), 24);
    for (int r = 25; r < 100; ++r) EXPECT_EQ(t.emu->Cell(r, 0)[0], 0) << r;
  }
  {  // out-of-screen moves are refused, not clamped
    Term t(0);
    t.Feed("\r\n");
    t.emu->CursorUp(5);
    EXPECT_EQ(t.Row(), 1);
    t.emu->MoveCursorTo(-1, 3);
    t.emu->MoveCursorTo(3, -1);
    t.emu->MoveCursorTo(25, 0);
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(t.Col(), 0);
  }
  {  // a NUL is skipped and what follows it shown
    Term t(0);
    t.Feed(std::string("ab\0cd", 5));
    EXPECT_EQ(t.Row(0), "abcd");
  }
}

TEST(TermAnsi, CursorSequences) {
  struct Case {
    const char* bytes;
    int row, col;  // 0-based screen position afterwards
  } cases[] = {
      {"\x1b[2;5H", 1, 4},  {"\x1b[;5H", 4, 0},       {"\x1b[100;5H", 0, 0}, {"\x1b[0;0H", 0, 0},
      {"\x1b[3;3H\x1b[5E", 7, 2}, {"\x1b[10;10H\x1b[2A", 7, 9}, {"\x1b[10;10H\x1b[30A", 9, 9},
      {"\x1b[5;5H\x1b[s\x1b[H\x1b[u", 4, 4}, {"\x1b[2@X", 0, 1},
  };
  for (const Case& c : cases) {
    Term t(1);
    t.Feed(c.bytes);
    EXPECT_EQ(t.Row(), c.row) << c.bytes + 1;
    EXPECT_EQ(t.Col(), c.col) << c.bytes + 1;
  }
  Term t(1);
  t.Feed("\x1b[2@X");
  EXPECT_EQ(t.Row(0), "X");  // the sequence swallowed nothing
  Term d(1);
  d.Feed("ab\x1b" "D");
  EXPECT_EQ(d.Row(0), "ab\x1b" "D");
  EXPECT_EQ(d.Col(), 3);
  Term cr(1);
  cr.Feed("\x1b[1\r;5H");
  EXPECT_EQ(cr.Row(), 0);  // the CR was stored, not acted on
}

TEST(TermAnsi, ColoursAndAttributes) {
  struct Case {
    const char* bytes;
    int fore, back, attr;
  } cases[] = {
      {"\x1b[1;31m", 11, 0, TA_BOLD}, {"\x1b[31;1m", 4, 0, TA_BOLD}, {"\x1b[31m\x1b[m", 7, 0, 0},
      {"\x1b[32;44m\x1b[0m", 7, 0, 0}, {"\x1b[33;41m", 6, 4, 0},       {"\x1b[4;5m", 7, 0, TA_UNDERLINE | TA_BLINK},
      {"\x1b[1;37;44;7m", 9, 7, TA_BOLD | TA_REVERSE},  // reversed colours stay in the palette
      {"\x1b[1;31;43;7m", 14, 3, TA_BOLD | TA_REVERSE},
  };
  for (const Case& c : cases) {
    Term t(1);
    t.Feed(c.bytes);
    t.Feed("Z");
    const uint8_t* cell = t.CellAt(0, 0);
    EXPECT_EQ(cell[2] & 15, c.fore) << c.bytes + 1;
    EXPECT_EQ(cell[2] >> 4, c.back) << c.bytes + 1;
    EXPECT_EQ(cell[3] | (cell[4] << 8), c.attr) << c.bytes + 1;
  }
}

TEST(TermAnsi, PositionReportCountsFromTheScreenTop) {
  Term t(1, 100);
  for (int i = 0; i < 64; ++i) t.Feed("\r\n");
  EXPECT_EQ(t.emu->ScreenTop(), 40);
  t.Feed("\x1b[3;10H\x1b[6n");
  EXPECT_EQ(t.sent, "\x1b[3;10R");
}

TEST(TermAnsi, EraseActsOnTheScreen) {
  Term t(1);
  t.Feed("one\r\ntwo\r\nthree\x1b[2;2H\x1b[K");
  EXPECT_EQ(t.Row(1), "t");
  t.Feed("\x1b[1K");
  EXPECT_EQ(t.Row(1), "");
  t.Feed("\x1b[J");
  EXPECT_EQ(t.Row(2), "");
  EXPECT_EQ(t.Row(0), "one");
  t.Feed("\x1b[2J");
  EXPECT_EQ(t.Row(0), "");
  EXPECT_EQ(t.Row(), 0);
}

TEST(TermVt100, CharacterSetsAndReplies) {
  {
    Term t(2);
    t.Feed("\x1b(0lqqkg\x1b(Bq");
    const uint8_t want[] = {0xDA, 0xC4, 0xC4, 0xBF, 0xF1, 'q'};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(t.CellAt(0, c)[0], want[c]) << c;
    Term so(2);
    so.Feed("\x0eq\x0fq");
    EXPECT_EQ(so.Row(0), "qq");  // G1 was never designated
  }
  struct Case {
    const char* bytes;
    const char* reply;
  } replies[] = {{"\x1b[c", "\x1b[?1;0c"}, {"\x1b[0c", "\x1b[?1;0c"}, {"\x1b[5n", "\x1b[0n"},
                 {"\x1b[4;7H\x1b[6n", "\x1b[4;7R"}, {"\x1b[?2l\x1bZ", "\x1b/Z"}, {"\x05", ""}};
  for (const Case& c : replies) {
    Term t(2);
    t.Feed(c.bytes);
    EXPECT_EQ(t.sent, c.reply) << c.bytes + 1;
  }
}

TEST(TermVt100, MovesStopAtTheEdgeAndParametersHaveAnyLength) {
  struct Case {
    const char* bytes;
    int row, col;
  } cases[] = {
      {"\x1b[00000000004;000000001H", 3, 0}, {"\x1b[10;10H\x1b[0A", 8, 9}, {"\x1b[10;10H\x1b[99A", 0, 9},
      {"\x1b[10;10H\x1b[99B", 24, 9},        {"\x1b[10;10H\x1b[99C", 9, 79}, {"\x1b[10;10H\x1b[99D", 9, 0},
      {"\x1b[99;99H", 24, 79},               {"\x1b[;5H", 0, 4},             {"\x1b[0;0H", 0, 0},
      {"\x1b[2\bA", 0, 0},                   {"\x1b[5;5H\x1b[2\rB", 6, 0},   {"\x1b[5;5H\x1b" "7\x1b[H\x1b" "8", 4, 4},
      {"\x1b" "8", 0, 0},
  };
  for (const Case& c : cases) {
    Term t(2);
    t.Feed(c.bytes);
    EXPECT_EQ(t.Row(), c.row) << c.bytes + 1;
    EXPECT_EQ(t.Col(), c.col) << c.bytes + 1;
  }
  Term t(2);
  t.Feed("\x1b[3;1HA\x1b[0\bmB");  // a BS inside the sequence is acted on
  EXPECT_EQ(t.Row(2), "B");
}

TEST(TermVt100, TheLastColumnWrapsWhenTheNextCharacterComes) {
  Term t(2);
  t.Feed(std::string(80, 'a'));
  EXPECT_EQ(t.Row(), 0);
  EXPECT_EQ(t.Col(), 79);
  t.Feed("\bX");
  EXPECT_EQ(t.Row(0), std::string(78, 'a') + "Xa");
  t.Feed("bc");
  EXPECT_EQ(t.Row(1), "c");
  Term n(2);
  n.Feed("\x1b[?7l" + std::string(85, 'a') + "Z");
  EXPECT_EQ(n.Row(0), std::string(79, 'a') + "Z");
  EXPECT_EQ(n.Config().Get(termcfg::LineWrapAt), 0);
}

TEST(TermVt100, ModesFillAndVt52) {
  {
    Term t(2);
    t.Feed("\x1b[5;5H\x1b#8");
    for (int r = 0; r < 25; ++r) EXPECT_EQ(t.Row(r), std::string(80, 'E')) << r;
    EXPECT_EQ(t.Row(), 0);
    EXPECT_EQ(t.Col(), 0);
  }
  {
    Term t(2);
    t.Feed("\x1b[20hab\ncd\x0b" "e");
    EXPECT_EQ(t.Row(1), "cd");
    EXPECT_EQ(t.Row(2), "e");
    EXPECT_EQ(t.Config().Get(termcfg::CRLFInAt), 1);
    t.Feed("\x1b[?20h");  // "?20" is no mode of its own
    t.Feed("\x1b[20l");
    EXPECT_EQ(t.Config().Get(termcfg::CRLFInAt), 0);
  }
  {
    Term t(2);
    t.Feed("\x1b[?2l\x1bY%(");
    EXPECT_EQ(t.Row(), 5);
    EXPECT_EQ(t.Col(), 8);
    t.Feed("\x1bY\xff\xff");  // far out: ignored
    EXPECT_EQ(t.Row(), 5);
    t.Feed("\x1b<\x1b[2;2H");
    EXPECT_EQ(t.Row(), 1);
  }
  {
    Term t(2);
    t.Feed("\x1b=");
    t.emu->OnKeyDown(VK_NUMPAD0 + 5, 1, 0);
    t.emu->OnChar('5', 1, 0);
    EXPECT_EQ(t.sent, "\x1bOu");
    t.emu->OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(t.sent, "\x1bOu\x1b[A");
    t.emu->OnChar('k', 1, 0);
    EXPECT_EQ(t.sent, "\x1bOu\x1b[Ak");
  }
}

TEST(TermChat, ReceivedAndTypedTextHaveTheirColours) {
  Term t(4);
  t.Config().Set(termcfg::TextColorInAt, 10);
  t.Config().Set(termcfg::TextColorOutAt, 13);
  t.Config().Set(termcfg::LocalEchoAt, 1);
  t.Feed("ab\x1b[31mc\x1b[0md\x1b[me");
  t.emu->OnChar('x', 1, 0);
  t.Feed("f");
  const int want[] = {10, 10, 4, 10, 10, 13, 10};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(t.CellAt(0, c)[2] & 15, want[c]) << c;
  EXPECT_EQ(TermPalette(10), RGB(0, 255, 255));
  EXPECT_EQ(TermPalette(13), RGB(255, 255, 0));
  EXPECT_EQ(t.sent, "x");
  // Without local echo a typed character is sent and not shown.
  t.Config().Set(termcfg::LocalEchoAt, 0);
  t.emu->OnChar('y', 1, 0);
  EXPECT_EQ(t.sent, "xy");
  EXPECT_EQ(t.Row(0), "abcdexf");
  EXPECT_EQ(t.emu->GetTerminalType(), 4);
}

TEST(TermCapture, CaptureHoldsWhatTheHostSentNulIncluded) {
  Term t(1);
  const std::string file = testenv::MakeTempDir("capture") + "/cap.bin";
  ASSERT_EQ(t.emu->CaptureControl(1, file.c_str()), 1);
  const std::string bytes("A\0B\x1b[31mC\r\n\xff", 12);
  t.Feed(bytes);
  EXPECT_EQ(t.emu->CaptureControl(0, nullptr), 0);
  EXPECT_EQ(testenv::ReadFile(file), bytes);
  EXPECT_EQ(t.emu->CaptureControl(1, "/nonexistent/dir/x"), 0);
}

}  // namespace
