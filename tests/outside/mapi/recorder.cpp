// A mail transport for the tests: writes its arguments (one a line) to
// <folder>/argv and its standard input to <folder>/message, then ends with
// the code of a "--exit N" argument (0 without one).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string folder = argv[1];
  int code = 0;
  FILE* a = std::fopen((folder + "/argv").c_str(), "w");
  for (int i = 0; i < argc && a; ++i) {
    std::fprintf(a, "%s\n", argv[i]);
    if (!std::strcmp(argv[i], "--exit") && i + 1 < argc) code = std::atoi(argv[i + 1]);
  }
  if (a) std::fclose(a);
  FILE* m = std::fopen((folder + "/message").c_str(), "wb");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
    if (m) std::fwrite(buf, 1, n, m);
  if (m) std::fclose(m);
  return code;
}
