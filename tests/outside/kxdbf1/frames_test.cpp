// Record frames: every field at its offset, and whole frames through the table.
#include "kxdbf1.h"

#include <gtest/gtest.h>

#include "testenv.h"

#include <functional>

namespace {

// Checks the byte layout of the log and send record frames, then that whole log frames pass
// through the table unchanged. One list pairs each log field's offset and size with its setter:
// the accessor test drives every setter from it over a patterned frame, and the round trip walks
// it again so that a mismatch names the field. The table tests share a fixture that only supplies
// a database path; each opens its own LOGDBF there, and a frame's record number picks the record
// to read, update or delete.
enum class Kind { Text, Word, Dword, Byte };
struct Field {
  const char* name;
  size_t at;
  size_t size;
  Kind kind;
  // Takes a text and a number together so one loop can drive every field: text setters ignore the
  // number, and numeric setters ignore the text, which may then be null.
  std::function<void(LOGRECORDFRAME&, const char*, uint32_t)> set;
};

// The name is used twice, as the label in failure messages and pasted into the setter's name, so
// an entry cannot be labelled as one field and set another.
#define TEXT(n, at, size) {#n, at, size, Kind::Text, [](LOGRECORDFRAME& r, const char* t, uint32_t) { r.Set##n(t); }}
#define WORD_(n, at) {#n, at, 2, Kind::Word, [](LOGRECORDFRAME& r, const char*, uint32_t v) { r.Set##n(uint16_t(v)); }}
#define DWORD_(n, at) {#n, at, 4, Kind::Dword, [](LOGRECORDFRAME& r, const char*, uint32_t v) { r.Set##n(int32_t(v)); }}
#define BYTE_(n, at) {#n, at, 1, Kind::Byte, [](LOGRECORDFRAME& r, const char*, uint32_t v) { r.Set##n(uint8_t(v)); }}

// The layout other programs rely on, written out independently of the header.
const std::vector<Field>& LogFields() {
  // Entries follow each other without overlap: Owner at 136 with 42 bytes ends where KeyWords
  // starts, at 178. Bytes 56 to 69 and byte 289 belong to no entry, and the last field ends before
  // 1202.
  static const std::vector<Field> fields = {
      DWORD_(RecordNumber, 0),  TEXT(Folder, 4, 42),       WORD_(Type, 46),          WORD_(Flags, 48),
      WORD_(Opened, 50),        WORD_(Schedule, 52),       WORD_(Channel, 54),       BYTE_(DialMethod, 70),
      TEXT(Location, 71, 41),   WORD_(Attempts, 112),      TEXT(SharedKey, 114, 22), TEXT(Owner, 136, 42),
      TEXT(KeyWords, 178, 102), WORD_(Amount, 280),        DWORD_(ConnectionRate, 282), WORD_(Remote, 286),
      BYTE_(Resolution, 288),   WORD_(AmountSent, 290),    TEXT(Name, 292, 81),      TEXT(Company, 373, 41),
      TEXT(Number, 414, 128),   TEXT(Subject, 542, 81),    TEXT(Station, 623, 21),   TEXT(SendKey, 644, 11),
      TEXT(FaxFile, 655, 256),  TEXT(AttachmentList, 911, 256), TEXT(CoverPage, 1167, 29),
      DWORD_(Duration, 1196),   WORD_(Result, 1200),
  };
  return fields;
}

TEST(LogFrame, EveryAccessorWritesAtItsOffset) {
  for (const Field& f : LogFields()) {
    LOGRECORDFRAME r;
    // 0xEE differs from the letter Q, from the terminator and from the four value bytes used
    // below, so a stray write shows up wherever it lands.
    std::memset(r.bytes, 0xEE, sizeof r.bytes);
    if (f.kind == Kind::Text) {
      // A text longer than the field is cut to leave room for the terminator.
      const std::string longText(f.size + 5, 'Q');
      f.set(r, longText.c_str(), 0);
      // Stops one byte short of the field. SendKey has 11 bytes and is offered 16 letters: 10 are
      // kept at 644 to 653, and 654 holds the terminator.
      for (size_t i = 0; i + 1 < f.size; ++i) ASSERT_EQ(r.bytes[f.at + i], 'Q') << f.name << " +" << i;
      EXPECT_EQ(r.bytes[f.at + f.size - 1], 0) << f.name;
    } else {
      f.set(r, nullptr, 0xA1B2C3D4u);
      // Low byte first. The setters' casts cut the value to the field, so a byte field holds D4, a
      // word D4 C3 and a dword all four bytes.
      const uint8_t le[4] = {0xD4, 0xC3, 0xB2, 0xA1};
      for (size_t i = 0; i < f.size; ++i) EXPECT_EQ(r.bytes[f.at + i], le[i]) << f.name << " +" << i;
    }
    // Nothing outside the field was touched.
    for (size_t i = 0; i < sizeof r.bytes; ++i) {
      if (i < f.at || i >= f.at + f.size) {
        ASSERT_EQ(r.bytes[i], 0xEE) << f.name << " spilled to " << i;
      }
    }
  }
}

TEST(LogFrame, TextsReadBoundedByTheirField) {
  LOGRECORDFRAME r;
  std::memset(r.bytes, 'A', sizeof r.bytes);  // no terminator anywhere
  // A reader has to stop at the field's size when it finds no terminator, so Folder gives 42
  // letters and does not run on into Type.
  EXPECT_EQ(r.Folder(), std::string(42, 'A'));
  EXPECT_EQ(r.SendKey(), std::string(11, 'A'));
  EXPECT_EQ(r.CoverPage(), std::string(29, 'A'));
  // Company starts at 373, right after Name's 81 bytes from 292, so emptying Name must leave
  // Company's first letter alone.
  r.SetName("");
  EXPECT_EQ(r.Name(), "");
  EXPECT_EQ(r.Company(), std::string(41, 'A'));
}

TEST(SendFrame, FieldsAtTheirOffsets) {
  SENDRECORDFRAME s;
  std::memset(s.bytes, 0xEE, sizeof s.bytes);
  s.SetName("N");
  s.SetNumber("5551234");
  // Of 13 characters 10 are kept. The terminator lands on byte 1181, the last of the key, and 1182
  // must keep its fill.
  s.SetKey("K123456789XYZ");  // longer than the key field
  EXPECT_EQ(s.bytes[32], 'N');
  EXPECT_EQ(s.bytes[33], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.bytes + 277)), "5551234");
  EXPECT_EQ(s.Key(), "K123456789");
  EXPECT_EQ(s.bytes[1181], 0);
  EXPECT_EQ(s.bytes[1182], 0xEE);
}

