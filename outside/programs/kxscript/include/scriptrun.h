// Scripts the terminal has the script program run (.srp, as the terminal's
// Learn Script writes them): FUNCTION main() ... ENDFUNCTION around
// statements of one line each.  What the program understands:
//   HostOut("text")             the text is sent to the connection
//   WaitForSecs(n)              a pause of n seconds
//   WaitForString("text", n)    a pause of at most n seconds (the program is
//                               not given the received bytes, so the wait
//                               runs out its time)
//   SetBaudRate, SetDataBits, SetParity, SetStopBits
//                               taken and left alone: the line is the
//                               terminal's, set by its connection
// Texts take the escapes \r \n \t \b \q (a quote) and \xHEX (its low byte).
#pragma once

#include <string>
#include <vector>

namespace script {

struct Statement {
  enum Kind { SEND, WAIT } kind = SEND;
  std::string text;    // SEND: the bytes to send
  unsigned long ms = 0;  // WAIT: how long
};

// Reads a script file into its statements; false (and *error says why, with
// the line) when the file cannot be read or a line is not understood.
bool LoadScript(const std::string& path, std::vector<Statement>* out, std::string* error);
// The same over a script's text.
bool ParseScript(const std::string& text, std::vector<Statement>* out, std::string* error);

}  // namespace script
