// GDI objects inside this process: a table of small handle numbers, the
// objects behind them, and the device-context state that QPainter draws with.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "windows.h"

class QPrinter;

namespace pelquin::gdi {

enum class Kind : uint8_t {
  None = 0,
  Pen = OBJ_PEN,
  Brush = OBJ_BRUSH,
  DC = OBJ_DC,
  Palette = OBJ_PAL,
  Font = OBJ_FONT,
  Bitmap = OBJ_BITMAP,
  Region = OBJ_REGION,
  Icon = 20,
  Accel = 21,
};

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;            // how many DCs hold it selected
  bool deletePending = false;  // deleted while selected: goes when released
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  LOGPEN lp{};
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  LOGBRUSH lb{};
  QImage pattern;   // BS_PATTERN: a copy of the bitmap, as Windows keeps one
  bool monoPattern = false;
  int sysColor = -1;  // a COLOR_ index for the brushes that stand for system colours
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONT lf{};
  bool oem = false;  // bytes are code page 437
  // Made from lf when the font is first measured or drawn with (QtFont):
  // sizing a font costs font engines, and many fonts a program makes are
  // never used.
  std::once_flag built;
  QFont qfont;
  std::string family;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  QImage image;  // always Format_RGB32; a monochrome bitmap holds black and white only
  int bitsPixel = 1;
  int planes = 1;
  HDC selectedInto = nullptr;
  SIZE dimension{0, 0};
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  QRegion rgn;
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Icon : Object {
  Icon() : Object(Kind::Icon) {}
  QImage image;  // ARGB32
  QPoint hotspot;
  int shape = -1;  // Qt::CursorShape of a system cursor
  bool cursor = false;
  bool shared = false;  // loaded from a module or the system: DestroyIcon leaves it
};

struct Accel : Object {
  Accel() : Object(Kind::Accel) {}
  std::vector<ACCEL> entries;
};

enum class DCType { Surface, Memory, Printer, Info, Screen };

struct DCState {
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory DC
  HGDIOBJ palette = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretch = BLACKONWHITE;
  int mapMode = MM_TEXT;
  int charExtra = 0;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  QPoint pos;
  QPoint winOrg, vpOrg;
  QSize winExt{1, 1}, vpExt{1, 1};
  bool hasClip = false;
  QRegion clip;  // device units, relative to the DC's origin
};

struct DC : Object {
  DC() : Object(Kind::DC) {}
  ~DC() override;
  DCType type = DCType::Memory;
  HWND hwnd = nullptr;
  QImage* surface = nullptr;  // a window's backing image
  QPoint origin;              // where device (0,0) lies in the surface
  QRegion baseClip;           // in surface coordinates
  bool prepared = false;      // the clip's pixels have been given the window's face
  bool drew = false;
  QPrinter* printer = nullptr;
  QPainter* printPainter = nullptr;  // lives from StartDoc to EndDoc
  bool docStarted = false;
  bool pageStarted = false;
  int pages = 0;
  bool pendingNewPage = false;
  std::string pdfPath;
  std::string device;
  std::string queue;      // a CUPS queue: the pages go to spoolPath, and at EndDoc to the queue
  std::string spoolPath;
  int copies = 1;
  ABORTPROC abort = nullptr;
  HGDIOBJ ownBitmap = nullptr;
  DCState st;
  std::vector<DCState> saved;
};

// A Qt application for fonts, images of text and printers.
void EnsureApp();

// ---- The handle table --------------------------------------------------------
std::recursive_mutex& TableLock();
HANDLE Insert(std::unique_ptr<Object> obj);
Object* Lookup(const void* h);
template <class T>
T* LookupAs(const void* h, Kind k) {
  Object* o = Lookup(h);
  // Objects deleted while selected still serve the DCs holding them; the
  // entry points refuse them for new uses.
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline DC* GetDC_(HDC h) { return LookupAs<DC>(h, Kind::DC); }
inline Pen* GetPen(const void* h) { return LookupAs<Pen>(h, Kind::Pen); }
inline Brush* GetBrush(const void* h) { return LookupAs<Brush>(h, Kind::Brush); }
inline Font* GetFont(const void* h) { return LookupAs<Font>(h, Kind::Font); }
inline Bitmap* GetBitmap(const void* h) { return LookupAs<Bitmap>(h, Kind::Bitmap); }
inline Region* GetRegion(const void* h) { return LookupAs<Region>(h, Kind::Region); }
inline Palette* GetPalette(const void* h) { return LookupAs<Palette>(h, Kind::Palette); }
inline Icon* GetIcon(const void* h) { return LookupAs<Icon>(h, Kind::Icon); }
void Erase(const void* h);
// Drops one selection of an object; frees it when it was deleted meanwhile.
void Release(HGDIOBJ h);
void Hold(HGDIOBJ h);

// ---- Device contexts -------------------------------------------------------------
HDC NewDC(DCType type);
void InitDefaults(DC& dc);
// The image a DC draws into (surface or selected bitmap), null for printers.
QImage* TargetImage(DC& dc);
Bitmap* SelectedBitmap(DC& dc);
bool IsMono(DC& dc);
// Device size in pixels.
QSize DeviceSize(DC& dc);
// Logical -> device (relative to the DC origin) and back.
QTransform LogicalToDevice(const DC& dc);
QPoint ToDevice(const DC& dc, QPoint p);
QPoint ToLogical(const DC& dc, QPoint p);
QRect ToDeviceRect(const DC& dc, const RECT& r);
// The clip in target-image coordinates (surface or bitmap); for printers the
// page in device pixels.
QRegion EffectiveClip(DC& dc);
QColor ToColor(DC& dc, COLORREF c);
QColor ToColorMono(bool mono, COLORREF c);
COLORREF FromColor(QRgb c);

// A painter set up for one drawing call: clip, logical mapping and ROP2.
class Canvas {
 public:
  explicit Canvas(DC& dc, bool logical = true);
  ~Canvas();
  bool ok() const { return p_ != nullptr; }
  QPainter& p() { return *p_; }
  DC& dc() { return dc_; }
  // Applies the DC's raster mode; false when nothing would be drawn (R2_NOP).
  bool applyRop2();
 private:
  DC& dc_;
  std::optional<QPainter> own_;
  QPainter* p_ = nullptr;
};

QPen MakePen(DC& dc);
QBrush MakeBrush(DC& dc, HGDIOBJ brush);
QBrush MakeBrush(DC& dc, Brush* b);

// ---- Fonts and text ---------------------------------------------------------------
Font* CurrentFont(DC& dc);
// The Qt font that draws f, and its installed family.
const QFont& QtFont(Font& f);
const std::string& FontFamily(Font& f);
QString Decode(const char* text, int count, bool oem);
QString DecodeAnsi(const char* text, int count);

// ---- Raster operations -----------------------------------------------------------
// dst = rop(pattern, source, dst) on the pixels of a rectangle of the target
// image, inside clip.  src may be null for ROPs without a source.
void ApplyRop3(QImage& dst, const QRect& dstRect, const QImage* src, QPoint srcOrigin, const QBrush* pattern,
               DWORD rop, const QRegion& clip, bool monoDst);

// ---- System colours (user/ gives them when it is linked) ---------------------------
COLORREF SysColor(int index);

}  // namespace pelquin::gdi