class LogTableFrames : public ::testing::Test {
 protected:
  void SetUp() override { path = testenv::MakeTempDir(std::string("frames-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/log.db"; }
  std::string path;
};

// Setting the lowest bit makes every byte odd, so none is zero and spare bytes carry a pattern
// too. Seed 3 gives 3, 11, 17 and so on; seed 100 differs from it at every position.
void Fill(LOGRECORDFRAME& r, uint8_t seed) {
  for (size_t i = 0; i < sizeof r.bytes; ++i) r.bytes[i] = uint8_t(seed + i * 7) | 1;
}

TEST_F(LogTableFrames, EveryByteSurvivesCreateGetAndUpdate) {
  LOGDBF table(path.c_str(), 3);
  ASSERT_EQ(table.OPEN(), 1);
  LOGRECORDFRAME written;
  Fill(written, 3);
  // The pattern would already read as a positive number here, so the check below proves a
  // write-back only because the field starts at -1.
  written.SetRecordNumber(-1);
  ASSERT_EQ(table.CREATERECORD(&written), 1);
  const int32_t number = written.RecordNumber();
  EXPECT_GT(number, 0) << "the new number is written back at +0";

  LOGRECORDFRAME got;
  // Cleared so that matching bytes can only have come from the table; the number alone says which
  // record to fetch.
  got.Clear();
  got.SetRecordNumber(number);
  ASSERT_EQ(table.GETRECORD(&got), 1);
  EXPECT_EQ(std::memcmp(got.bytes, written.bytes, sizeof got.bytes), 0);
  EXPECT_EQ(got.RecordNumber(), number);

  LOGRECORDFRAME changed;
  Fill(changed, 100);
  // The pattern has overwritten the number, and the update finds its record by it.
  changed.SetRecordNumber(number);
  ASSERT_EQ(table.UPDATERECORD(&changed), 1);
  table.CLOSE();

  // Another table object, as another program would.
  LOGDBF reader(path.c_str(), 1);
  ASSERT_EQ(reader.OPEN(), 1);
  got.Clear();
  got.SetRecordNumber(number);
  ASSERT_EQ(reader.GETRECORD(&got), 1);
  // Field by field first, so a failure gives a name; the compare of the whole frame then covers
  // the bytes no field owns.
  for (const Field& f : LogFields())
    EXPECT_EQ(std::memcmp(got.bytes + f.at, changed.bytes + f.at, f.size), 0) << f.name;
  EXPECT_EQ(std::memcmp(got.bytes, changed.bytes, sizeof got.bytes), 0) << "spare bytes too";
}

TEST_F(LogTableFrames, OperationsOnRecordsThatAreNotThere) {
  LOGDBF table(path.c_str(), 3);
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(1);
  EXPECT_EQ(table.GETRECORD(&r), 0) << "not open";
  ASSERT_EQ(table.OPEN(), 1);
  // The table is still empty, so 1 is as absent as 999.
  for (int32_t number : {0, -1, 1, 999}) {
    r.Clear();
    r.SetRecordNumber(number);
    EXPECT_EQ(table.GETRECORD(&r), 0) << number;
    EXPECT_EQ(table.UPDATERECORD(&r), 0) << number;
    EXPECT_EQ(table.DELETERECORD(&r), 0) << number;
  }
  EXPECT_EQ(table.GETRECORD(nullptr), 0);
  EXPECT_EQ(table.CREATERECORD(nullptr), 0);

  r.Clear();
  r.SetFolder("InBox");
  ASSERT_EQ(table.CREATERECORD(&r), 1);
  // The create wrote the new number into the frame, so the same frame now addresses that record.
  ASSERT_EQ(table.DELETERECORD(&r), 1);
  EXPECT_EQ(table.GETRECORD(&r), 0) << "a deleted record is gone for readers";
  EXPECT_EQ(table.UPDATERECORD(&r), 0);
  EXPECT_EQ(table.GETCOUNT("InBox", LOGINDEX_DATETIME, 0, DATATYPES_ALL), 0);
  EXPECT_EQ(table.CLOSE(), 1);
  EXPECT_EQ(table.CLOSE(), 0);
}

TEST_F(LogTableFrames, OpenModes) {
  // Mode 1 runs first, before any other mode has made the file, and must open all the same. For 0
  // and 4 the open fails, and the create that follows must fail as well.
  struct {
    int mode;
    int opens;
    int writes;
  } cases[] = {{1, 1, 0}, {2, 1, 1}, {3, 1, 1}, {0, 0, 0}, {4, 0, 0}};
  for (auto& c : cases) {
    LOGDBF table(path.c_str(), c.mode);
    EXPECT_EQ(table.OPEN(), c.opens) << c.mode;
    LOGRECORDFRAME r;
    r.Clear();
    EXPECT_EQ(table.CREATERECORD(&r), c.writes) << c.mode;
  }
  LOGDBF noPath("", 3);
  EXPECT_EQ(noPath.OPEN(), 0);
  LOGDBF badFolder((testenv::Root() + "/missing/log.db").c_str(), 3);
  EXPECT_EQ(badFolder.OPEN(), 0);
}

}  // namespace
