// TIFF pages and fax strips through libtiff, read from memory.
#include "imaging/bytes.h"
#include "imaging/kit.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace imaging {
namespace {

// libtiff reports to stderr by default; the kit answers with its error codes.
void QuietLibtiff() {
  // libtiff's global handlers belong to the whole process, so they are cleared once, behind a flag
  // that also holds when several threads open files together. Messages then arrive through the
  // handlers OpenMemory sets for the file.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// A file in memory: `data` holds its bytes, or (with `tail`) those before
// `tailAt`, the rest being at `tail` (a header made for a page kept where
// it was read, so the page is not copied to sit behind it).
struct MemFile {
  const uint8_t* data;
  uint64_t size;
  // May lie beyond size after a seek; MemRead then delivers 0 bytes.
  uint64_t pos;
  unsigned complaints = 0;  // errors and warnings libtiff reported while decoding
  const uint8_t* tail = nullptr;
  // With a tail, this must equal the count of bytes at data.
  uint64_t tailAt = 0;
};

// The nonzero result tells libtiff the message is dealt with, so it does not go on to the global
// handlers. The text is dropped; ReadBilevel compares the count before and after a row.
int Complaint(TIFF*, void* user, const char*, const char*, va_list) {
  ++static_cast<MemFile*>(user)->complaints;
  return 1;
}

// Joins the two pieces into one stream. With tailAt 146, a read of 20 bytes at position 140 takes
// 6 from data and 14 from the start of tail. A request past the end is cut to what is left.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const uint64_t left = f->size - f->pos;
  const uint64_t take = uint64_t(n) < left ? uint64_t(n) : left;
  auto* out = static_cast<uint8_t*>(buf);
  uint64_t done = 0;
  if (f->tail && f->pos < f->tailAt) {
    done = std::min(take, f->tailAt - f->pos);
    std::memcpy(out, f->data + f->pos, size_t(done));
  } else if (!f->tail) {
    done = take;
    std::memcpy(out, f->data + f->pos, size_t(done));
  }
  // When pos is already past tailAt, done is still 0 and the copy starts at tail + (pos - tailAt).
  // Without a tail, done equals take and this is skipped.
  if (done < take) std::memcpy(out + done, f->tail + (f->pos + done - f->tailAt), size_t(take - done));
  f->pos += take;
  return tmsize_t(take);
}
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  else if (whence == SEEK_END) base = f->size;
  // toff_t is unsigned: a negative offset arrives wrapped, and the addition wraps it back to the
  // intended position.
  f->pos = base + off;
  return f->pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemFile*>(h)->size; }
// 0 means that no mapping exists, so libtiff fetches the bytes through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The handle keeps the address of f, both as its file and as its counter of complaints, so f and
// the bytes it points to must outlive the result. The callers declare f before the TiffPtr, which
// is therefore closed first.
TiffPtr OpenMemory(MemFile& f) {
  QuietLibtiff();
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  // A damaged file that asks for a larger block fails inside libtiff instead of exhausting memory.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxImageBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Complaint, &f);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Complaint, &f);
  // "m": no memory mapping.
  TiffPtr t(TIFFClientOpenExt("page", "rm", &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap, opts));
  // libtiff has taken over the settings by now, so the options can go whether or not the open
  // succeeded.
  TIFFOpenOptionsFree(opts);
  return t;
}

uint16_t SourceTypeOf(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
      return SRC_TIFF_FAX;
    case COMPRESSION_CCITTFAX4:
      return SRC_TIFF_T6;
    case COMPRESSION_LZW:
      return SRC_TIFF_LZW;
    default:
      return SRC_TIFF;
  }
}

// Resolution in whole dots per inch, 0 for unknown or senseless values. 77 per centimetre gives
// 195.58, so 196. The cap comes before the cast, which would otherwise wrap a large value to a
// small one.
uint16_t Dpi(float value, uint16_t unit) {
  if (!std::isfinite(value) || value <= 0) return 0;
  double dpi = unit == RESUNIT_CENTIMETER ? double(value) * 2.54 : double(value);
  if (dpi > 65535) dpi = 65535;
  return uint16_t(std::lround(dpi));
}

