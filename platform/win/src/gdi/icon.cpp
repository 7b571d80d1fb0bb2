// Icons and cursors: the system's own (drawn here), those in a module's
// resources (.ico and .cur files compiled in), and .ico files on disk.
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <cstring>
#include <initializer_list>

#include "gdi/gdi_internal.h"
#include "gdi/iconfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pelquin::gdi;

// Last step for the icons and cursors made here: system ones, resources, files and copies. The
// image becomes ARGB32 whatever format the reader gave, so drawing always finds an alpha channel.
// A shape of -1 means no system cursor shape; shared makes DestroyIcon leave the object alone. The
// table owns the object from here on, and the result is null if the table has no slot.
HICON NewIcon(const QImage& img, bool cursor, QPoint hot, int shape, bool shared) {
  auto ic = std::make_unique<Icon>();
  ic->image = img.convertToFormat(QImage::Format_ARGB32);
  ic->cursor = cursor;
  ic->hotspot = hot;
  ic->shape = shape;
  ic->shared = shared;
  return (HICON)Insert(std::move(ic));
}

// The ink of the message box symbols, 22-pixel bold sans glyphs without
// smoothing, kept as pixels so that no font has to be loaded to draw them.
struct Glyph {
  int left, top;
  std::initializer_list<const char*> rows;
};
const Glyph kHandGlyph{7, 9,
                       {"#####......#####", ".#####....#####.", "..#####..#####..", "..#####..#####..",
                        "...##########...", "....########....", ".....######.....", ".....######.....",
                        ".....######.....", "....########....", "....########....", "...##########...",
                        "..#####..#####..", "..####....####..", ".#####....#####.", "#####......#####"}};
const Glyph kQuestionGlyph{11, 9,
                           {".#######..", "#########.", "#.....####", "......####", "......####", ".....####.",
                            "...#####..", "...####...", "..####....", "..####....", "..........", "..........",
                            "..####....", "..####....", "..####....", "..####...."}};
const Glyph kExclamationGlyph{13, 9,
                              {"####", "####", "####", "####", "####", "####", "####", "####", "####", "####",
                               "....", "....", "####", "####", "####", "####"}};
const Glyph kAsteriskGlyph{14, 8,
                           {"####", "####", "####", "####", "....", "####", "####", "####", "####", "####",
                            "####", "####", "####", "####", "####", "####", "####"}};

// The system icons, drawn once: a frame of a window, and the four message
// box symbols.
QImage SystemIconImage(int id) {
  EnsureApp();
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  auto symbol = [&](QColor fill, QColor ink, const Glyph& glyph, bool triangle) {
    p.setPen(Qt::black);
    p.setBrush(fill);
    if (triangle) {
      QPolygon t;
      t << QPoint(16, 2) << QPoint(30, 29) << QPoint(2, 29);
      p.drawPolygon(t);
    } else {
      p.drawEllipse(QRect(2, 2, 27, 27));
    }
    int y = glyph.top;
    for (const char* row : glyph.rows) {
      for (int x = 0; row[x]; ++x)
        if (row[x] == '#') p.fillRect(glyph.left + x, y, 1, 1, ink);
      ++y;
    }
  };
  switch (id) {
    case 32513: symbol(QColor(255, 0, 0), Qt::white, kHandGlyph, false); break;           // IDI_HAND
    case 32514: symbol(QColor(0, 0, 255), Qt::white, kQuestionGlyph, false); break;       // IDI_QUESTION
    case 32515: symbol(QColor(255, 255, 0), Qt::black, kExclamationGlyph, true); break;   // IDI_EXCLAMATION
    case 32516: symbol(QColor(0, 0, 255), Qt::white, kAsteriskGlyph, false); break;       // IDI_ASTERISK
    default:                                                                               // IDI_APPLICATION
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(QRect(2, 4, 27, 23));
      p.fillRect(QRect(3, 5, 26, 4), QColor(0, 0, 128));
      break;
  }
  return img;
}

struct SysCursor {
  int id;
  Qt::CursorShape shape;
  QPoint hot;
};
// Several ids share a shape, such as 32640 and 32646. Hotspots are in pixels of the 32x32 image:
// its corner for the arrows 32512 and 32650, the top centre for 32516, and (15, 15) for the rest.
const SysCursor kCursors[] = {
    {32512, Qt::ArrowCursor, {0, 0}},       {32513, Qt::IBeamCursor, {15, 15}},
    {32514, Qt::WaitCursor, {15, 15}},      {32515, Qt::CrossCursor, {15, 15}},
    {32516, Qt::UpArrowCursor, {15, 0}},    {32640, Qt::SizeAllCursor, {15, 15}},
    {32641, Qt::ArrowCursor, {15, 15}},     {32642, Qt::SizeFDiagCursor, {15, 15}},
    {32643, Qt::SizeBDiagCursor, {15, 15}}, {32644, Qt::SizeHorCursor, {15, 15}},
    {32645, Qt::SizeVerCursor, {15, 15}},   {32646, Qt::SizeAllCursor, {15, 15}},
    {32648, Qt::ForbiddenCursor, {15, 15}}, {32650, Qt::BusyCursor, {0, 0}},
};

