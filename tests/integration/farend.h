// The far end of the line for the tests that run the suite end to end: the
// fax machine that takes the suite's faxes and sends it faxes (the fax
// machine simulator: a Class 1 modem with a fax machine on its line).  The
// tests go through this helper only, so the far end can be exchanged without
// touching them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "faxsim.h"

class FarEnd {
 public:
  FarEnd();
  // The device the suite opens as its modem port.
  const std::string& Port() const;
  // The next dial of `line` (the whole command line the modem gets)
  // connects at up to `rate` and the far end takes the pages.
  void TakeNextCall(const std::string& line, int rate);
  // The far end calls: rings until the suite answers (at most `maxRings`),
  // sends the pages (coded rows, as fax files hold them) at up to `rate`
  // and hangs up.  False when the suite did not answer.
  bool Call(const std::vector<std::string>& pages, int rate, int maxRings);
  size_t PagesTaken();
  bool WaitForPages(size_t count, int timeoutMs);
  bool Carrier();
  // Every command line the modem saw, for failure messages.
  std::string Seen();
  size_t LinesOf(const std::string& line);

 private:
  std::unique_ptr<faxsim::FaxSim> sim_;
  faxsim::Options options_;
  std::string folder_;
};
