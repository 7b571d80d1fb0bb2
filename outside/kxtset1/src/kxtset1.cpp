#include "kxtset1.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "kxstp1_secret.h"
#include "win/bytes.h"
#include "windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A text read from a file, cut to its room; blanks the cut leaves at the
// end go too, since the file gives a value back without them.
std::string Fitted(std::string text, size_t size) {
  if (size && text.size() >= size) {
    text.resize(size - 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  }
  return text;
}

std::string SuiteFolder() {
  CQSETUPPROFILE profile;
  char folder[260] = "";
  profile.GETPROFILE(ELONG_HOMEDIR, folder, sizeof folder);
  return folder;
}

// A key's text, at most size - 1 characters.  A line break inside it (a
// damaged file) ends it: a profile value cannot be written with one.
std::string ReadKey(const char* section, const char* key, const char* def, const std::string& file) {
  char buf[512] = "";
  GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
  buf[std::strcspn(buf, "\r\n")] = 0;
  return buf;
}

// A whole number between lo and hi; one outside is brought to the nearer
// end when `clamp`, else (and for text that is no number) def.
int ReadBounded(const char* section, const char* key, int def, int lo, int hi, const std::string& file,
                bool clamp = false) {
  const std::string text = ReadKey(section, key, "", file);
  if (text.empty()) return def;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end || end == text.c_str()) return def;
  if (v < lo || v > hi) return clamp ? int(std::clamp<long>(v, lo, hi)) : def;
  return int(v);
}

// Whether the section holds any key: without one every key reads as its
// default, so one look can stand for a read per key (each of which searches
// the folder for the name when the file is missing).
bool SectionHasKeys(const char* section, const std::string& file) {
  char names[4] = "";
  return GetPrivateProfileString(section, nullptr, "", names, sizeof names, file.c_str()) > 0;
}

bool WriteKey(const char* section, const char* key, const std::string& value, const std::string& file) {
  return WritePrivateProfileString(section, key, value.c_str(), file.c_str()) != FALSE;
}
bool WriteInt(const char* section, const char* key, long value, const std::string& file) {
  return WriteKey(section, key, std::to_string(value), file);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

struct ConfigKey {
  const char* key;
  size_t at;
  int def, lo, hi;
  bool clamp = false;  // a number outside its bounds takes the nearer end
};
// Keys of a configuration section, their fields, defaults and bounds.  A
// blink period of 0 would be a timer without pause.
constexpr ConfigKey kConfigKeys[] = {
    {"Type", termcfg::TypeAt, 0, 0, 4},
    {"AutoFont", termcfg::AutoFontAt, 1, 0, 1},
    {"DestructiveBackSpace", termcfg::DestructiveBackSpaceAt, 1, 0, 1},
    {"LineWrap", termcfg::LineWrapAt, 1, 0, 1},
    {"BackWrap", termcfg::BackWrapAt, 1, 0, 1},
    {"CRLFIn", termcfg::CRLFInAt, 0, 0, 1},
    {"CRLFOut", termcfg::CRLFOutAt, 0, 0, 1},
    {"LocalEcho", termcfg::LocalEchoAt, 0, 0, 1},
    {"StripHighBit", termcfg::StripHighBitAt, 0, 0, 1},
    {"BlinkRate", termcfg::BlinkRateAt, 500, 1, 10000, true},
    {"CursorWidth", termcfg::CursorWidthAt, 2, 1, 64, true},
    {"TextColorOut", termcfg::TextColorOutAt, 7, 0, 15, true},
    {"TextColorIn", termcfg::TextColorInAt, 7, 0, 15, true},
    {"BackGroundColor", termcfg::BackGroundColorAt, 0, 0, 15, true},
    {"FontSize", termcfg::FontSizeAt, 10, 1, 200, true},
    {"Rows", termcfg::RowsAt, 25, termcfg::MinRows, termcfg::MaxRows, true},
    {"Cols", termcfg::ColsAt, 80, termcfg::MinCols, termcfg::MaxCols, true},
};

}  // namespace

