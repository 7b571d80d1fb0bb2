// Waveform files read with bounds checks, and sounds played on ALSA's "null"
// device (the real playing path, without sound hardware).
#include <gtest/gtest.h>

#include "mmsystem/wave.h"
#include "testenv.h"
#include "win/kernel.h"
#include "win/mmsystem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace mmsystem;

// Low byte first, as RIFF files store numbers: 0x1234 becomes 34 12. The vector must already reach
// at + 1, and higher bits of v are dropped.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Appends a chunk: four letters, a 32-bit size, the body, and a zero byte after an odd body. The
// pad is not counted in the size. A claimed size of 0 or more replaces the true one; it is 64 bits
// wide so that -1 can mean "none" while every 32-bit size, 0xFFFFFFFF included, can still be
// claimed.
void Chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body, int64_t claimed = -1) {
  // Kept as an offset, because growing the vector may move its memory.
  const size_t at = b.size();
  b.resize(at + 8);
  std::memcpy(b.data() + at, id, 4);
  Put32(b, at + 4, claimed >= 0 ? uint32_t(claimed) : uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// The defaults describe a good file: 8-bit mono at 8000 frames a second, 800 bytes, so a tenth of
// a second. A test changes just the fields it is about.
struct Spec {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 8;
  // Added to the right block align, so 1 makes an 8-bit mono file claim 2 bytes a frame.
  int alignDelta = 0;
  size_t fmtSize = 16;
  size_t dataBytes = 800;
  int64_t dataClaimed = -1;  // the size the data chunk states, when not its own
  int64_t riffClaimed = -1;
  bool dataFirst = false;
  bool oddChunkFirst = false;  // a chunk of odd size (padded) before the others
  bool withFormat = true, withData = true;
  const char* trailer = nullptr;  // bytes after the chunks
};

// Builds the file in memory. The chunks keep their true contents, and only the sizes, order or
// fields named in the Spec differ, so each case is wrong in a known place.
std::vector<uint8_t> Wave(const Spec& s) {
  // At least 16 bytes, so that the fields below can be written even when the Spec asks for 14; the
  // resize after them cuts or lengthens the chunk.
  std::vector<uint8_t> fmt(std::max<size_t>(s.fmtSize, 16), 0);
  const uint16_t align = uint16_t(s.channels * s.bits / 8 + s.alignDelta);
  Put16(fmt, 0, s.tag);
  Put16(fmt, 2, s.channels);
  Put32(fmt, 4, s.rate);
  Put32(fmt, 8, s.rate * align);
  Put16(fmt, 12, align);
  Put16(fmt, 14, s.bits);
  fmt.resize(s.fmtSize);
  std::vector<uint8_t> data(s.dataBytes);
  // A square wave: eight bytes of 88, then eight of 168, around the 8-bit midpoint 128.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(128 + ((i / 8) % 2 ? 40 : -40));
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  if (s.oddChunkFirst) Chunk(b, "LIST", {1, 2, 3});
  if (s.dataFirst && s.withData) Chunk(b, "data", data, s.dataClaimed);
  if (s.withFormat) Chunk(b, "fmt ", fmt);
  if (!s.dataFirst && s.withData) Chunk(b, "data", data, s.dataClaimed);
  if (s.trailer) b.insert(b.end(), s.trailer, s.trailer + std::strlen(s.trailer));
  // Written last, when the length is known. The RIFF size leaves out its own first 8 bytes: the
  // default file has 12 + 24 + 808 = 844 bytes and states 836.
  Put32(b, 4, s.riffClaimed >= 0 ? uint32_t(s.riffClaimed) : uint32_t(b.size() - 8));
  return b;
}

// The bytes end where a page without access begins, so a read past the end
// faults instead of passing unseen.
class Guarded {
 public:
  explicit Guarded(const std::vector<uint8_t>& bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Whole pages for the bytes plus one page that stays closed. With 4096-byte pages, 844 bytes
    // take 8192, and the data starts at 4096 - 844 = 3252. No bytes at all leave only the closed
    // page, so even a first read faults.
    pages_ = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, pages_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + pages_ - page, page, PROT_NONE);
    data_ = base_ + pages_ - page - bytes.size();
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  ~Guarded() { munmap(base_, pages_); }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t pages_ = 0, size_ = 0;
};

// The mapping is gone on return, but the format holds the place of the samples as an offset, so it
// can still be checked.
WaveResult Parse(const std::vector<uint8_t>& bytes, WaveFormat& f) {
  Guarded g(bytes);
  return ParseWave(g.data(), g.size(), f);
}

// Shortens the bytes but leaves the sizes written in them, as a broken-off copy would. keep must
// not exceed the length, or zeros would be added.
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t keep) {
  b.resize(keep);
  return b;
}

TEST(WaveFile, Parsing) {
  const Spec base;
  Spec stereo16 = base;
  stereo16.channels = 2, stereo16.bits = 16, stereo16.rate = 44100, stereo16.dataBytes = 4000;
  // Starts from the good Spec for each case, so that changes do not pile up.
  auto with = [&](auto change) {
    Spec s = base;
    change(s);
    return Wave(s);
  };
  const std::vector<uint8_t> good = Wave(base);
  // The sizes are chosen around the good file's 844 bytes: 12 + 8 + 10 ends inside the 16-byte
  // format, 801 claims one byte more than is there, and a RIFF size of 100 ends the file at byte
  // 108, inside the data. A RIFF size that is too large is accepted, while a data size that is too
  // large is not.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    WaveResult want;
  } cases[] = {
      {"8-bit mono", good, WAVE_OK},
      {"16-bit stereo", Wave(stereo16), WAVE_OK},
      {"a padded odd chunk first", with([](Spec& s) { s.oddChunkFirst = true; }), WAVE_OK},
      {"data before format", with([](Spec& s) { s.dataFirst = true; }), WAVE_OK},
      {"a longer format chunk", with([](Spec& s) { s.fmtSize = 18; }), WAVE_OK},
      {"RIFF size beyond the file", with([](Spec& s) { s.riffClaimed = 0xFFFFFFF0; }), WAVE_OK},
      {"a damaged chunk after the data", with([](Spec& s) { s.trailer = "JUNK\xFF\xFF\xFF\x7F"; }), WAVE_OK},
      {"truncated in the data", Cut(good, good.size() - 100), WAVE_TRUNCATED},
      {"truncated in the format", Cut(good, 12 + 8 + 10), WAVE_TRUNCATED},
      {"data chunk one byte larger than the file", with([](Spec& s) { s.dataClaimed = 801; }), WAVE_TRUNCATED},
      {"absurd data size", with([](Spec& s) { s.dataClaimed = 0xFFFFFFF8; }), WAVE_TRUNCATED},
      {"absurd data size first", with([](Spec& s) { s.dataFirst = true, s.dataClaimed = 0xFFFFFFFF; }), WAVE_TRUNCATED},
      {"RIFF size that cuts the data", with([](Spec& s) { s.riffClaimed = 100; }), WAVE_TRUNCATED},
      {"header only", Cut(good, 12), WAVE_NO_FORMAT},
      {"shorter than a header", Cut(good, 11), WAVE_TOO_SHORT},
      {"empty", {}, WAVE_TOO_SHORT},
      {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, WAVE_NOT_WAVE},
      {"RIFF of another kind", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, WAVE_NOT_WAVE},
      {"not PCM", with([](Spec& s) { s.tag = 3; }), WAVE_UNSUPPORTED},
      {"24 bits", with([](Spec& s) { s.bits = 24; }), WAVE_UNSUPPORTED},
      {"three channels", with([](Spec& s) { s.channels = 3; }), WAVE_UNSUPPORTED},
      {"no channels", with([](Spec& s) { s.channels = 0; }), WAVE_UNSUPPORTED},
      {"rate 0", with([](Spec& s) { s.rate = 0; }), WAVE_UNSUPPORTED},
      {"absurd rate", with([](Spec& s) { s.rate = 0x7FFFFFFF; }), WAVE_UNSUPPORTED},
      {"block align that contradicts", with([](Spec& s) { s.alignDelta = 1; }), WAVE_BAD_FORMAT},
      {"format chunk too short", with([](Spec& s) { s.fmtSize = 14; }), WAVE_BAD_FORMAT},
      {"no format", with([](Spec& s) { s.withFormat = false; }), WAVE_NO_FORMAT},
      {"no data", with([](Spec& s) { s.withData = false; }), WAVE_NO_DATA},
      {"empty data", with([](Spec& s) { s.dataBytes = 0; }), WAVE_NO_DATA},
  };
  for (const Case& c : cases) {
    WaveFormat f;
    EXPECT_EQ(Parse(c.bytes, f), c.want) << c.what;
  }

  WaveFormat f;
  ASSERT_EQ(Parse(Wave(stereo16), f), WAVE_OK);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.bits, 16);
  EXPECT_EQ(f.rate, 44100);
  // The file header, the head of the format chunk, its 16 bytes and the head of the data chunk:
  // the samples start at byte 44.
  EXPECT_EQ(f.dataOffset, 12u + 8 + 16 + 8);
  EXPECT_EQ(f.dataBytes, 4000u);
}

