// Device contexts: memory, printer and information DCs, the state a DC keeps
// (modes, colours, mapping, clipping), SaveDC/RestoreDC and device caps.
#include <QApplication>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <cups/cups.h>
#include <unistd.h>
#include <QPrinterInfo>
#include <QScreen>

#include <cstring>

#include "internal/surface.h"

#include "gdi/gdi_internal.h"

namespace pelquin::gdi {

// Fonts and printers need an application object; the window side makes the
// same one when it comes first.
void EnsureApp() {
  // QCoreApplication::instance() covers both orders: whichever side makes the application first,
  // the other finds it and leaves it alone. QApplication keeps references to argc and argv for its
  // whole life, so they are static here, and the object is never deleted.
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "pelquin";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// The painter paints on the printer, so it has to end and go before the printer does. A painter
// still active here belongs to a document that was neither ended nor aborted.
DC::~DC() {
  if (printPainter) {
    if (printPainter->isActive()) printPainter->end();
    delete printPainter;
  }
  delete printer;
}

// Insert takes ownership and gives back the handle. The defaults are set only once the DC is in
// the table, through the looked-up object, and a null handle means that nothing was inserted.
HDC NewDC(DCType type) {
  EnsureApp();
  auto dc = std::make_unique<DC>();
  dc->type = type;
  HDC h = (HDC)Insert(std::move(dc));
  if (h) InitDefaults(*GetDC_(h));
  return h;
}

// Gives the DC a fresh state and takes one hold on each of its four stock objects. DeleteDC and
// RestoreDC release these four for every state they drop, so the holds keep the counts even.
// Whatever the DC had selected before is overwritten without a release, so any earlier holds must
// already be gone.
void InitDefaults(DC& dc) {
  dc.st = DCState();
  dc.st.pen = GetStockObject(BLACK_PEN);
  dc.st.brush = GetStockObject(WHITE_BRUSH);
  dc.st.font = GetStockObject(SYSTEM_FONT);
  dc.st.palette = GetStockObject(DEFAULT_PALETTE);
  Hold(dc.st.pen);
  Hold(dc.st.brush);
  Hold(dc.st.font);
  Hold(dc.st.palette);
}

// Null for every DC that is not a memory DC, whatever its state holds, so IsMono is false for
// surfaces, screens and printers.
Bitmap* SelectedBitmap(DC& dc) { return dc.type == DCType::Memory ? GetBitmap(dc.st.bitmap) : nullptr; }

// The pixels behind a DC, or null when it has none: printer, information and screen DCs, and a
// memory DC without a valid bitmap. Canvas and DeviceSize both come through here, so even asking a
// surface DC for its size can trigger the preparation.
QImage* TargetImage(DC& dc) {
  switch (dc.type) {
    case DCType::Surface:
      // The image (the screen's is made then) and the pixels the DC may
      // touch are made ready when something first draws on or reads it.
      if (dc.surface && !dc.prepared && dc.hwnd) {
        // Set before the call, so that a nested TargetImage on the same DC does not prepare the
        // surface a second time.
        dc.prepared = true;
        PrepareSurface(dc.hwnd, dc.baseClip);
      }
      return dc.surface;
    case DCType::Memory: {
      Bitmap* b = SelectedBitmap(dc);
      return b ? &b->image : nullptr;
    }
    default:
      return nullptr;
  }
}

bool IsMono(DC& dc) {
  Bitmap* b = SelectedBitmap(dc);
  return b && b->bitsPixel == 1;
}

// The screen as the window side reports it (a test may set its size).
QSize ScreenSize() {
  // Zero or negative metrics count as no answer. Then Qt's primary screen is asked, which needs
  // the application object, and with no screen at all 640 x 480 stands in, so callers always get a
  // size that is not empty.
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  if (cx > 0 && cy > 0) return QSize(cx, cy);
  EnsureApp();
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().size();
  return QSize(640, 480);
}

// Size in device pixels. A memory DC without a bitmap counts as 1 x 1. For printer and information
// DCs it is the printable area at the printer's resolution, not the whole sheet; GetDeviceCaps
// reports the sheet separately.
QSize DeviceSize(DC& dc) {
  switch (dc.type) {
    case DCType::Surface:
      if (QImage* img = TargetImage(dc)) return img->size();
      return QSize();
    case DCType::Memory: {
      Bitmap* b = SelectedBitmap(dc);
      return b ? b->image.size() : QSize(1, 1);
    }
    case DCType::Printer:
    case DCType::Info:
      if (dc.printer) return dc.printer->pageLayout().paintRectPixels(dc.printer->resolution()).size();
      return QSize();
    case DCType::Screen:
      return ScreenSize();
  }
  return QSize();
}

// Builds the logical-to-device mapping from the state on every call, so a changed origin or extent
// takes effect at once. A surface's own origin is not included; Canvas adds it afterwards.
QTransform LogicalToDevice(const DC& dc) {
  const DCState& s = dc.st;
  QTransform t;
  // MM_TEXT is a pure shift and ignores the extents. With winOrg (10, 20) and vpOrg (100, 50),
  // logical (15, 25) becomes device (105, 55).
  if (s.mapMode == MM_TEXT) {
    t.translate(s.vpOrg.x() - s.winOrg.x(), s.vpOrg.y() - s.winOrg.y());
    return t;
  }
  // A zero window extent would divide by zero, so that axis falls back to scale 1. Example for x:
  // winExt 1000, vpExt 500, winOrg 100 and vpOrg 20 give sx = 0.5 and a shift of 20 - 50 = -30, so
  // logical 300 lands on 120.
  double sx = s.winExt.width() ? double(s.vpExt.width()) / s.winExt.width() : 1.0;
  double sy = s.winExt.height() ? double(s.vpExt.height()) / s.winExt.height() : 1.0;
  // device = (logical - winOrg) * scale + vpOrg
  t = QTransform(sx, 0, 0, sy, s.vpOrg.x() - s.winOrg.x() * sx, s.vpOrg.y() - s.winOrg.y() * sy);
  return t;
}

QPoint ToDevice(const DC& dc, QPoint p) { return LogicalToDevice(dc).map(p); }

// The inverse exists only while both scales are non-zero. Otherwise the point comes back
// unchanged, and DPtoLP still reports success.
QPoint ToLogical(const DC& dc, QPoint p) {
  bool ok = false;
  QTransform inv = LogicalToDevice(dc).inverted(&ok);
  return ok ? inv.map(p) : p;
}

// A RECT excludes its right and bottom edges, while a QRect built from two corners includes them,
// hence the - 1. In MM_TEXT with zero origins, {0, 0, 10, 10} becomes corners (0, 0) and (9, 9),
// which is 10 x 10. The min and max keep the result normal when a negative extent flips an axis,
// and a RECT of zero width gives an empty QRect.
QRect ToDeviceRect(const DC& dc, const RECT& r) {
  QPoint a = ToDevice(dc, QPoint(r.left, r.top)), b = ToDevice(dc, QPoint(r.right, r.bottom));
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// The area drawing may touch, in pixels of the target. For a surface, baseClip is already in image
// coordinates, while the program's clip is relative to the DC's origin and is moved by it first. A
// clip can only narrow the area, never reach past the device's edges.
QRegion EffectiveClip(DC& dc) {
  QSize size = DeviceSize(dc);
  if (dc.type == DCType::Surface) {
    QRegion r = dc.baseClip.intersected(QRect(QPoint(0, 0), size));
    if (dc.st.hasClip) r &= dc.st.clip.translated(dc.origin);
    return r;
  }
  QRegion r(QRect(QPoint(0, 0), size));
  if (dc.st.hasClip) r &= dc.st.clip;
  return r;
}

// Opens a painter for one drawing operation. An image gets a painter of its own; a printer DC
// shares the document's long-lived printPainter, whose state is saved here and restored by the
// destructor. If there is nothing to draw on, such as a printer DC outside StartPage and EndPage,
// it returns early without setting p_ or marking the DC as drawn on.
Canvas::Canvas(DC& dc, bool logical) : dc_(dc) {
  QImage* img = TargetImage(dc);
  if (img && !img->isNull()) {
    own_.emplace(img);
    p_ = &*own_;
  } else if (dc.type == DCType::Printer && dc.printPainter && dc.pageStarted) {
    // The page break that StartPage put off happens here, on the first drawing to the page, and
    // must come before anything is painted or the output would land on the previous page.
    if (dc.pendingNewPage) {
      dc.pendingNewPage = false;
      dc.printer->newPage();
    }
    p_ = dc.printPainter;
    p_->save();
  } else {
    return;
  }
  p_->setRenderHint(QPainter::Antialiasing, false);
  p_->setRenderHint(QPainter::TextAntialiasing, false);
  // QPainter reads a clip region through the current transform. The region is in device pixels, so
  // it must be set before the world transform below, or it would be scaled and shifted.
  p_->setClipRegion(EffectiveClip(dc));
  QTransform t;
  if (dc.type == DCType::Surface) t.translate(dc.origin.x(), dc.origin.y());
  // Qt applies the left factor first: logical to device, then the shift by the surface's origin.
  // Without the logical flag the caller draws in device coordinates and only the origin applies.
  if (logical) t = LogicalToDevice(dc) * t;
  p_->setWorldTransform(t);
  dc.drew = true;
}

Canvas::~Canvas() {
  if (!p_) return;
  // An own painter is ended, which frees the image for other painters. The shared print painter
  // has to stay active for the rest of the document, so only its saved state is put back.
  if (own_) {
    own_->end();
  } else {
    p_->restore();
  }
}

// Translates the DC's drawing mode into a Qt composition mode. False means R2_NOP, where the
// caller must not draw at all, since no composition mode is set for it.
bool Canvas::applyRop2() {
  QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
  switch (dc_.st.rop2) {
    case R2_NOP: return false;
    case R2_COPYPEN: break;
    case R2_XORPEN: m = QPainter::RasterOp_SourceXorDestination; break;
    case R2_NOTXORPEN: m = QPainter::RasterOp_NotSourceXorDestination; break;
    case R2_NOT: m = QPainter::RasterOp_NotDestination; break;
    case R2_NOTCOPYPEN: m = QPainter::RasterOp_NotSource; break;
    case R2_MERGEPEN: m = QPainter::RasterOp_SourceOrDestination; break;
    case R2_MASKPEN: m = QPainter::RasterOp_SourceAndDestination; break;
    case R2_NOTMERGEPEN: m = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case R2_NOTMASKPEN: m = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case R2_MASKNOTPEN: m = QPainter::RasterOp_NotSourceAndDestination; break;
    case R2_MASKPENNOT: m = QPainter::RasterOp_SourceAndNotDestination; break;
    case R2_MERGENOTPEN: m = QPainter::RasterOp_NotSourceOrDestination; break;
    case R2_MERGEPENNOT: m = QPainter::RasterOp_SourceOrNotDestination; break;
    case R2_BLACK: m = QPainter::RasterOp_ClearDestination; break;
    case R2_WHITE: m = QPainter::RasterOp_SetDestination; break;
    default: break;
  }
  // Only image painters get the mode. On the shared print painter the raster operations are left
  // out and output is drawn as plain source-over.
  if (own_) p_->setCompositionMode(m);
  return true;
}

}  // namespace pelquin::gdi

using namespace pelquin::gdi;

// ---- Creating and deleting DCs -------------------------------------------------

HDC CreateCompatibleDC(HDC) {
  // A new memory DC starts with a 1 x 1 monochrome bitmap selected, so IsMono holds and
  // GetDeviceCaps reports one bit per pixel until the program selects another. ownBitmap remembers
  // it even after it has been selected out, so that DeleteDC can find it.
  HDC h = NewDC(DCType::Memory);
  DC* dc = GetDC_(h);
  if (!dc) return nullptr;
  HBITMAP mono = CreateBitmap(1, 1, 1, 1, nullptr);
  if (Bitmap* b = GetBitmap(mono)) {
    b->selectedInto = h;
    dc->st.bitmap = mono;
    dc->ownBitmap = mono;  // goes with the DC
    Hold(mono);
  }
  return h;
}

namespace {

std::string g_printError;

// Keeps the reason for PelquinPrintError, which is the only way a caller learns more than a null
// handle or SP_ERROR, and also writes it to stderr.
void PrintFailed(std::string text) {
  g_printError = std::move(text);
  std::fprintf(stderr, "printing: %s\n", g_printError.c_str());
}

// The fields of a device-mode block that reach the printer: orientation
// (+44), paper size (+46), copies (+54) and default source (+56), each when
// its bit of the field mask (+40) is set; the block's own size is at +36.
void ApplyDevMode(DC* dc, const void* initData) {
  QPrinter* printer = dc->printer;
  if (!initData) return;
  const uint8_t* b = static_cast<const uint8_t*>(initData);
  const uint16_t size = le::Get16(b, 36);
  // 48 bytes is just enough for the mask at 40 and the two 16-bit fields at 44 and 46. The later
  // fields are checked against their own ends: copies at 54 needs 56 bytes, the source at 56 needs
  // 58. A block that ends early thus still has its first fields used.
  if (size < 48) return;
  const uint32_t fields = le::Get32(b, 40);
  if (fields & 0x0001) {
    const uint16_t o = le::Get16(b, 44);
    if (o == 1) printer->setPageOrientation(QPageLayout::Portrait);
    if (o == 2) printer->setPageOrientation(QPageLayout::Landscape);
  }
  if (fields & 0x0002) {
    static const struct { uint16_t code; QPageSize::PageSizeId id; } kPapers[] = {
        {1, QPageSize::Letter}, {2, QPageSize::Letter}, {3, QPageSize::Tabloid}, {4, QPageSize::Ledger},
        {5, QPageSize::Legal}, {6, QPageSize::Statement}, {7, QPageSize::Executive}, {8, QPageSize::A3},
        {9, QPageSize::A4}, {10, QPageSize::A4}, {11, QPageSize::A5}, {12, QPageSize::JisB4},
        {13, QPageSize::JisB5}, {14, QPageSize::Folio}, {15, QPageSize::Quarto}, {19, QPageSize::Envelope9},
        {20, QPageSize::Comm10E}, {27, QPageSize::EnvelopeDL}, {28, QPageSize::EnvelopeC5},
    };
    const uint16_t code = le::Get16(b, 46);
    // A code that is not in the table leaves the page size as it was, which is the queue's default
    // paper or Qt's own.
    for (const auto& p : kPapers)
      if (p.code == code) printer->setPageSize(QPageSize(p.id));
  }
  if ((fields & 0x0100) && size >= 56) {
    // Read as signed, so 0xFFFF is -1 and is ignored, as zero is. The count is kept in the DC and
    // given to the queue as a job option by SubmitToQueue.
    const int copies = int16_t(le::Get16(b, 54));
    if (copies > 0) dc->copies = copies;
  }
  if ((fields & 0x0200) && size >= 58) {
    static const struct { uint16_t code; QPrinter::PaperSource source; } kSources[] = {
        {1, QPrinter::Upper}, {2, QPrinter::Lower}, {3, QPrinter::Middle}, {4, QPrinter::Manual},
        {5, QPrinter::Envelope}, {6, QPrinter::EnvelopeManual}, {7, QPrinter::Auto}, {8, QPrinter::Tractor},
        {9, QPrinter::SmallFormat}, {10, QPrinter::LargeFormat}, {11, QPrinter::LargeCapacity},
        {14, QPrinter::Cassette}, {15, QPrinter::FormSource},
    };
    const uint16_t code = le::Get16(b, 56);
    for (const auto& s : kSources)
      if (s.code == code) printer->setPaperSource(s.source);
  }
}

// A CUPS queue (the default one for an empty name): the pages are drawn
// into a private PDF file and submitted at EndDoc, so that an aborted
// document reaches no printer and the submission's answer is known.  The
// queue's default paper is the page size until a device mode says other.
bool OpenQueue(DC* dc, const std::string& name) {
  // An empty name is passed as null, which asks CUPS for the default destination. When the client
  // library cannot be loaded this returns null too, the connection attempt below then also fails,
  // and the message ends in "(no printing library)", the text cupsServer falls back to.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr);
  if (!dest) {
    // A scheduler that does not answer says so, not that the queue is missing.
    if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr)) {
      httpClose(http);
    } else {
      PrintFailed("The print scheduler does not answer (" + std::string(cupsServer()) + ")");
      return false;
    }
    // Status values up to IPP_STATUS_OK_EVENTS_COMPLETE are successes, so the library's text is
    // added only when it describes a real error.
    const std::string why = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? cupsLastErrorString() : "";
    PrintFailed((name.empty() ? std::string("There is no default printer") : "The printer \"" + name + "\" is not there") +
                (why.empty() ? "" : " (" + why + ")"));
    return false;
  }
  // The destination's own name is stored, not the one asked for, so a default printer has a name
  // at submission. A non-empty queue is also what makes StartDoc draw into a spool file. It must
  // be copied before dest is freed below.
  dc->queue = dest->name;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    // CUPS gives media sizes in hundredths of a millimetre: 21000 x 29700 becomes 210.0 x 297.0
    // mm. The fuzzy match turns that into the named A4 size rather than a custom one, and
    // MediaName depends on that name.
    cups_size_t media{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &media) && media.width > 0 && media.length > 0)
      dc->printer->setPageSize(QPageSize(QSizeF(media.width / 100.0, media.length / 100.0), QPageSize::Millimeter,
                                         QString(), QPageSize::FuzzyMatch));
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return true;
}