std::string TermConfigPath() {
  CQSETUPPROFILE profile;
  char name[260] = "";
  profile.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(50), name, sizeof name);
  if (!name[0]) std::strcpy(name, "TERMCFG.INI");
  return JOINPATH(SuiteFolder().c_str(), name);
}

// ---- terminal configuration ----

CQTERMCONFIG::CQTERMCONFIG() {
  std::memset(rec_, 0, sizeof rec_);
  SetPath(TermConfigPath().c_str());
  SetName("Default");
  Defaults();
}

void CQTERMCONFIG::Defaults() {
  for (const ConfigKey& k : kConfigKeys) Set(k.at, k.def);
  le::SetText(rec_, termcfg::FontNameAt, termcfg::FontNameSize, "FixedSys");
}

int CQTERMCONFIG::Get(size_t at) const { return le::GetI16(rec_, at); }
void CQTERMCONFIG::Set(size_t at, int value) { le::Put16(rec_, at, uint16_t(value)); }
std::string CQTERMCONFIG::Name() const { return le::GetText(rec_, termcfg::NameAt, termcfg::NameSize); }
void CQTERMCONFIG::SetName(const char* name) { le::SetText(rec_, termcfg::NameAt, termcfg::NameSize, name); }
std::string CQTERMCONFIG::Path() const { return le::GetText(rec_, termcfg::PathAt, termcfg::PathSize); }
void CQTERMCONFIG::SetPath(const char* path) { le::SetText(rec_, termcfg::PathAt, termcfg::PathSize, path); }
std::string CQTERMCONFIG::FontName() const {
  return le::GetText(rec_, termcfg::FontNameAt, termcfg::FontNameSize);
}

int CQTERMCONFIG::LOAD() {
  std::string name = Name();
  if (name.empty()) {
    name = "Default";
    SetName(name.c_str());
  }
  const std::string file = Path();
  const bool any = SectionHasKeys(name.c_str(), file);
  for (const ConfigKey& k : kConfigKeys)
    Set(k.at, any ? ReadBounded(name.c_str(), k.key, k.def, k.lo, k.hi, file, k.clamp) : k.def);
  const std::string font = any ? ReadKey(name.c_str(), "FontName", "FixedSys", file) : "FixedSys";
  le::SetText(rec_, termcfg::FontNameAt, termcfg::FontNameSize, font.c_str());
  return 1;
}

int CQTERMCONFIG::SAVE() {
  const std::string name = Name();
  const std::string file = Path();
  if (name.empty() || file.empty()) return 0;
  int i = 0;
  bool ok = true;
  for (;; ++i) {
    const std::string key = "Config" + std::to_string(i);
    const std::string listed = ReadKey("Config", key.c_str(), "", file);
    if (listed.empty()) {
      ok = WriteKey("Config", key.c_str(), name, file);
      break;
    }
    if (EqualNoCase(listed, name)) break;
  }
  Set(termcfg::PositionAt, i);
  for (const ConfigKey& k : kConfigKeys) ok = WriteInt(name.c_str(), k.key, Get(k.at), file) && ok;
  ok = WriteKey(name.c_str(), "FontName", FontName(), file) && ok;
  return ok ? 1 : 0;
}

// ---- connection ----

CQTERMSETTINGS::CQTERMSETTINGS(const char* fileName) {
  std::memset(rec_, 0, sizeof rec_);
  if (fileName && *fileName) {
    const std::string path =
        fileName[0] == '/' ? std::string(fileName) : JOINPATH(SuiteFolder().c_str(), STRIPFILEPATH(fileName));
    SetText(termset::PathAt, termset::PathSize, path.c_str());
  }
  Defaults();
}

