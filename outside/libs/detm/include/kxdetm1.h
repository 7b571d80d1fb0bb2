// The modem detection library (KXDETM1.DLL, libkxdetm1.so).  Every entry
// works on a modem configuration block (MODEMINFOSTRUCT, 1144 bytes).
//
//   InitDetectDLL()                  non-zero: ready (call before the others)
//   InitConfigInfo(block, mode)      mode 0: the stored configuration (the
//                                    modem items of the setup profile, and
//                                    the fields no item holds from the
//                                    suite folder's "MODEM.CFG"); mode 1: an
//                                    empty block for detection to complete
//   DoModemDetection(owner, port, block)
//                                    probes the modem on the port (ATI,
//                                    AT+FCLASS=?, AT+FTM=?, AT+FRM=?) and
//                                    completes the block; non-zero when the
//                                    modem answered.  A port the line holds
//                                    is borrowed and given back.
//   SaveConfigInfo(block)            stores the block; non-zero when stored
//   DeInitDetectDLL()
#pragma once

#include "windows.h"

struct MODEMINFOSTRUCT;

int InitDetectDLL();
void InitConfigInfo(MODEMINFOSTRUCT* block, int mode);
int DoModemDetection(HWND owner, const char* port, MODEMINFOSTRUCT* block);
int SaveConfigInfo(const MODEMINFOSTRUCT* block);
void DeInitDetectDLL();

// The fax classes a modem lists for AT+FCLASS=? ("0,1,2,2.0", "(0-2)"), as
// the block's class bits: 1 Class 1, 2 Class 2, 4 Class 2.0.
unsigned FaxClassBits(const char* reply);
// The lowest and highest speed in bits per second of a modulation list
// (AT+FTM=? "24,48,72,96,121,145,146"); false when it names none.
bool FaxSpeedRange(const char* reply, unsigned* low, unsigned* high);
