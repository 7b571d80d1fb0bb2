// The modem detection library.
#include "kxdetm1.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxdbf1_modem.h"
#include "kxstp1.h"
#include "pqmessages.h"

namespace {

const char kBlockFile[] = "MODEM.CFG";

// Short-string items the modem handler reads, each beside its field.
struct ItemField {
  int item;
  mis::TextField field;
};
std::vector<ItemField> ItemFields() {
  auto cmd = MODEMINFOSTRUCT::Command;
  auto rsp = MODEMINFOSTRUCT::Response;
  std::vector<ItemField> f = {
      {113, mis::Answer},  {114, mis::HangUp},   {115, mis::Reset},        {125, cmd(9)},          {126, cmd(10)},
      {127, cmd(14)},      {128, cmd(15)},       {129, cmd(16)},           {130, cmd(17)},         {131, mis::NoCallWaiting},
      {132, cmd(6)},       {133, cmd(7)},        {134, cmd(8)},            {135, cmd(11)},         {136, cmd(12)},
      {137, cmd(13)},      {141, cmd(4)},        {142, cmd(5)},            {143, cmd(3)},          {153, mis::CidName},
      {154, mis::CidNumber}, {155, mis::CidDate}, {156, mis::CidTime},     {159, mis::Ring},       {160, mis::RingA},
      {161, mis::RingB},   {162, mis::RingC},    {163, mis::RingD},        {109, mis::DisplayName}, {110, mis::Name},
      {111, mis::Maker},
  };
  for (int i = 0; i < 9; ++i) f.push_back({116 + i, rsp((size_t)i)});
  return f;
}

std::string BlockPath() { return JOINPATH(GETPROFILESTR(), kBlockFile); }

// Reads what the modem says until a final result or the time-out.
std::string Ask(GFSERIAL& port, const char* command, int timeoutMs = 2000) {
  port.RXFLUSH(0);
  port.PUTSTRING(command, -2);
  std::string reply;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    char buf[256];
    unsigned n = port.GETBUFFER(buf, sizeof buf);
    if (n) {
      reply.append(buf, n);
      if (reply.size() > 4096) break;
      if (reply.find("\r\nOK\r\n") != std::string::npos || reply.find("ERROR") != std::string::npos ||
          reply.rfind("OK\r\n", 0) == 0)
        break;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return reply;
}

bool Final(const std::string& reply) { return reply.find("OK") != std::string::npos && reply.find("ERROR") == std::string::npos; }

// The lines of a reply other than the echo, blanks and the final result.
std::vector<std::string> Lines(const std::string& reply, const char* echo) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < reply.size()) {
    size_t end = reply.find_first_of("\r\n", at);
    std::string line = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? reply.size() : end + 1;
    if (line.empty() || line == "OK" || line == echo) continue;
    out.push_back(line);
  }
  return out;
}

