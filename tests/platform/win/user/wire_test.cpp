// The frames between programs and the files of the session, fed damaged
// input directly.
#include "user/windowlist.h"
#include "user/wire.h"
#include "user_test_util.h"

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testenv.h"

using namespace usertest;
namespace wire = pelquin::user::wire;

namespace {

wire::Frame Sample() {
  wire::Frame f;
  f.type = wire::kSend;
  f.kind = wire::kText;
  f.seq = 77;
  f.hwnd = 0x1234;
  f.msg = 0xC001;
  f.wParam = 0x1122334455667788ull;
  f.lParam = -5;
  f.pid = 4242;
  f.data = std::string("text\0", 5);
  return f;
}

TEST(WireTest, FramesRoundTripWithFieldsAtTheirOffsets) {
  std::string b = wire::Encode(Sample());
  ASSERT_EQ(b.size(), wire::kHeader + 5);
  EXPECT_EQ(b.substr(0, 4), "PQM1");
  EXPECT_EQ(wire::Get32(b, wire::kOffLength), wire::kHeader + 5);
  EXPECT_EQ((uint8_t)b[wire::kOffWParam], 0x88);  // little-endian
  wire::Frame f;
  std::string buf = b + b;  // two frames in a stream
  ASSERT_EQ(wire::Decode(buf, &f, 1024), wire::Parse::kFrame);
  EXPECT_EQ(f.seq, 77u);
  EXPECT_EQ(f.hwnd, 0x1234u);
  EXPECT_EQ(f.wParam, 0x1122334455667788ull);
  EXPECT_EQ(f.lParam, -5);
  EXPECT_EQ(f.data, std::string("text\0", 5));
  EXPECT_EQ(buf, b);  // the second one is left
}

TEST(WireTest, PartialFramesWaitAndDamagedOnesAreBad) {
  std::string whole = wire::Encode(Sample());
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    std::string part = whole.substr(0, cut);
    wire::Frame f;
    EXPECT_EQ(wire::Decode(part, &f, 1024), wire::Parse::kNeedMore) << cut;
    EXPECT_EQ(part.size(), cut);  // nothing taken
  }
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
    size_t maxData;
  } cases[] = {
      {"magic", wire::kOffMagic, 0x12345678, 1024},
      {"length longer than the data", wire::kOffLength, wire::kHeader + 6, 1024},
      {"length shorter than the data", wire::kOffLength, wire::kHeader + 4, 1024},
      {"data larger than allowed", wire::kOffDataLen, 5, 4},
      {"huge data", wire::kOffDataLen, 0xFFFFFFF0u, 1u << 20},
  };
  for (auto c : cases) {
    std::string b = whole;
    wire::Put32(b, c.offset, c.value);
    wire::Frame f;
    EXPECT_EQ(wire::Decode(b, &f, c.maxData), wire::Parse::kBad) << c.name;
  }
  for (uint8_t type : {0, 4, 255}) {
    std::string b = whole;
    b[wire::kOffType] = (char)type;
    wire::Frame f;
    EXPECT_EQ(wire::Decode(b, &f, 1024), wire::Parse::kBad) << (int)type;
  }
  std::string b = whole;
  b[wire::kOffKind] = 9;
  wire::Frame f;
  EXPECT_EQ(wire::Decode(b, &f, 1024), wire::Parse::kBad);
  std::string early = "XXXX";  // a wrong start is bad before a whole header arrives
  EXPECT_EQ(wire::Decode(early, &f, 1024), wire::Parse::kBad);
}

class SessionFilesTest : public WindowTest {};

