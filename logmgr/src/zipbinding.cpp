#include "zipbinding.h"

#include "kxcmmn1.h"
#include "logmgr.h"
#include "percentbar.h"
#include "resource.h"

#include <cstring>
#include <unistd.h>
#include <vector>

WORD g_zipCancel = 0;
HWND g_zipProgressWindow = nullptr;

namespace {
int g_zipCalls = 0;
struct Deferred {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Deferred> g_deferred;
}  // namespace

ZipWork::ZipWork() { ++g_zipCalls; }

ZipWork::~ZipWork() {
  if (--g_zipCalls > 0) return;
  std::vector<Deferred> held;
  held.swap(g_deferred);
  for (const Deferred& d : held)
    if (::IsWindow(d.window)) ::PostMessage(d.window, d.message, d.wParam, d.lParam);
}

bool ZipCallActive() { return g_zipCalls > 0; }

void DeferUntilZipped(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_deferred.push_back(Deferred{window, message, wParam, lParam});
}

BOOL HeldForZipCall(HWND window, WPARAM wParam, LPARAM lParam) {
  if (!ZipCallActive() || lParam != 0) return FALSE;
  DeferUntilZipped(window, WM_COMMAND, wParam, lParam);
  return TRUE;
}

void ZipBinding::Bind() {
  g_zipProgressWindow = nullptr;
  dzip = nullptr;
  dunzip = nullptr;
  message = nullptr;
  messageUser = 0;
  if (KXLOADLIBRARY(&unzipLib, 25, 1) == 0 && unzipLib)
    dunzip = (KXDUNZIPPROC)GetProcAddress(unzipLib, "dunzip");
  if (KXLOADLIBRARY(&zipLib, 24, 1) == 0 && zipLib) dzip = (KXDZIPPROC)GetProcAddress(zipLib, "dzip");
}

void ZipBinding::Release() {
  if (zipLib) FreeLibrary(zipLib);
  if (unzipLib) FreeLibrary(unzipLib);
  zipLib = unzipLib = nullptr;
  dzip = nullptr;
  dunzip = nullptr;
}

void ZipBinding::PrepareBlocks() {
  g_zipCancel = 0;
  zipBlock = KXZIPBLOCK{};
  zipBlock.size = sizeof zipBlock;
  zipBlock.archive = archive;
  zipBlock.progress = ZipProgressCallback;
  zipBlock.value28 = 1;
  zipBlock.value32 = 5;
  zipBlock.value92 = 1;
  zipBlock.message = message;
  zipBlock.messageUser = messageUser;
  zipBlock.value110 = 2;
  std::memset(area, 0, sizeof area);
  unzipBlock = KXUNZIPBLOCK{};
  unzipBlock.size = sizeof unzipBlock;
  unzipBlock.function = KXUNZIP_EXTRACT;
  unzipBlock.archive = archive;
  unzipBlock.area = area;
  unzipBlock.progress = ZipProgressCallback;
  unzipBlock.value60 = 1;
  unzipBlock.message = message;
  unzipBlock.messageUser = messageUser;
  unzipBlock.value78 = 2;
}

static void MissingLibrary(const ZipBinding& b, KXZIPMESSAGEPROC message, uintptr_t user, bool zip) {
  (void)b;
  const char* text = zip ? "The zip library could not be loaded." : "The unzip library could not be loaded.";
  if (message) message(user, text);
}

BOOL ZipBinding::ZipFile(const char* path, BOOL remove) {
  PrepareBlocks();
  if (!path || access(path, F_OK) != 0) return FALSE;
  if (!dzip) {
    MissingLibrary(*this, message, messageUser, true);
    return FALSE;
  }
  file = path;
  zipBlock.function = access(archive, F_OK) == 0 ? KXZIP_ADD : KXZIP_CREATE;
  zipBlock.file = file.c_str();
  zipBlock.removeFile = remove ? 1 : 0;
  ZipWork call;
  return dzip(&zipBlock) == 0;
}

BOOL ZipBinding::UnzipFile(const char* path, const char* dir) {
  if (access(archive, F_OK) != 0 || !path) return FALSE;
  PrepareBlocks();
  if (!dunzip) {
    MissingLibrary(*this, message, messageUser, false);
    return FALSE;
  }
  file = STRIPFILEPATH(path);
  // Without a folder the document goes back to its own.
  if (dir && dir[0]) {
    directory = dir;
  } else {
    std::string p = path;
    size_t slash = p.find_last_of('/');
    directory = slash == std::string::npos ? "." : p.substr(0, slash);
  }
  unzipBlock.file = file.c_str();
  unzipBlock.directory = directory.c_str();
  ZipWork call;
  return dunzip(&unzipBlock) == 0;
}

uint16_t ZipProgressCallback(uint32_t, uint32_t percent, uint32_t) {
  if (g_zipProgressWindow) PostMessage(g_zipProgressWindow, WM_PQ_ZIPPROGRESS, 1, (LPARAM)percent);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage((int)m.wParam);
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return g_zipCancel;
}

BEGIN_MESSAGE_MAP(CZipProgressDlg, CLookFeelDialog)
  ON_MESSAGE(WM_PQ_ZIPPROGRESS, OnProgress)
END_MESSAGE_MAP()

CZipProgressDlg::CZipProgressDlg(CWnd* parent, const char* archive, UINT op, const char* f, WORD* cancel)
    : archiveName(archive ? archive : ""), fileName(f ? f : ""), operation(op), cancelFlag(cancel) {
  CQPercentBar::RegisterWndClass();
  Create(IDD_ZIPPROGRESS, parent);
}

BOOL CZipProgressDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  char caption[128] = {}, op[64] = {};
  ::LoadString(AfxGetResourceHandle(), IDS_CAPTION, caption, sizeof caption);
  ::LoadString(AfxGetResourceHandle(), operation, op, sizeof op);
  SetCaption(caption);
  SetDlgItemText(1000, archiveName.c_str());
  SetDlgItemText(1001, op);
  SetDlgItemText(1002, fileName.c_str());
  return TRUE;
}

void CZipProgressDlg::OnCancel() {
  // The dialog stays until its command is done with it.
  if (cancelFlag) *cancelFlag = 1;
}

LRESULT CZipProgressDlg::OnProgress(WPARAM, LPARAM lParam) {
  if (auto* bar = dynamic_cast<CQPercentBar*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, 1003)))) {
    bar->SetPercent((int)LOWORD(lParam));
    bar->Invalidate(TRUE);
    bar->UpdateWindow();
  }
  return 0;
}