void CQTERMSETTINGS::Defaults() {
  const std::string path = Path();
  std::memset(rec_, 0, sizeof rec_);
  SetText(termset::PathAt, termset::PathSize, path.c_str());
  Set32(termset::SpeedAt, 19200);
  rec_[termset::DataBitsAt] = 8;
  rec_[termset::StopBitsAt] = 1;
  SetText(termset::ParityAt, termset::ParitySize, "None");
  Set16(termset::FlowAt, 1);
  Set16(termset::LastResultAt, 15);
  SetText(termset::ConfigAt, termset::ConfigSize, "Default");
  rec_[termset::DialMethodAt] = '0';
  Set16(termset::AutoDialAt, 1);
  Set16(termset::InactivityAt, 1);
  for (auto& k : keys) k = CQCOMMANDKEY{};
  loginConfirmed = 0;
}

int CQTERMSETTINGS::Get16(size_t at) const { return le::GetI16(rec_, at); }
void CQTERMSETTINGS::Set16(size_t at, int value) { le::Put16(rec_, at, uint16_t(value)); }
long CQTERMSETTINGS::Get32(size_t at) const { return le::GetI32(rec_, at); }
void CQTERMSETTINGS::Set32(size_t at, long value) { le::Put32(rec_, at, uint32_t(value)); }
std::string CQTERMSETTINGS::Text(size_t at, size_t size) const { return le::GetText(rec_, at, size); }
bool CQTERMSETTINGS::SetText(size_t at, size_t size, const char* text) { return le::SetText(rec_, at, size, text); }

bool CQTERMSETTINGS::FROMOUTSIDE() const {
  const std::string path = Path();
  if (path.empty()) return false;
  std::error_code ec;
  const auto folder = std::filesystem::weakly_canonical(SuiteFolder(), ec);
  const auto file = std::filesystem::weakly_canonical(path, ec).parent_path();
  return file != folder;
}

