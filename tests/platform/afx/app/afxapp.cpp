// A program of the class library for the start-up tests: it reports what
// its application object was given, and with "run" runs its message loop
// until its main frame, closed at the first idle time, is gone.
#include <cstdio>
#include <cstring>

#include "afxwin.h"

class CProbeApp : public CWinApp {
 public:
  bool running = false;
  int idles = 0;
  BOOL InitInstance() override {
    std::printf("show=%d\ncmd=[%s]\nexe=%s\n", m_nCmdShow, m_lpCmdLine, m_pszExeName);
    running = std::strcmp(m_lpCmdLine, "run") == 0;
    if (!running) return FALSE;
    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, "Probe", WS_OVERLAPPEDWINDOW)) return FALSE;
    m_pMainWnd = frame;
    frame->ShowWindow(m_nCmdShow);
    return TRUE;
  }
  BOOL OnIdle(LONG lCount) override {
    // The first idle time closes the main frame, which ends the loop.
    if (lCount == 0 && idles++ == 0 && m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
    return CWinApp::OnIdle(lCount);
  }
  int ExitInstance() override {
    int r = CWinApp::ExitInstance();
    std::printf("exit idles=%s\n", idles > 0 ? "yes" : "no");
    std::fflush(stdout);
    return running ? r : 3;
  }
};

CProbeApp theApp;

int main(int argc, char** argv) { return PelquinAfxMain(argc, argv); }