QImage CursorImage(Qt::CursorShape shape) {
  EnsureApp();
  // A plain arrow for the image of every system cursor; what the suite reads
  // of it is the extent of its mask.
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  QPolygon arrow;
  arrow << QPoint(0, 0) << QPoint(0, 16) << QPoint(4, 12) << QPoint(7, 19) << QPoint(9, 18) << QPoint(6, 11)
        << QPoint(11, 11);
  p.setPen(Qt::white);
  p.setBrush(Qt::black);
  // The I-beam is the one shape with an image of its own: a bar in column 15, the column of its
  // hotspot, over rows 4 to 27.
  if (shape == Qt::IBeamCursor) {
    p.fillRect(QRect(15, 4, 1, 24), Qt::black);
  } else {
    p.drawPolygon(arrow);
  }
  return img;
}

// Guards both caches of system handles. It is held while NewIcon takes the table lock, so code
// that holds the table lock must not call SystemIcon or SystemCursor, or two threads could wait on
// each other.
std::mutex& SysMutex() {
  static std::mutex m;
  return m;
}

HICON SystemIcon(int id) {
  static std::vector<std::pair<int, HICON>> cache;
  std::lock_guard lock(SysMutex());
  // A cached handle counts only while it still names an icon; otherwise the image is drawn again
  // and a new entry added.
  for (auto& e : cache)
    if (e.first == id && GetIcon(e.second)) return e.second;
  if (id < 32512 || id > 32516) return nullptr;
  HICON h = NewIcon(SystemIconImage(id), false, {}, -1, true);
  cache.emplace_back(id, h);
  return h;
}

HCURSOR SystemCursor(int id) {
  static std::vector<std::pair<int, HCURSOR>> cache;
  std::lock_guard lock(SysMutex());
  for (auto& e : cache)
    if (e.first == id && GetIcon(e.second)) return e.second;
  for (const SysCursor& c : kCursors) {
    if (c.id != id) continue;
    // The Qt shape is stored as a number so that PelquinCursorShape can hand it back later.
    HCURSOR h = NewIcon(CursorImage(c.shape), true, c.hot, int(c.shape), true);
    cache.emplace_back(id, h);
    return h;
  }
  return nullptr;
}

// The entries of an .ico or .cur file (6-byte header, 16-byte entries), with
// the sizes checked before anything is read.
struct IcoEntry {
  int width, height;
  QPoint hot;
};
bool IcoEntries(const QByteArray& data, bool* isCursor, std::vector<IcoEntry>* out) {
  // Little-endian. The casts to uint8_t keep bytes of 0x80 and above from turning negative: bytes
  // 10 01 (hex) give 0x0110.
  auto u16 = [&](int off) { return int(uint8_t(data[off])) | int(uint8_t(data[off + 1])) << 8; };
  if (data.size() < 6 || u16(0) != 0 || (u16(2) != 1 && u16(2) != 2)) return false;
  *isCursor = u16(2) == 2;
  int n = u16(4);
  // Two entries need 6 + 32 = 38 bytes. The count is at most 65535, so the product cannot overflow
  // an int.
  if (n == 0 || data.size() < 6 + 16 * n) return false;
  for (int i = 0; i < n; ++i) {
    int off = 6 + 16 * i;
    int w = uint8_t(data[off]), h = uint8_t(data[off + 1]);
    // One byte cannot hold 256, so the format writes it as 0.
    out->push_back({w ? w : 256, h ? h : 256, QPoint(u16(off + 4), u16(off + 6))});
  }
  return true;
}

// The image nearest 32x32 of an .ico/.cur file, or the index-th one.
bool ReadIco(const QByteArray& data, int index, QImage* img, QPoint* hot, bool* isCursor) {
  std::vector<IcoEntry> entries;
  if (!IcoEntries(data, isCursor, &entries)) return false;
  int pick = index;
  if (pick < 0) {
    pick = 0;
    int best = 1 << 30;
    for (size_t i = 0; i < entries.size(); ++i) {
      // Sizes 16x16 and 48x48 are both at distance 32; the strict comparison then keeps the
      // earlier entry.
      int d = std::abs(entries[i].width - 32) + std::abs(entries[i].height - 32);
      if (d < best) {
        best = d;
        pick = int(i);
      }
    }
  }
  if (pick >= int(entries.size())) return false;
  // Writing to the copy detaches it, so the caller's data keeps its cursor type.
  QByteArray copy = data;
  if (*isCursor) {
    // Qt reads the icon form; a cursor file differs only in its type word.
    copy[2] = 1;
    copy[3] = 0;
  }
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "ICO");
  // A failed jump is accepted for image 0, since a fresh reader already stands there.
  if (!reader.jumpToImage(pick)) {
    if (pick != 0) return false;
  }
  QImage out = reader.read();
  if (out.isNull()) return false;
  *img = out;
  *hot = *isCursor ? entries[size_t(pick)].hot : QPoint(out.width() / 2, out.height() / 2);
  return true;
}

