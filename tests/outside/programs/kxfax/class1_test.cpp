// The Class 1 session against the fax machine simulator, without the
// program around it: the session's line is the simulator's port.
#include "class1.h"
#include "faxsim.h"
#include "faxtiff.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// The simulator's port, opened raw.
class PtyLine : public class1::Line {
 public:
  explicit PtyLine(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~PtyLine() override { close(fd_); }
  bool Write(const char* data, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const ssize_t w = write(fd_, data + done, size - done);
      if (w > 0) {
        done += size_t(w);
      } else {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 50);
      }
    }
    return true;
  }
  int Read(char* buffer, size_t size, int waitMs) override {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return 0;
    const ssize_t n = read(fd_, buffer, size);
    return n > 0 ? int(n) : 0;
  }
  bool Stopped() override { return false; }
  uint32_t NowMs() override {
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
  }
  // A command and the modem's answer up to the line holding `until`.
  std::string Say(const std::string& command, const std::string& until) {
    Write((command + "\r").data(), command.size() + 1);
    std::string got;
    const uint32_t start = NowMs();
    while (got.find(until) == std::string::npos && NowMs() - start < 30000) {
      char c;
      if (Read(&c, 1, 50) == 1) got += c;
    }
    return got;
  }

 private:
  int fd_ = -1;
};

std::vector<faxtiff::CodedPage> TextPages(const std::string& text, bool fine) {
  std::vector<xfer::BitPage> bits;
  EXPECT_EQ(0, xfer::TextPages(text, fine, bits));
  std::vector<faxtiff::CodedPage> pages;
  for (const auto& b : bits) pages.push_back({xfer::EncodePage(b), b.height, fine});
  return pages;
}

// A call from the session to the simulator sending `pages`; the far
// machine's outcome.
faxsim::Outcome SendTo(faxsim::Options o, const std::vector<faxtiff::CodedPage>& pages, class1::Settings s,
                       class1::Outcome* out) {
  const std::string dir = testenv::MakeTempDir("call");
  o.receiveFile = dir + "/far.tif";
  faxsim::FaxSim sim(o);
  EXPECT_TRUE(faxtiff::WritePages(dir + "/send.tif", pages));
  PtyLine line(sim.SlavePath());
  EXPECT_NE(std::string::npos, line.Say("AT+FCLASS=1", "OK").find("OK"));
  EXPECT_NE(std::string::npos, line.Say("ATD5551234", "CONNECT").find("CONNECT"));
  s.calling = true;
  s.sendFile = dir + "/send.tif";
  class1::Session session(line, s);
  *out = session.Run();
  EXPECT_TRUE(sim.WaitEnded());
  return sim.Result();
}

// Error correction's frames go as page data, framed by the engine: the
// simulator's modem frames HDLC at V.21 only, as most Class 1 modems.
TEST(Class1Session, ErrorCorrectionWhereBothEndsCan) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "Corrected line " + std::to_string(i) + ".\n";
  faxsim::Options o;
  o.ecm = true;
  class1::Settings s;
  s.modems = class1::ModemsUpTo(14400);
  s.ecm = true;
  class1::Outcome out;
  const faxsim::Outcome remote = SendTo(o, TextPages(text, false), s, &out);
  EXPECT_EQ(0, out.completion);
  EXPECT_EQ(1, out.pagesConfirmed);
  EXPECT_TRUE(out.ecm);
  EXPECT_TRUE(remote.ecm) << remote.Text();
  EXPECT_EQ(1, remote.pages);
}

TEST(Class1Session, TheSpeedsOfTheCallAreTheModemsBoundedByTheSetup) {
  faxsim::Options o;
  class1::Settings s;
  s.modems = class1::ModemsUpTo(9600) & class1::ModemsFromCapabilities("24,48,72,73,74,96,97,98,121,122,145,146");
  class1::Outcome out;
  const faxsim::Outcome remote = SendTo(o, TextPages("short\n", false), s, &out);
  EXPECT_EQ(0, out.completion);
  EXPECT_EQ(9600, remote.bitRate);
  EXPECT_EQ(3850, remote.yResolution);
}

