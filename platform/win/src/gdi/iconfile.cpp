// Icons read from files on disk (see iconfile.h).
#include "gdi/iconfile.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>

#include "win/bytes.h"

namespace pelquin::gdi {

namespace {

using le::Get16;
using le::Get32;
using le::GetI32;

// Checked against the file's size before the bytes are allocated and read, so a huge file costs
// nothing but its first bytes.
constexpr uint64_t kMaxWholeFile = 16u << 20;  // an .ico or a picture, read whole
// Caps the section name table of a module as well as the resource section itself.
constexpr uint64_t kMaxSection = 64u << 20;    // a module's resource section
// Bounds a bitmap's width and height before row sizes are computed from them; a PNG inside an icon
// that exceeds it is scaled down to fit 32x32 rather than refused.
constexpr int kMaxIconSide = 256;

// A byte range of a file that one resource or image occupies.
struct Range {
  // The sum at + size is 64-bit while both parts come from fields of at most 32 bits, so it cannot
  // wrap.
  uint64_t at, size;
};

// No range may begin inside another, nor inside the tables that list them.
bool Disjoint(std::vector<Range> ranges, uint64_t tablesEnd) {
  // The list is taken by value, so sorting it leaves the caller's entries in file order, which is
  // the order icon indexes refer to. Once sorted by start, each range needs comparing with just
  // the one before it.
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.at < b.at; });
  uint64_t end = tablesEnd;
  for (const Range& r : ranges) {
    // Touching ranges pass. With tables ending at 38, ranges 38+100 and 138+50 are fine, but a
    // second one starting at 137 fails, and so do two entries that name the same bytes.
    if (r.at < end) return false;
    end = r.at + r.size;
  }
  return true;
}

// A device-independent bitmap of an icon: the 40-byte header (its height
// counting both images), the colour table, the colour image and the mask,
// all inside `size`.
bool DecodeDib(const uint8_t* p, size_t size, QImage* out) {
  if (size < 40) return false;
  const uint32_t header = Get32(p, 0);
  if (header < 40 || header > size) return false;
  const int32_t w = GetI32(p, 4), h2 = GetI32(p, 8);
  const unsigned planes = Get16(p, 12), bits = Get16(p, 14);
  const uint32_t compression = Get32(p, 16), used = Get32(p, 32);
  // The stored height covers colour image and mask together, so it must be even and may reach 512
  // for a 256-pixel icon. A negative height, which marks a top-down bitmap, is refused here, and
  // the loops below rely on that.
  if (w < 1 || w > kMaxIconSide || h2 < 2 || h2 > 2 * kMaxIconSide || (h2 & 1) || planes > 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  if (compression != 0) return false;
  const int h = h2 / 2;
  size_t colours = bits <= 8 ? size_t(1) << bits : 0;
  // A smaller count in the header shortens the colour table and so moves the image forward; zero
  // or a count too large for the depth means the full table, such as 16 colours at 4 bits.
  if (bits <= 8 && used > 0 && used < colours) colours = used;
  // Rows are padded to 4 bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes, and 10
  // pixels at 24 bits give (240 + 31) / 32 * 4 = 32.
  const size_t xorRow = (size_t(w) * bits + 31) / 32 * 4, andRow = (size_t(w) + 31) / 32 * 4;
  const size_t table = header, image = table + colours * 4, mask = image + xorRow * size_t(h);
  // Either accepted case implies mask <= size, so the colour table and every colour row lie inside
  // the data and the loops below need no further bounds checks.
  bool hasMask = mask + andRow * size_t(h) <= size;
  // A 32-bit image may come without its mask: the alpha channel stands.
  if (!hasMask && !(bits == 32 && mask <= size)) return false;
  QImage img(w, h, QImage::Format_ARGB32);
  bool anyAlpha = false;
  for (int r = 0; r < h; ++r) {
    const uint8_t* row = p + image + xorRow * size_t(r);
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(h - 1 - r));
    for (int x = 0; x < w; ++x) {
      QRgb c = 0;
      if (bits <= 8) {
        const size_t bit = size_t(x) * bits;
        // Pixels are packed from the high bits down. At 4 bits, pixel 3 starts at bit 12: byte 1,
        // shifted by 8 - 4 - 4 = 0, which is the low half; pixel 2 is the high half of that byte.
        const unsigned v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // With a shortened table a pixel can hold an index past its end; that pixel becomes black
        // instead of reading image bytes as a colour.
        if (v < colours) {
          const uint8_t* q = p + table + v * 4;
          c = qRgb(q[2], q[1], q[0]);
        } else {
          c = qRgb(0, 0, 0);
        }
      } else if (bits == 24) {
        const uint8_t* q = row + size_t(x) * 3;
        c = qRgb(q[2], q[1], q[0]);
      } else {
        const uint8_t* q = row + size_t(x) * 4;
        c = qRgba(q[2], q[1], q[0], q[3]);
        // Some 32-bit icons leave the fourth byte zero throughout. A single nonzero value is
        // enough to treat the channel as real alpha.
        anyAlpha = anyAlpha || q[3] != 0;
      }
      line[x] = bits == 32 ? c : (c | 0xFF000000u);
    }
  }
  // Real alpha decides transparency alone and the mask is then ignored; in all other cases the
  // mask decides.
  const bool useAlpha = bits == 32 && anyAlpha;
  if (!useAlpha && bits == 32)
    for (int y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      // Without this an image whose alpha is zero throughout would be wholly invisible. It has to
      // run before the mask, which clears pixels again.
      for (int x = 0; x < w; ++x) line[x] |= 0xFF000000u;
    }
  if (hasMask && !useAlpha)
    for (int r = 0; r < h; ++r) {
      const uint8_t* row = p + mask + andRow * size_t(r);
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(h - 1 - r));
      // A set mask bit makes the pixel transparent, high bit first: pixel 9 is tested in byte 1 at
      // bit 6. The colour under it is dropped too, so no inverting pixels survive.
      for (int x = 0; x < w; ++x)
        if ((row[x / 8] >> (7 - x % 8)) & 1) line[x] = 0;
    }
  *out = img;
  return true;
}