int CQTERMSETTINGS::LOAD(int) {
  Defaults();
  const std::string file = Path();
  if (file.empty()) return 0;
  if (!std::filesystem::exists(file)) {
    // The default connection is made from the defaults the first time it
    // is wanted, so a fresh suite folder lists one connection to start from.
    const std::filesystem::path p(file);
    std::error_code ec;
    if (!EqualNoCase(p.filename().string(), "DEFAULT.PQC") ||
        std::filesystem::weakly_canonical(p.parent_path(), ec) !=
            std::filesystem::weakly_canonical(SuiteFolder(), ec))
      return 0;
    SetText(termset::NameAt, termset::NameSize, "Default");
    return SAVE(1);
  }
  const char* f = file.c_str();
  auto text = [&](const char* section, const char* key, size_t at, size_t size, const char* def) {
    SetText(at, size, Fitted(ReadKey(section, key, def, file), size).c_str());
  };
  text("Connection", "Description", termset::NameAt, termset::NameSize, "");
  text("Connection", "Number", termset::NumberAt, termset::NumberSize, "");
  text("Connection", "Terminal", termset::ConfigAt, termset::ConfigSize, "Default");
  text("Connection", "Icon", termset::IconAt, termset::IconSize, "");
  text("Connection", "Script", termset::ScriptAt, termset::ScriptSize, "");
  const std::string method = ReadKey("Connection", "DialMethod", "0", file);
  const char m = method.empty() ? '0' : method[0];
  rec_[termset::DialMethodAt] = uint8_t(((m >= '0' && m <= '9') || (m >= 'A' && m <= 'E')) ? m : '0');
  Set16(termset::ProtocolAt, ReadBounded("Connection", "Protocol", 0, 0, 9, f));
  Set16(termset::IconIndexAt, ReadBounded("Connection", "IconIndex", 0, 0, 32767, f));
  Set16(termset::RunScriptAt, ReadBounded("Connection", "RunScript", 0, 0, 1, f));
  Set16(termset::AutoDialAt, ReadBounded("Connection", "AutoDial", 1, 0, 1, f));

  text("Login", "Name", termset::UserAt, termset::UserSize, "");
  loginConfirmed = ReadBounded("Login", "Confirmed", 0, 0, 1, f);
  // The password lies in the file only sealed; anything else is not taken.
  const std::string sealed = ReadKey("Login", "Password", "", file);
  char plain[termset::PasswordSize] = "";
  if (!sealed.empty() && GETSECRET(sealed.c_str(), plain, sizeof plain))
    SetText(termset::PasswordAt, termset::PasswordSize, plain);
  WIPESECRET(plain, sizeof plain);
  for (size_t i = 0; i < termset::StepCount; ++i) {
    const std::string section = "Step" + std::to_string(i);
    const size_t at = termset::StepsAt + i * termset::StepSize;
    Set16(at, ReadBounded(section.c_str(), "Action", 0, 0, 5, f));
    SetText(at + termset::StepTextAt, termset::StepTextSize,
            Fitted(ReadKey(section.c_str(), "Text", "", file), termset::StepTextSize).c_str());
    le::Put16(rec_, at + termset::StepSecondsAt, uint16_t(ReadBounded(section.c_str(), "Seconds", 0, 0, 65535, f)));
  }

  const std::string baud = ReadKey("Settings", "BaudRate", "19200", file);
  const long speed = std::atol(baud.c_str());
  Set32(termset::SpeedAt, speed > 0 && speed <= 4000000 ? speed : 19200);
  rec_[termset::DataBitsAt] = uint8_t(ReadBounded("Settings", "Bits", 8, 5, 8, f));
  rec_[termset::StopBitsAt] = uint8_t(ReadBounded("Settings", "StopBits", 1, 1, 3, f));
  std::string parity = ReadKey("Settings", "Parity", "None", file);
  static const char* const kParities[] = {"None", "Odd", "Even", "Mark", "Space"};
  std::string chosen = "None";
  for (const char* p : kParities)
    if (!parity.empty() && (parity[0] == p[0] || parity[0] == p[0] + 32)) chosen = p;
  SetText(termset::ParityAt, termset::ParitySize, chosen.c_str());
  Set16(termset::FlowAt, ReadBounded("Settings", "Flow", 1, 0, 2, f));

  text("Modem", "Init", termset::InitAt, termset::InitSize, "");
  Set16(termset::V42bisAt, ReadBounded("Modem", "V42bis", 0, 0, 3, f));
  Set16(termset::ProtocolTypeAt, ReadBounded("Modem", "Protocol", 0, 0, 3, f));
  Set16(termset::Mnp5At, ReadBounded("Modem", "MNP5", 0, 0, 1, f));
  Set16(termset::InactivityAt, ReadBounded("Modem", "Inactivity", 1, -32768, 32767, f));

  for (size_t i = 0; i < termset::KeyCount; ++i) {
    const std::string key = "Key" + std::to_string(i);
    const std::string line = ReadKey("Keys", key.c_str(), "", file);
    CQCOMMANDKEY k;
    // label,kind,command,text: the text keeps any commas of its own.
    const size_t a = line.find(',');
    const size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    const size_t c = b == std::string::npos ? b : line.find(',', b + 1);
    if (c != std::string::npos) {
      k.label = line.substr(0, a);
      k.kind = std::clamp(std::atoi(line.substr(a + 1, b - a - 1).c_str()), 0, 5);
      k.command = std::atoi(line.substr(b + 1, c - b - 1).c_str());
      k.text = line.substr(c + 1);
    }
    keys[i] = k;
    uint8_t* entry = rec_ + termset::KeysAt + i * termset::KeySize;
    le::SetText(entry, 0, 16, k.label.c_str());
    entry[16] = uint8_t(k.kind);
    le::Put16(entry, 17, uint16_t(k.command));
  }
  return 1;
}

