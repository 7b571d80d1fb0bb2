// The main program: its one application object, which lives in main so
// that it goes before the platform's own objects do.
#include "mainapp.h"

int main(int argc, char** argv) {
  CMainApp app;
  return PelquinAfxMain(argc, argv);
}
