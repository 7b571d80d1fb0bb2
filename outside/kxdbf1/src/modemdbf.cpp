// The modem table: one record per known modem, keyed by its name.
#include <cctype>
#include <cstring>

#include "dbkit.h"
#include "internal.h"
#include "kxdbf1_modem.h"

using dbkit::ColumnType;
using dbkit::Value;

void MODEMINFOSTRUCT::Clear() { std::memset(bytes, 0, sizeof bytes); }

std::string MODEMINFOSTRUCT::Text(mis::TextField f) const { return le::GetText(bytes, f.at, f.size); }

void MODEMINFOSTRUCT::SetText(mis::TextField f, const char* text) { le::SetText(bytes, f.at, f.size, text ? text : ""); }

namespace {

enum ModemColumn { C_NAMEKEY };
constexpr int kByName = 3;

const dbkit::TableLayout& ModemLayout() {
  static const dbkit::TableLayout layout = {
      "modem",
      mis::Size,
      {{"namekey", ColumnType::Text}},
      {{kByName, {}, {C_NAMEKEY}}},
      1,
  };
  return layout;
}

std::string Key(const MODEMINFOSTRUCT* r) {
  std::string k = r->Text(mis::Name);
  for (char& c : k) c = (char)std::toupper((unsigned char)c);
  return k;
}

struct Generic {
  const char* name;
  const char* display;
  uint16_t faxClass, classes;
  const char* faxInit;
};
const Generic kGeneric[] = {
    {"Generic Class 1", "Class 1 fax modem", 1, 0x01, "AT+FCLASS=1"},
    {"Generic Class 2", "Class 2 fax modem", 2, 0x02, "AT+FCLASS=2"},
    {"Generic Class 2.0", "Class 2.0 fax modem", 3, 0x04, "AT+FCLASS=2.0"},
};

}  // namespace

int GENERICMODEMCOUNT() { return int(sizeof kGeneric / sizeof kGeneric[0]); }

void GENERICMODEM(int index, MODEMINFOSTRUCT* r) {
  r->Clear();
  if (index < 0 || index >= GENERICMODEMCOUNT()) return;
  const Generic& g = kGeneric[index];
  r->SetText(mis::Init, "AT&FE0V1Q0");
  r->SetText(mis::MobileInit, "AT&FE0V1Q0S0=0");
  r->SetText(mis::FaxInit, g.faxInit);
  r->SetText(mis::Answer, "ATA");
  r->SetText(mis::HangUp, "ATH0");
  r->SetText(mis::Reset, "ATZ");
  const char* commands[mis::CommandCount] = {"&K0", "&K4", "&K3", "M2", "M0", "M1", "L1", "L2", "L3",
                                             "T",   "P",   "S11=150", "S11=95", "S11=50", "X0", "X2", "X3", "X4"};
  for (size_t i = 0; i < mis::CommandCount; ++i) r->SetText(MODEMINFOSTRUCT::Command(i), commands[i]);
  const char* responses[mis::ResponseCount] = {"OK", "CONNECT", "NO CARRIER", "ERROR", "NO DIALTONE", "BUSY",
                                               "NO ANSWER", "", ""};
  for (size_t i = 0; i < mis::ResponseCount; ++i) r->SetText(MODEMINFOSTRUCT::Response(i), responses[i]);
  r->SetText(mis::Ring, "RING");
  r->SetText(mis::Name, g.name);
  r->SetText(mis::DisplayName, g.display);
  r->SetText(mis::Maker, "Generic");
  r->Set16(mis::FaxClass, g.faxClass);
  r->Set16(mis::FaxClasses, g.classes);
  r->Set16(mis::EcmClasses, g.classes);
  r->Set32(mis::PortSpeed, 19200);
  r->Set32(mis::TxLow, 2400);
  r->Set32(mis::TxHigh, 14400);
  r->Set32(mis::RxLow, 2400);
  r->Set32(mis::RxHigh, 14400);
  r->Set32(mis::TxMax, 14400);
  r->Set32(mis::RxMax, 14400);
  r->SetText(mis::NoCallWaiting, "*70,");
}

MODEMDBF::MODEMDBF(const char* path, int mode)
    : path_(path ? path : ""), mode_(mode), code_(kxdbf1::NewControlRecord()) {}

MODEMDBF::~MODEMDBF() = default;

int MODEMDBF::OPEN() {
  if (table_) return 1;
  if (mode_ < 1 || mode_ > 3 || path_.empty()) return 0;
  // A new table starts with the generic entries; that needs a writer once,
  // whatever mode this object reads in.
  {
    auto writer = dbkit::Table::Open(code_.get(), path_, ModemLayout(), dbkit::OpenMode::ReadWrite);
    if (writer && writer->CountAll() == 0) {
      MODEMINFOSTRUCT r;
      for (int i = 0; i < GENERICMODEMCOUNT(); ++i) {
        GENERICMODEM(i, &r);
        writer->Append({Value::Text(Key(&r))}, r.bytes);
      }
    }
  }
  table_ = dbkit::Table::Open(code_.get(), path_, ModemLayout(), dbkit::OpenMode(mode_));
  return table_ ? 1 : 0;
}

int MODEMDBF::CLOSE() {
  if (!table_) return 0;
  table_.reset();
  return 1;
}

long MODEMDBF::GETCOUNT() { return table_ ? (long)table_->Count({}) : 0; }

int MODEMDBF::GETRECORDFROMOFFSET(MODEMINFOSTRUCT* record, long n, int, MODEMINDEX) {
  if (!table_ || !record || n < 1) return 0;
  MODEMINFOSTRUCT got;
  if (table_->ReadNth(kByName, {}, n - 1, got.bytes) <= 0) return 0;
  *record = got;
  return 1;
}

int MODEMDBF::GETMATCHEDRECORD(MODEMINFOSTRUCT* record, MODEMINDEX) {
  if (!table_ || !record) return 0;
  const std::string key = Key(record);
  if (key.empty()) return 0;
  MODEMINFOSTRUCT got;
  for (int64_t n = 0; table_->ReadNth(kByName, {}, n, got.bytes) > 0; ++n) {
    if (Key(&got) == key) {
      *record = got;
      return 1;
    }
  }
  return 0;
}

int MODEMDBF::UPDATERECORD(const MODEMINFOSTRUCT* record) {
  if (!table_ || !record) return 0;
  const std::string key = Key(record);
  if (key.empty()) return 0;
  MODEMINFOSTRUCT got;
  for (int64_t n = 0;; ++n) {
    int64_t number = table_->ReadNth(kByName, {}, n, got.bytes);
    if (number <= 0) break;
    if (Key(&got) == key) return table_->Write(number, {Value::Text(key)}, record->bytes) ? 1 : 0;
  }
  return table_->Append({Value::Text(key)}, record->bytes) > 0 ? 1 : 0;
}
