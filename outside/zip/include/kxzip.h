// The zip library KXZIP1.DLL (libkxzip1.so, entry "dzip") and the unzip
// library KXUNZIP1.DLL (libkxunzip1.so, entry "dunzip"), over libzip.  Each
// takes one command block and answers 0 when the command succeeded.
//
// The blocks are used within one program only; their pointer fields are
// pointer-sized and come in the order the callers fill them.
#pragma once

#include <cstdint>

extern "C" {

// Progress: (0, percent, 0) -> nonzero asks the library to stop.
typedef uint16_t (*KXZIPPROGRESSPROC)(uint32_t, uint32_t, uint32_t);
// A failure's text, with the caller's value.
typedef void (*KXZIPMESSAGEPROC)(uintptr_t user, const char* text);

enum : uint16_t { KXZIP_ADD = 3, KXZIP_CREATE = 4, KXUNZIP_EXTRACT = 8 };

struct KXZIPBLOCK {
  uint16_t size;       // sizeof(KXZIPBLOCK)
  uint16_t function;   // KXZIP_ADD or KXZIP_CREATE
  const char* archive;
  const char* file;    // full path of the file to add; it goes in under its bare name
  KXZIPPROGRESSPROC progress;
  uint16_t value28;    // 1
  uint16_t value32;    // 5
  uint16_t reserved2;
  uint16_t removeFile; // 1: the file is deleted once the archive closed without error
  uint16_t reserved1;
  uint16_t value92;    // 1
  KXZIPMESSAGEPROC message;
  uintptr_t messageUser;
  uint16_t value110;   // 2
};

struct KXUNZIPBLOCK {
  uint16_t size;       // sizeof(KXUNZIPBLOCK)
  uint16_t function;   // KXUNZIP_EXTRACT
  const char* archive;
  uint8_t* area;       // 168 bytes of the caller's, zero-filled
  const char* file;    // the member to extract, without directories
  const char* directory;  // where it goes
  uint16_t reserved3;
  uint16_t reserved2;
  uint16_t reserved1;
  KXZIPPROGRESSPROC progress;
  uint16_t value60;    // 1
  KXZIPMESSAGEPROC message;
  uintptr_t messageUser;
  uint16_t value78;    // 2
};

// Answers: 0 done; 1 bad block; 2 the file or archive cannot be read; 3 the
// archive cannot be written; 4 no such member; 5 damaged data (CRC);
// 6 stopped by the progress callback.
int dzip(KXZIPBLOCK* block);
int dunzip(KXUNZIPBLOCK* block);
typedef int (*KXDZIPPROC)(KXZIPBLOCK*);
typedef int (*KXDUNZIPPROC)(KXUNZIPBLOCK*);

}  // extern "C"
