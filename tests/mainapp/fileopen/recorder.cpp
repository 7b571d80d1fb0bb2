// Writes the name it was started under and its arguments, one a line, to the
// file that FILEOPEN_RECORD names (through a temporary file, so a reader
// never sees half of it).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("FILEOPEN_RECORD");
  if (!out || !*out) return 1;
  std::string name = argv[0];
  size_t slash = name.find_last_of('/');
  std::string text = (slash == std::string::npos ? name : name.substr(slash + 1)) + "\n";
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
  std::string temp = std::string(out) + ".part";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return 1;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return std::rename(temp.c_str(), out) == 0 ? 0 : 1;
}
