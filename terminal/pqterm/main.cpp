// The data terminal: its one application object, which lives in main so
// that it goes before the platform's own objects do.
#include "termapp.h"

int main(int argc, char** argv) {
  CTermApp app;
  return PelquinAfxMain(argc, argv);
}