TEST(WaveFile, PartFramesAreLeftOut) {
  Spec s;
  s.channels = 2, s.bits = 16, s.dataBytes = 10;  // two frames and a half
  WaveFormat f;
  ASSERT_EQ(Parse(Wave(s), f), WAVE_OK);
  EXPECT_EQ(f.dataBytes, 8u);
  // A frame is 4 bytes here, so 3 bytes round down to nothing and count as no data.
  s.dataBytes = 3;  // not one whole frame
  EXPECT_EQ(Parse(Wave(s), f), WAVE_NO_DATA);
}

TEST(WaveFile, ClipHoldsTheSamples) {
  Spec s;
  s.dataFirst = true;
  // An odd length puts a pad byte after the samples, and that byte must not end up in the clip.
  s.dataBytes = 5;
  const std::vector<uint8_t> bytes = Wave(s);
  Guarded g(bytes);
  Clip c;
  ASSERT_EQ(ClipFromWave(g.data(), g.size(), c), WAVE_OK);
  // With the data chunk first, the samples follow the 12-byte file header and the 8-byte chunk
  // head, so they are bytes 20 to 24.
  EXPECT_EQ(c.samples, std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 25));
  EXPECT_EQ(c.format.dataBytes, 5u);
}

TEST(WaveFile, BeepToneIsShortAndPlayable) {
  for (unsigned type : {0u, 0x10u, 0x20u, 0x30u, 0x40u, 0xFFFFFFFFu}) {
    const Clip c = BeepTone(type);
    EXPECT_EQ(c.format.channels, 1);
    EXPECT_EQ(c.format.bits, 16);
    EXPECT_EQ(c.samples.size() % c.format.FrameBytes(), 0u);
    const size_t frames = c.samples.size() / c.format.FrameBytes();
    EXPECT_GT(frames, 0u);
    EXPECT_LE(frames, size_t(c.format.rate));  // under a second
  }
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any sound is played, so that no test needs or disturbs real hardware.
    setenv("PELQUIN_AUDIO_DEVICE", "null", 1);
    dir_ = testenv::MakeTempDir("sound");
    Spec s;
    good_ = File("good.wav", Wave(s));
    Spec st;
    // 22050 frames of 4 bytes are 88200 bytes a second, so 8820 bytes again last a tenth of a
    // second.
    st.channels = 2, st.bits = 16, st.rate = 22050, st.dataBytes = 8820;
    stereo_ = File("stereo.wav", Wave(st));
    const std::vector<uint8_t> w = Wave(s);
    // Half of 844 is 422, well past byte 44, so the cut falls in the samples and the format is
    // still whole.
    truncated_ = File("truncated.wav", Cut(w, w.size() / 2));
    text_ = testenv::WriteFile(dir_ + "/notes.wav", "not a sound");
  }
  void TearDown() override {
    // A test may leave a sound playing, and it has to stop before the device setting is taken
    // away.
    sndPlaySound(nullptr, 0);
    unsetenv("PELQUIN_AUDIO_DEVICE");
  }
  std::string File(const char* name, const std::vector<uint8_t>& bytes) {
    // Built from a range, since the bytes contain zeros that would end a C string.
    return testenv::WriteFile(dir_ + "/" + name, std::string(bytes.begin(), bytes.end()));
  }
  std::string dir_, good_, stereo_, truncated_, text_;
};