std::string FirstLine(const std::string& reply, const char* echo) {
  auto lines = Lines(reply, echo);
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace

unsigned FaxClassBits(const char* reply) {
  unsigned bits = 0;
  std::string s = reply ? reply : "";
  std::string token;
  auto take = [&](const std::string& t) {
    if (t == "1" || t == "1.0") bits |= 1;
    else if (t == "2") bits |= 2;
    else if (t == "2.0") bits |= 4;
  };
  for (size_t i = 0; i <= s.size(); ++i) {
    char c = i < s.size() ? s[i] : ',';
    if (c == ',' || c == '(' || c == ')' || c == ' ' || c == '\r' || c == '\n') {
      size_t dash = token.find('-');
      if (dash != std::string::npos) {
        // A range of whole classes, "0-2".
        int a = std::atoi(token.substr(0, dash).c_str()), b = std::atoi(token.substr(dash + 1).c_str());
        for (int k = std::max(a, 0); k <= b && k <= 2; ++k) take(std::to_string(k));
      } else if (!token.empty()) {
        take(token);
      }
      token.clear();
    } else {
      token += c;
    }
  }
  return bits;
}

bool FaxSpeedRange(const char* reply, unsigned* low, unsigned* high) {
  // Modulation codes of the fax recommendation and their speeds.
  static const struct {
    int code;
    unsigned speed;
  } kCodes[] = {{24, 2400}, {48, 4800}, {72, 7200}, {73, 7200}, {74, 7200}, {96, 9600}, {97, 9600},
                {98, 9600}, {121, 12000}, {122, 12000}, {145, 14400}, {146, 14400}};
  unsigned lo = 0, hi = 0;
  const char* p = reply ? reply : "";
  while (*p) {
    if (*p >= '0' && *p <= '9') {
      int v = (int)std::strtol(p, const_cast<char**>(&p), 10);
      for (auto& c : kCodes)
        if (c.code == v) {
          if (!lo || c.speed < lo) lo = c.speed;
          if (c.speed > hi) hi = c.speed;
        }
    } else {
      ++p;
    }
  }
  if (!lo) return false;
  *low = lo, *high = hi;
  return true;
}

int InitDetectDLL() { return 1; }

void DeInitDetectDLL() {}

void InitConfigInfo(MODEMINFOSTRUCT* block, int mode) {
  if (!block) return;
  block->Clear();
  if (mode != 0) return;
  // The fields no profile item holds come from the block file; a file of
  // another size is not this block and is left aside.
  std::ifstream in(BlockPath(), std::ios::binary);
  MODEMINFOSTRUCT stored;
  if (in.read(reinterpret_cast<char*>(stored.bytes), sizeof stored.bytes) && in.gcount() == (std::streamsize)mis::Size &&
      in.peek() == EOF)
    *block = stored;
  CQSETUPPROFILE profile;
  char text[300];
  profile.GETPROFILE((ESETUPLONGSTRITEMS)58, text, sizeof text);
  block->SetText(mis::Init, text);
  for (const ItemField& f : ItemFields()) {
    profile.GETPROFILE((ESETUPSHORTSTRITEMS)f.item, text, sizeof text);
    block->SetText(f.field, text);
  }
  block->Set16(mis::DistRing, (uint16_t)(profile.GETPROFILE((ESETUPNUMITEMS)154) != 0));
  unsigned long faxClass = profile.GETPROFILE((ESETUPNUMITEMS)164);
  if (faxClass <= 4) block->Set16(mis::FaxClass, (uint16_t)faxClass);
}

int SaveConfigInfo(const MODEMINFOSTRUCT* block) {
  if (!block) return 0;
  CQSETUPPROFILE profile;
  int ok = profile.SETPROFILE((ESETUPLONGSTRITEMS)58, block->Text(mis::Init).c_str());
  for (const ItemField& f : ItemFields()) ok &= profile.SETPROFILE((ESETUPSHORTSTRITEMS)f.item, block->Text(f.field).c_str());
  ok &= profile.SETPROFILE((ESETUPNUMITEMS)154, (unsigned long)(block->Get16(mis::DistRing) != 0));
  ok &= profile.SETPROFILE((ESETUPNUMITEMS)164, (unsigned long)block->Get16(mis::FaxClass));
  const std::string path = BlockPath();
  if (!WriteFileAtomically(path, block->bytes, sizeof block->bytes)) ok = 0;
  return ok;
}

int DoModemDetection(HWND owner, const char* portName, MODEMINFOSTRUCT* block) {
  if (!block || !portName || !*portName) return 0;
  // The line holds the port while it runs: it gives the device away for
  // the probe and takes it back (setting the modem up again) afterwards.
  HWND line = ::FindWindow(nullptr, PQ_LINE_TITLE);
  UINT share = ::RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  if (line) PqSharePort(line, share, PQ_SHARE_TAKE_PORT);
  int found = 0;
  {
    GFSERIAL port(1, portName, owner, 11, 33, 0x1000, 0x1000, 0, 0);
    if (port.GETCOMMERROR() == 0) {
      port.SETUP(19200, 'N', 8, 1);
      if (Final(Ask(port, "AT"))) {
        found = 1;
        std::string id = FirstLine(Ask(port, "ATI"), "ATI");
        if (block->Text(mis::DisplayName).empty()) block->SetText(mis::DisplayName, id);
        std::string classes = Ask(port, "AT+FCLASS=?");
        unsigned bits = Final(classes) ? FaxClassBits(FirstLine(classes, "AT+FCLASS=?").c_str()) : 0;
        block->Set16(mis::FaxClasses, (uint16_t)bits);
        uint16_t chosen = (bits & 1) ? 1 : (bits & 4) ? 3 : (bits & 2) ? 2 : 0;
        block->Set16(mis::FaxClass, chosen);
        block->SetText(mis::FaxInit, chosen == 1 ? "AT+FCLASS=1" : chosen == 3 ? "AT+FCLASS=2.0" : chosen == 2 ? "AT+FCLASS=2" : "");
        unsigned lo = 2400, hi = 9600;
        if (bits & 1) {
          Ask(port, "AT+FCLASS=1");
          unsigned l, h;
          std::string tm = Ask(port, "AT+FTM=?");
          if (Final(tm) && FaxSpeedRange(FirstLine(tm, "AT+FTM=?").c_str(), &l, &h)) lo = l, hi = h;
          block->Set32(mis::TxLow, lo), block->Set32(mis::TxHigh, hi), block->Set32(mis::TxMax, hi);
          std::string rm = Ask(port, "AT+FRM=?");
          if (Final(rm) && FaxSpeedRange(FirstLine(rm, "AT+FRM=?").c_str(), &l, &h)) lo = l, hi = h;
          block->Set32(mis::RxLow, lo), block->Set32(mis::RxHigh, hi), block->Set32(mis::RxMax, hi);
          Ask(port, "AT+FCLASS=0");
        } else {
          for (size_t at : {mis::TxLow, mis::RxLow}) block->Set32(at, lo);
          for (size_t at : {mis::TxHigh, mis::RxHigh, mis::TxMax, mis::RxMax}) block->Set32(at, hi);
        }
        if (!block->Get32(mis::PortSpeed)) block->Set32(mis::PortSpeed, 19200);
        // Commands the table did not give take the common command set.
        if (block->Text(mis::Init).empty()) block->SetText(mis::Init, "AT&FE0V1Q0");
        if (block->Text(mis::Answer).empty()) block->SetText(mis::Answer, "ATA");
        if (block->Text(mis::HangUp).empty()) block->SetText(mis::HangUp, "ATH0");
        if (block->Text(mis::Reset).empty()) block->SetText(mis::Reset, "ATZ");
      }
    }
  }
  if (line) PqSharePort(line, share, PQ_SHARE_GIVE_BACK_PORT);
  return found;
}

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitDetectDLL)
  PELQUIN_EXPORT(2, InitConfigInfo)
  PELQUIN_EXPORT(3, DoModemDetection)
  PELQUIN_EXPORT(4, SaveConfigInfo)
  PELQUIN_EXPORT(5, DeInitDetectDLL)
PELQUIN_EXPORTS_END