bool IsPng(const uint8_t* p, size_t n) { return n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0; }

// A picture in memory, at most 1024 pixels a side, made no larger than an
// icon (32x32) when it is bigger.
bool DecodePicture(const uint8_t* p, size_t n, const char* format, int maxSide, QImage* out) {
  // The array borrows the caller's bytes without copying, so they must outlive the reader; both
  // are finished with before this method returns.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p), qsizetype(n));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, format);
  // The size comes from the picture's header, so an oversized picture is turned away before its
  // pixels are decoded. A format that cannot tell its size in advance fails here as well.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > 1024 || size.height() > 1024)
    return false;
  QImage img = reader.read();
  // The aspect ratio is kept, so 64x48 becomes 32x24. A limit below 32 could not be met by this
  // scaling and therefore fails.
  if (img.isNull() || img.width() > maxSide || img.height() > maxSide) {
    if (img.isNull() || maxSide < 32) return false;
    img = img.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  *out = img.convertToFormat(QImage::Format_ARGB32);
  return true;
}

bool DecodeIconImage(const uint8_t* p, size_t n, QImage* out) {
  // The signature alone decides; data without it is taken for a bitmap, whose own header checks
  // then reject anything else.
  if (IsPng(p, n)) return DecodePicture(p, n, "PNG", kMaxIconSide, out);
  return DecodeDib(p, n, out);
}

// ---- .ico files -------------------------------------------------------------

struct IcoImage {
  IconDirEntry entry;
  Range range;
};

bool IcoDirectory(const uint8_t* d, size_t n, std::vector<IcoImage>* out) {
  // Type word 1 is an icon; a cursor file has 2 and is refused.
  if (n < 6 || Get16(d, 0) != 0 || Get16(d, 2) != 1) return false;
  const size_t count = Get16(d, 4);
  const size_t tables = 6 + 16 * count;
  if (count == 0 || tables > n) return false;
  std::vector<Range> ranges;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + 16 * i;
    // A width or height byte of 0 stands for 256. The image's size is at byte 8 of the entry and
    // its offset, counted from the start of the file, at byte 12.
    IcoImage img{{e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2], Get16(e, 6)}, {Get32(e, 12), Get32(e, 8)}};
    // One bad entry fails the whole file, though entries before it have already been added to the
    // list, so callers must not use the list after false.
    if (img.range.size == 0 || img.range.at + img.range.size > n) return false;
    ranges.push_back(img.range);
    out->push_back(img);
  }
  return Disjoint(ranges, tables);
}

