// The main program: its one application object.
#include "mainapp.h"

static CMainApp theApp;

int main(int argc, char** argv) { return PelquinAfxMain(argc, argv); }