// Forked copies of this program that live until the test ends, each
// holding window handles of its own: other programs of the session.
class Others {
 public:
  // Each gets `handles` window handles.
  Others(int count, int handles) {
    for (int i = 0; i < count; ++i) {
      int up[2], down[2];
      if (pipe(up) != 0 || pipe(down) != 0) return;
      pid_t pid = fork();
      if (pid == 0) {
        close(up[0]);
        close(down[1]);
        for (auto& k : kids_) close(k.fd);  // so each sees the end of its own pipe alone
        std::vector<UINT> hs;
        for (int k = 0; k < handles; ++k) hs.push_back(PelquinAllocHandle('W'));
        if (write(up[1], hs.data(), hs.size() * sizeof(UINT)) < 0) _exit(1);
        char c;
        while (read(down[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
      }
      close(up[1]);
      close(down[0]);
      std::vector<UINT> hs(static_cast<size_t>(handles));
      if (handles && read(up[0], hs.data(), hs.size() * sizeof(UINT)) != ssize_t(hs.size() * sizeof(UINT))) hs.clear();
      close(up[0]);
      kids_.push_back({pid, down[1], hs});
    }
  }
  ~Others() {
    for (auto& k : kids_) {
      close(k.fd);
      waitpid(k.pid, nullptr, 0);
    }
  }
  int Pid(size_t i) const { return kids_[i].pid; }
  UINT Handle(size_t i, size_t k) const { return kids_[i].handles.at(k); }

 private:
  struct Kid {
    pid_t pid;
    int fd;
    std::vector<UINT> handles;
  };
  std::vector<Kid> kids_;
};

namespace windowlist = pelquin::user::windowlist;

std::string ListOf(int pid, const std::vector<std::pair<UINT, std::string>>& windows) {
  std::vector<windowlist::Entry> entries;
  for (auto& [h, title] : windows) entries.push_back({h, pid, "X", title, ""});
  return windowlist::Text(pid, "", entries);
}

TEST_F(SessionFilesTest, DamagedOrStaleEntriesAreIgnored) {
  std::string dir = std::string(PelquinSessionDir()) + "/windows";
  HWND mine = Top("Mine");  // makes the folder and our socket
  ASSERT_TRUE(mine);
  Others others(4, 1);
  std::string torn = ListOf(others.Pid(1), {{others.Handle(1, 0), "Ghost"}});
  torn[torn.find("Ghost")] = 'H';
  struct Entry {
    std::string file;
    std::string text;
    bool removed;  // a stale entry goes; one that is not an entry is left alone
  } entries[] = {
      {"notanumber", ListOf(1, {{4003, "Ghost"}}), false},
      {std::to_string(others.Pid(0)), "garbage without fields", false},
      {std::to_string(others.Pid(1)), torn, false},  // its check does not match
      {std::to_string(others.Pid(2)), ListOf(1, {{others.Handle(2, 0), "Ghost"}}), false},  // another's pid inside
      {std::to_string(others.Pid(3)), std::string(300000, 'x'), false},  // too large to be an entry
      {"1", ListOf(1, {{4003, "Ghost"}}), true},                  // pid 1 lives but owns no such window
      {"999999999", ListOf(999999999, {{4004, "Ghost"}}), true},  // no such process
  };
  for (auto& e : entries) testenv::WriteFile(dir + "/" + e.file, e.text);
  EXPECT_EQ(FindWindow(nullptr, "Ghost"), nullptr);
  EXPECT_EQ(FindWindow("X", nullptr), nullptr);
  EXPECT_EQ(FindWindow(nullptr, "Mine"), mine);
  for (auto& e : entries)
    EXPECT_EQ(std::filesystem::exists(dir + "/" + e.file), !e.removed) << e.file;
  for (auto& e : entries) std::filesystem::remove(dir + "/" + e.file);
}

// A program's list of windows is taken only whole: cut short anywhere, or
// with a byte changed, it is none; what a longer list before it left past
// its end is not read.
TEST(WindowList, AListIsReadOnlyWhole) {
  const std::vector<windowlist::Entry> windows = {{40, 7, "Frame", "Pelquin - %1\nnew\t", "/s"},
                                                  {41, 7, "AfxWnd", "", "/s"}};
  const std::string text = windowlist::Text(7, "/s", windows);
  int pid = 0;
  std::vector<windowlist::Entry> got;
  ASSERT_TRUE(windowlist::Parse(text, &pid, &got));
  EXPECT_EQ(pid, 7);
  ASSERT_EQ(got.size(), 2u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].handle, windows[i].handle);
    EXPECT_EQ(got[i].pid, 7);
    EXPECT_EQ(got[i].cls, windows[i].cls);
    EXPECT_EQ(got[i].title, windows[i].title);
    EXPECT_EQ(got[i].socket, "/s");
  }
  EXPECT_TRUE(windowlist::Parse(text + "title An older, longer list\nsum 0\n", &pid, &got));
  EXPECT_EQ(got.size(), 2u);
  for (size_t n = 0; n < text.size(); ++n) {
    EXPECT_FALSE(windowlist::Parse(text.substr(0, n), &pid, &got)) << "cut at " << n;
    std::string changed = text;
    changed[n] = char(changed[n] ^ 1);
    EXPECT_FALSE(windowlist::Parse(changed, &pid, &got)) << "byte " << n << " changed";
  }
  const struct {
    const char* what;
    std::string body;
  } bad[] = {{"no pid", "socket x\n"}, {"two pids", "pid 1\npid 2\n"}, {"window 0", "pid 1\nwindow 0\n"},
             {"window past 16 bits", "pid 1\nwindow 70000\n"}, {"a title before any window", "pid 1\ntitle T\n"}};
  for (const auto& b : bad) {
    // With a check that matches, so only what is inside makes it none.
    const std::string withSum = b.body + "sum " + windowlist::Check(b.body) + "\n";
    EXPECT_FALSE(windowlist::Parse(withSum, &pid, &got)) << b.what;
  }
}

// FindWindow sees every change another program makes to its list at once,
// however soon after the last, also once its listing of the folder was kept.
TEST_F(SessionFilesTest, FindWindowSeesEveryChangeOfAnotherProgram) {
  const std::string dir = std::string(PelquinSessionDir()) + "/windows";
  ASSERT_TRUE(Top("Mine"));
  Others other(1, 2);
  const int pid = other.Pid(0);
  const UINT a = other.Handle(0, 0), b = other.Handle(0, 1);
  const std::string file = dir + "/" + std::to_string(pid);
  auto rewriteInPlace = [&](const std::string& text) {
    // As the program does: over the old bytes, then cut to the new length.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
    ASSERT_EQ(ftruncate(fd, off_t(text.size())), 0);
    close(fd);
  };
  // Steps without a pause after them are followed at once by the next, as
  // the program's own rewrites follow each other: most often within one tick
  // of the file clock, so the stamps alone would not tell them apart.
  const struct {
    const char* how;
    std::function<void()> change;
    std::vector<std::pair<const char*, UINT>> found;  // title, the window found by it (0 for none)
    bool pause;  // then looked at again once old enough to be kept
  } steps[] = {
      {"made", [&] { rewriteInPlace(ListOf(pid, {{a, "Alpha"}})); }, {{"Alpha", a}}, false},
      {"title changed in place, same size", [&] { rewriteInPlace(ListOf(pid, {{a, "Bravo"}})); },
       {{"Alpha", 0}, {"Bravo", a}}, false},
      {"and again", [&] { rewriteInPlace(ListOf(pid, {{a, "Cocoa"}})); }, {{"Bravo", 0}, {"Cocoa", a}}, true},
      {"a window added", [&] { rewriteInPlace(ListOf(pid, {{a, "Cocoa"}, {b, "Charlie"}})); },
       {{"Cocoa", a}, {"Charlie", b}}, true},
      {"a window taken out, the list shorter", [&] { rewriteInPlace(ListOf(pid, {{b, "Charlie"}})); },
       {{"Cocoa", 0}, {"Charlie", b}}, true},
      {"replaced by a new file", [&] {
         testenv::WriteFile(file + ".new", ListOf(pid, {{a, "Delta"}}));
         std::filesystem::rename(file + ".new", file);
       }, {{"Charlie", 0}, {"Delta", a}}, true},
      {"removed", [&] { std::filesystem::remove(file); }, {{"Delta", 0}}, false},
      {"made again", [&] { rewriteInPlace(ListOf(pid, {{b, "Echo"}})); }, {{"Delta", 0}, {"Echo", b}}, true},
  };
  for (const auto& step : steps) {
    step.change();
    for (int pass = 0; pass < (step.pause ? 2 : 1); ++pass) {
      // Old enough for the listing and the list to be kept; the outcome is the same either way.
      if (pass == 1) usleep(300 * 1000);
      for (const auto& [title, want] : step.found)
        EXPECT_EQ(FindWindow(nullptr, title), want ? HandleFromValue<HWND>(want) : nullptr)
            << step.how << ", " << title << (pass ? ", looked again" : "");
    }
  }
  std::filesystem::remove(file);
}

TEST_F(SessionFilesTest, RegisteredMessagesSurviveAGarbledTable) {
  std::string path = std::string(PelquinSessionDir()) + "/messages";
  testenv::WriteFile(path, "C000 First\nnot a line\nZZZZ Bad\n1234 Low\nC005 Fifth\n\n");
  EXPECT_EQ(RegisterWindowMessage("first"), 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("Fifth"), 0xC005u);
  EXPECT_EQ(RegisterWindowMessage("Bad"), 0xC006u);  // new names come after the highest
  EXPECT_EQ(RegisterWindowMessage("Low"), 0xC007u);
}

}  // namespace