// The private file a document for a queue is drawn into.
bool MakeSpoolFile(DC* dc) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelquin-print-XXXXXX.pdf";
  // mkstemps replaces the XXXXXX inside the string itself, and the 4 is the length of the ".pdf"
  // suffix it must leave alone. The file is created at once under a unique name. The descriptor is
  // not needed further, since the printer opens the file by its name.
  const int fd = mkstemps(path.data(), 4);
  if (fd < 0) {
    PrintFailed("Cannot make the print file: " + std::string(std::strerror(errno)));
    return false;
  }
  ::close(fd);
  dc->spoolPath = path;
  dc->printer->setOutputFormat(QPrinter::PdfFormat);
  dc->printer->setOutputFileName(QString::fromStdString(path));
  return true;
}

// The media name CUPS knows for the page size, or "" to leave the queue's.
std::string MediaName(const QPageSize& size) {
  // Sizes not listed here give an empty string, and SubmitToQueue then sends no media option.
  switch (size.id()) {
    case QPageSize::A3: return "A3";
    case QPageSize::A4: return "A4";
    case QPageSize::A5: return "A5";
    case QPageSize::Letter: return "Letter";
    case QPageSize::Legal: return "Legal";
    case QPageSize::Executive: return "Executive";
    case QPageSize::Tabloid: return "Tabloid";
    case QPageSize::EnvelopeDL: return "EnvDL";
    case QPageSize::EnvelopeC5: return "EnvC5";
    case QPageSize::Comm10E: return "Env10";
    default: return "";
  }
}