// Rows of a bilevel page, inverted when black is 1 so that 0 is black.
int ReadBilevel(TIFF* tif, MemFile& f, int width, int height, bool blackIsOne, bool doubleRows,
                bool repeatDamaged, PageSink& sink) {
  const tmsize_t scan = TIFFScanlineSize(tif);
  const size_t need = RowBytes(width, 1);
  // libtiff writes scan bytes per row and the sink reads need of them, so the buffers have the
  // scanline's size and a shorter scanline is refused.
  if (scan <= 0 || size_t(scan) < need) return IMG_ERR_READ;
  std::vector<uint8_t> row, prev;
  try {
    row.assign(size_t(scan), 0);
    // All ones is white in the mono palette, so a damaged first row that is to be repeated comes
    // out white.
    prev.assign(size_t(scan), 0xFF);
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  int out = 0;
  for (int y = 0; y < height; ++y) {
    // The fax decoders can report a bad code and still return success; a count that rises during
    // the read marks such a row as damaged too.
    const unsigned before = f.complaints;
    const int r = TIFFReadScanline(tif, row.data(), uint32_t(y), 0);
    if (r < 0 && y == 0 && !repeatDamaged) return IMG_ERR_READ;  // no readable data at all
    if (r < 0 || f.complaints != before) {
      row = prev;  // a damaged row repeats the one before it
    } else if (blackIsOne) {
      // By words, then the bytes left.
      size_t i = 0;
      // A width of 1728 needs 216 bytes, exactly 27 words; 1730 needs 217, leaving one byte for
      // the second loop. prev holds rows already inverted, which is why a repeated row skips this
      // step.
      for (; i + 8 <= need; i += 8) {
        uint64_t w;
        std::memcpy(&w, row.data() + i, 8);
        w = ~w;
        std::memcpy(row.data() + i, &w, 8);
      }
      for (; i < need; ++i) row[i] = uint8_t(~row[i]);
    }
    // When doubling, source row y goes out as rows 2y and 2y + 1.
    for (int k = 0; k < (doubleRows ? 2 : 1); ++k)
      if (int rc = sink.Row(out++, row.data()); rc < 0) return rc;
    // The row read becomes the one before; the next read fills the other.
    std::swap(row, prev);
  }
  return 0;
}

int ReadColour(TIFF* tif, int width, int height, PageSink& sink) {
  std::vector<uint32_t> raster;
  std::vector<uint8_t> row;
  try {
    raster.resize(size_t(width) * size_t(height));
    row.resize(size_t(width) * 3);
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  // libtiff converts the page to packed RGBA, whatever its layout, with row 0 at the top as the
  // sink expects. The final 0 asks it to carry on past damaged data.
  if (!TIFFReadRGBAImageOriented(tif, uint32_t(width), uint32_t(height), raster.data(), ORIENTATION_TOPLEFT, 0))
    return IMG_ERR_READ;
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = raster.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      // The sink's order is blue, green, red; alpha is dropped.
      row[size_t(x) * 3 + 0] = uint8_t(TIFFGetB(src[x]));
      row[size_t(x) * 3 + 1] = uint8_t(TIFFGetG(src[x]));
      row[size_t(x) * 3 + 2] = uint8_t(TIFFGetR(src[x]));
    }
    if (int rc = sink.Row(y, row.data()); rc < 0) return rc;
  }
  return 0;
}

// A one-strip TIFF around fax rows, so that libtiff's codec decodes them.
// The TIFF header and directory of a single-strip fax page whose strip
// (data.size() bytes) follows them.
std::vector<uint8_t> StripHeader(std::span<const uint8_t> data, const FaxStrip& s) {
  struct Tag {
    uint16_t tag, type;
    uint32_t value;
  };
  // TIFF wants the entries in ascending tag order, and 292 appended last keeps it. The strip
  // offset (273) stays 0 until the number of tags is known. Photometric 0 (white is zero) matches
  // the blackIsOne that DecodeFaxStrip passes to ReadBilevel.
  std::vector<Tag> tags = {
      {256, 4, uint32_t(s.width)}, {257, 4, uint32_t(s.rows)}, {258, 3, 1}, {259, 3, uint32_t(s.compression)},
      {262, 3, 0}, {266, 3, s.lsbFirst ? 2u : 1u}, {273, 4, 0}, {277, 3, 1}, {278, 4, uint32_t(s.rows)},
      {279, 4, uint32_t(data.size())},
  };
  if (s.compression == COMPRESSION_CCITTFAX3) tags.push_back({292, 4, s.twoDimensional ? 1u : 0u});
  const size_t ifdSize = 2 + 12 * tags.size() + 4;
  // T.4 has 11 tags: a directory of 2 + 132 + 4 = 138 bytes, with the strip at 146. The other
  // codings have 10 tags and the strip at 134. DecodeFaxStrip uses this same size as tailAt.
  const size_t dataOffset = 8 + ifdSize;
  for (Tag& t : tags)
    if (t.tag == 273) t.value = uint32_t(dataOffset);
  std::vector<uint8_t> buf(dataOffset);
  uint8_t* p = buf.data();
  p[0] = 'I';
  p[1] = 'I';
  PutLE16(p + 2, 42);
  PutLE32(p + 4, 8);
  PutLE16(p + 8, uint16_t(tags.size()));
  uint8_t* e = p + 10;
  for (const Tag& t : tags) {
    PutLE16(e, t.tag);
    PutLE16(e + 2, t.type);
    PutLE32(e + 4, 1);
    // Type 3 is a 16-bit value, which fills the first half of the four-byte field; type 4 uses all
    // of it.
    if (t.type == 3) {
      PutLE16(e + 8, uint16_t(t.value));
      PutLE16(e + 10, 0);
    } else {
      PutLE32(e + 8, t.value);
    }
    e += 12;
  }
  // No further directory follows.
  PutLE32(e, 0);
  return buf;
}