bool LooksLikeIco(const uint8_t* d, size_t n) { return n >= 6 && Get16(d, 0) == 0 && Get16(d, 2) == 1 && Get16(d, 4) > 0; }

// ---- old-style Windows executables ------------------------------------------

struct NeResource {
  // Both are kept as stored, with the high bit that marks a number rather than a name.
  uint16_t type, id;
  Range range;
};

// The resource table of an old-style executable; false for a damaged one.
// An executable of another style (or without resources) gives none.
bool NeResources(const IconSource& s, std::vector<NeResource>* out) {
  const uint64_t size = s.Size();
  uint8_t mz[64];
  if (!s.Read(0, sizeof mz, mz)) return false;
  if (Get16(mz, 24) < 0x40) return false;
  const uint64_t ne = Get32(mz, 60);
  uint8_t hdr[64];
  if (ne < 64 || !s.Read(ne, sizeof hdr, hdr)) return false;
  // A PE file succeeds with an empty list, so it counts as an executable with 0 icons and not as a
  // damaged one; any other signature fails.
  if (hdr[0] != 'N' || hdr[1] != 'E') return hdr[0] == 'P' && hdr[1] == 'E';
  const uint16_t rsrc = Get16(hdr, 36), names = Get16(hdr, 38);
  if (rsrc == 0) return true;
  const uint64_t start = ne + rsrc;
  // The resource table must end where the resident name table begins, if that comes after it;
  // otherwise the file's end is the bound.
  const uint64_t limit = names > rsrc ? ne + names : size;
  if (limit > size) return false;
  uint8_t w[2];
  if (!s.Read(start, 2, w)) return false;
  const unsigned shift = Get16(w, 0);
  // Offsets and sizes are 16-bit counts of units of 1 << shift bytes: with shift 4, 0x100 means
  // 0x1000. At most 16 keeps the shifted values within 32 bits.
  if (shift > 16) return false;
  uint64_t at = start + 2;
  std::vector<Range> ranges;
  for (;;) {
    uint8_t type[8];
    // The list ends with a lone zero word, which may be the last thing before the limit, so two
    // bytes are read before the full 8-byte type header is asked for.
    if (at + 2 > limit || !s.Read(at, 2, type)) return false;
    if (Get16(type, 0) == 0) {
      at += 2;
      break;
    }
    if (at + 8 > limit || !s.Read(at, 8, type)) return false;
    const uint16_t id = Get16(type, 0), count = Get16(type, 2);
    at += 8;
    // Tested before the records are allocated and read in one go.
    if (at + uint64_t(count) * 12 > limit) return false;
    std::vector<uint8_t> recs;
    if (!s.Read(at, size_t(count) * 12, &recs)) return false;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* r = recs.data() + 12 * i;
      const NeResource res{id, Get16(r, 6), {uint64_t(Get16(r, 0)) << shift, uint64_t(Get16(r, 2)) << shift}};
      if (res.range.size == 0 || res.range.at + res.range.size > size) return false;
      ranges.push_back(res.range);
      out->push_back(res);
    }
    at += uint64_t(count) * 12;
  }
  // By now the position is just past the closing zero word, so resource data has to start after
  // the whole table.
  return Disjoint(ranges, at);
}

// Types 14 (icon group) and 3 (single image) with the high bit set.
constexpr uint16_t kNeGroupIcon = 0x800E, kNeIcon = 0x8003;