// Hands the drawn document to its queue; false (and the reason) when the
// scheduler does not take it.
bool SubmitToQueue(DC* dc) {
  int count = 0;
  cups_option_t* options = nullptr;
  // Each call returns the new number of options, which must be carried into the next call and into
  // cupsFreeOptions. The temporary string may die after the statement because CUPS keeps its own
  // copy of the value.
  count = cupsAddOption("copies", std::to_string(std::max(1, dc->copies)).c_str(), count, &options);
  const std::string media = MediaName(dc->printer->pageLayout().pageSize());
  if (!media.empty()) count = cupsAddOption("media", media.c_str(), count, &options);
  const std::string title = dc->printer->docName().toStdString();
  // A job number above zero means the scheduler accepted the document, and 0 is a failure. The
  // spool file is left in place either way; EndDoc removes it.
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dc->queue.c_str(), dc->spoolPath.c_str(),
                                 title.empty() ? "Pelquin" : title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (job <= 0) {
    PrintFailed("The printer \"" + dc->queue + "\" did not take the document: " + cupsLastErrorString());
    return false;
  }
  return true;
}

// Common to CreateDC and CreateIC. A device of the form "PDF:/tmp/out.pdf" writes straight to the
// path after the prefix; any other name is a queue, and null or empty is the default one. When it
// fails, DeleteDC also frees the printer through the DC's destructor.
HDC MakePrinterDC(LPCSTR device, DCType type, const void* initData) {
  HDC h = NewDC(type);
  DC* dc = GetDC_(h);
  if (!dc) return nullptr;
  std::string dev = device ? device : "";
  dc->device = dev;
  dc->printer = new QPrinter(QPrinter::HighResolution);
  // The fixed 300 dots per inch is what GetDeviceCaps reports as LOGPIXELSX and LOGPIXELSY and
  // what the page sizes in pixels are computed with.
  dc->printer->setResolution(300);
  if (dev.rfind("PDF:", 0) == 0) {
    dc->pdfPath = dev.substr(4);
    if (dc->pdfPath.empty()) {
      DeleteDC(h);
      return nullptr;
    }
    dc->printer->setOutputFormat(QPrinter::PdfFormat);
    dc->printer->setOutputFileName(QString::fromStdString(dc->pdfPath));
  } else if (!OpenQueue(dc, dev)) {
    DeleteDC(h);
    return nullptr;
  }
  dc->printer->setFullPage(false);
  // Comes after OpenQueue because both set the page size and the last one wins: the program's
  // device mode must override the queue's default paper.
  ApplyDevMode(dc, initData);
  return h;
}

}  // namespace