// Sets compression 3 and photometric 0 in the page's directory, before
// libtiff reads it: libtiff would otherwise judge the strip sizes by the tags'
// compression.  False when the directory cannot be found.
bool PatchTaggedDirectory(std::vector<uint8_t>& f, int page) {
  if (f.size() < 8) return false;
  const bool little = f[0] == 'I';
  auto u16 = [&](size_t at) { return little ? GetLE16(&f[at]) : GetBE16(&f[at]); };
  auto u32 = [&](size_t at) { return little ? GetLE32(&f[at]) : GetBE32(&f[at]); };
  auto put16 = [&](size_t at, uint16_t v) {
    if (little) PutLE16(&f[at], v);
    else { f[at] = uint8_t(v >> 8); f[at + 1] = uint8_t(v); }
  };
  // Held in 64 bits so that the sums checked against the file size below cannot overflow.
  uint64_t off = u32(4);
  for (int i = 0; i < page; ++i) {  // page was checked against libtiff's count
    if (off + 2 > f.size()) return false;
    // The link to the next directory follows the entries: at offset 8 with 11 entries it lies at 8
    // + 2 + 132 = 142.
    const uint64_t next = off + 2 + 12 * uint64_t(u16(size_t(off)));
    if (next + 4 > f.size()) return false;
    off = u32(size_t(next));
  }
  if (off == 0 || off + 2 > f.size()) return false;
  const uint16_t n = u16(size_t(off));
  if (off + 2 + 12 * uint64_t(n) > f.size()) return false;
  for (uint16_t k = 0; k < n; ++k) {
    const size_t e = size_t(off + 2 + 12 * uint64_t(k));
    const uint16_t tag = u16(e), type = u16(e + 2);
    // A single 16-bit value sits in the entry itself and can be overwritten in place. Entries of
    // another shape are left alone, and DecodeTiff sets those fields through libtiff after
    // opening.
    if ((tag == TIFFTAG_COMPRESSION || tag == TIFFTAG_PHOTOMETRIC) && type == 3 && u32(e + 4) == 1)
      put16(e + 8, tag == TIFFTAG_COMPRESSION ? COMPRESSION_CCITTFAX3 : PHOTOMETRIC_MINISWHITE);
  }
  return true;
}

}  // namespace

// Delivers rows without calling sink.Info, so the caller must have described the page already,
// with twice the rows when doubleRows is set.
int DecodeFaxStrip(std::span<const uint8_t> data, const FaxStrip& strip, PageSink& sink) {
  if (strip.width <= 0 || strip.width > kMaxDimension || strip.rows <= 0 || strip.rows > kMaxDimension)
    return IMG_ERR_READ;
  // These numbers are also TIFF's compression codes and go into tag 259 unchanged.
  if (strip.compression < 2 || strip.compression > 4) return IMG_ERR_UNSUPPORTED;
  // The limit also keeps the size within the 32-bit strip byte count.
  if (data.size() > kMaxFileBytes) return IMG_ERR_MEMORY;
  // libtiff reads the page where it lies, behind a header of its own.
  std::vector<uint8_t> header;
  try {
    header = StripHeader(data, strip);
  } catch (const std::bad_alloc&) {
    return IMG_ERR_MEMORY;
  }
  MemFile f{header.data(), header.size() + data.size(), 0};
  f.tail = data.data();
  f.tailAt = header.size();
  TiffPtr tif = OpenMemory(f);
  if (!tif) return IMG_ERR_READ;
  return ReadBilevel(tif.get(), f, strip.width, strip.rows, true, strip.doubleRows, true, sink);
}