// Finds the index-th group in table order, the same order Open counts them in, picks one entry of
// it, and then looks up the separate resource that holds that entry's image.
bool NeIconImage(const IconSource& s, const std::vector<NeResource>& all, int index, QImage* out) {
  const NeResource* group = nullptr;
  int n = 0;
  for (const NeResource& r : all)
    if (r.type == kNeGroupIcon && n++ == index) {
      group = &r;
      break;
    }
  if (!group) return false;
  std::vector<uint8_t> dir;
  // A group or image over 1 MiB fails before any memory is set aside for it.
  if (group->range.size > (1u << 20) || !s.Read(group->range.at, size_t(group->range.size), &dir)) return false;
  if (dir.size() < 6 || Get16(dir.data(), 2) != 1) return false;
  const size_t count = Get16(dir.data(), 4);
  // Entries here are 14 bytes: they end in a 16-bit resource id where an .ico entry has a 32-bit
  // offset. Extra bytes after the last one are accepted, since resource sizes are rounded up to
  // whole units.
  if (count == 0 || 6 + 14 * count > dir.size()) return false;
  std::vector<IconDirEntry> entries;
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = dir.data() + 6 + 14 * i;
    entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2], Get16(e, 6)});
    ids.push_back(Get16(e, 12));
  }
  const int pick = ChooseIconEntry(entries, -1);
  if (pick < 0) return false;
  // The image is the icon resource with the entry's own id.
  const uint16_t want = uint16_t(ids[size_t(pick)] | 0x8000);
  for (const NeResource& r : all) {
    if (r.type != kNeIcon || r.id != want) continue;
    std::vector<uint8_t> img;
    if (r.range.size > (1u << 20) || !s.Read(r.range.at, size_t(r.range.size), &img)) return false;
    return DecodeIconImage(img.data(), img.size(), out);
  }
  return false;
}

// ---- the suite's modules ------------------------------------------------------

constexpr char kTableMagic[8] = {'P', 'Q', 'R', 'C', 'T', 'A', 'B', '1'};
constexpr size_t kTableHeader = 24, kTableEntry = 20;

// The ".pqrc" section of an ELF file; false for a damaged file, true with
// nothing for a file without one.
bool ElfResourceSection(const IconSource& s, std::vector<uint8_t>* out) {
  const uint64_t size = s.Size();
  uint8_t eh[64];
  if (!s.Read(0, sizeof eh, eh)) return false;
  // Byte 4 is the file's class, 2 for 64-bit and 1 for 32-bit, and it selects the field offsets
  // used from here on. Byte 5 must be 1, little-endian, as all reads below assume.
  const bool wide = eh[4] == 2;
  if ((eh[4] != 1 && eh[4] != 2) || eh[5] != 1) return false;
  const uint64_t shoff = wide ? le::Get64(eh, 0x28) : Get32(eh, 0x20);
  const unsigned entsize = Get16(eh, wide ? 0x3A : 0x2E), shnum = Get16(eh, wide ? 0x3C : 0x30),
                 strndx = Get16(eh, wide ? 0x3E : 0x32);
  if (shnum == 0) return true;
  if (entsize < (wide ? 64u : 40u) || strndx >= shnum) return false;
  // Subtracting after the first test avoids adding a 64-bit offset from the file, which could
  // wrap; the same form is used for each section below.
  if (shoff > size || uint64_t(shnum) * entsize > size - shoff) return false;
  std::vector<uint8_t> sh;
  if (!s.Read(shoff, size_t(shnum) * entsize, &sh)) return false;
  struct Section {
    uint32_t name, type;
    uint64_t at, size;
  };
  auto section = [&](unsigned i) {
    const uint8_t* e = sh.data() + size_t(i) * entsize;
    return wide ? Section{Get32(e, 0), Get32(e, 4), le::Get64(e, 0x18), le::Get64(e, 0x20)}
                : Section{Get32(e, 0), Get32(e, 4), Get32(e, 0x10), Get32(e, 0x14)};
  };
  // Section names are offsets into this table, so it must be loaded before any section can be
  // recognised.
  const Section names = section(strndx);
  if (names.at > size || names.size > size - names.at || names.size > kMaxSection) return false;
  std::vector<uint8_t> strtab;
  if (!s.Read(names.at, size_t(names.size), &strtab)) return false;
  for (unsigned i = 0; i < shnum; ++i) {
    const Section sec = section(i);
    // Six bytes take in the closing zero, so a longer name such as ".pqrcx" does not match.
    if (sec.name >= strtab.size() || strtab.size() - sec.name < 6 ||
        std::memcmp(strtab.data() + sec.name, ".pqrc", 6) != 0)
      continue;
    if (sec.type == 8) return true;  // no bits in the file
    if (sec.at > size || sec.size > size - sec.at || sec.size > kMaxSection) return false;
    // The first section of that name is used; later ones are not looked at.
    return s.Read(sec.at, size_t(sec.size), out);
  }
  return true;
}

