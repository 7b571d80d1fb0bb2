#include "farend.h"

#include "faxtiff.h"
#include "programs_fixture.h"
#include "testenv.h"

namespace {

// The rows of a page: its EOL codes (eleven zero bits and a one, the
// first bit of each byte its lowest).
int CountRows(const std::string& data) {
  int rows = 0, zeros = 0;
  for (unsigned char c : data)
    for (int i = 0; i < 8; ++i) {
      if ((c >> i) & 1) {
        if (zeros >= 11) ++rows;
        zeros = 0;
      } else {
        ++zeros;
      }
    }
  return rows;
}

}  // namespace

FarEnd::FarEnd() : folder_(testenv::MakeTempDir("farend")) {
  options_.receiveFile = folder_ + "/received.tif";
  sim_ = std::make_unique<faxsim::FaxSim>(options_);
}

const std::string& FarEnd::Port() const { return sim_->SlavePath(); }

void FarEnd::TakeNextCall(const std::string&, int rate) {
  options_.maxBitRate = rate;
  options_.sendFile.clear();
  sim_->Configure(options_);
}

bool FarEnd::Call(const std::vector<std::string>& pages, int rate, int maxRings) {
  std::vector<faxtiff::CodedPage> coded;
  for (const auto& p : pages) coded.push_back({std::vector<uint8_t>(p.begin(), p.end()), CountRows(p), false});
  options_.sendFile = folder_ + "/send.tif";
  options_.maxBitRate = rate;
  if (!faxtiff::WritePages(options_.sendFile, coded)) return false;
  sim_->Configure(options_);
  bool answered = false;
  for (int i = 0; i < maxRings && !answered; ++i) {
    sim_->Ring();
    // Each ring is taken before the next, as the seconds between a real
    // line's rings make sure.
    progtest::WaitFor([&] { return sim_->Unread() == 0; });
    answered = progtest::WaitFor([&] { return sim_->LinesOf("ATA") > 0; }, i + 1 < maxRings ? 1000 : 30000);
  }
  if (!answered) return false;
  // The machine sends its pages and hangs up.
  return progtest::WaitFor([&] { return sim_->Result().ended; }, 120000);
}

size_t FarEnd::PagesTaken() { return size_t(sim_->Result().pages); }

bool FarEnd::WaitForPages(size_t count, int timeoutMs) {
  return progtest::WaitFor([&] { return PagesTaken() >= count; }, timeoutMs);
}

bool FarEnd::Carrier() { return sim_->CallUp(); }

std::string FarEnd::Seen() {
  std::string all;
  for (const auto& l : sim_->Lines()) all += l + " | ";
  return all;
}

size_t FarEnd::LinesOf(const std::string& line) { return sim_->LinesOf(line); }
