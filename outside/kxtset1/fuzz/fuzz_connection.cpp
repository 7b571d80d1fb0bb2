// A connection file on any input: it loads into the record within bounds;
// now and then it is saved to a second file, which loads back to the same
// record.
#include "kxtset1.h"
#include "scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

const std::string& SuiteFolder() {
  static const std::string folder = [] {
    const std::string home = fuzzscratch::Folder() + "/home";
    setenv("PELQUIN_HOME", home.c_str(), 1);
    setenv("PELQUIN_SESSION", (fuzzscratch::Folder() + "/session").c_str(), 1);
    const std::string data = home + "/data";
    for (const std::string& d : {home, data, home + "/config"}) mkdir(d.c_str(), 0700);
    return data;
  }();
  return folder;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every text field ends inside its room, every number within its bounds.
void CheckRecord(const CQTERMSETTINGS& s) {
  const unsigned char* r = s.RECORD();
  const struct {
    size_t at, size;
  } texts[] = {{termset::NameAt, termset::NameSize},     {termset::ScriptAt, termset::ScriptSize},
               {termset::ParityAt, termset::ParitySize}, {termset::ConfigAt, termset::ConfigSize},
               {termset::NumberAt, termset::NumberSize}, {termset::UserAt, termset::UserSize},
               {termset::PasswordAt, termset::PasswordSize}, {termset::InitAt, termset::InitSize},
               {termset::IconAt, termset::IconSize}};
  for (const auto& t : texts) Check(std::memchr(r + t.at, 0, t.size) != nullptr);
  for (size_t i = 0; i < termset::StepCount; ++i) {
    const size_t at = termset::StepsAt + i * termset::StepSize;
    Check(std::memchr(r + at + termset::StepTextAt, 0, termset::StepTextSize) != nullptr);
    Check(s.Get16(at) >= 0 && s.Get16(at) <= 5);
  }
  Check(s.Get32(termset::SpeedAt) > 0 && s.Get32(termset::SpeedAt) <= 4000000);
  Check(r[termset::DataBitsAt] >= 5 && r[termset::DataBitsAt] <= 8);
  Check(s.Get16(termset::FlowAt) >= 0 && s.Get16(termset::FlowAt) <= 2);
  for (const auto& k : s.keys) Check(k.kind >= 0 && k.kind <= 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = SuiteFolder();
  const std::string file = fuzzscratch::WriteInput(folder + "/fuzz.pqc", data, size);
  CQTERMSETTINGS s(file.c_str());
  Check(s.LOAD() == 1);
  CheckRecord(s);
  (void)s.FROMOUTSIDE();
  char name[260];
  for (int n = 0; s.GETSETTINGS(n, name) && n < 4; ++n) Check(std::strlen(name) < sizeof name);
  // Saving writes every key through an atomic replace: only some inputs.
  if (size < 2 || data[size - 1] % 16 != 0) return 0;
  const std::string again = folder + "/again.pqc";
  std::remove(again.c_str());
  s.SetText(termset::PathAt, termset::PathSize, again.c_str());
  if (!s.SAVE()) return 0;
  CQTERMSETTINGS back(again.c_str());
  Check(back.LOAD() == 1);
  // Keys of no kind are not kept; the rest of the record comes back as it was.
  const size_t keys = termset::KeysAt, keysEnd = termset::KeysAt + termset::KeySize * termset::KeyCount;
  Check(std::memcmp(s.RECORD(), back.RECORD(), keys) == 0);
  Check(std::memcmp(s.RECORD() + keysEnd, back.RECORD() + keysEnd, termset::Size - keysEnd) == 0);
  for (size_t i = 0; i < termset::KeyCount; ++i) {
    if (!s.keys[i].kind) continue;
    Check(s.keys[i].label == back.keys[i].label && s.keys[i].kind == back.keys[i].kind &&
          s.keys[i].command == back.keys[i].command && s.keys[i].text == back.keys[i].text);
  }
  Check(s.loginConfirmed == back.loginConfirmed);
  return 0;
}
