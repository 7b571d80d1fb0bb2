// Fonts and text: the era's face names mapped to installed fonts, ANSI and
// OEM (code page 437) text, TextOut/ExtTextOut/DrawText and metrics.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "gdi/gdi_internal.h"

namespace pelquin::gdi {

namespace {

// Code page 437 as Unicode, all 256 bytes (the low ones are the glyphs an
// OEM font shows for control codes).
const char16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Windows-1252 in 0x80..0x9F; the rest is Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// True when the text has at least one high byte and its high bytes form sequences of the right
// length: the lead byte gives 2, 3 or 4, and the bytes after it must be 10xxxxxx. Plain ASCII
// gives false, which costs nothing since both decodings agree on it. So C3 A9 passes, while a lone
// E9 followed by a letter fails and is read as Windows-1252.
bool IsUtf8(const char* s, int n) {
  bool high = false;
  for (int i = 0; i < n;) {
    unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    high = true;
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off by the end of the text counts as not UTF-8, and then the whole text is
    // decoded as Windows-1252, not just its tail.
    if (!len || i + len > n) return false;
    for (int k = 1; k < len; ++k)
      if (((unsigned char)s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return high;
}

// The installed family that stands for a face name of the era.
QString MapFamily(const LOGFONT& lf, bool* mapped = nullptr) {
  // The name field may fill its array without a terminator, so the length is bounded by strnlen.
  QString face = QString::fromLatin1(lf.lfFaceName, int(strnlen(lf.lfFaceName, LF_FACESIZE))).trimmed();
  QString f = face.toLower();
  static const struct {
    const char* face;
    const char* family;
  } map[] = {{"ms sans serif", "DejaVu Sans"}, {"helv", "DejaVu Sans"},
             {"helvetica", "DejaVu Sans"},     {"arial", "DejaVu Sans"},
             {"system", "DejaVu Sans"},        {"ms shell dlg", "DejaVu Sans"},
             {"small fonts", "DejaVu Sans"},   {"modern", "DejaVu Sans"},
             {"times new roman", "DejaVu Serif"}, {"tms rmn", "DejaVu Serif"},
             {"times", "DejaVu Serif"},        {"ms serif", "DejaVu Serif"},
             {"roman", "DejaVu Serif"},        {"courier", "DejaVu Sans Mono"},
             {"courier new", "DejaVu Sans Mono"}, {"terminal", "DejaVu Sans Mono"},
             {"fixedsys", "DejaVu Sans Mono"}, {"lucida console", "DejaVu Sans Mono"}};
  // The table comes before the installed fonts, so "Arial" gives DejaVu Sans even where a font of
  // that name is installed.
  for (auto& m : map)
    if (f == m.face) {
      if (mapped) *mapped = true;
      return QString::fromLatin1(m.family);
    }
  if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
  // The low two bits hold the pitch and the high four the family. Fixed pitch is tested first, so
  // a fixed font that also says FF_ROMAN gets the mono face.
  int pitch = lf.lfPitchAndFamily & 0x03, family = lf.lfPitchAndFamily & 0xF0;
  if (pitch == FIXED_PITCH || family == FF_MODERN || lf.lfCharSet == OEM_CHARSET)
    return QStringLiteral("DejaVu Sans Mono");
  if (family == FF_ROMAN) return QStringLiteral("DejaVu Serif");
  return QStringLiteral("DejaVu Sans");
}

}  // namespace

// The text is taken as UTF-8 or as Windows-1252 in one piece, not character by character. In the
// second case the result has one character per byte; in the first it is shorter than the byte
// count.
QString DecodeAnsi(const char* text, int count) {
  if (!text || count <= 0) return QString();
  if (IsUtf8(text, count)) return QString::fromUtf8(text, count);
  QString s;
  s.reserve(count);
  for (int i = 0; i < count; ++i) {
    // The cast matters: where char is signed, a high byte would be negative and fail the range
    // test. Byte 0x93 reads entry 0x13 of the table, U+201C.
    unsigned char c = (unsigned char)text[i];
    s.append(c >= 0x80 && c < 0xA0 ? QChar(kCp1252High[c - 0x80]) : QChar(c));
  }
  return s;
}

// OEM text is not tried as UTF-8, and each byte gives one character. Control codes turn into
// glyphs too: a tab (9) becomes U+25CB, so code that acts on tabs in OEM text must look at the
// bytes before decoding.
QString Decode(const char* text, int count, bool oem) {
  if (!oem) return DecodeAnsi(text, count);
  QString s;
  if (!text || count <= 0) return s;
  s.reserve(count);
  for (int i = 0; i < count; ++i) s.append(QChar(kCp437[(unsigned char)text[i]]));
  return s;
}

namespace {

// Everything a LOGFONT says, as a key: fonts asked for alike share one
// resolution; any field apart keeps them apart.
struct FontKey {
  int height, width, escapement, orientation, weight;
  BYTE italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
  std::string face;
  // The default comparison runs through the members in order and gives std::map the ordering it
  // needs; a member added here takes part without further code.
  auto operator<=>(const FontKey&) const = default;
};

// The values are matched to FontKey's members by position, so both lists must keep the same order.
// The face stops at its terminator, so leftover bytes behind it don't make two keys of one font.
FontKey KeyOf(const LOGFONT& lf) {
  return {lf.lfHeight,        lf.lfWidth,        lf.lfEscapement,    lf.lfOrientation,
          lf.lfWeight,        lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut,
          lf.lfCharSet,       lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,
          lf.lfPitchAndFamily, std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE))};
}

// What a LOGFONT comes to: the installed family and the sizes that give the
// height and width asked for.
struct Resolution {
  QString family;
  // Set when the family came from the table of era names.
  bool mapped = false;
  // The em size handed to Qt, at least 1, as opposed to the cell height a LOGFONT may ask for.
  int pixelSize = 1;
  int stretch = 0;  // 0: none
};

// Takes the style from lf and the family and sizes from r. Resolve calls it with a half-filled r
// to get a font it can measure; Build calls it with the finished one. Escapement isn't handled
// here: DrawRun turns the painter for it.
QFont MakeFont(const LOGFONT& lf, const Resolution& r) {
  QFont q(r.family);
  q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  q.setHintingPreference(QFont::PreferFullHinting);
  // A weight of 0 or less means normal. For a mapped face 550, the middle of 400 and 700, divides
  // the two: 500 becomes 400 and 600 becomes 700. Other faces keep the weight asked for, up to
  // 900.
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min(lf.lfWeight, 900);
  // The classic screen faces came in regular and bold only, and a font
  // mapper picked the nearer of the two; a thin or light stand-in drawn
  // without antialiasing loses strokes at small sizes.
  if (r.mapped) weight = weight >= 550 ? FW_BOLD : FW_NORMAL;
  q.setWeight(QFont::Weight(weight));
  q.setItalic(lf.lfItalic != 0);
  q.setUnderline(lf.lfUnderline != 0);
  q.setStrikeOut(lf.lfStrikeOut != 0);
  q.setPixelSize(r.pixelSize);
  if (r.stretch) q.setStretch(r.stretch);
  return q;
}

// A font of each face (family, weight, slant) made before.  The metrics of
// the face at other sizes come from clones of its engine, which ask
// fontconfig nothing.  Never destroyed: its fonts must not outlive Qt's font
// cache at exit.
class Faces {
 public:
  // The static is set up once even when several threads arrive together.
  static Faces& The() {
    static Faces* faces = new Faces;
    return *faces;
  }
  // An engine of q's face: a known font's, else q's own (then known).
  QRawFont Engine(const QFont& q) {
    std::lock_guard hold(lock_);
    // For a known face try_emplace leaves the stored font alone, so the engine comes back at the
    // size of the first font seen, not at q's. Callers must set the pixel size before they
    // measure.
    auto [it, fresh] = known_.try_emplace(KeyOf(q), q);
    return QRawFont::fromFont(it->second);
  }
  // The key knows nothing of stretch, so a stretched font must not be passed in: its clones would
  // give squeezed or widened measures to later fonts of the face. Beyond 64 faces this adds
  // nothing more.
  void Know(const QFont& q) {
    std::lock_guard hold(lock_);
    if (known_.size() < 64) known_.try_emplace(KeyOf(q), q);
  }

 private:
  using Key = std::tuple<QString, int, bool>;
  // Size, underline and strikeout are left out, since one engine serves them all.
  static Key KeyOf(const QFont& q) { return {q.family(), int(q.weight()), q.italic()}; }
  std::mutex lock_;
  std::map<Key, QFont> known_;
};

// Works in two steps that depend on their order: first the pixel size from the height, then the
// stretch from the width, because the average width must be measured at the final size.
Resolution Resolve(const LOGFONT& lf) {
  Resolution r;
  r.family = MapFamily(lf, &r.mapped);
  // Height 0 is treated as a cell of 16. The value is widened to 64 bits so that negating the
  // lowest 32-bit number can't overflow.
  const long long h = lf.lfHeight == 0 ? 16 : lf.lfHeight;
  // For a negative height this is already the answer: -13 means 13 pixels. For a positive one it
  // is the starting point of the search below.
  r.pixelSize = int(std::clamp(h < 0 ? -h : h, 1LL, 1LL << 20));
  QFont q = MakeFont(lf, r);
  QRawFont raw;  // the face at one size; other sizes are its clones
  // The cell height at px pixels. Ascent and descent are rounded apart and then added, as the text
  // functions below add two whole numbers. Without a valid raw font it asks QFontMetrics instead.
  auto cellAt = [&](int px) {
    if (raw.isValid()) {
      raw.setPixelSize(px);
      return int(std::lround(raw.ascent())) + int(std::lround(raw.descent()));
    }
    q.setPixelSize(px);
    QFontMetrics fm(q);
    return fm.ascent() + fm.descent();
  };
  if (h > 0) {
    // A positive height is the cell (ascent + descent): find the size whose
    // cell is that tall.
    raw = Faces::The().Engine(q);
    const int hi = r.pixelSize;
    const int cell = cellAt(hi);
    // Cell height grows nearly in step with size, so one proportion lands close: if 16 is asked
    // for and 16 pixels give a cell of 19, 256 / 19 starts the search at 13. The loop then steps
    // down while the cell is too tall, so a cell a little under the wanted height is accepted. The
    // product is taken in double because the square of 2^20 doesn't fit an int.
    int px = cell > 0 ? std::max(1, int(std::lround(double(hi) * hi / cell))) : hi;
    while (px > 1 && cellAt(px) > hi) --px;
    r.pixelSize = px;
  }
  // Width 0 or less leaves the face its natural proportions.
  if (lf.lfWidth > 0) {
    q.setPixelSize(r.pixelSize);
    if (!raw.isValid()) raw = Faces::The().Engine(q);
    // The raw font may still stand at another size, either the stored font's own or one tried in
    // the search, so it is set again before measuring.
    if (raw.isValid()) raw.setPixelSize(r.pixelSize);
    const int avg = raw.isValid() ? int(std::lround(raw.averageCharWidth())) : QFontMetrics(q).averageCharWidth();
    // Stretch is a percentage of the natural width: 5 asked for against an average of 7 gives 71.
    // The limits 1 and 4000 are those QFont accepts.
    if (avg > 0) r.stretch = int(std::clamp(lf.lfWidth * 100LL / avg, 1LL, 4000LL));
  }
  return r;
}

// Resolutions by LOGFONT.  Bounded: a program that sizes its font to its
// window asks for a new one at every size.
Resolution Resolved(const LOGFONT& lf) {
  static std::mutex lock;
  static std::map<FontKey, Resolution> cache;
  FontKey key = KeyOf(lf);
  {
    // The lock covers the lookup but not Resolve, which may be slow. Two threads may thus resolve
    // the same font at once; they reach the same result, and emplace keeps the first.
    std::lock_guard hold(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  Resolution r = Resolve(lf);
  std::lock_guard hold(lock);
  // The whole cache is dropped when full. That can't leave a caller with a dangling entry, because
  // results are handed out as copies.
  if (cache.size() >= 256) cache.clear();
  cache.emplace(std::move(key), r);
  return r;
}

// Fills in the Qt side of a font on first use, once, even if several threads ask together. A later
// change to f.lf would therefore not reach qfont or family.
void Build(Font& f) {
  std::call_once(f.built, [&f] {
    // Qt's font classes need the application object, so this comes before the first of them is
    // touched.
    EnsureApp();
    Resolution r = Resolved(f.lf);
    f.qfont = MakeFont(f.lf, r);
    f.family = r.family.toStdString();
    // A font of its own (not f's, which another thread may be drawing with).
    if (!r.stretch) Faces::The().Know(MakeFont(f.lf, r));
  });
}

}  // namespace

// The reference points into the Font and holds as long as the Font does.
const QFont& QtFont(Font& f) {
  Build(f);
  return f.qfont;
}

const std::string& FontFamily(Font& f) {
  Build(f);
  return f.family;
}

// Falls back on the stock system font when the DC's handle names no font. The result may still be
// null if that lookup fails too.
Font* CurrentFont(DC& dc) {
  Font* f = GetFont(dc.st.font);
  return f ? f : GetFont(GetStockObject(SYSTEM_FONT));
}

}  // namespace pelquin::gdi

using namespace pelquin::gdi;

// Only records the request; the search for an installed font waits until Build. Fonts that are
// made and not used stay cheap.
HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto f = std::make_unique<Font>();
  f->lf = *lf;
  // Forces a terminator, since the next line reads the name as a C string.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  const QByteArray face = QByteArray(f->lf.lfFaceName).toLower();
  // Decides how text drawn with this font is decoded: as code page 437 for the OEM character set
  // or the Terminal face, else by DecodeAnsi.
  f->oem = lf->lfCharSet == OEM_CHARSET || face == "terminal";
  return (HFONT)Insert(std::move(f));
}

HFONT CreateFont(int height, int width, int esc, int orient, int weight, BYTE italic, BYTE underline, BYTE strike,
                 BYTE charSet, BYTE outPrec, BYTE clipPrec, BYTE quality, BYTE pitch, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = esc;
  lf.lfOrientation = orient;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrec;
  lf.lfClipPrecision = clipPrec;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch;
  // Without a face the name stays empty, and MapFamily goes by pitch, family and character set.
  // Longer names are cut to 31 characters.
  if (face) lstrcpyn(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirect(&lf);
}

namespace {

struct RasterFace {
  const char* face;
  BYTE pitchAndFamily;
  BYTE charSet;
  // Positive, so Resolve takes it as a cell height and not as a pixel size.
  int height;
};
// The era's raster faces the platform maps (MapFamily), with their nominal
// cell height.
constexpr RasterFace kRasterFaces[] = {
    {"System", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, 16},
    {"FixedSys", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, 15},
    {"Terminal", FIXED_PITCH | FF_MODERN, OEM_CHARSET, 12},
    {"Courier", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, 13},
    {"MS Sans Serif", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, 13},
    {"MS Serif", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET, 13},
    {"Small Fonts", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, 8},
};

// The metrics of a font as GetTextMetrics gives them once it is selected.
TEXTMETRIC MetricsOf(const LOGFONT& lf) {
  // Goes through a real font and a memory DC so that the numbers match what a program gets after
  // selecting the font itself. The old font is selected back before the DC and the font are
  // deleted, so the font isn't deleted while still in use.
  TEXTMETRIC tm{};
  HFONT font = CreateFontIndirect(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return tm;
}

// Hands one face to the callback and returns its answer; 0 ends the enumeration.
int EnumRaster(const RasterFace& r, FONTENUMPROC proc, LPARAM data) {
  LOGFONT lf{};
  lf.lfHeight = r.height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = r.charSet;
  lf.lfOutPrecision = OUT_RASTER_PRECIS;
  lf.lfPitchAndFamily = r.pitchAndFamily;
  lstrcpyn(lf.lfFaceName, r.face, LF_FACESIZE);
  TEXTMETRIC tm = MetricsOf(lf);
  // A raster font: neither vector nor TrueType; the bit set means variable.
  const bool fixed = (r.pitchAndFamily & 3) == FIXED_PITCH;
  // Replaces the value from GetTextMetrics, which reports the outline font standing in and so sets
  // the vector and TrueType bits.
  tm.tmPitchAndFamily = BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | (r.pitchAndFamily & 0xF0));
  tm.tmCharSet = r.charSet;
  return proc(&lf, &tm, RASTER_FONTTYPE, data);
}

// Offers an installed family at a cell height of 16, with the callback's answer as the result.
int EnumScalable(const QString& family, FONTENUMPROC proc, LPARAM data) {
  const bool fixed = QFontDatabase::isFixedPitch(family);
  LOGFONT lf{};
  lf.lfHeight = 16;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  // "Sans Serif" in a name contains "Serif" as well, so both words are tested: DejaVu Serif is
  // roman, a Sans Serif is swiss.
  const bool serif = family.contains("Serif") && !family.contains("Sans");
  lf.lfPitchAndFamily = BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (fixed ? FF_MODERN : serif ? FF_ROMAN : FF_SWISS));
  // Nothing is lost in Latin-1 or cut by the copy below, since EnumFontFamilies passes on only
  // names of at most 31 characters, none above 0x7E.
  const std::string name = family.toLatin1().toStdString();
  lstrcpyn(lf.lfFaceName, name.c_str(), LF_FACESIZE);
  TEXTMETRIC tm = MetricsOf(lf);
  return proc(&lf, &tm, TRUETYPE_FONTTYPE, data);
}

bool IsRasterName(const QString& name) {
  for (const RasterFace& r : kRasterFaces)
    if (name.compare(QLatin1String(r.face), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

// With no name, or an empty one, it lists one entry per face, the raster faces first. With a name
// it reports the first match, ignoring case, and stops. The result is the last answer of the
// callback, or 1 if it wasn't called.
int EnumFontFamilies(HDC, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  if (!proc) return 0;
  EnsureApp();
  const QString wanted = family && *family ? QString::fromLatin1(family).trimmed() : QString();
  int last = 1;
  for (const RasterFace& r : kRasterFaces) {
    if (!wanted.isEmpty() && wanted.compare(QLatin1String(r.face), Qt::CaseInsensitive) != 0) continue;
    last = EnumRaster(r, proc, data);
    // Ends when the callback says stop, or after the one face asked for by name.
    if (!last || !wanted.isEmpty()) return last;
  }
  for (const QString& f : QFontDatabase::families()) {
    // Private families and names a raster face already has are left out;
    // a face name holds at most 31 characters.
    if (f.startsWith('.') || IsRasterName(f) || f.size() >= LF_FACESIZE ||
        std::any_of(f.begin(), f.end(), [](QChar c) { return c.unicode() > 0x7E; }))
      continue;
    if (!wanted.isEmpty() && wanted.compare(f, Qt::CaseInsensitive) != 0) continue;
    last = EnumScalable(f, proc, data);
    if (!last || !wanted.isEmpty()) return last;
  }
  return last;
}

// The pointer belongs to the font object and must not be used after the font is deleted. Asking
// for it resolves the font if that hasn't happened yet.
const char* PelquinFontFamily(HFONT h) {
  Font* f = GetFont(h);
  return f ? FontFamily(*f).c_str() : nullptr;
}

namespace {

// A negative count means text up to its terminator; null text counts as empty whatever count says.
int Count(LPCSTR text, int count) {
  if (!text) return 0;
  return count < 0 ? int(std::strlen(text)) : count;
}

// The extra spacing is added after the last character too: three characters 18 wide with an extra
// of 2 measure 24.
int TextWidth(DC& dc, const QFontMetrics& fm, const QString& s) {
  return fm.horizontalAdvance(s) + dc.st.charExtra * int(s.size());
}

// Draws one run of text with its top-left at (x, y) in logical units: the
// background box in OPAQUE mode, then the glyphs.
void DrawRun(Canvas& c, Font& f, int x, int y, const QString& s, const int* dx, int width, bool opaque) {
  DC& dc = c.dc();
  QFontMetrics fm(QtFont(f));
  QPainter& p = c.p();
  p.setFont(QtFont(f));
  // Escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise, hence
  // the minus: 900 becomes -90. The origin is moved to the text's corner first so that the run
  // turns about it, and x and y then start from 0. The painter stays turned, so a caller that
  // draws on must save and restore it.
  if (f.lf.lfEscapement) {
    p.translate(x, y);
    p.rotate(-f.lf.lfEscapement / 10.0);
    x = y = 0;
  }
  // The width is used for this box alone, which is why callers may pass 0 when opaque is false.
  if (opaque) p.fillRect(QRect(x, y, width, fm.ascent() + fm.descent()), ToColor(dc, dc.st.bk));
  p.setPen(ToColor(dc, dc.st.text));
  int base = y + fm.ascent();
  // Without special spacing the string is drawn whole, which lets Qt shape and kern it. Otherwise
  // it goes character by character.
  if (!dx && dc.st.charExtra == 0) {
    p.drawText(QPoint(x, base), s);
    return;
  }
  int cx = x;
  for (int i = 0; i < s.size(); ++i) {
    p.drawText(QPoint(cx, base), QString(s[i]));
    // Given advances replace both the font's advance and the extra spacing.
    cx += dx ? dx[i] : fm.horizontalAdvance(s[i]) + dc.st.charExtra;
  }
}

// Places the text by the DC's alignment, moves the current position if asked, then fills, clips
// and draws in that order.
BOOL TextOutImpl(HDC h, int x, int y, UINT options, LPCRECT r, LPCSTR text, int count, const int* dx) {
  DC* dc = GetDC_(h);
  if (!dc) return FALSE;
  count = Count(text, count);
  if (count < 0) return FALSE;
  Font* f = CurrentFont(*dc);
  if (!f) return FALSE;
  QString s = Decode(text, count, f->oem);
  QFontMetrics fm(QtFont(*f));
  UINT align = dc->st.align;
  // When ETO_OPAQUE fills the rectangle, the box behind the text is left out.
  const bool opaque = dc->st.bkMode == OPAQUE && !(r && (options & ETO_OPAQUE));
  int width = 0;
  if (dx) {
    for (int i = 0; i < count; ++i) width += dx[i];
  } else if (opaque || (align & TA_CENTER) != TA_LEFT || (align & TA_UPDATECP)) {
    // Measured only when it places or backs the text: laying text out is
    // most of what drawing it costs.
    width = TextWidth(*dc, fm, s);
  }
  int height = fm.ascent() + fm.descent();
  // With TA_UPDATECP the current position replaces the caller's x and y.
  if (align & TA_UPDATECP) {
    x = dc->st.pos.x();
    y = dc->st.pos.y();
  }
  int left = x;
  // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the horizontal choice;
  // TA_BASELINE does the same for the vertical one below.
  switch (align & TA_CENTER) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
  }
  int top = y;
  switch (align & TA_BASELINE) {
    case TA_BOTTOM: top = y - height; break;
    case TA_BASELINE: top = y - fm.ascent(); break;
    default: break;
  }
  // From x = 100 and a width of 30, left-aligned text moves the position to 130 and right-aligned
  // text to 70; centred text leaves it. This is done before the canvas is made, so the position
  // moves even when there is nothing to draw on.
  if (align & TA_UPDATECP) {
    int nx = x;
    if ((align & TA_CENTER) == TA_LEFT) nx = x + width;
    else if ((align & TA_CENTER) == TA_RIGHT) nx = x - width;
    dc->st.pos = QPoint(nx, y);
  }
  Canvas c(*dc);
  if (!c.ok()) return TRUE;
  QRect box;
  // A RECT excludes its right and bottom edges while a QRect built from two points includes them,
  // hence the -1: 0 to 10 covers 10 pixels.
  if (r) box = QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
  // The fill comes before the clip and the glyphs, so it covers the full rectangle and lies behind
  // the text.
  if (r && (options & ETO_OPAQUE)) c.p().fillRect(box, ToColor(*dc, dc->st.bk));
  if (r && (options & ETO_CLIPPED)) c.p().setClipRect(box, Qt::IntersectClip);
  DrawRun(c, *f, left, top, s, dx, width, opaque);
  return TRUE;
}

}  // namespace

BOOL TextOut(HDC h, int x, int y, LPCSTR text, int count) {
  return TextOutImpl(h, x, y, 0, nullptr, text, count, nullptr);
}

// Null text counts as 0 characters, so a call with a rectangle and ETO_OPAQUE can serve just to
// fill it.
BOOL ExtTextOut(HDC h, int x, int y, UINT options, LPCRECT r, LPCSTR text, UINT count, const int* dx) {
  return TextOutImpl(h, x, y, options, r, text, text ? int(count) : 0, dx);
}

BOOL GetTextExtentPoint(HDC h, LPCSTR text, int count, LPSIZE size) {
  DC* dc = GetDC_(h);
  if (!dc || !size) return FALSE;
  count = Count(text, count);
  Font* f = CurrentFont(*dc);
  if (!f) return FALSE;
  QFontMetrics fm(QtFont(*f));
  // Uses the same decoding and width as TextOutImpl, so the measure agrees with what is drawn
  // without explicit advances.
  size->cx = TextWidth(*dc, fm, Decode(text, count, f->oem));
  size->cy = fm.ascent() + fm.descent();
  return TRUE;
}

// Packs the width into the low word and the height into the high one, each cut to 16 bits; 0 means
// failure.
DWORD GetTextExtent(HDC h, LPCSTR text, int count) {
  SIZE s{0, 0};
  if (!GetTextExtentPoint(h, text, count, &s)) return 0;
  return MAKELONG(WORD(s.cx), WORD(s.cy));
}

namespace {
// Tab stops: every tabStops[i] (the last repeats), or every 8 average widths.
int NextTab(int x, int origin, int tabs, const int* stops, int avg) {
  int rel = x - origin;
  if (tabs <= 0 || !stops) {
    int step = 8 * std::max(1, avg);
    // With an average width of 7 the step is 56, so 60 goes on to 112. Text ending exactly on a
    // stop moves to the next one, so a tab has some width.
    return origin + (rel / step + 1) * step;
  }
  // The first stop beyond the text wins, which assumes the stops are given in rising order.
  for (int i = 0; i < tabs; ++i)
    if (stops[i] > rel) return origin + stops[i];
  // Past the last stop its multiples are used: with stops 40 and 100, 130 goes on to 200. The
  // lower limit of 1 prevents a division by zero.
  int step = tabs == 1 ? std::max(1, stops[0]) : std::max(1, stops[tabs - 1]);
  return origin + (rel / step + 1) * step;
}

// Drawing and measuring share this loop, so both place the tabs alike. Tabs are looked for in the
// bytes, before Decode could turn them into OEM glyphs.
LONG Tabbed(HDC h, int x, int y, LPCSTR text, int count, int tabs, const int* stops, int origin, bool draw) {
  DC* dc = GetDC_(h);
  if (!dc) return 0;
  count = Count(text, count);
  Font* f = CurrentFont(*dc);
  if (!f) return 0;
  QFontMetrics fm(QtFont(*f));
  int cx = x, start = 0;
  // The extra turn at i == count flushes the piece behind the last tab; that test comes first, so
  // text[count] isn't read.
  for (int i = 0; i <= count; ++i) {
    if (i == count || text[i] == '\t') {
      QString s = Decode(text + start, i - start, f->oem);
      if (draw && !s.isEmpty()) {
        UINT keep = dc->st.align;
        // Each piece must start at cx. A right or centred alignment would shift it, and
        // TA_UPDATECP would ignore cx altogether, so the alignment is cleared for the call and
        // then put back.
        dc->st.align = TA_LEFT | TA_TOP;
        TextOut(h, cx, y, text + start, i - start);
        dc->st.align = keep;
      }
      cx += TextWidth(*dc, fm, s);
      if (i < count) cx = NextTab(cx, origin, tabs, stops, fm.averageCharWidth());
      start = i + 1;
    }
  }
  return MAKELONG(WORD(cx - x), WORD(fm.ascent() + fm.descent()));
}
}  // namespace

LONG TabbedTextOut(HDC h, int x, int y, LPCSTR text, int count, int tabs, const int* stops, int origin) {
  return Tabbed(h, x, y, text, count, tabs, stops, origin, true);
}

// Measures from 0 with the tab origin at 0, so the stops count from the start of the text.
DWORD GetTabbedTextExtent(HDC h, LPCSTR text, int count, int tabs, const int* stops) {
  return DWORD(Tabbed(h, 0, 0, text, count, tabs, stops, 0, false));
}

BOOL GetTextMetrics(HDC h, LPTEXTMETRIC tm) {
  DC* dc = GetDC_(h);
  if (!dc || !tm) return FALSE;
  Font* f = CurrentFont(*dc);
  if (!f) return FALSE;
  QFontMetrics fm(QtFont(*f));
  QFontInfo info(QtFont(*f));
  *tm = TEXTMETRIC{};
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmHeight = fm.ascent() + fm.descent();
  // What the cell has beyond the em size: a cell of 15 at 13 pixels gives 2.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - QtFont(*f).pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  // The weight asked for, which may differ from the one MakeFont settled on for a mapped face.
  tm->tmWeight = f->lf.lfWeight <= 0 ? FW_NORMAL : f->lf.lfWeight;
  tm->tmItalic = f->lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = f->lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
  tm->tmFirstChar = f->oem ? 0x01 : 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = f->oem ? 0xFE : 0x80;
  tm->tmBreakChar = 0x20;
  // Taken from the font Qt really uses, not from the pitch asked for.
  bool fixed = info.fixedPitch();
  int family = f->lf.lfPitchAndFamily & 0xF0;
  // A family named in the LOGFONT is reported as it is; otherwise it is worked out from the
  // installed family's name, as in EnumScalable.
  if (family == FF_DONTCARE) {
    QString fam = QString::fromStdString(FontFamily(*f));
    family = fixed ? FF_MODERN : (fam.contains("Serif") && !fam.contains("Sans") ? FF_ROMAN : FF_SWISS);
  }
  // Installed fonts are scalable outlines: vector and TrueType bits set.
  tm->tmPitchAndFamily = BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | family);
  tm->tmCharSet = f->oem ? OEM_CHARSET : f->lf.lfCharSet;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  return TRUE;
}

// Gives the name the font was created with, not the installed family. A null buffer asks for the
// room needed, terminator included (14 for "MS Sans Serif"); otherwise the result is the number of
// characters copied, without it.
int GetTextFace(HDC h, int size, LPSTR face) {
  DC* dc = GetDC_(h);
  if (!dc) return 0;
  Font* f = CurrentFont(*dc);
  if (!f) return 0;
  const char* name = f->lf.lfFaceName;
  int len = int(strnlen(name, LF_FACESIZE));
  if (!face) return len + 1;
  if (size <= 0) return 0;
  lstrcpyn(face, name, size);
  return int(std::strlen(face));
}

// The caller's array must hold last - first + 1 entries. The DC's extra spacing is not added.
BOOL GetCharWidth(HDC h, UINT first, UINT last, LPINT widths) {
  DC* dc = GetDC_(h);
  if (!dc || !widths || last < first || last > 0xFF) return FALSE;
  Font* f = CurrentFont(*dc);
  const QFont& font = QtFont(*f);
  QFontMetrics fm(font);
  // Measured at the first control character and reused for the rest of the call.
  int missing = -1;
  for (UINT c = first; c <= last; ++c) {
    char ch = char(c);
    // A single high byte can't be a complete UTF-8 sequence, so it is read as Windows-1252, or as
    // code page 437 for an OEM font.
    const QString s = Decode(&ch, 1, f->oem);
    const QChar u = s.isEmpty() ? QChar() : s[0];
    const QChar::Category kind = u.category();
    int& w = widths[c - first];
    if (kind == QChar::Other_Control) {
      // No font draws a control character: it measures as the font's own
      // missing-glyph box (not as text layout treats a tab or a line end),
      // found without asking every fallback family for a glyph.
      if (missing < 0) {
        QRawFont raw = QRawFont::fromFont(font);
        missing = raw.isValid() ? int(std::lround(raw.advancesForGlyphIndexes(QList<quint32>{0}).value(0).x()))
                                : fm.horizontalAdvance(s);
      }
      w = missing;
    } else if (kind == QChar::Other_Format) {
      w = fm.horizontalAdvance(s);  // a soft hyphen: as text shows it
    } else {
      w = fm.horizontalAdvance(u);
    }
  }
  return TRUE;
}

BOOL GrayString(HDC h, HBRUSH, void*, LPARAM data, int count, int x, int y, int, int) {
  // Without an output function lParam is the text; it is drawn grey.
  DC* dc = GetDC_(h);
  if (!dc || !data) return FALSE;
  COLORREF keep = SetTextColor(h, RGB(128, 128, 128));
  // Here a count of 0 means text up to its terminator, which TextOut expresses as -1.
  BOOL ok = TextOut(h, x, y, reinterpret_cast<LPCSTR>(data), count ? count : -1);
  SetTextColor(h, keep);
  return ok;
}

LONG GetDialogBaseUnits() {
  // The system font's average width and height, as Windows reported them.
  HDC dc = PelquinScreenDC();
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  return MAKELONG(WORD(tm.tmAveCharWidth), WORD(tm.tmHeight));
}

// ---- DrawText ----------------------------------------------------------------------

namespace {

// One line as shown, with prefixes removed and tabs expanded.
struct Line {
  QString text;
  int underline = -1;  // index in text of the & mnemonic, -1 none
};

// Splits into display lines, handling & prefixes, tabs and word breaks.
std::vector<Line> Layout(const QString& in, UINT fmt, const QFontMetrics& fm, int width, int charExtra) {
  auto widthOf = [&](const QString& s) { return fm.horizontalAdvance(s) + charExtra * int(s.size()); };
  // With DT_TABSTOP, bits 8 to 15 of the format carry the tab width in characters; 0 falls back to
  // 8.
  int tabChars = (fmt & DT_TABSTOP) ? int((fmt >> 8) & 0xFF) : 8;
  if (tabChars <= 0) tabChars = 8;
  int tabWidth = tabChars * std::max(1, fm.averageCharWidth());
  std::vector<Line> out;
  QStringList paras;
  if (fmt & DT_SINGLELINE) {
    QString s = in;
    // The pair goes first, so that a CR LF becomes one blank and not two. The other branch does
    // the same to get one line break.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QChar('\r'), QChar(' '));
    s.replace(QChar('\n'), QChar(' '));
    paras << s;
  } else {
    QString s = in;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    paras = s.split(QChar('\n'));
  }
  for (const QString& para : paras) {
    // Prefix processing first: it decides what is shown.
    Line full;
    for (int i = 0; i < para.size(); ++i) {
      QChar ch = para[i];
      // "&&" shows one ampersand; a single one is dropped and marks the next character, and a
      // later mark replaces an earlier one. "Save &As" becomes "Save As" with underline 5. An
      // ampersand at the very end just disappears.
      if (!(fmt & DT_NOPREFIX) && ch == '&') {
        if (i + 1 < para.size() && para[i + 1] == '&') {
          full.text.append('&');
          ++i;
        } else if (i + 1 < para.size()) {
          full.underline = int(full.text.size());
        }
        continue;
      }
      if (ch == '\t' && (fmt & DT_EXPANDTABS)) {
        int w = widthOf(full.text);
        // The tab is filled with blanks until the text reaches the next multiple of tabWidth, so
        // it may run past it by part of a blank.
        int next = (w / tabWidth + 1) * tabWidth;
        while (widthOf(full.text) < next) full.text.append(' ');
        continue;
      }
      full.text.append(ch);
    }
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) || width <= 0) {
      out.push_back(full);
      continue;
    }
    // Break at blanks; a word wider than the line stays whole.
    int start = 0;
    const QString& t = full.text;
    // The loop below does nothing for empty text, so a blank line is added here to keep its
    // height.
    if (t.isEmpty()) out.push_back(full);
    while (start < t.size()) {
      int lastBreak = -1, i = start;
      for (; i < t.size(); ++i) {
        // Remembers the last blank passed. A blank itself doesn't end the line even if it sticks
        // out, since trailing blanks are removed afterwards.
        if (t[i] == ' ') lastBreak = i;
        if (widthOf(t.mid(start, i - start + 1)) > width && t[i] != ' ') break;
      }
      // Takes the rest if it fits, else cuts at the last blank, else in front of the first
      // character that doesn't fit. With room for five equal characters, "abc defgh" gives "abc"
      // and "defgh", while "abcdefgh" gives "abcde" and "fgh".
      int end = i >= t.size() ? int(t.size()) : (lastBreak > start ? lastBreak : i);
      // Even if not one character fits, one is taken; otherwise start would stay put and the loop
      // wouldn't end.
      if (end == start) end = std::min(int(t.size()), start + 1);
      Line l;
      l.text = t.mid(start, end - start);
      while (l.text.endsWith(' ')) l.text.chop(1);
      // The mark counts from the start of the paragraph, so it is moved to count from this line,
      // and only the line holding that character gets it.
      if (full.underline >= start && full.underline < end) l.underline = full.underline - start;
      out.push_back(l);
      start = end;
      while (start < t.size() && t[start] == ' ') ++start;
    }
  }
  return out;
}

}  // namespace

// Returns the height of the lines laid out, also when only measuring or when there is no canvas to
// draw on.
int DrawText(HDC h, LPCSTR text, int count, LPRECT r, UINT fmt) {
  DC* dc = GetDC_(h);
  if (!dc || !r) return 0;
  count = Count(text, count);
  Font* f = CurrentFont(*dc);
  if (!f) return 0;
  QFontMetrics fm(QtFont(*f));
  QString s = Decode(text, count, f->oem);
  int width = r->right - r->left;
  std::vector<Line> lines = Layout(s, fmt, fm, width, dc->st.charExtra);
  int lineH = fm.ascent() + fm.descent() + ((fmt & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
  int total = lineH * int(lines.size());
  auto widthOf = [&](const QString& t) { return fm.horizontalAdvance(t) + dc->st.charExtra * int(t.size()); };
  if (fmt & DT_CALCRECT) {
    // The lines were already broken at the rectangle's old width. Its right edge is then set to
    // the widest line and its bottom to the total height, and nothing is drawn.
    int maxW = 0;
    for (const Line& l : lines) maxW = std::max(maxW, widthOf(l.text));
    // Single lines keep the rectangle's width unless the text is wider.
    r->right = r->left + maxW;
    r->bottom = r->top + total;
    return total;
  }
  int y = r->top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) y = r->top + ((r->bottom - r->top) - lineH) / 2;
    else if (fmt & DT_BOTTOM) y = r->bottom - lineH;
  }
  Canvas c(*dc);
  if (!c.ok()) return total;
  if (!(fmt & DT_NOCLIP)) c.p().setClipRect(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)),
                                            Qt::IntersectClip);
  bool opaque = dc->st.bkMode == OPAQUE;
  for (const Line& l : lines) {
    // Measured only where the background box or the alignment needs it; otherwise 0 will do.
    const int w = opaque || (fmt & (DT_CENTER | DT_RIGHT)) ? widthOf(l.text) : 0;
    int x = r->left;
    if (fmt & DT_CENTER) x = r->left + (width - w) / 2;
    else if (fmt & DT_RIGHT) x = r->right - w;
    // DrawRun may turn the painter for an escapement, and that must not carry over to the
    // underline or the next line.
    c.p().save();
    DrawRun(c, *f, x, y, l.text, nullptr, w, opaque);
    c.p().restore();
    if (l.underline >= 0 && l.underline < l.text.size()) {
      // The width of the text before the marked character places the underline, a bar one pixel
      // high just under the baseline.
      int ux = x + widthOf(l.text.left(l.underline));
      int uw = fm.horizontalAdvance(l.text[l.underline]);
      c.p().fillRect(QRect(ux, y + fm.ascent() + 1, std::max(1, uw), 1), ToColor(*dc, dc->st.text));
    }
    y += lineH;
  }
  return total;
}
