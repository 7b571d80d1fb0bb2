// The log manager: its one application object lives in main, so that it
// goes before the platform's own objects do.
#include "logmgr.h"

int main(int argc, char** argv) {
  CLogApp app;
  return PelquinAfxMain(argc, argv);
}
