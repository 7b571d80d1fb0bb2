// The message pump of the modem waits, kept behind one function so the
// waits run before and after the windows layer has its message queue.
#pragma once

// Serves at most one pending window message.  False when the message was
// WM_QUIT: it has been posted again for the program's own loop, and the wait
// should end.
bool ModemPumpOneMessage();
