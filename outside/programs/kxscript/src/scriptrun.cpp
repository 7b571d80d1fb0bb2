/*
 * Turns the text of a script into a flat list of SEND and WAIT statements for the caller.
 * LoadScript reads the file under a size limit and hands it to ParseScript, which goes line by
 * line from the main function's opening line to its closing one. Statement1 takes one call apart,
 * with ReadArgs and ReadText reading its arguments. Parsing stops at the first line it can't take,
 * and the error names that line. Statements gathered before it stay in the output, so the caller
 * must go by the return value.
 */
#include "scriptrun.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace script {

namespace {

// The longest wait a script may ask for: a day.
constexpr unsigned long kLongestSeconds = 86400;
constexpr size_t kLongestScript = 1 << 20;

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// One argument: a quoted text with its escapes, or a whole number.
struct Arg {
  bool isText = false;
  std::string text;
  unsigned long number = 0;
};

// On entry at stands on the opening quote; on success it ends just past the closing one. A missing
// closing quote or an unknown escape gives false, and out may then be partly filled.
bool ReadText(const std::string& s, size_t& at, std::string* out) {
  ++at;  // the opening quote
  while (at < s.size() && s[at] != '"') {
    char c = s[at++];
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (at >= s.size()) return false;
    const char e = s[at++];
    switch (e) {
      case 'r': *out += '\r'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'b': *out += '\b'; break;
      case 'q': *out += '"'; break;
      case '\\': *out += '\\'; break;
      case 'x': {
        unsigned v = 0;
        int digits = 0;
        // Up to four hex digits are read but the low byte alone is kept: \x1B and \x011B both give
        // 27.
        while (at < s.size() && digits < 4 && std::isxdigit(static_cast<unsigned char>(s[at]))) {
          v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(s[at])) ? s[at] - '0'
                                                                                 : std::tolower(s[at]) - 'a' + 10);
          ++at;
          ++digits;
        }
        if (!digits) return false;
        *out += char(v & 0xFF);
        break;
      }
      default: return false;
    }
  }
  if (at >= s.size()) return false;
  ++at;  // the closing quote
  return true;
}

bool ReadArgs(const std::string& s, std::vector<Arg>* args) {
  size_t at = 0;
  while (true) {
    while (at < s.size() && s[at] == ' ') ++at;
    // An empty list is allowed. After a comma args already holds something, so a trailing comma is
    // refused here.
    if (at >= s.size()) return args->empty();
    Arg a;
    if (s[at] == '"') {
      a.isText = true;
      if (!ReadText(s, at, &a.text)) return false;
    } else if (std::isdigit(static_cast<unsigned char>(s[at]))) {
      size_t end = at;
      while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
      // At most nine digits are converted, which fits even a 32-bit unsigned long; the rest of a
      // longer run is skipped.
      a.number = std::strtoul(s.substr(at, std::min<size_t>(end - at, 9)).c_str(), nullptr, 10);
      at = end;
    } else {
      return false;
    }
    args->push_back(a);
    while (at < s.size() && s[at] == ' ') ++at;
    if (at >= s.size()) return true;
    if (s[at++] != ',') return false;
  }
}

bool Statement1(const std::string& line, std::vector<Statement>* out) {
  const size_t open = line.find('(');
  // The line must not be empty, as back() needs a character; ParseScript skips blank ones. With
  // ')' last, the '(' stands at least one place before it, so the length size - open - 2 below
  // can't wrap.
  if (open == std::string::npos || line.back() != ')') return false;
  const std::string name = Trim(line.substr(0, open));
  std::vector<Arg> args;
  if (!ReadArgs(line.substr(open + 1, line.size() - open - 2), &args)) return false;
  auto text = [&](size_t i) { return i < args.size() && args[i].isText; };
  auto number = [&](size_t i) { return i < args.size() && !args[i].isText; };
  Statement st;
  if (name == "HostOut" && args.size() == 1 && text(0)) {
    st.kind = Statement::SEND;
    st.text = args[0].text;
  } else if (name == "WaitForSecs" && args.size() == 1 && number(0)) {
    st.kind = Statement::WAIT;
    // Capped before multiplying: 86400 seconds become 86400000 ms, which still fits 32 bits.
    st.ms = std::min(args[0].number, kLongestSeconds) * 1000;
  } else if (name == "WaitForString" && args.size() == 2 && text(0) && number(1)) {
    st.kind = Statement::WAIT;
    st.ms = std::min(args[1].number, kLongestSeconds) * 1000;
  } else if ((name == "SetBaudRate" || name == "SetDataBits") && args.size() == 1 && number(0)) {
    // The line settings are checked for their form and then dropped: true, with no statement
    // added.
    return true;
  } else if ((name == "SetParity" || name == "SetStopBits") && args.size() == 1 && text(0)) {
    return true;
  } else {
    return false;
  }
  out->push_back(st);
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<Statement>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool inMain = false, ended = false;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || ended) continue;
    // The first line that isn't blank must open main, and ENDFUNCTION ends the reading, so
    // whatever follows it is ignored. The assignments inside the conditions move the state on and
    // give the result at once.
    const bool ok = !inMain ? (inMain = line == "FUNCTION main()")
                  : line == "ENDFUNCTION" ? (ended = true)
                                          : Statement1(line, out);
    if (!ok) {
      if (error) *error = "line " + std::to_string(number) + ": " + line.substr(0, 80);
      return false;
    }
  }
  if (!inMain) {
    if (error) *error = "no FUNCTION main()";
    return false;
  }
  return true;
}

bool LoadScript(const std::string& path, std::vector<Statement>* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  // One byte more than the limit is asked for, so that a file of exactly 1048576 bytes passes and
  // a longer one shows itself without being read whole.
  std::string text(kLongestScript + 1, '\0');
  f.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(f.gcount()));
  if (text.size() > kLongestScript) {
    if (error) *error = "script too long";
    return false;
  }
  return ParseScript(text, out, error);
}

}  // namespace script