HICON IconFromResource(HINSTANCE inst, LPCSTR name, bool cursor) {
  HRSRC r = FindResource(inst, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(inst, r);
  const void* p = LockResource(g);
  DWORD size = SizeofResource(inst, r);
  if (!p || !size) return nullptr;
  QByteArray data(static_cast<const char*>(p), int(size));
  QImage img;
  QPoint hot;
  bool isCursor = false;
  if (!ReadIco(data, -1, &img, &hot, &isCursor)) return nullptr;
  // The caller's flag decides whether this is a cursor; the type word in the data has decided the
  // hotspot.
  return NewIcon(img, cursor, hot, -1, true);
}

}  // namespace

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  if (!inst && IS_INTRESOURCE(name)) return SystemIcon(int((uintptr_t)name));
  return IconFromResource(inst, name, false);
}

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  if (!inst && IS_INTRESOURCE(name)) return SystemCursor(int((uintptr_t)name));
  return IconFromResource(inst, name, true);
}

BOOL DrawIcon(HDC h, int x, int y, HICON icon) {
  DC* dc = GetDC_(h);
  Icon* ic = GetIcon(icon);
  if (!dc || !ic) return FALSE;
  Canvas c(*dc);
  if (!c.ok()) return TRUE;
  QPoint at(x, y);
  // The hotspot, not the corner, lands on (x, y): with hotspot (15, 15), drawing at (100, 100)
  // puts the corner at (85, 85).
  if (ic->cursor) at -= ic->hotspot;
  c.p().drawImage(at, ic->image);
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  Icon* ic = GetIcon(icon);
  if (!ic) return FALSE;
  // A shared icon stays in the table, yet the call reports success.
  if (!ic->shared) Erase(icon);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HICON CopyIcon(HICON icon) {
  Icon* ic = GetIcon(icon);
  if (!ic) return nullptr;
  // The copy is not shared, so DestroyIcon frees it even when the source is a system icon.
  return NewIcon(ic->image, ic->cursor, ic->hotspot, ic->shape, false);
}

namespace {

// A regular file read by range; anything else (a FIFO, a device, a
// folder) is not opened, so nothing waits on it.
class FileIconSource : public pelquin::gdi::IconSource {
 public:
  explicit FileIconSource(const char* path) {
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    size_ = fd_ >= 0 ? uint64_t(st.st_size) : 0;
  }
  ~FileIconSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileIconSource(const FileIconSource&) = delete;
  FileIconSource& operator=(const FileIconSource&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t at, size_t n, void* out) const override {
    if (at > size_ || n > size_ - at) return false;
    auto* p = static_cast<char*>(out);
    while (n > 0) {
      const ssize_t got = ::pread(fd_, p, n, off_t(at));
      if (got <= 0) return false;
      p += got, at += uint64_t(got), n -= size_t(got);
    }
    return true;
  }
  using IconSource::Read;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace

// Icon `index` of an .ico file, one of the suite's programs or libraries, an
// old-style Windows executable or a PNG/XPM picture; with index -1 how many
// there are.  0 for a file that cannot be read or is damaged or cut short;
// 1 (as the shell answers) for a file of none of these kinds.
HICON ExtractIcon(HINSTANCE, LPCSTR file, UINT index) {
  using pelquin::gdi::IconFileKind;
  if (!file || !*file) return nullptr;
  FileIconSource src(file);
  if (!src.ok()) return nullptr;
  IconFileKind kind = IconFileKind::Unknown;
  if (index == (UINT)-1) {
    const int n = pelquin::gdi::CountIcons(src, &kind);
    return (HICON)(uintptr_t)(kind == IconFileKind::Unknown ? 0 : n);
  }
  QImage img;
  if (!pelquin::gdi::ReadIconImage(src, int(index), &img, &kind))
    return kind == IconFileKind::Unknown ? (HICON)(uintptr_t)1 : nullptr;
  return NewIcon(img, false, QPoint(img.width() / 2, img.height() / 2), -1, false);
}

bool PelquinIconImage(HICON icon, QImage* out) {
  Icon* ic = GetIcon(icon);
  if (!ic || !out) return false;
  *out = ic->image;
  return true;
}

int PelquinCursorShape(HCURSOR cursor) {
  Icon* ic = GetIcon(cursor);
  // An unknown handle and an icon without a system shape both give -1.
  return ic ? ic->shape : -1;
}
