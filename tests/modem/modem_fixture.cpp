#include "modem_fixture.h"

#include <chrono>

#include <poll.h>

void SetModemProfile() {
  SetShorts({
      {101, "On"},           {102, "Medium"},     {103, "Normal"},     {104, "Tone"},       {105, "All"},
      {107, "Auto"},         {112, "AT"},         {113, "ATA"},        {114, "ATH0"},       {115, "ATZ"},
      {116, "OK"},           {117, "CONNECT"},    {118, "NO CARRIER"}, {119, "ERROR"},      {120, "NO DIALTONE"},
      {121, "BUSY"},         {122, "NO ANSWER"},  {123, "VOICE"},      {124, "DELAYED"},    {125, "DT"},
      {126, "DP"},           {127, "X0"},         {128, "X2"},         {129, "X3"},         {130, "X4"},
      {131, "*70,"},         {132, "L1"},         {133, "L2"},         {134, "L3"},         {135, "S11=150"},
      {136, ""},             {137, "S11=50"},     {141, "M0"},         {142, "M1"},         {143, "M2"},
      {159, "RING"},         {160, "RING A"},     {161, "RING B"},     {162, "RING C"},     {163, "RING D"},
      {167, "S0=1"},       {153, ""},           {154, ""},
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
  PelquinUseRealClock();
  SetModemProfile();
  sim = std::make_unique<modemsim::ModemSim>();
  port = std::make_unique<GFSERIAL>(1, sim->SlavePath().c_str(), nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
  ASSERT_EQ(port->GETCOMMERROR(), 0);
}

void ModemTest::TearDown() {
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