// The icon groups (whole .ico files) of the tables in a section.  Tables
// lie one after another, each at a multiple of 8, with zeros between.
bool SectionIconGroups(const std::vector<uint8_t>& sec, std::vector<Range>* out) {
  // Ranges are returned relative to the section, while offsets inside a table count from that
  // table's start, hence pos + at below.
  size_t pos = 0;
  while (pos + kTableHeader <= sec.size()) {
    const uint8_t* p = sec.data() + pos;
    if (std::memcmp(p, kTableMagic, 8) != 0) {
      // Steps over the padding between tables; it works because tables start at multiples of 8.
      pos += 8;
      continue;
    }
    const size_t total = Get32(p, 8), count = Get32(p, 12);
    if (total < kTableHeader || total > sec.size() - pos) return false;
    // Dividing instead of multiplying keeps a huge count from wrapping where size_t is 32 bits.
    if (count > (total - kTableHeader) / kTableEntry) return false;
    const size_t tables = kTableHeader + count * kTableEntry;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = p + kTableHeader + i * kTableEntry;
      const size_t at = Get32(e, 12), n = Get32(e, 16);
      if (at < tables || at > total || n > total - at) return false;
      // Type 14 is an icon group. Its contents are not examined until an image is asked for, so it
      // counts as an icon here regardless.
      if (Get16(e, 0) == 14) out->push_back({pos + at, n});
    }
    // Rounds up to the next multiple of 8: a table of 50 bytes moves the position on by 56.
    pos += (total + 7) / 8 * 8;
  }
  return true;
}

// ---- the kinds ------------------------------------------------------------------

struct Opened {
  IconFileKind kind = IconFileKind::Unknown;
  // The ranges in icoImages point into these bytes, as those in groups point into section, so they
  // are valid only together. Old executables keep just the table, and their images are read from
  // the source later.
  std::vector<uint8_t> whole;          // an .ico file or a picture
  std::vector<IcoImage> icoImages;     // Ico
  std::vector<NeResource> neResources;  // OldExe
  std::vector<uint8_t> section;        // Module
  std::vector<Range> groups;           // Module
  const char* pictureFormat = nullptr;
  int count = 0;
};

// Tells the kind from the first bytes, then checks the structure and counts the icons. A file that
// is recognised but fails its checks is Broken with count 0; one under 4 bytes, or matching no
// signature, stays Unknown.
Opened Open(const IconSource& s) {
  Opened o;
  const uint64_t size = s.Size();
  uint8_t head[16] = {};
  const size_t n = size_t(std::min<uint64_t>(size, sizeof head));
  if (n < 4 || !s.Read(0, n, head)) return o;
  auto broken = [&] {
    o.kind = IconFileKind::Broken;
    o.count = 0;
    return o;
  };
  if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    o.kind = IconFileKind::Module;
    if (!ElfResourceSection(s, &o.section) || !SectionIconGroups(o.section, &o.groups)) return broken();
    o.count = int(o.groups.size());
    return o;
  }
  if (head[0] == 'M' && head[1] == 'Z') {
    o.kind = IconFileKind::OldExe;
    if (!NeResources(s, &o.neResources)) return broken();
    for (const NeResource& r : o.neResources) o.count += r.type == kNeGroupIcon;
    return o;
  }
  const bool png = IsPng(head, n), xpm = n >= 9 && std::memcmp(head, "/* XPM */", 9) == 0;
  // Leaves before the whole file is read, so a large file of some other kind is not loaded.
  if (!LooksLikeIco(head, n) && !png && !xpm) return o;
  if (size > kMaxWholeFile || !s.Read(0, size_t(size), &o.whole)) return broken();
  if (png || xpm) {
    o.kind = IconFileKind::Picture;
    o.pictureFormat = png ? "PNG" : "XPM";
    QImage probe;
    // The picture is decoded once just to learn whether it can be, so a count of 1 is not given
    // for one that cannot. The result is discarded and ReadIconImage decodes it again.
    if (!DecodePicture(o.whole.data(), o.whole.size(), o.pictureFormat, 32, &probe)) return broken();
    o.count = 1;
    return o;
  }
  o.kind = IconFileKind::Ico;
  if (!IcoDirectory(o.whole.data(), o.whole.size(), &o.icoImages)) return broken();
  // Every image in the directory counts as an icon of its own, whereas a module or executable
  // counts groups.
  o.count = int(o.icoImages.size());
  return o;
}

}  // namespace