// A modem that answers from a script: each command line the session sends
// gets the next reply the script has for it.
class ScriptedModem : public class1::Line {
 public:
  std::vector<std::pair<std::string, std::string>> script;  // command, reply
  std::vector<std::string> commands;
  bool Write(const char* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) {
      line_ += data[i];
      if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\x10\x03") == 0) {
        // A frame written: the next one is awaited, or after the final one OK.
        out_ += line_.size() > 1 && (line_[1] & 0x10) ? "\r\nOK\r\n" : "\r\nCONNECT\r\n";
        line_.clear();
      } else if (data[i] == '\r' || (data[i] == '\x18' && line_.size() == 1)) {
        line_.pop_back();
        commands.push_back(line_);
        std::string reply = line_.rfind("AT+FT", 0) == 0 && line_.rfind("AT+FTS", 0) != 0 ? "\r\nCONNECT\r\n" : "\r\nOK\r\n";
        for (auto it = script.begin(); it != script.end(); ++it)
          if (it->first == line_) {
            reply = it->second;
            script.erase(it);
            break;
          }
        out_ += reply;
        line_.clear();
      }
    }
    return true;
  }
  int Read(char* buffer, size_t size, int) override {
    const size_t n = std::min(size, out_.size());
    std::memcpy(buffer, out_.data(), n);
    out_.erase(0, n);
    return n ? int(n) : (script.empty() ? -1 : 0);
  }
  bool Stopped() override { return false; }
  uint32_t NowMs() override { return now_ += 5; }
  void Reply(const std::string& bytes) { out_ += bytes; }

 private:
  std::string line_, out_;
  uint32_t now_ = 0;
};

// Frames as the modem hands them over: DLE ETX after two check bytes, then OK.
std::string Frame(const std::string& bytes) { return bytes + std::string("\x12\x34\x10\x03\r\nOK\r\n", 8 + 2); }

// +FCERROR to +FRM: the far end is still sending control frames (it did not
// hear the answer to its DCS and says it again), so the session takes them
// with +FRH=3 as T.30 expects.
TEST(Class1Session, AnFcerrorToTheTrainingCheckTakesTheFramesThatCameInstead) {
  ScriptedModem modem;
  const std::string dcs = std::string("\xff\x13\x83\x00\xe2\x78", 6);
  modem.script = {
      {"AT+FRH=3", "\r\nCONNECT\r\n" + Frame(dcs)},
      {"AT+FRM=145", "\r\n+FCERROR\r\n"},
  };
  // The answer's CONNECT: the session sends its CSI and DIS at once.
  modem.Reply("\r\nCONNECT\r\n");
  class1::Settings s;
  s.calling = false;
  s.modems = class1::ModemsUpTo(14400);
  s.receiveFile = testenv::MakeTempDir("scripted") + "/rx.tif";
  class1::Session session(modem, s);
  const class1::Outcome out = session.Run();
  std::vector<std::string> asked;
  for (const auto& c : modem.commands)
    if (c.rfind("AT+FR", 0) == 0) asked.push_back(c);
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{"AT+FRH=3", "AT+FRM=145", "AT+FRH=3"}),
            std::vector<std::string>(asked.begin(), asked.begin() + 3));
  // The repeated DCS reached T.30 (which ends this call: it takes a second
  // DCS instead of the training check as unexpected).
  EXPECT_NE(T30_ERR_OK, out.completion);
  EXPECT_TRUE(out.farFrames);
  EXPECT_EQ(0, out.pagesReceived);
}

