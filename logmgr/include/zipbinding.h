// The log manager's side of compression: the zip and unzip libraries of
// short items 24 and 25, their command blocks, the progress callback and
// its dialog.
#pragma once

#include "kxzip.h"
#include "lookfeeldlg.h"

#include <string>

#define WM_PQ_ZIPPROGRESS 16035

class ZipBinding {
 public:
  ZipBinding() = default;
  ~ZipBinding() { Release(); }
  ZipBinding(const ZipBinding&) = delete;
  ZipBinding& operator=(const ZipBinding&) = delete;
  void Bind();
  void Release();
  void PrepareBlocks();
  // A missing library or entry answers FALSE (and says so).
  BOOL ZipFile(const char* path, BOOL remove);
  BOOL UnzipFile(const char* path, const char* directory);
  bool HasZip() const { return dzip != nullptr; }
  bool HasUnzip() const { return dunzip != nullptr; }

  char archive[261] = {};
  KXZIPMESSAGEPROC message = nullptr;
  uintptr_t messageUser = 0;

 private:
  KXZIPBLOCK zipBlock{};
  KXUNZIPBLOCK unzipBlock{};
  uint8_t area[168] = {};
  HINSTANCE zipLib = nullptr, unzipLib = nullptr;
  KXDUNZIPPROC dunzip = nullptr;
  KXDZIPPROC dzip = nullptr;
  std::string file, directory;
};

// Posts the library's progress to the progress window and keeps the
// program's messages running; answers the cancel flag.
uint16_t ZipProgressCallback(uint32_t, uint32_t percent, uint32_t);
// Whether a zip or unzip call runs: its progress keeps the program's
// messages running, and what comes in meanwhile must not touch the records
// or archives under it.
bool ZipCallActive();
// Held for the time zip work runs (a command's whole loop, one library
// call): the messages held back meanwhile are posted when the last ends.
class ZipWork {
 public:
  ZipWork();
  ~ZipWork();
  ZipWork(const ZipWork&) = delete;
  ZipWork& operator=(const ZipWork&) = delete;
};
// A message that arrived during a zip call, posted once the call has ended.
void DeferUntilZipped(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A menu command (no control) to `window` during a zip call is held back
// until the call has ended; TRUE when it was.
BOOL HeldForZipCall(HWND window, WPARAM wParam, LPARAM lParam);
// The program's one cancel flag and progress window.
extern WORD g_zipCancel;
extern HWND g_zipProgressWindow;

class CZipProgressDlg : public CLookFeelDialog {
 public:
  CZipProgressDlg(CWnd* parent, const char* archive, UINT operation, const char* file, WORD* cancel);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg LRESULT OnProgress(WPARAM, LPARAM);

 protected:
  std::string archiveName, fileName;
  UINT operation;
  WORD* cancelFlag;
  DECLARE_MESSAGE_MAP()
};