bool IconSource::Read(uint64_t at, size_t n, std::vector<uint8_t>* out) const {
  // Memory is set aside before the source checks the range, so callers bound n first. After a
  // failed read the vector still has n bytes and must not be used.
  out->assign(n, 0);
  // An empty read does not reach the source, since the vector may have no storage to point at; it
  // succeeds if the position is within the data or right at its end.
  return n == 0 ? at <= Size() : Read(at, n, out->data());
}

bool MemoryIconSource::Read(uint64_t at, size_t n, void* out) const {
  // Comparing n with what is left avoids at + n, which could wrap.
  if (at > size_ || n > size_ - at) return false;
  if (n) std::memcpy(out, data_ + at, n);
  return true;
}

// With a positive displayColours, the first entry with exactly that many colours wins at once and
// richer ones are passed over. Otherwise the most colours win, then the size nearest 32x32, then
// the earlier entry: of 48x48 and 32x32 at 256 colours each, the second is chosen.
int ChooseIconEntry(const std::vector<IconDirEntry>& entries, long displayColours) {
  if (entries.empty()) return -1;
  auto colours = [](const IconDirEntry& e) -> long {
    if (e.colours > 0) return e.colours;
    // 24 and 32 bits rank equal, so between them size decides, and then order.
    if (e.bitCount >= 24) return 1L << 24;
    if (e.bitCount >= 1) return 1L << e.bitCount;
    return 256;
  };
  const long limit = displayColours > 0 ? displayColours : 1L << 24;
  int best = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const long c = colours(entries[i]);
    if (displayColours > 0 && c == displayColours) return int(i);
    if (c > limit) continue;
    if (best < 0) {
      best = int(i);
      continue;
    }
    const long bc = colours(entries[size_t(best)]);
    auto off32 = [](const IconDirEntry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    if (c > bc || (c == bc && off32(entries[i]) < off32(entries[size_t(best)]))) best = int(i);
  }
  // When every entry has more colours than the display, the first is used anyway; -1 is kept for
  // an empty list.
  return best < 0 ? 0 : best;
}

// A negative index lets ChooseIconEntry pick without a display limit; otherwise it is the entry's
// place in the directory.
bool IcoDataImage(const uint8_t* data, size_t size, int index, QImage* out) {
  std::vector<IcoImage> images;
  if (!IcoDirectory(data, size, &images)) return false;
  int pick = index;
  if (pick < 0) {
    std::vector<IconDirEntry> entries;
    for (const IcoImage& i : images) entries.push_back(i.entry);
    pick = ChooseIconEntry(entries, -1);
  }
  if (pick < 0 || pick >= int(images.size())) return false;
  const Range& r = images[size_t(pick)].range;
  return DecodeIconImage(data + r.at, size_t(r.size), out);
}

int CountIcons(const IconSource& src, IconFileKind* kind) {
  Opened o = Open(src);
  if (kind) *kind = o.kind;
  return o.count;
}

bool ReadIconImage(const IconSource& src, int index, QImage* out, IconFileKind* kind) {
  Opened o = Open(src);
  if (kind) *kind = o.kind;
  // Unknown and Broken files have count 0 and always leave here, with the kind already set so that
  // the caller can tell them apart.
  if (index < 0 || index >= o.count) return false;
  switch (o.kind) {
    case IconFileKind::Ico: {
      const Range& r = o.icoImages[size_t(index)].range;
      return DecodeIconImage(o.whole.data() + r.at, size_t(r.size), out);
    }
    case IconFileKind::Picture: return DecodePicture(o.whole.data(), o.whole.size(), o.pictureFormat, 32, out);
    // Reads the source again, so it must still be usable after Open.
    case IconFileKind::OldExe: return NeIconImage(src, o.neResources, index, out);
    case IconFileKind::Module: {
      const Range& r = o.groups[size_t(index)];
      // The index selects a group, which is a whole .ico image in memory, and -1 then picks the
      // best entry within it.
      return IcoDataImage(o.section.data() + r.at, size_t(r.size), -1, out);
    }
    default: return false;
  }
}

}  // namespace pelquin::gdi
