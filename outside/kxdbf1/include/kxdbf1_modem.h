// The modem configuration block and the modem table.  The block is
// exchanged whole between the setup library, the detection library and the
// table: 1144 bytes with fields at fixed offsets (texts zero-terminated
// within their field, numbers little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "windows.h"

struct CODE4;
namespace dbkit {
class Table;
}

namespace mis {
// Texts: offset and field size.
struct TextField {
  size_t at, size;
};
constexpr TextField Init{4, 81}, MobileInit{85, 81}, FaxInit{166, 41}, Answer{300, 21}, HangUp{321, 21},
    Reset{342, 21};
// The eighteen command texts from 363, eleven bytes each: flow none,
// software, hardware; speaker on, off, until connect; volume low, medium,
// high; dial tone, pulse; dial speed slow, normal, fast; detection nothing,
// dial tone, busy, everything.
constexpr size_t CommandsAt = 363, CommandSize = 11, CommandCount = 18;
// Nine responses from 561, sixteen bytes each: OK, CONNECT, NO CARRIER,
// ERROR, no dial tone, busy, no answer, misc 1, misc 2.
constexpr size_t ResponsesAt = 561, ResponseSize = 16, ResponseCount = 9;
constexpr TextField Ring{705, 11};
constexpr size_t CanAdjust = 730, EcmClasses = 732, PortSpeed = 736;
constexpr TextField Name{740, 41}, DisplayName{781, 21}, Maker{802, 41};
constexpr size_t FaxClass = 890, FaxClasses = 892, Adjust = 900, Ecm = 902;
constexpr size_t TxLow = 908, TxHigh = 912, RxLow = 916, RxHigh = 920, Speed924 = 924, TxMax = 928, Speed932 = 932,
                 RxMax = 936;
constexpr TextField NoCallWaiting{956, 11};
constexpr size_t CallerId = 968;
constexpr TextField CallerIdOn{970, 21}, CallerIdOff{991, 21}, CidName{1012, 11}, CidNumber{1023, 11},
    CidDate{1034, 11}, CidTime{1045, 11};
constexpr size_t DistRing = 1056;
constexpr TextField DistRingOn{1058, 21}, DistRingOff{1079, 21}, RingA{1100, 11}, RingB{1111, 11}, RingC{1122, 11},
    RingD{1133, 11};
constexpr size_t Size = 1144;

static_assert(Init.at + Init.size == MobileInit.at && MobileInit.at + MobileInit.size == FaxInit.at);
static_assert(HangUp.at == Answer.at + Answer.size && Reset.at == HangUp.at + HangUp.size);
static_assert(CommandsAt == Reset.at + Reset.size && CommandsAt + CommandSize * CommandCount == ResponsesAt);
static_assert(ResponsesAt + ResponseSize * ResponseCount == Ring.at && Ring.at + Ring.size <= CanAdjust);
static_assert(Name.at + Name.size == DisplayName.at && DisplayName.at + DisplayName.size == Maker.at);
static_assert(Maker.at + Maker.size <= FaxClass && RxMax + 4 <= NoCallWaiting.at);
static_assert(NoCallWaiting.at + NoCallWaiting.size <= CallerId && CallerIdOn.at == CallerId + 2);
static_assert(CidTime.at + CidTime.size == DistRing && DistRingOn.at == DistRing + 2);
static_assert(RingD.at + RingD.size == Size, "the block is 1144 bytes");
}  // namespace mis

struct MODEMINFOSTRUCT {
  uint8_t bytes[mis::Size];

  void Clear();
  std::string Text(mis::TextField f) const;
  void SetText(mis::TextField f, const char* text);
  void SetText(mis::TextField f, const std::string& text) { SetText(f, text.c_str()); }
  static mis::TextField Command(size_t i) { return {mis::CommandsAt + i * mis::CommandSize, mis::CommandSize}; }
  static mis::TextField Response(size_t i) { return {mis::ResponsesAt + i * mis::ResponseSize, mis::ResponseSize}; }
  uint16_t Get16(size_t at) const { return le::Get16(bytes, at); }
  void Set16(size_t at, uint16_t v) { le::Put16(bytes, at, v); }
  uint32_t Get32(size_t at) const { return le::Get32(bytes, at); }
  void Set32(size_t at, uint32_t v) { le::Put32(bytes, at, v); }
};
static_assert(sizeof(MODEMINFOSTRUCT) == mis::Size);

enum MODEMINDEX : int { MODEMINDEX_NAME = 3 };

// The table of known modems, keyed by name (offset 740).  A table that has
// no records yet starts with the generic Class 1, Class 2 and Class 2.0
// entries.  Open modes as for the other tables: 1 reads, 2 writes, 3 both.
class MODEMDBF {
 public:
  MODEMDBF(const char* path, int mode);
  ~MODEMDBF();
  MODEMDBF(const MODEMDBF&) = delete;
  MODEMDBF& operator=(const MODEMDBF&) = delete;

  int OPEN();
  int CLOSE();
  long GETCOUNT();
  // The record at position n (from 1) in name order; 1 = read.
  int GETRECORDFROMOFFSET(MODEMINFOSTRUCT* record, long n, int direction, MODEMINDEX order);
  // The record named at +740 (case ignored); 1 = found, the whole record
  // filled.  Not found: the record is left as it was.
  int GETMATCHEDRECORD(MODEMINFOSTRUCT* record, MODEMINDEX order);
  // Stores a record under its name, replacing one of that name; 1 = done.
  int UPDATERECORD(const MODEMINFOSTRUCT* record);

 private:
  std::string path_;
  int mode_;
  std::unique_ptr<CODE4> code_;
  std::unique_ptr<dbkit::Table> table_;
};

// The generic entries the table starts with, in this order.
int GENERICMODEMCOUNT();
void GENERICMODEM(int index, MODEMINFOSTRUCT* record);
