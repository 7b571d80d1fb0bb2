// Another program on the log table: stores one record in the folder named
// on its command line, naming the log manager's relay window as the window
// told of the change.
#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "pqmessages.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char path[MAX_PATH] = {};
  MAKEDBFPATH(2, path);
  LOGDBF table(path, 3);
  table.SETPOSTBACK(FindWindow(nullptr, PQ_LOG_TITLE));
  if (table.OPEN() != 1) return 3;
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFolder(argv[1]);
  int ok = table.CREATERECORD(&r);
  table.CLOSE();
  return ok == 1 ? 0 : 4;
}
