// Writes its arguments, each ended by a zero byte, to the file named by the
// environment variable KXCMMN1_PROBE_OUT, so that a test sees exactly what a
// started program received.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("KXCMMN1_PROBE_OUT");
  if (!out) return 1;
  std::string tmp = std::string(out) + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return 1;
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, f);
  std::fclose(f);
  return std::rename(tmp.c_str(), out) == 0 ? 0 : 1;  // all or nothing for the reader
}
