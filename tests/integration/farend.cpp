#include "farend.h"

#include "programs_fixture.h"

using modemsim::Action;
using modemsim::Result;

FarEnd::FarEnd() : sim_(std::make_unique<modemsim::ModemSim>()) { sim_->SetDefaultReply(Result("OK")); }

const std::string& FarEnd::Port() const { return sim_->SlavePath(); }

void FarEnd::TakeNextCall(const std::string& line, int rate) {
  sim_->Expect(line, {Result("CONNECT " + std::to_string(rate))}, Action::Connect);
}

bool FarEnd::Call(const std::vector<std::string>& pages, int rate, int maxRings) {
  sim_->Expect("ATA", {Result("CONNECT " + std::to_string(rate))}, Action::Connect);
  bool answered = false;
  for (int i = 0; i < maxRings && !answered; ++i) {
    sim_->Send(Result("RING"));
    // Each ring is taken before the next, as the seconds between a real
    // line's rings make sure.
    progtest::WaitFor([&] { return sim_->Unread() == 0; });
    answered = progtest::WaitFor([&] { return sim_->Carrier(); }, i + 1 < maxRings ? 1000 : 30000);
  }
  if (!answered) return false;
  sim_->SendFaxPages(pages);
  sim_->DropCarrier();
  return true;
}

size_t FarEnd::PagesTaken() { return sim_->FaxPagesReceived().size(); }

bool FarEnd::WaitForPages(size_t count, int timeoutMs) {
  return progtest::WaitFor([&] { return PagesTaken() >= count; }, timeoutMs);
}

bool FarEnd::Carrier() { return sim_->Carrier(); }

std::string FarEnd::Seen() {
  std::string all;
  for (const auto& l : sim_->Lines()) all += l + " | ";
  return all;
}

size_t FarEnd::LinesOf(const std::string& line) {
  size_t n = 0;
  for (const auto& l : sim_->Lines()) n += l == line;
  return n;
}
