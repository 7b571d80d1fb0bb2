// The library frame: the entries, their framing around each screen, and the
// table of exports.
#include "kxstdg1.h"

#include "lookfeeldlg.h"
#include "modemsetup.h"
#include "widgets.h"
#include "screens.h"
#include "spin.h"
#include "termsetup.h"

namespace {

// While a screen runs, templates, strings and bitmaps come from this library.
class LibraryResources {
 public:
  LibraryResources() : old_(AfxGetResourceHandle()) {
    if (HINSTANCE self = ::GetModuleHandle("KXSTDG1.DLL")) AfxSetResourceHandle(self);
  }
  ~LibraryResources() { AfxSetResourceHandle(old_); }
  LibraryResources(const LibraryResources&) = delete;
  LibraryResources& operator=(const LibraryResources&) = delete;

 private:
  HINSTANCE old_;
};

// The parent of a screen that takes its caller's window.
CWnd* WindowOf(HWND hwnd) { return hwnd && ::IsWindow(hwnd) ? CWnd::FromHandle(hwnd) : nullptr; }

// The calling program's main window, for the screens that ignore the handle
// they are given: the top-level window that is active in this program.
CWnd* CallerMainWindow() {
  HWND active = ::GetActiveWindow();
  while (active && ::GetParent(active)) active = ::GetParent(active);
  return WindowOf(active);
}

template <class Sheet>
WORD RunLocal(CWnd* parent) {
  LibraryResources resources;
  Sheet sheet(parent);
  return sheet.DoModal() == IDOK ? 1 : 2;
}

}  // namespace

WORD INITSETUPDLG() {
  // The grid classes for the host users, once.
  static bool widgets = false;
  if (!widgets) widgets = WIDGETSINIT() != 0;
  return 1;
}

void DEINITSETUPDLG() {}

WORD DOHOSTSETUPDLGMODAL(HWND parent) {
  LibraryResources resources;
  auto* sheet = new (std::nothrow) CHostSetupSheet(WindowOf(parent));
  if (!sheet) return 2;
  HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  int r = sheet->DoModal();
  ::SetCursor(old);
  delete sheet;
  return r == IDOK ? 1 : 2;
}

WORD DOPREFSETUPDLGMODAL(HWND parent) { return RunLocal<CPrefSetupSheet>(WindowOf(parent)); }

WORD DOMOBILESETUPDLGMODAL(HWND parent) { return RunLocal<CMobileDialog>(WindowOf(parent)); }

WORD DOHOSTACCESSSETUPDLGMODAL(HWND parent) { return RunLocal<CRemoteAccessDialog>(WindowOf(parent)); }

WORD RunLineSettingsSetup(CWnd* parent);
WORD RunXferSetup(CWnd* parent, UINT page);
WORD RunOcrSetup(CWnd* parent);
WORD RunReceiveFaxSetup(CWnd* parent);
WORD RunSendFaxSetup(CWnd* parent);
WORD RunCommandKeySetup(CWnd* owner, const char* file, BOOL write);

WORD DOFUNCKEYSETUPDLGMODAL(HWND owner, const char* file) {
  LibraryResources resources;
  // Run for the terminal, the dialog writes what it edited.
  return RunCommandKeySetup(WindowOf(owner), file, TRUE);
}

WORD DORECEIVEFAXSETUPDLGMODAL(HWND) {
  LibraryResources resources;
  return RunReceiveFaxSetup(CallerMainWindow());
}

WORD DOSENDFAXSETUPDLGMODAL(HWND) {
  LibraryResources resources;
  return RunSendFaxSetup(CallerMainWindow());
}

WORD DOOCRSETUPDLGMODAL(HWND) {
  LibraryResources resources;
  return RunOcrSetup(CallerMainWindow());
}

WORD DOXFERSETUPDLGMODAL(HWND) {
  LibraryResources resources;
  return RunXferSetup(CallerMainWindow(), 0);
}

WORD DOXFERSETUPDLGMODALTAB(HWND, WORD page) {
  LibraryResources resources;
  return RunXferSetup(CallerMainWindow(), page);
}

WORD DOPORTSETUPDLGMODAL(HWND) {
  LibraryResources resources;
  return RunLineSettingsSetup(CallerMainWindow());
}

WORD DOTERMSETUPDLGMODAL(HWND hwnd, const char* configInUse) {
  LibraryResources resources;
  // The caller's window when it gives one (the terminal's frame, Connection
  // Setup's sheet, which so stays disabled under it); else the main window.
  CWnd* owner = WindowOf(hwnd);
  return RunTerminalSetup(owner ? owner : CallerMainWindow(), configInUse);
}

WORD DOCOMDEVSETUPDLGMODAL(HWND, void*) { return RunLocal<CModemSetupSheet>(CallerMainWindow()); }

WORD RunConnectSetup(CWnd* parent, UINT page, const char* file);

WORD DOCONNECTSETUPDLGMODAL(HWND parent) {
  LibraryResources resources;
  return RunConnectSetup(WindowOf(parent), 0, nullptr);
}

WORD DODATACONNECTSETUPDLGMODAL(HWND parent, const char* file) {
  LibraryResources resources;
  return RunConnectSetup(WindowOf(parent), 0, file);
}

WORD DONEWCONNECTSETUPDLGMODAL(HWND) {
  LibraryResources resources;
  return RunConnectSetup(CallerMainWindow(), 0, nullptr);
}

WORD DOCONNECTPORTSETUPDLGMODAL(HWND, const char* file) {
  LibraryResources resources;
  return RunConnectSetup(CallerMainWindow(), 2, file);
}

LRESULT CALLBACK FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CQSpin::FirstMsgOnlyWndProc(hWnd, message, wParam, lParam);
}

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, DOCONNECTPORTSETUPDLGMODAL)
  PELQUIN_EXPORT(2, DOXFERSETUPDLGMODALTAB)
  PELQUIN_EXPORT(3, INITSETUPDLG)
  PELQUIN_EXPORT(4, DOTERMSETUPDLGMODAL)
  PELQUIN_EXPORT(5, DOOCRSETUPDLGMODAL)
  PELQUIN_EXPORT(6, DOCOMDEVSETUPDLGMODAL)
  PELQUIN_EXPORT(7, DOHOSTSETUPDLGMODAL)
  PELQUIN_EXPORT(8, DOMOBILESETUPDLGMODAL)
  PELQUIN_EXPORT(9, DONEWCONNECTSETUPDLGMODAL)
  PELQUIN_EXPORT(10, DOPORTSETUPDLGMODAL)
  PELQUIN_EXPORT(11, DOFUNCKEYSETUPDLGMODAL)
  PELQUIN_EXPORT(13, DODATACONNECTSETUPDLGMODAL)
  PELQUIN_EXPORT(14, FirstMsgOnlyWndProc)
  PELQUIN_EXPORT(15, DORECEIVEFAXSETUPDLGMODAL)
  PELQUIN_EXPORT(16, ENUMALLFACES)
  PELQUIN_EXPORT(17, DEINITSETUPDLG)
  PELQUIN_EXPORT(18, ENUMALLFONTS)
  PELQUIN_EXPORT(19, DOCONNECTSETUPDLGMODAL)
  PELQUIN_EXPORT(20, DOPREFSETUPDLGMODAL)
  PELQUIN_EXPORT(21, DOHOSTACCESSSETUPDLGMODAL)
  PELQUIN_EXPORT(22, _CommDlgProc)
  PELQUIN_EXPORT(23, DOXFERSETUPDLGMODAL)
  PELQUIN_EXPORT(24, DOSENDFAXSETUPDLGMODAL)
PELQUIN_EXPORTS_END
