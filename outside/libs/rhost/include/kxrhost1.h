// The remote-host library (KXRHOST1.DLL, libkxrhost1.so): how the suite
// reaches a remote host of the suite with the Remote Access settings (number
// long-string item 41, user name short-string item 83, password short-string
// item 84, dialing method numeric item 53).
//
//   HostSendFax()             before a fax of channel "Host" goes out
//   HostSyncLog()             the log manager's Sync: 1 while connected
//   HostRetrieve(name)        the log manager's Retrieve Item, one file
//   HostHangup()              the log manager's Hangup
//
// No remote-host session is run by this library: without a number and a
// user name it answers RHOST_NOTCONFIGURED, with them RHOST_UNAVAILABLE;
// nothing is dialled, nothing is reported as done that was not.
#pragma once

#include "windows.h"

enum : int {
  RHOST_OK = 0,
  RHOST_NOTCONFIGURED = 1,  // the Remote Access settings name no host
  RHOST_UNAVAILABLE = 2,    // a host is named but cannot be reached from here
};

namespace rhost {
// Whether the Remote Access settings name a host (a number and a user name).
bool Configured();
int Status();
}  // namespace rhost

extern "C" {
int HostSendFax();
int HostSyncLog();
int HostRetrieve(const char* name);
int HostHangup();
}
