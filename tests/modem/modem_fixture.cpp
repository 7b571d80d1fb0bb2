/*
 * Builds the chain a modem test runs on, namely profile, simulator, port and handler, and takes it
 * down in reverse. SetUp opens the port on the simulator's path but makes no handler: a test first
 * changes the profile as it needs, then calls Attach. RingFromPort uses that handler, so it must
 * come after Attach.
 */
#include "modem_fixture.h"

#include <chrono>

#include <poll.h>

void SetModemProfile() {
  SetPlainModemStrings();
  SetShorts({
      {107, "Auto"}, {160, "RING A"}, {161, "RING B"}, {162, "RING C"}, {163, "RING D"}, {167, "S0=1"},
  });
  SetNum(155, 40);
  SetNum(150, 5000);
  SetNum(156, 0);
  SetNum(139, 0);
  SetNum(137, 0);
  SetNum(2, 0);
  SetNum(138, 0);
  for (int item = 140; item <= 143; ++item) SetNum(item, 0);
  // The profile lives as long as the test program: undo what a test before set.
  SetLong(22, "");
  SetLong(58, "");
}

void ModemTest::SetUp() {
  // A test may have set the tick count by hand, so the real clock is restored here and again in
  // TearDown.
  PelquinUseRealClock();
  SetModemProfile();
  sim = std::make_unique<modemsim::ModemSim>();
  port = std::make_unique<GFSERIAL>(1, sim->SlavePath().c_str(), nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
  ASSERT_EQ(port->GETCOMMERROR(), 0);
}

void ModemTest::TearDown() {
  // The handler holds a plain pointer to the port, so it has to go first.
  modem.reset();
  port.reset();
  sim.reset();
  PelquinUseRealClock();
}

void ModemTest::Attach() { modem = std::make_unique<TestHandler>(port.get(), nullptr); }

bool ModemTest::RingFromPort(unsigned long flags, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (modem->CheckRing(flags, nullptr)) return true;
    pollfd p{port->DESCRIPTOR(), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return false;
}