// The driver name is compared without regard to case, and any driver other than DISPLAY, including
// null, leads to a printer.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData) {
  // CreateDC("DISPLAY", ...) is the screen.
  if (driver && lstrcmpi(driver, "DISPLAY") == 0) return NewDC(DCType::Screen);
  return MakePrinterDC(device, DCType::Printer, initData);
}

// The DC gets a printer for its measurements, but its type is Info, so StartDoc refuses it.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData) {
  if (driver && lstrcmpi(driver, "DISPLAY") == 0) return NewDC(DCType::Screen);
  return MakePrinterDC(device, DCType::Info, initData);
}

HDC PelquinScreenDC() { return NewDC(DCType::Screen); }

// The pointer goes into the stored string, so it holds only until the next failure or the next
// StartDoc, which clears the text. Callers who need it longer must copy it.
const char* PelquinPrintError() { return g_printError.c_str(); }

BOOL DeleteDC(HDC h) {
  std::lock_guard lock(TableLock());
  DC* dc = GetDC_(h);
  // Surface DCs are refused: this is not the way to give them back.
  if (!dc || dc->type == DCType::Surface) return FALSE;
  // A running document is thrown away before the DC goes, while its painter and printer still
  // exist, so its partial output files are removed too.
  if (dc->docStarted) AbortDoc(h);
  auto drop = [](DCState& s) {
    Release(s.pen);
    Release(s.brush);
    Release(s.font);
    Release(s.palette);
  };
  // Every saved level has its own holds from SaveDC, so each is released as well as the current
  // state. The bitmap is not part of drop, because saved levels take no hold on it.
  for (DCState& s : dc->saved) drop(s);
  drop(dc->st);
  // The back link is cleared and the hold released before the DC's own bitmap is looked at, since
  // that one is erased only when its selected count is down to zero.
  if (Bitmap* b = GetBitmap(dc->st.bitmap)) b->selectedInto = nullptr;
  Release(dc->st.bitmap);
  // The DC's own first bitmap goes with it; any other the program deletes.
  if (Bitmap* own = GetBitmap(dc->ownBitmap); own && own->selected == 0) Erase(dc->ownBitmap);
  Erase(h);
  return TRUE;
}