TEST(Class1Tables, ModulationsAndCodes) {
  EXPECT_EQ(int(T30_SUPPORT_V27TER) | int(T30_SUPPORT_V29), class1::ModemsFromCapabilities("24,48,72,96"));
  EXPECT_EQ(int(T30_SUPPORT_V27TER), class1::ModemsFromCapabilities("garbage"));
  EXPECT_EQ(int(T30_SUPPORT_V17) | int(T30_SUPPORT_V27TER), class1::ModemsFromCapabilities("\r\n24,145,146\r\nOK"));
  EXPECT_EQ(int(T30_SUPPORT_V27TER) | int(T30_SUPPORT_V29) | int(T30_SUPPORT_V17), class1::ModemsUpTo(14400));
  EXPECT_EQ(int(T30_SUPPORT_V27TER), class1::ModemsUpTo(4800));
  EXPECT_EQ(146, class1::ModulationCode(T30_MODEM_V17, 14400, true));
  EXPECT_EQ(145, class1::ModulationCode(T30_MODEM_V17, 14400, false));
  EXPECT_EQ(96, class1::ModulationCode(T30_MODEM_V29, 9600, false));
  EXPECT_EQ(24, class1::ModulationCode(T30_MODEM_V27TER, 2400, true));
  EXPECT_EQ(0, class1::ModulationCode(T30_MODEM_V29, 14400, false));
}

TEST(Class1Session, SendsTwoPagesToTheFarMachine) {
  const std::string dir = testenv::MakeTempDir("c1");
  faxsim::Options o;
  o.receiveFile = dir + "/far.tif";
  faxsim::FaxSim sim(o);
  std::string text;
  for (int i = 0; i < 90; ++i) text += "Line " + std::to_string(i) + " of the letter.\n";
  const auto pages = TextPages(text, true);
  ASSERT_EQ(2u, pages.size());
  ASSERT_TRUE(faxtiff::WritePages(dir + "/send.tif", pages));
  {
    // The file reads back as the pages it was made of.
    std::vector<faxtiff::ReadPage> back;
    ASSERT_TRUE(faxtiff::ReadPages(dir + "/send.tif", back));
    ASSERT_EQ(2u, back.size());
    std::vector<xfer::BitPage> want;
    xfer::TextPages(text, true, want);
    EXPECT_TRUE(back[1].bits.bits == want[1].bits);
    EXPECT_TRUE(back[1].fine);
  }

  PtyLine line(sim.SlavePath());
  ASSERT_NE(std::string::npos, line.Say("AT+FCLASS=1", "OK").find("OK"));
  ASSERT_NE(std::string::npos, line.Say("ATD5551234", "CONNECT").find("CONNECT"));
  class1::Settings s;
  s.calling = true;
  s.localId = "PELQUIN TEST";
  s.modems = class1::ModemsUpTo(14400);
  s.sendFile = dir + "/send.tif";
  class1::Session session(line, s);
  const auto start = std::chrono::steady_clock::now();
  const class1::Outcome out = session.Run();
  // The time a user waits for two pages at 14400 bit/s through the
  // simulator, and the line time a real line would take (figures, not
  // bounds).
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(0, out.completion);
  EXPECT_EQ(2, out.pagesConfirmed);
  EXPECT_EQ(14400, out.bitRate);
  EXPECT_EQ("FAXSIM 5551234", out.remoteId);
  ASSERT_TRUE(sim.WaitEnded());
  const faxsim::Outcome remote = sim.Result();
  std::printf("two fine pages at 14400 bit/s: %.1f s here, %.1f s of line time\n", wall, remote.lineSeconds);
  EXPECT_EQ(2, remote.pages);
  EXPECT_EQ("PELQUIN TEST", remote.remoteId);
  std::vector<faxtiff::ReadPage> got;
  ASSERT_TRUE(faxtiff::ReadPages(o.receiveFile, got));
  ASSERT_EQ(2u, got.size());
  std::vector<xfer::BitPage> want;
  xfer::TextPages(text, true, want);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(got[i].fine);
    EXPECT_EQ(want[i].height, got[i].bits.height);
    EXPECT_TRUE(want[i].bits == got[i].bits.bits) << i;
  }
}

}  // namespace