TEST_F(Sound, GoodFilesPlay) {
  EXPECT_TRUE(sndPlaySound(good_.c_str(), SND_SYNC));
  EXPECT_TRUE(sndPlaySound(stereo_.c_str(), SND_SYNC | SND_NODEFAULT));
  EXPECT_TRUE(sndPlaySound(good_.c_str(), SND_ASYNC));
  EXPECT_TRUE(sndPlaySound(nullptr, 0));  // stops it
}

// The answer is false with and without SND_NODEFAULT, so a default sound played instead does not
// count as success.
TEST_F(Sound, BadFilesAnswerFalse) {
  const std::string missing = dir_ + "/missing.wav";
  for (const std::string& f : {truncated_, text_, missing, dir_})
    for (UINT flags : {UINT(SND_SYNC), UINT(SND_SYNC | SND_NODEFAULT), UINT(SND_ASYNC)})
      EXPECT_FALSE(sndPlaySound(f.c_str(), flags)) << f << " flags " << flags;
}

TEST_F(Sound, MemoryImages) {
  Spec s;
  const std::vector<uint8_t> w = Wave(s);
  // The call gets no length for a memory image and has to take it from the image itself. The
  // closed page behind the bytes shows any read past them.
  Guarded good(w);
  EXPECT_TRUE(sndPlaySound(reinterpret_cast<LPCSTR>(good.data()), SND_MEMORY | SND_SYNC));
  // The image ends before its data chunk does.
  std::vector<uint8_t> cut = w;
  // The RIFF size is set to 844 - 8 - 100 = 736, the true end of the shortened image, while the
  // data chunk still claims 800 bytes. Left at 836, it would send even a careful reader into the
  // closed page.
  Put32(cut, 4, uint32_t(w.size() - 8 - 100));
  cut.resize(w.size() - 100);
  Guarded bad(cut);
  EXPECT_FALSE(sndPlaySound(reinterpret_cast<LPCSTR>(bad.data()), SND_MEMORY | SND_SYNC | SND_NODEFAULT));
  const std::vector<uint8_t> notWave = {'N', 'O', 'P', 'E', 0, 0, 0, 0, 0, 0, 0, 0};
  Guarded other(notWave);
  EXPECT_FALSE(sndPlaySound(reinterpret_cast<LPCSTR>(other.data()), SND_MEMORY | SND_NODEFAULT));
}