HWND PelquinDCWindow(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->hwnd : nullptr;
}

int SaveDC(HDC h) {
  DC* dc = GetDC_(h);
  if (!dc) return 0;
  // The copy shares the four objects with the current state, so each gets a further hold. Without
  // it, selecting another pen later could free the one the saved level still names. The returned
  // depth, counted from 1, is the level RestoreDC takes.
  dc->saved.push_back(dc->st);
  DCState& s = dc->saved.back();
  Hold(s.pen);
  Hold(s.brush);
  Hold(s.font);
  Hold(s.palette);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int level) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // Positive levels are absolute, negative ones count back from the top. With three saved, -1
  // gives 3 and undoes the last SaveDC, while 1 or -3 goes back to the first. Zero and anything
  // out of range fail and change nothing.
  int target = level < 0 ? n + level + 1 : level;
  if (target < 1 || target > n) return FALSE;
  // The selected bitmap of a memory DC stays as it is: restoring another one
  // would break "one bitmap in one DC".
  HGDIOBJ keepBitmap = dc->st.bitmap;
  // Pops down to and including the target, so the levels above it are lost. On each turn the
  // current state's holds are released and the popped state's holds pass to dc->st, which is why
  // no new Hold is needed. The state is copied before pop_back, which destroys the original.
  while (int(dc->saved.size()) >= target) {
    DCState s = dc->saved.back();
    dc->saved.pop_back();
    Release(dc->st.pen);
    Release(dc->st.brush);
    Release(dc->st.font);
    Release(dc->st.palette);
    dc->st = s;
  }
  dc->st.bitmap = keepBitmap;
  return TRUE;
}

// ---- Attributes -------------------------------------------------------------------

#define DC_SET(field, value, bad)     \
  DC* dc = GetDC_(h);                 \
  if (!dc) return bad;                \
  auto old = dc->st.field;            \
  dc->st.field = value;               \
  return old

// DC_SET is the whole body of such a setter: it looks up the DC, returns the third argument if the
// handle is bad, stores the value and returns the previous one. Because it declares dc and old and
// ends in a return, it has to come last, after any check of the argument.
COLORREF SetTextColor(HDC h, COLORREF c) { DC_SET(text, c, CLR_INVALID); }
COLORREF SetBkColor(HDC h, COLORREF c) { DC_SET(bk, c, CLR_INVALID); }
COLORREF GetTextColor(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.text : CLR_INVALID;
}
COLORREF GetBkColor(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.bk : CLR_INVALID;
}
int SetBkMode(HDC h, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  DC_SET(bkMode, mode, 0);
}
int GetBkMode(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC h, int mode) {
  // The two limits are the lowest and highest of the sixteen modes, so one range check covers them
  // all. A refused mode leaves the current one in force.
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  DC_SET(rop2, mode, 0);
}
int GetROP2(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.rop2 : 0;
}
UINT SetTextAlign(HDC h, UINT align) { DC_SET(align, align, (UINT)-1); }
UINT GetTextAlign(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.align : (UINT)-1;
}
int SetStretchBltMode(HDC h, int mode) {
  if (mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  DC_SET(stretch, mode, 0);
}
int GetStretchBltMode(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.stretch : 0;
}
int SetPolyFillMode(HDC h, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  DC_SET(polyFill, mode, 0);
}
int GetPolyFillMode(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.polyFill : 0;
}
int SetTextCharacterExtra(HDC h, int extra) { DC_SET(charExtra, extra, 0x80000000); }
int GetTextCharacterExtra(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.charExtra : 0x80000000;
}
int SetTextJustification(HDC h, int, int) { return GetDC_(h) ? 1 : 0; }

COLORREF GetNearestColor(HDC h, COLORREF c) {
  DC* dc = GetDC_(h);
  if (!dc) return CLR_INVALID;
  return FromColor(ToColor(*dc, c).rgb());
}

// ---- Mapping ------------------------------------------------------------------------

int SetMapMode(HDC h, int mode) {
  DC* dc = GetDC_(h);
  // Only these three modes are accepted; any other returns 0 and leaves the mapping alone.
  if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) return 0;
  int old = dc->st.mapMode;
  dc->st.mapMode = mode;
  if (mode == MM_TEXT) {
    // Text mode has a fixed scale, so the extents go back to 1 x 1 and a later change to a scaled
    // mode starts from there. The origins are kept.
    dc->st.winExt = dc->st.vpExt = QSize(1, 1);
  }
  return old;
}