int DecodeTiff(std::span<const uint8_t> file, int page, bool tagged, PageSink& sink, ExtraInfo& extra) {
  if (page < 0) return IMG_ERR_NO_PAGE;
  std::vector<uint8_t> patched;
  MemFile f{file.data(), file.size(), 0};
  TiffPtr tif = OpenMemory(f);
  if (!tif) return IMG_ERR_READ;
  if (page > 0) {
    const tdir_t dirs = TIFFNumberOfDirectories(tif.get());
    if (tdir_t(page) >= dirs) return IMG_ERR_NO_PAGE;
  }
  if (tagged) {
    // The fax engine's own TIFF pages are T.4 whatever their tags say.
    tif.reset();
    try {
      patched.assign(file.begin(), file.end());
    } catch (const std::bad_alloc&) {
      return IMG_ERR_MEMORY;
    }
    if (!PatchTaggedDirectory(patched, page)) return IMG_ERR_READ;
    // The earlier handle pointed at f, so it had to be closed before f is replaced. This also
    // restarts the count of complaints.
    f = MemFile{patched.data(), patched.size(), 0};
    tif = OpenMemory(f);
    if (!tif) return IMG_ERR_READ;
  }
  if (page > 0 && !TIFFSetDirectory(tif.get(), tdir_t(page))) return IMG_ERR_READ;
  TIFF* t = tif.get();
  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISWHITE,
           planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH;
  float xres = 0, yres = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height))
    return IMG_ERR_READ;
  if (width == 0 || height == 0 || width > uint32_t(kMaxDimension) || height > uint32_t(kMaxDimension))
    return IMG_ERR_READ;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Photometric has no default in libtiff, hence the explicit fallback. Missing resolutions stay
  // 0, which Dpi reports as 0.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);

  if (tagged) {
    // A directory without the tags to patch still decodes as T.4.
    if (compression != COMPRESSION_CCITTFAX3 && !TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3))
      return IMG_ERR_READ;
    compression = COMPRESSION_CCITTFAX3;
    if (photometric != PHOTOMETRIC_MINISWHITE) TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    photometric = PHOTOMETRIC_MINISWHITE;
    if (bps != 1 || spp != 1) return IMG_ERR_READ;
  }

  extra.word[0] = SourceTypeOf(compression);
  const uint16_t xdpi = Dpi(xres, unit), ydpi = Dpi(yres, unit);
  // Standard fax resolution has about half as many rows per inch as columns: at 204 by 98, 98 <
  // 184 doubles the rows and reports 196. At 204 by 196 nothing is doubled. T.6 pages keep their
  // rows.
  const bool doubleRows = (compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3) &&
                          int(ydpi) < int(xdpi) - 20;
  extra.word[1] = xdpi;
  extra.word[2] = doubleRows ? uint16_t(ydpi * 2) : ydpi;
  extra.word[3] = ydpi;

  // Tiled pages cannot be read by scanline, so even those of one bit take the colour path and come
  // out at 24 bits.
  const bool bilevel = bps == 1 && spp == 1 && !TIFFIsTiled(t) &&
                       (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  ImageDesc desc;
  desc.width = int(width);
  desc.height = int(height) * (doubleRows ? 2 : 1);
  desc.xdpi = xdpi;
  desc.ydpi = extra.word[2];
  if (bilevel) {
    desc.bitsPerPixel = 1;
    desc.palette = MonoPalette();
  } else {
    if (doubleRows) return IMG_ERR_UNSUPPORTED;  // fax codings are bilevel
    desc.bitsPerPixel = 24;
  }
  // Checked again because doubling may exceed the limit: 20000 rows pass the first check but
  // become 40000.
  if (desc.height > kMaxDimension) return IMG_ERR_READ;
  if (int rc = sink.Info(desc); rc < 0) return rc;
  if (bilevel)
    return ReadBilevel(t, f, int(width), int(height), photometric == PHOTOMETRIC_MINISWHITE, doubleRows, false, sink);
  if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) return IMG_ERR_READ;
  return ReadColour(t, int(width), int(height), sink);
}

}  // namespace imaging