TEST_F(Sound, LoopPlaysUntilStoppedAndNoStopLeavesIt) {
  ASSERT_TRUE(sndPlaySound(good_.c_str(), SND_ASYNC | SND_LOOP));
  // A looping sound never ends by itself, so it is still playing here.
  EXPECT_FALSE(sndPlaySound(stereo_.c_str(), SND_ASYNC | SND_NOSTOP));
  EXPECT_TRUE(sndPlaySound(nullptr, 0));
  // After the stop nothing is playing, so SND_NOSTOP has nothing to spare and the sound plays.
  EXPECT_TRUE(sndPlaySound(stereo_.c_str(), SND_SYNC | SND_NOSTOP));
  // A new sound stops the loop without NOSTOP.
  ASSERT_TRUE(sndPlaySound(good_.c_str(), SND_ASYNC | SND_LOOP));
  EXPECT_TRUE(sndPlaySound(stereo_.c_str(), SND_SYNC));
}

TEST_F(Sound, NamesOfTheSoundsSection) {
  // The value is a file name, a comma and a description; only the part before the comma is the
  // file.
  ASSERT_TRUE(WriteProfileString("sounds", "SystemAsterisk", (good_ + ",Asterisk").c_str()));
  EXPECT_TRUE(sndPlaySound("SystemAsterisk", SND_SYNC));
  EXPECT_FALSE(sndPlaySound("SystemHand", SND_SYNC | SND_NODEFAULT));
}

TEST_F(Sound, MessageBeepPlays) {
  for (UINT type : {0u, 0x10u, 0x30u, 0xFFFFFFFFu}) MessageBeep(type);
  EXPECT_TRUE(sndPlaySound(nullptr, 0));
}

TEST_F(Sound, NoDeviceFailsQuietly) {
  setenv("PELQUIN_AUDIO_DEVICE", "pelquin_no_such_device", 1);
  // ALSA by default reports its errors on stderr, so a failed open would show there unless it is
  // kept quiet.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(sndPlaySound(good_.c_str(), SND_SYNC));
  // A missing device must be reported by the call itself even for asynchronous sounds, so opening
  // it cannot be left until after the return.
  EXPECT_FALSE(sndPlaySound(good_.c_str(), SND_ASYNC));
  EXPECT_FALSE(sndPlaySound(good_.c_str(), SND_ASYNC | SND_LOOP));
  EXPECT_FALSE(sndPlaySound(truncated_.c_str(), SND_SYNC));  // the default sound has no device either
  MessageBeep(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