int GetMapMode(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? dc->st.mapMode : 0;
}

namespace {
// Each value is cut to its low 16 bits, x in the low word and y in the high one: (-1, 2) packs to
// 0x0002FFFF. The caller must read the words as signed to get -1 back.
DWORD Pack(int x, int y) { return MAKELONG(WORD(x), WORD(y)); }
DWORD Pack(QPoint p) { return Pack(p.x(), p.y()); }
DWORD Pack(QSize s) { return Pack(s.width(), s.height()); }

void Isotropic(DC& dc) {
  // MM_ISOTROPIC keeps one unit the same size on both axes: the smaller scale wins.
  DCState& s = dc.st;
  if (s.mapMode != MM_ISOTROPIC || !s.winExt.width() || !s.winExt.height()) return;
  // The axis with the larger scale has its viewport extent shrunk, keeping its sign. With a window
  // of 100 x 100 and a viewport of 400 x 200 the scales are 4 and 2, so the viewport becomes 200 x
  // 200. The result replaces the stored extent, so the larger value asked for is not remembered by
  // later calls.
  double sx = double(s.vpExt.width()) / s.winExt.width(), sy = double(s.vpExt.height()) / s.winExt.height();
  if (std::abs(sx) > std::abs(sy)) {
    s.vpExt.setWidth(int(s.winExt.width() * std::abs(sy) * (sx < 0 ? -1 : 1)));
  } else if (std::abs(sy) > std::abs(sx)) {
    s.vpExt.setHeight(int(s.winExt.height() * std::abs(sx) * (sy < 0 ? -1 : 1)));
  }
}
}  // namespace

BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  if (old) *old = {dc->st.winOrg.x(), dc->st.winOrg.y()};
  dc->st.winOrg = QPoint(x, y);
  return TRUE;
}
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  if (old) *old = {dc->st.vpOrg.x(), dc->st.vpOrg.y()};
  dc->st.vpOrg = QPoint(x, y);
  return TRUE;
}
BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  if (old) *old = {dc->st.winExt.width(), dc->st.winExt.height()};
  // In MM_TEXT the extents are fixed, so the call does nothing but still reports success. In the
  // scaled modes a zero extent is refused. In both cases the old extent has already been handed
  // back.
  if (dc->st.mapMode == MM_TEXT || x == 0 || y == 0) return dc->st.mapMode != MM_TEXT ? FALSE : TRUE;
  dc->st.winExt = QSize(x, y);
  Isotropic(*dc);
  return TRUE;
}
BOOL SetViewportExtEx(HDC h, int x, int y, LPSIZE old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  if (old) *old = {dc->st.vpExt.width(), dc->st.vpExt.height()};
  if (dc->st.mapMode == MM_TEXT || x == 0 || y == 0) return dc->st.mapMode != MM_TEXT ? FALSE : TRUE;
  dc->st.vpExt = QSize(x, y);
  Isotropic(*dc);
  return TRUE;
}
// The packed form of the Ex call. The 0 for a bad handle looks the same as a previous origin of
// (0, 0); a caller who must tell them apart needs the Ex version.
DWORD SetWindowOrg(HDC h, int x, int y) {
  POINT p{0, 0};
  return SetWindowOrgEx(h, x, y, &p) ? Pack(p.x, p.y) : 0;
}
DWORD SetViewportOrg(HDC h, int x, int y) {
  POINT p{0, 0};
  return SetViewportOrgEx(h, x, y, &p) ? Pack(p.x, p.y) : 0;
}
DWORD SetWindowExt(HDC h, int x, int y) {
  SIZE s{0, 0};
  return SetWindowExtEx(h, x, y, &s) ? Pack(s.cx, s.cy) : 0;
}
DWORD SetViewportExt(HDC h, int x, int y) {
  SIZE s{0, 0};
  return SetViewportExtEx(h, x, y, &s) ? Pack(s.cx, s.cy) : 0;
}
DWORD GetWindowOrg(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? Pack(dc->st.winOrg) : 0;
}
DWORD GetViewportOrg(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? Pack(dc->st.vpOrg) : 0;
}
DWORD GetWindowExt(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? Pack(dc->st.winExt) : 0;
}
DWORD GetViewportExt(HDC h) {
  DC* dc = GetDC_(h);
  return dc ? Pack(dc->st.vpExt) : 0;
}
// Goes through the plain setter, so old receives the origin from before the shift.
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, LPPOINT old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  return SetViewportOrgEx(h, dc->st.vpOrg.x() + dx, dc->st.vpOrg.y() + dy, old);
}
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, LPPOINT old) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  return SetWindowOrgEx(h, dc->st.winOrg.x() + dx, dc->st.winOrg.y() + dy, old);
}
BOOL DPtoLP(HDC h, LPPOINT pts, int n) {
  DC* dc = GetDC_(h);
  // A null array is accepted as long as there are no points to convert.
  if (!dc || (!pts && n > 0)) return FALSE;
  for (int i = 0; i < n; ++i) {
    QPoint q = ToLogical(*dc, QPoint(pts[i].x, pts[i].y));
    pts[i] = {q.x(), q.y()};
  }
  return TRUE;
}
BOOL LPtoDP(HDC h, LPPOINT pts, int n) {
  DC* dc = GetDC_(h);
  if (!dc || (!pts && n > 0)) return FALSE;
  for (int i = 0; i < n; ++i) {
    QPoint q = ToDevice(*dc, QPoint(pts[i].x, pts[i].y));
    pts[i] = {q.x(), q.y()};
  }
  return TRUE;
}

