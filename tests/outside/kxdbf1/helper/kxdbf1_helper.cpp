// A second program on the log table, for the tests:
//   kxdbf1_helper write <path> <count>   stores records named "rec<i>" in
//       folder "Crash", printing each record number once it was written
//   kxdbf1_helper read <path> <number>   prints the record's folder and name
//   kxdbf1_helper create <path> <name>   stores one record in "InBox", prints its number
//   kxdbf1_helper fax <path> <name>      stores an unread received fax in "InBox", prints its number
//   kxdbf1_helper seen <path> <number>   marks the record read
#include "kxdbf1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string cmd = argv[1];
  const char* path = argv[2];
  if (cmd == "write") {
    const long count = std::strtol(argv[3], nullptr, 10);
    LOGDBF table(path, 3);
    for (long i = 0; i < count; ++i) {
      if (table.OPEN() != 1) return 3;
      LOGRECORDFRAME r;
      r.Clear();
      r.SetRecordNumber(-1);
      r.SetFolder("Crash");
      r.SetName(("rec" + std::to_string(i)).c_str());
      if (table.CREATERECORD(&r) != 1) return 4;
      table.CLOSE();
      std::printf("%d\n", r.RecordNumber());
      std::fflush(stdout);
    }
    return 0;
  }
  if (cmd == "create" || cmd == "fax") {
    LOGDBF table(path, 3);
    if (table.OPEN() != 1) return 3;
    LOGRECORDFRAME r;
    r.Clear();
    r.SetFolder("InBox");
    r.SetName(argv[3]);
    if (cmd == "fax") r.SetType(LOGTYPE_INFAX);
    if (table.CREATERECORD(&r) != 1) return 4;
    table.CLOSE();
    std::printf("%d\n", r.RecordNumber());
    return 0;
  }
  if (cmd == "read" || cmd == "seen") {
    LOGDBF table(path, cmd == "seen" ? 3 : 1);
    if (table.OPEN() != 1) return 3;
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(int32_t(std::strtol(argv[3], nullptr, 10)));
    if (table.GETRECORD(&r) != 1) return 5;
    if (cmd == "read") {
      std::printf("%s|%s\n", r.Folder().c_str(), r.Name().c_str());
      return 0;
    }
    r.SetFlags(uint16_t(r.Flags() | LOGFLAG_READ));
    if (table.UPDATERECORD(&r) != 1) return 4;
    table.CLOSE();
    return 0;
  }
  return 2;
}
