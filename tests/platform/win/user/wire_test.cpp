// The frames between programs and the files of the session, fed damaged
// input directly.
#include "user/wire.h"
#include "user_test_util.h"

#include <filesystem>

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

TEST_F(SessionFilesTest, DamagedOrStaleEntriesAreIgnored) {
  std::string dir = std::string(PelquinSessionDir()) + "/windows";
  HWND mine = Top("Mine");  // makes the folder and our socket
  ASSERT_TRUE(mine);
  struct Entry {
    const char* file;
    std::string text;
    bool removed;  // a stale entry goes; one that is not an entry is left alone
  } entries[] = {
      {"notanumber", "pid 1\nclass X\ntitle Ghost\n", false},
      {"70000", "pid 1\nclass X\ntitle Ghost\n", false},
      {"4001", "garbage without fields", false},
      {"4002", "pid -3\ntitle Ghost\n", false},
      {"4003", "pid 1\nclass X\ntitle Ghost\n", true},          // pid 1 lives but owns no such window
      {"4004", "pid 999999999\nclass X\ntitle Ghost\n", true},  // no such process
      {"4005", std::string(20000, 'x'), false},                 // too large to be an entry
  };
  for (auto& e : entries) testenv::WriteFile(dir + "/" + e.file, e.text);
  EXPECT_EQ(FindWindow(nullptr, "Ghost"), nullptr);
  EXPECT_EQ(FindWindow("X", nullptr), nullptr);
  EXPECT_EQ(FindWindow(nullptr, "Mine"), mine);
  for (auto& e : entries)
    EXPECT_EQ(std::filesystem::exists(dir + "/" + e.file), !e.removed) << e.file;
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
