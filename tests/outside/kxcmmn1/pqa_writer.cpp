// Crashes in the middle of writing an attachment list: files may grow to
// `limit` bytes only, and the signal for a file grown past it ends the
// program at once, part way through the write.
//   pqa_writer <list file> <limit>
#include "kxcmmn1.h"

#include <sys/resource.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  CQPQA list(argv[1]);
  rlimit lim{};
  getrlimit(RLIMIT_FSIZE, &lim);
  lim.rlim_cur = rlim_t(std::strtoul(argv[2], nullptr, 10));
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 3;
  const std::string note(60000, 'n');
  list.SETNOTE(note.c_str());
  return 0;  // not reached while the limit holds
}