// ---- Device capabilities ----------------------------------------------------------

int GetDeviceCaps(HDC h, int index) {
  DC* dc = GetDC_(h);
  if (!dc) return 0;
  bool printer = dc->type == DCType::Printer || dc->type == DCType::Info;
  // Any DC that is not for a printer reports the whole screen, so a memory DC does not give the
  // size of its bitmap here.
  QSize size = printer ? DeviceSize(*dc) : ScreenSize();
  int dpi = printer && dc->printer ? dc->printer->resolution() : 96;
  int bits = IsMono(*dc) ? 1 : 24;
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return size.width();
    case VERTRES: return size.height();
    // Pixels to millimetres, rounded to the nearest: 1920 pixels at 96 per inch are 1920 * 25.4 /
    // 96 = 508 mm.
    case HORZSIZE: return int(size.width() * 25.4 / dpi + 0.5);
    case VERTSIZE: return int(size.height() * 25.4 / dpi + 0.5);
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    // -1 stands for more colours than the value is meant to count; only a DC with a one-bit bitmap
    // gives a real number, 2.
    case NUMCOLORS: return bits == 1 ? 2 : -1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMMARKERS: return 0;
    case ASPECTX:
    case ASPECTY: return 10;
    case ASPECTXY: return 14;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7E07;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
             RC_STRETCHDIB | (printer ? RC_BANDING * 0 : RC_FLOODFILL);
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    case PHYSICALWIDTH:
      // The full sheet, where HORZRES is only its printable part; the two offset indices give
      // where that part begins on the sheet. At 300 dots per inch an A4 sheet is about 2480 pixels
      // wide. These four are 0 for anything but a printer.
      return printer && dc->printer ? dc->printer->pageLayout().fullRectPixels(dpi).width() : 0;
    case PHYSICALHEIGHT:
      return printer && dc->printer ? dc->printer->pageLayout().fullRectPixels(dpi).height() : 0;
    case PHYSICALOFFSETX:
      return printer && dc->printer ? dc->printer->pageLayout().paintRectPixels(dpi).left() : 0;
    case PHYSICALOFFSETY:
      return printer && dc->printer ? dc->printer->pageLayout().paintRectPixels(dpi).top() : 0;
    default: return 0;
  }
}

// ---- Printing ------------------------------------------------------------------------

int StartDoc(HDC h, const DOCINFO* info) {
  DC* dc = GetDC_(h);
  // One document at a time for each DC, and only on a real printer DC.
  if (!dc || dc->type != DCType::Printer || !dc->printer || dc->docStarted) return SP_ERROR;
  if (info && info->lpszDocName) dc->printer->setDocName(QString::fromLocal8Bit(info->lpszDocName));
  g_printError.clear();
  dc->spoolPath.clear();
  // An output file named by the program takes precedence over the queue. spoolPath then stays
  // empty, which is how EndDoc knows there is nothing to submit. A "PDF:" device has its path set
  // already and needs neither branch.
  if (info && info->lpszOutput && *info->lpszOutput) {
    dc->printer->setOutputFormat(QPrinter::PdfFormat);
    dc->printer->setOutputFileName(QString::fromLocal8Bit(info->lpszOutput));
  } else if (!dc->queue.empty() && !MakeSpoolFile(dc)) {
    return SP_ERROR;
  }
  dc->printPainter = new QPainter;
  if (!dc->printPainter->begin(dc->printer)) {
    // Undoes everything made so far, including the empty spool file, so the DC can try StartDoc
    // again.
    delete dc->printPainter;
    dc->printPainter = nullptr;
    if (!dc->spoolPath.empty()) std::remove(dc->spoolPath.c_str());
    dc->spoolPath.clear();
    return SP_ERROR;
  }
  dc->docStarted = true;
  dc->pageStarted = false;
  dc->pages = 0;
  // The returned number is a count within this process, always above zero for the first jobs as
  // callers expect of success. It is not the scheduler's job number, which exists only after
  // EndDoc.
  static int jobs = 0;
  return ++jobs;
}

int StartPage(HDC h) {
  DC* dc = GetDC_(h);
  if (!dc || !dc->docStarted || dc->pageStarted) return SP_ERROR;
  // QPainter begins the first page itself; a further one begins when it is
  // drawn on or ended, so a page begun and never used adds no blank page.
  dc->pendingNewPage = dc->pages > 0;
  ++dc->pages;
  dc->pageStarted = true;
  return 1;
}

int EndPage(HDC h) {
  DC* dc = GetDC_(h);
  if (!dc || !dc->docStarted || !dc->pageStarted) return SP_ERROR;
  dc->pageStarted = false;
  // The program ended a page without drawing on it, so the break still pending is made now and the
  // blank page is kept, unlike one that was begun but never ended.
  if (dc->pendingNewPage) {
    dc->pendingNewPage = false;
    if (!dc->printer->newPage()) return SP_ERROR;
  }
  // The program's abort procedure is asked once at the end of each page. A zero answer throws the
  // whole document away, and the different return code tells the caller that the program itself
  // cancelled.
  if (dc->abort && !dc->abort(h, 0)) {
    AbortDoc(h);
    return SP_APPABORT;
  }
  return 1;
}

