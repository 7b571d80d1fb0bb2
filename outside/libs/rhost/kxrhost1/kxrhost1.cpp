// libkxrhost1.so: the remote-host library's exports by name.
#include "kxrhost1.h"

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, HostSendFax)
  PELQUIN_EXPORT(2, HostSyncLog)
  PELQUIN_EXPORT(3, HostRetrieve)
  PELQUIN_EXPORT(4, HostHangup)
PELQUIN_EXPORTS_END