int CQTERMSETTINGS::SAVE(int) {
  const std::string file = Path();
  if (file.empty()) return 0;
  auto text = [&](const char* section, const char* key, size_t at, size_t size) {
    WriteKey(section, key, Text(at, size), file);
  };
  text("Connection", "Description", termset::NameAt, termset::NameSize);
  text("Connection", "Number", termset::NumberAt, termset::NumberSize);
  text("Connection", "Terminal", termset::ConfigAt, termset::ConfigSize);
  text("Connection", "Icon", termset::IconAt, termset::IconSize);
  text("Connection", "Script", termset::ScriptAt, termset::ScriptSize);
  WriteKey("Connection", "DialMethod", std::string(1, char(rec_[termset::DialMethodAt] ? rec_[termset::DialMethodAt] : '0')), file);
  WriteInt("Connection", "Protocol", Get16(termset::ProtocolAt), file);
  WriteInt("Connection", "IconIndex", Get16(termset::IconIndexAt), file);
  WriteInt("Connection", "RunScript", Get16(termset::RunScriptAt), file);
  WriteInt("Connection", "AutoDial", Get16(termset::AutoDialAt), file);

  text("Login", "Name", termset::UserAt, termset::UserSize);
  WriteInt("Login", "Confirmed", loginConfirmed, file);
  const std::string plain = Text(termset::PasswordAt, termset::PasswordSize);
  char sealed[termset::PasswordSize * 2 + 64] = "";
  if (!plain.empty() && !SEALSECRET(plain.c_str(), sealed, sizeof sealed)) return 0;
  WriteKey("Login", "Password", sealed, file);
  for (size_t i = 0; i < termset::StepCount; ++i) {
    const std::string section = "Step" + std::to_string(i);
    const size_t at = termset::StepsAt + i * termset::StepSize;
    WriteInt(section.c_str(), "Action", Get16(at), file);
    WriteKey(section.c_str(), "Text", Text(at + termset::StepTextAt, termset::StepTextSize), file);
    WriteInt(section.c_str(), "Seconds", le::Get16(rec_, at + termset::StepSecondsAt), file);
  }

  WriteInt("Settings", "BaudRate", Get32(termset::SpeedAt), file);
  WriteKey("Settings", "Parity", Text(termset::ParityAt, termset::ParitySize), file);
  WriteInt("Settings", "Bits", rec_[termset::DataBitsAt], file);
  WriteInt("Settings", "StopBits", rec_[termset::StopBitsAt], file);
  WriteInt("Settings", "Flow", Get16(termset::FlowAt), file);

  text("Modem", "Init", termset::InitAt, termset::InitSize);
  WriteInt("Modem", "V42bis", Get16(termset::V42bisAt), file);
  WriteInt("Modem", "Protocol", Get16(termset::ProtocolTypeAt), file);
  WriteInt("Modem", "MNP5", Get16(termset::Mnp5At), file);
  WriteInt("Modem", "Inactivity", Get16(termset::InactivityAt), file);

  for (size_t i = 0; i < termset::KeyCount; ++i) {
    const CQCOMMANDKEY& k = keys[i];
    const std::string key = "Key" + std::to_string(i);
    WriteKey("Keys", key.c_str(),
             k.kind ? k.label + "," + std::to_string(k.kind) + "," + std::to_string(k.command) + "," + k.text : "",
             file);
  }
  return 1;
}

int CQTERMSETTINGS::GETSETTINGS(int n, char* name) {
  if (name) name[0] = 0;
  if (n < 0) return 0;
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(SuiteFolder(), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string file = entry.path().filename().string();
    if (file.size() > 4 && EqualNoCase(file.substr(file.size() - 4), ".PQC")) names.push_back(file);
  }
  std::sort(names.begin(), names.end());
  if (size_t(n) >= names.size() || names[size_t(n)].size() >= 260) return 0;
  if (name) std::strcpy(name, names[size_t(n)].c_str());
  return 1;
}