int EndDoc(HDC h) {
  DC* dc = GetDC_(h);
  if (!dc || !dc->docStarted) return SP_ERROR;
  // A page begun and never drawn on is left out; one drawn on is ended.
  if (dc->pageStarted && !dc->pendingNewPage) EndPage(h);
  dc->pageStarted = dc->pendingNewPage = false;
  // Ending the painter finishes writing the PDF, so this must come before the file is submitted,
  // and its result tells whether the file is complete.
  const bool written = dc->printPainter->end();
  delete dc->printPainter;
  dc->printPainter = nullptr;
  dc->docStarted = false;
  // With no spool file the output went directly to a file the program chose, and the job is done
  // once that is written.
  if (dc->spoolPath.empty()) return written ? 1 : SP_ERROR;
  // The job is what was drawn: submitted once, its answer checked.
  bool ok = written;
  if (!written) PrintFailed("Cannot write the print file");
  else ok = SubmitToQueue(dc);
  // Removed whether or not the queue took it: cupsPrintFile2 has sent the contents by the time it
  // returns.
  std::remove(dc->spoolPath.c_str());
  dc->spoolPath.clear();
  return ok ? 1 : SP_ERROR;
}

int AbortDoc(HDC h) {
  DC* dc = GetDC_(h);
  if (!dc || !dc->docStarted) return SP_ERROR;
  // The printer is aborted first, while the painter is still active, then the painter is ended and
  // deleted. The DC itself stays usable, and a new StartDoc can follow.
  dc->printer->abort();
  if (dc->printPainter->isActive()) dc->printPainter->end();
  delete dc->printPainter;
  dc->printPainter = nullptr;
  dc->docStarted = dc->pageStarted = false;
  if (!dc->pdfPath.empty()) std::remove(dc->pdfPath.c_str());
  // Nothing reaches the queue: the pages drawn so far are thrown away.
  if (!dc->spoolPath.empty()) std::remove(dc->spoolPath.c_str());
  dc->spoolPath.clear();
  return 1;
}

int SetAbortProc(HDC h, ABORTPROC proc) {
  DC* dc = GetDC_(h);
  if (!dc) return SP_ERROR;
  // A null procedure switches the question in EndPage off again.
  dc->abort = proc;
  return 1;
}

int Escape(HDC h, int escape, int cbIn, LPCSTR in, void* out) {
  DC* dc = GetDC_(h);
  if (!dc) return SP_ERROR;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!in || cbIn < 2) return 0;
      // The escape number asked about comes as two bytes, low one first: 0x01 0x02 is 0x0201. The
      // bytes are widened as unsigned so that values from 0x80 up do not turn negative.
      int what = (BYTE)in[0] | ((BYTE)in[1] << 8);
      switch (what) {
        case NEWFRAME: case ABORTDOC: case SETABORTPROC: case STARTDOC: case ENDDOC: case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET: case QUERYESCSUPPORT: case SETCOPYCOUNT:
          return 1;
        default:
          return 0;
      }
    }
    case STARTDOC: {
      DOCINFO di{sizeof(DOCINFO), nullptr, nullptr};
      std::string name;
      // The name need not end in a zero byte: strnlen stops at cbIn at the latest, and the copy
      // adds the terminator StartDoc needs. The string must live until that call returns.
      if (in && cbIn > 0) name.assign(in, strnlen(in, size_t(cbIn)));
      di.lpszDocName = name.c_str();
      int r = StartDoc(h, &di);
      if (r <= 0) return r;
      // Escape programs have no separate call to begin a page, so STARTDOC begins the first one
      // and NEWFRAME ends the current page and begins the next.
      return StartPage(h) > 0 ? 1 : SP_ERROR;
    }
    case NEWFRAME: {
      int r = EndPage(h);
      if (r <= 0) return r;
      return StartPage(h) > 0 ? 1 : SP_ERROR;
    }
    case ENDDOC:
      // A NEWFRAME before ENDDOC leaves an empty page begun: it is not printed.
      return EndDoc(h);
    case ABORTDOC:
      return AbortDoc(h);
    case SETABORTPROC:
      // For this escape the input pointer is the procedure itself, not a pointer to data.
      return SetAbortProc(h, (ABORTPROC)(void*)in);
    case SETCOPYCOUNT:
      if (in && cbIn >= 2 && dc->printer) {
        const int copies = (BYTE)in[0] | ((BYTE)in[1] << 8);
        dc->printer->setCopyCount(copies);
        if (copies > 0) dc->copies = copies;
      }
      // Reports the count now in force, which is the earlier one if the request was zero or
      // missing.
      if (out) *(int16_t*)out = int16_t(dc->printer ? dc->copies : 1);
      return 1;
    case GETPHYSPAGESIZE:
      if (!out || !dc->printer) return SP_ERROR;
      *(POINT*)out = {GetDeviceCaps(h, PHYSICALWIDTH), GetDeviceCaps(h, PHYSICALHEIGHT)};
      return 1;
    case GETPRINTINGOFFSET:
      if (!out || !dc->printer) return SP_ERROR;
      *(POINT*)out = {GetDeviceCaps(h, PHYSICALOFFSETX), GetDeviceCaps(h, PHYSICALOFFSETY)};
      return 1;
    default:
      return 0;
  }
}
