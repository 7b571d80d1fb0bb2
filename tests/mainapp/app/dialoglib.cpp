// The dialog libraries of the tests (send dialog and setup wizard in one):
// each entry and the loading itself leave a line in $PQ_SENDLIB_LOG; the
// send dialog stores a job to be sent at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void Log(const char* what) {
  const char* path = std::getenv("PQ_SENDLIB_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", what);
    std::fclose(f);
  }
}
struct Loaded {
  Loaded() { Log("load"); }
} loaded;
}  // namespace

extern "C" {
int InitSendDlg() {
  Log("init");
  return 1;
}
int DoSendDlgModal(void*, uint8_t* record, int, int, int) {
  Log("send");
  record[52] = 1;  // schedule: at once
  record[53] = 0;
  return 1;
}
int DoRapidsend(void*, uint8_t*, int, int, int rapid) {
  Log(rapid ? "rapid 1" : "rapid 0");
  return 2;
}
void DeInitSendDlg() { Log("deinit"); }
int InitWizardDlg() {
  Log("wizard init");
  return 1;
}
int DoSetupWizard(int param) {
  Log(param == 0 ? "wizard 0" : "wizard other");
  return 1;
}
void DeInitWizardDlg() { Log("wizard deinit"); }
}
