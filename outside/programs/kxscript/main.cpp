// The script program.
#include "pqmessages.h"
#include "scriptprog.h"

// A second start ends at once with 0 when the script window already exists.
int main(int, char**) {
  if (FindWindow(nullptr, PQ_SCRIPT_TITLE)) return 0;
  script::Program program;
  if (!program.Create()) return 1;
  return PelquinRunMessageLoop(nullptr, nullptr, nullptr, nullptr);
}
