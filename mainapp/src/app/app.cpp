// The application object and the program's shared routines.
#include "mainapp.h"

#include <cstdarg>

#include "kxcmmn1.h"
#include "kxstp1.h"

BEGIN_MESSAGE_MAP(CMainApp, CWinApp)
END_MESSAGE_MAP()

CMainApp::CMainApp() : profile(new CQSETUPPROFILE) {}

CMainApp::~CMainApp() { delete profile; }

BOOL CMainApp::InitInstance() { return FALSE; }
int CMainApp::ExitInstance() { return CWinApp::ExitInstance(); }
BOOL CMainApp::OnIdle(LONG count) { return CWinApp::OnIdle(count); }
BOOL CMainApp::PreTranslateMessage(MSG* msg) { return CWinApp::PreTranslateMessage(msg); }
CView* CMainApp::ShowPane(int) { return nullptr; }
void CMainApp::UpdateTitle() {}
void CMainApp::PostCounterRefresh() {}
int CMainApp::IsVoiceMode() { return (int)profile->GETPROFILE(ENUM_VOICEMODE); }
void CMainApp::ShowMessage(UINT) {}
void CMainApp::OnAppAbout() {}
void CMainApp::OnPaneGeneral() {}
void CMainApp::OnPaneSend() {}
void CMainApp::OnPaneReceive() {}
void CMainApp::OnPaneHost() {}
void CMainApp::OnPaneTransfer() {}

CMainApp* PqMainApp() { return dynamic_cast<CMainApp*>(AfxGetApp()); }

void Trace(const char*, ...) {}

int ExecProgram(const char* program, const char* arguments, int showCommand, HINSTANCE*) {
  return (int)KXWINEXEC(program, -1, arguments, (UINT)showCommand, 1) == 0 ? 0 : 1;
}

int ExecSuiteProgram(int longItem, const char* arguments, int showCommand, int flag) {
  return (int)KXWINEXEC(nullptr, longItem, arguments, (UINT)showCommand, flag);
}

int ExecSuiteProgram(int longItem, const std::vector<std::string>& arguments, int showCommand, int flag) {
  return (int)KXWINEXEC(nullptr, longItem, arguments, (UINT)showCommand, flag);
}

long WriteShellOpenCommand(const char*, const char*) { return 0; }
int RunWizard(int) { return 2; }
