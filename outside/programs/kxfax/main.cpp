// The fax engine program.
#include "faxengine.h"
#include "pqmessages.h"

int main(int, char**) {
  // One engine per session: the line controller finds it by its title.
  if (FindWindow(nullptr, PQ_FAXENGINE_TITLE)) return 0;
  faxengine::Engine engine;
  if (!engine.Create()) return 1;
  return PelquinRunMessageLoop(nullptr, nullptr, nullptr, nullptr);
}
