// A modem call handler on a real pseudo-terminal with the modem simulator
// at the other end, and the modem strings of a plain command-set modem in
// the setup profile.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kxcomm2.h"
#include "kxstp1.h"
#include "modemcall.h"
#include "modemsim.h"
#include "setupitems.h"

using setupitems::SetLong;
using setupitems::SetNum;
using setupitems::SetPlainModemStrings;
using setupitems::SetShort;
using setupitems::SetShorts;

// Writes the modem strings every test starts from.
void SetModemProfile();

// A handler whose idle steps and echoed characters a test can watch.
class TestHandler : public CModemCallHandler {
 public:
  using CModemCallHandler::CModemCallHandler;
  void Idle(unsigned long flags) override {
    CModemCallHandler::Idle(flags);
    ++idleSteps;
    if (onIdle) onIdle();
  }
  void OnChar(char ch) override {
    echoed += ch;
    if (onChar) onChar();
  }
  void OnRing() override { ++rings; }
  int Cancelled() const { return cancel; }
  const MODEMMATCHENTRY* Table() const { return matchTable; }
  unsigned short MaxCommandLength() const { return maxCommandLength; }

  std::function<void()> onIdle;
  std::function<void()> onChar;
  std::string echoed;
  int idleSteps = 0;
  int rings = 0;
};

class ModemTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the handler (after the profile is as the test wants it).
  void Attach();
  // Bounded wait until CheckRing reports a ring from the port.
  bool RingFromPort(unsigned long flags = MCF_BULKREAD, int timeoutMs = 5000);

  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<GFSERIAL> port;
  std::unique_ptr<TestHandler> modem;
};
