// The calls into the line controller, the status panes and the common
// dialogs.  Where a part is not in the program yet its call does what the
// program needs to start and run: no line work, a plain pane.
#include "neighbours.h"

#include <vector>

#include "deskrail.h"
#include "kxcmmn1.h"

// ---- Line controller -------------------------------------------------------------
CLineController* PqNewLine(int) { return nullptr; }
void PqDeleteLine(CLineController*) {}
void PqLineSetUp(CLineController*) {}
void PqLineOpenPort(CLineController*) {}
int PqLineStartSendJob(CLineController*) { return 0; }
int PqLineStartReceiveJob(CLineController*, int) { return 0; }
void PqLineShutDownFaxEngine(CLineController*) {}
BOOL PqLineReleasePort(CLineController*) { return TRUE; }
BOOL PqLineHostLoaded(CLineController*) { return FALSE; }
void PqLineLoadHost(CLineController*) {}
void PqLineUnloadHost(CLineController*) {}
GFSERIAL* PqLineSerialPort(CLineController*) { return nullptr; }
void PqLinePortIdle(CLineController*) {}
HWND PqLineWindow(CLineController*) { return nullptr; }
void PqLineCreateMonitorLights(CLineController*, CQExtToolBar*) {}
void PqLineDial(CLineController*, const char*) {}

// ---- Status panes ----------------------------------------------------------------
CRuntimeClass* PqPaneDocClass() { return RUNTIME_CLASS(CDeskrailDoc); }
CRuntimeClass* PqPaneViewClass() { return RUNTIME_CLASS(CDeskrailView); }
CView* PqNewPane(UINT formId) { return new CDeskrailView(formId); }

// ---- Common routines -------------------------------------------------------------
void PqAboutBox(HWND) {}
void PqFileOpen(CWnd*) {}
BOOL PqFileNew(CWnd*, int*) { return FALSE; }

bool PqLoadDib(const char* path, HBITMAP* bitmap, HPALETTE* palette) {
  *bitmap = nullptr;
  *palette = nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<BYTE> data;
  BYTE buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (64u << 20)) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  DWORD bitsAt = le::Get32(data.data(), 10);
  BITMAPINFOHEADER info{};
  if (!PelquinReadBitmapInfoHeader(data.data() + 14, data.size() - 14, &info)) return false;
  size_t headerSize = PelquinDIBHeaderSize(&info, DIB_RGB_COLORS);
  if (headerSize == 0 || 14 + headerSize > data.size() || bitsAt >= data.size()) return false;
  HDC screen = ::GetDC(nullptr);
  *bitmap = ::CreateDIBitmap(screen, &info, CBM_INIT, data.data() + bitsAt,
                             reinterpret_cast<const BITMAPINFO*>(data.data() + 14), DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return *bitmap != nullptr;
}
