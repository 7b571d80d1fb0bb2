// Appends one line to the file $PQ_RECORD_FILE: the name it was started by,
// then each argument, separated by '|'.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* out = std::getenv("PQ_RECORD_FILE");
  if (!out) return 1;
  FILE* f = std::fopen(out, "a");
  if (!f) return 1;
  const char* name = std::strrchr(argv[0], '/');
  std::fputs(name ? name + 1 : argv[0], f);
  for (int i = 1; i < argc; ++i) std::fprintf(f, "|%s", argv[i]);
  std::fputc('\n', f);
  std::fclose(f);
  return 0;
}
