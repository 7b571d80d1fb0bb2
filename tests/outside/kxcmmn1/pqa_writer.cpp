// Rewrites an attachment list over and over until it is killed, reporting
// each finished write on standard output, so a test can kill it mid-write.
//   pqa_writer <list file>
#include "kxcmmn1.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  CQPQA list(argv[1]);
  // A big note makes every write long enough to be cut by the kill.
  const std::string note(60000, 'n');
  for (unsigned long i = 0;; ++i) {
    std::string name = "/data/doc" + std::to_string(i % 7) + ".txt";
    if (!list.ADDATTACHMENT(int(i % 40) + 1, name.c_str(), 0, 0) || !list.SETNOTE(note.c_str())) return 1;
    std::printf("%lu\n", i);
    std::fflush(stdout);
  }
}
