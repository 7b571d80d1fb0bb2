// Cover-page and header templates: reading, writing and the preview.  The
// preview draws straight from the file, record by record; a template held
// in memory is drawn through the same code from its bytes.
#include "pqtemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kxcmmn1.h"
#include "kximg1.h"
#include "kxstp1.h"

namespace {

// Turns templates into bytes and back, and paints them, as a fixed 60-byte file head followed by a
// chain of records, each flagging whether another follows. A record is read in two steps, head and
// then data, because the painter picks a place from the head before DrawTemplateRecord takes the
// data from the same stream. DrawFromFile is the one drawing path: DrawTemplateFile hands it an
// opened file, DrawTemplate the bytes made by TemplateBytes. What they share is the file position,
// so a record's data must be consumed before the next head is read. Failures travel up as small
// int codes, 0 meaning done.
constexpr size_t kHead = 78;                 // a record up to its "more" flag
constexpr long kMaxFile = 16L << 20;         // what is read of any template
// Records count 1728 units across the page; a header's thirds are 576 units each, and 3 x 576 must
// stay equal to the full width.
constexpr int kCoverWidth = 1728, kThird = 576;

// MulDiv without its rounding; a zero divisor (a zero-size record or box)
// scales to nothing rather than dividing.
int Scale(int v, int num, int den) { return den ? int(int64_t(v) * num / den) : 0; }

// Low byte first by shifting, so the layout does not depend on the machine and matches what
// le::Get16 reads back.
void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
// Low half first: 0x11223344 is written as 44 33 22 11.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// Both ends of the field range are included. The reader, the writer and the painter all ask here
// whether a record carries a length and text, so a change alters the file layout as well as the
// drawing.
bool IsText(unsigned type) {
  return type == PQTPL_TEXT || (type >= PQTPL_FIELD_FIRST && type <= PQTPL_FIELD_LAST);
}
bool IsImage(unsigned type) { return type == PQTPL_IMAGE || type == PQTPL_IMAGE2; }

// The extension names the kind: 1 neither .cvr nor .hdr.
int KindOf(const char* path, bool* header) {
  const size_t n = path ? std::strlen(path) : 0;
  // Shorter names would put path + n - 3 before the start of the string; a null path arrives here
  // as length 0.
  if (n < 3) return 1;
  // Case does not matter, so "A.CVR" is a cover page. The flag is left untouched when 1 is
  // returned.
  if (strcasecmp(path + n - 3, "cvr") == 0) *header = false;
  else if (strcasecmp(path + n - 3, "hdr") == 0) *header = true;
  else return 1;
  return 0;
}

// A regular file opened for reading; non-blocking so that a pipe under the
// name cannot hold the caller up.  -1 when not there or not a regular file.
int OpenRegular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st{};
  // The type is asked of the open descriptor, not of the name, so the file tested is the very one
  // that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

FILE* OpenTemplate(const char* path) {
  // A null path becomes an empty name, which open refuses.
  const int fd = OpenRegular(path ? path : "");
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure is
  // it still ours to close.
  if (!f) ::close(fd);
  return f;
}

// Bytes left to read, counting no further than the cap.
long Left(FILE* f) {
  const long at = std::ftell(f);
  if (at < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  // With the 16 MB cap a 20 MB file counts as ending at 16777216, and a position beyond that has
  // nothing left.
  const long end = std::min(std::ftell(f), kMaxFile);
  // The caller goes on reading from where it stood, so the position must be put back after the
  // jump to the end.
  std::fseek(f, at, SEEK_SET);
  return end > at ? end - at : 0;
}

bool ReadAll(FILE* f, void* into, size_t n) { return std::fread(into, 1, n, f) == n; }

// The file's head: tag, version and page height.  0, or 3/4, 9, 5.
int ReadFileHead(FILE* f, bool header, std::string* description, int* height) {
  // 8 bytes of tag, 10 of version, 40 of description and 2 of height. They are read in three steps
  // so that a cut file reports the code of the part that is missing.
  uint8_t b[60];
  const char* tag = header ? "KXVQHDR" : "KXVQCVR";
  // Eight bytes are compared, the seven letters and their closing zero.
  if (!ReadAll(f, b, 8) || std::memcmp(b, tag, 8) != 0) return header ? 4 : 3;
  // Only "1.0" and its zero are compared; the other six bytes of the version field may hold
  // anything.
  if (!ReadAll(f, b + 8, 10) || std::memcmp(b + 8, "1.0", 4) != 0) return 9;
  if (!ReadAll(f, b + 18, 42)) return 5;
  // The field may fill all 40 bytes without a zero, hence the bounded length.
  if (description) description->assign(reinterpret_cast<const char*>(b + 18), strnlen(reinterpret_cast<const char*>(b + 18), 40));
  *height = le::GetI16(b, 58);
  // Later scaling divides by this height, so zero and negative values must not get through. The
  // value is already stored in *height even when 5 is returned.
  return *height < 49 || *height > 3332 ? 5 : 0;
}

// A record's 78-byte head and its "more" flag; false when cut short.
bool ReadRecordHead(FILE* f, PqTemplateRecord* r, bool* more) {
  // 78 bytes of head and the two-byte flag are taken in one read, which leaves the file at the
  // start of the record's data.
  uint8_t p[kHead + 2];
  if (!ReadAll(f, p, sizeof p)) return false;
  r->left = le::GetI16(p, 0), r->top = le::GetI16(p, 2), r->right = le::GetI16(p, 4), r->bottom = le::GetI16(p, 6);
  r->type = le::Get16(p, 8), r->spare = le::Get16(p, 10), r->count = le::Get16(p, 12);
  r->colour1 = le::Get32(p, 14), r->colour2 = le::Get32(p, 18);
  r->penStyle = le::Get16(p, 22), r->penWidth = le::Get16(p, 24);
  r->fontPoints = le::GetI16(p, 26), r->fontWidth = le::GetI16(p, 28);
  r->fontEscapement = le::GetI16(p, 30), r->fontOrientation = le::GetI16(p, 32), r->fontWeight = le::GetI16(p, 34);
  std::memcpy(r->fontFlags, p + 36, 8);
  std::memcpy(r->fontFace, p + 44, 32);
  // The face is used as a C string later, so its last byte is forced to zero.
  r->fontFace[31] = 0;
  r->brush = le::Get16(p, 76);
  *more = le::Get16(p, 78) != 0;
  // Only the head is filled here; the lists are emptied so that a reused record keeps no data of
  // the one before.
  r->xs.clear(), r->ys.clear(), r->text.clear();
  return true;
}

// The data after a record's head: a polyline's points (1 to what the file
// still holds), a text's or an image path's bytes (as many as the file
// holds).  0, 5 cut short, 6 no memory.
int ReadRecordData(FILE* f, PqTemplateRecord* r) {
  try {
    if (r->type == PQTPL_POLYLINE) {
      const long n = r->count;
      // The count is held against the bytes left before anything is allocated. A count of 65535
      // needs 262140 bytes and is refused if the file is shorter.
      if (n < 1 || 4 * n > Left(f)) return 5;
      std::vector<uint8_t> b(size_t(4 * n));
      if (!ReadAll(f, b.data(), b.size())) return 5;
      r->xs.resize(size_t(n)), r->ys.resize(size_t(n));
      // All x values come first, then all y values: with 3 points the x are at bytes 0, 2 and 4,
      // the y at 6, 8 and 10.
      for (long i = 0; i < n; ++i) {
        r->xs[size_t(i)] = le::GetI16(b.data(), size_t(2 * i));
        r->ys[size_t(i)] = le::GetI16(b.data(), size_t(2 * (n + i)));
      }
    } else if (IsText(r->type) || IsImage(r->type)) {
      uint8_t b[2];
      if (!ReadAll(f, b, 2)) return 5;
      // A 16-bit length stands before the bytes and no zero after them; length 0 is a valid empty
      // text.
      const long n = le::Get16(b);
      if (n > Left(f)) return 5;
      r->text.resize(size_t(n));
      if (n && !ReadAll(f, r->text.data(), size_t(n))) return 5;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a code here, so callers that hold an open FILE still reach
    // their fclose.
    return 6;
  }
  // Any other type has no data, and the file position has not moved.
  return 0;
}

// Mirrors ReadFileHead, ReadRecordHead and ReadRecordData byte for byte; a field changed in one
// must change in the other. Values the readers would refuse are adjusted or dropped on the way
// out.
std::string TemplateBytes(const PqTemplate& t) {
  std::string s(t.header ? "KXVQHDR" : "KXVQCVR", 7);
  s += '\0';
  std::string version("1.0");
  version.resize(10, '\0');
  s += version;
  // One less than the field, so a zero always closes the description.
  std::string desc = t.description.substr(0, 39);
  desc.resize(40, '\0');
  s += desc;
  // Kept to the range ReadFileHead accepts; a height of 0 is written as 49.
  Put16(s, uint16_t(std::clamp<int>(t.height, 49, 3332)));
  std::vector<PqTemplateRecord> records;
  // A polyline without points is left out, because ReadRecordData refuses a count below 1.
  for (const PqTemplateRecord& r : t.records)
    if (r.type != PQTPL_POLYLINE || std::min(r.xs.size(), r.ys.size()) > 0) records.push_back(r);
  // The readers take a record head before they see any flag, so a file needs at least one record;
  // a template with none gets a description record in its place.
  if (records.empty()) {
    PqTemplateRecord d;
    d.type = PQTPL_DESCRIPTION;
    d.text = t.description;
    records.push_back(d);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    const PqTemplateRecord& r = records[i];
    // The shorter of the two lists decides, up to the 65535 a 16-bit count can tell, so the count
    // and the points written always agree.
    const size_t points = std::min<size_t>(std::min(r.xs.size(), r.ys.size()), 0xFFFF);
    for (int v : {int(r.left), int(r.top), int(r.right), int(r.bottom)}) Put16(s, uint16_t(v));
    Put16(s, r.type);
    Put16(s, r.spare);
    // For a polyline the count comes from its lists, not from the stored field; other types keep
    // theirs, which an image uses as its stretch mode.
    Put16(s, r.type == PQTPL_POLYLINE ? uint16_t(points) : r.count);
    Put32(s, r.colour1);
    Put32(s, r.colour2);
    Put16(s, r.penStyle);
    Put16(s, r.penWidth);
    for (int v : {int(r.fontPoints), int(r.fontWidth), int(r.fontEscapement), int(r.fontOrientation), int(r.fontWeight)})
      Put16(s, uint16_t(v));
    s.append(reinterpret_cast<const char*>(r.fontFlags), 8);
    std::string face(r.fontFace, strnlen(r.fontFace, 31));
    face.resize(32, '\0');
    s += face;
    Put16(s, r.brush);
    // The flag is 0 on the last record alone: three records carry 1, 1, 0.
    Put16(s, i + 1 < records.size() ? 1 : 0);
    if (r.type == PQTPL_POLYLINE) {
      for (size_t k = 0; k < points; ++k) Put16(s, uint16_t(r.xs[k]));
      for (size_t k = 0; k < points; ++k) Put16(s, uint16_t(r.ys[k]));
    } else if (IsText(r.type) || IsImage(r.type)) {
      // Cut before the length is taken, so a longer text cannot wrap the 16-bit length and throw
      // the following records out of step.
      const std::string text = r.text.substr(0, 0xFFFF);
      Put16(s, uint16_t(text.size()));
      s += text;
    }
  }
  return s;
}

}  // namespace

// Returns 1 for a bad argument or extension, 2 when the file cannot be opened, and otherwise the
// code of the head or record that failed.
int PqReadTemplate(const char* path, PqTemplate* out) {
  if (!out) return 1;
  bool header = false;
  if (KindOf(path, &header)) return 1;
  FILE* f = OpenTemplate(path);
  if (!f) return 2;
  PqTemplate t;
  t.header = header;
  int height = 0;
  int result = ReadFileHead(f, header, &t.description, &height);
  t.height = int16_t(height);
  // The flag starts true so that the first record is read unasked; afterwards each record's own
  // flag decides.
  for (bool more = true; result == 0 && more;) {
    PqTemplateRecord r;
    if (!ReadRecordHead(f, &r, &more)) result = 5;
    else if ((result = ReadRecordData(f, &r)) == 0) t.records.push_back(std::move(r));
  }
  std::fclose(f);
  // The result is built aside and moved over only when whole, so on failure the caller's template
  // stays as it was.
  if (result == 0) *out = std::move(t);
  return result;
}

bool PqWriteTemplate(const char* path, const PqTemplate& t) {
  if (!path || !*path) return false;
  // The tag follows t.header, while PqReadTemplate expects the tag that the extension calls for;
  // the two must agree or reading back gives 3 or 4.
  const std::string s = TemplateBytes(t);
  // Written under another name first: a cut file never stands as the template.
  const std::string part = std::string(path) + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  // fclose stands first in the expression so that it runs even after a short write; it also
  // reports bytes that could not be flushed.
  ok = std::fclose(f) == 0 && ok;
  // The part file lies in the same folder, so the rename replaces the old template in one step.
  ok = ok && std::rename(part.c_str(), path) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

// A quick look for lists: only the tag is tested. A file found here can still be refused by
// PqReadTemplate for its version, height or records.
bool PqReadTemplateHeader(const char* path, bool header, PqTemplateHeader* out) {
  // The path and its closing zero are stored behind the file's bytes in the same fixed buffer, so
  // a path that does not fit is refused.
  if (!out || !path || std::strlen(path) >= PqTemplateHeader::Size - PqTemplateHeader::PathAt) return false;
  FILE* f = OpenTemplate(path);
  if (!f) return false;
  PqTemplateHeader h;
  const size_t n = std::fread(h.bytes, 1, PqTemplateHeader::PathAt, f);
  std::fclose(f);
  // The tag is compared as a string, so it is closed first, whatever the file held in that byte.
  h.bytes[7] = 0;
  if (n < 8 || std::strcmp(h.bytes, header ? "KXVQHDR" : "KXVQCVR") != 0) return false;
  // The description ends inside its field whatever the file holds.
  h.bytes[PqTemplateHeader::PathAt - 1] = 0;
  std::memcpy(h.bytes + PqTemplateHeader::PathAt, path, std::strlen(path) + 1);
  *out = h;
  return true;
}

std::vector<PqTemplateHeader> PqListTemplates(const char* folder, bool header) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, PqTemplateHeader>> found;
  std::error_code ec;
  // The error_code forms do not throw: an unreadable folder gives an empty list, and an error on
  // the way ends the list with what was found.
  for (fs::directory_iterator it(folder ? folder : "", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, header ? ".hdr" : ".cvr") != 0) continue;
    PqTemplateHeader h;
    if (PqReadTemplateHeader(it->path().c_str(), header, &h)) found.emplace_back(name, h);
  }
  // As a person reads the names: case ignored, then as written.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const int c = strcasecmp(a.first.c_str(), b.first.c_str());
    // Names equal but for case are ordered by their bytes, so "A.cvr" always comes before "a.cvr"
    // whatever order the folder gives.
    return c != 0 ? c < 0 : a.first < b.first;
  });
  std::vector<PqTemplateHeader> out;
  for (auto& [name, h] : found) out.push_back(h);
  return out;
}

namespace {

// An image record's file: a plain name beside the template (nothing that
// leads elsewhere), a regular file; -1 when refused or not there.
int OpenImage(const std::string& name, const char* templatePath) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return -1;
  std::string folder = templatePath ? templatePath : "";
  const size_t slash = folder.rfind('/');
  // A template path without a slash means the current folder. For "/x.cvr" the folder is empty,
  // and the join below still gives "/name".
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  return OpenRegular(folder + "/" + name);
}

template <class F>
F ImageEntry(HINSTANCE library, int ordinal) {
  // Null when the library has no such ordinal; DrawImage tests all three entries before it calls
  // one.
  return reinterpret_cast<F>(GetProcAddress(library, MAKEINTRESOURCE(ordinal)));
}

// The image stretched into (l, t) and the scaled size, ANDed so its white
// leaves the page as it is.  0, 2 no file, 7 not decoded, 8 not drawn.
int DrawImage(HDC dc, const PqTemplateRecord& rec, const char* templatePath, int l, int t, int w, int h) {
  const int fd = OpenImage(rec.text, templatePath);
  if (fd < 0) return 2;
  HINSTANCE library = nullptr;
  // The code follows the progress: 7 until a bitmap is decoded, 8 from then on, 0 only once
  // StretchBlt has succeeded.
  int result = 7;
  if (KXLOADLIBRARY(&library, ESHORT_IMAGEDLL, 1) == 0 && library) {
    auto decode = ImageEntry<PFN_IMG_DECOMPRESS_BITMAP_FD>(library, 12);
    auto info = ImageEntry<PFN_IMG_BITMAP_INFO>(library, 6);
    auto del = ImageEntry<PFN_IMG_DELETE_BITMAP>(library, 4);
    const int bitmap = decode && info && del ? decode(fd, 0, 0) : -1;
    if (bitmap >= 0) {
      int bw = 0, bh = 0, bits = 0;
      const int handle = info(bitmap, &bw, &bh, &bits);
      HGLOBAL mem = handle > 0 ? HandleFromValue<HGLOBAL>(UINT(handle)) : nullptr;
      const void* dib = mem ? GlobalLock(mem) : nullptr;
      BITMAPINFOHEADER header{};
      // The colour table the bit count calls for: 2, 16 or 256 entries, none above 8 bits.
      const size_t headerSize = dib && PelquinReadBitmapInfoHeader(dib, GlobalSize(mem), &header)
                                    ? PelquinDIBHeaderSize(&header, DIB_RGB_COLORS)
                                    : 0;
      result = 8;
      // The pixels begin right behind the header and colour table: a 40-byte header with 256
      // entries of 4 bytes puts them at 1064.
      HBITMAP device = headerSize > 0 && bw > 0 && bh > 0
                           ? CreateDIBitmap(dc, &header, CBM_INIT, static_cast<const uint8_t*>(dib) + headerSize,
                                            static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS)
                           : nullptr;
      HDC memory = device ? CreateCompatibleDC(dc) : nullptr;
      if (memory) {
        HGDIOBJ old = SelectObject(memory, device);
        // An image record has no points, so its count field carries the stretch mode, with 0
        // standing for BLACKONWHITE.
        const int oldMode = SetStretchBltMode(dc, rec.count ? int(rec.count) : BLACKONWHITE);
        if (StretchBlt(dc, l, t, w, h, memory, 0, 0, bw, bh, SRCAND)) result = 0;
        SetStretchBltMode(dc, oldMode);
        // The bitmap must be out of the memory DC before either is deleted; GDI does not delete a
        // bitmap that is still selected.
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      if (device) DeleteObject(device);
      if (dib) GlobalUnlock(mem);
      // The memory is unlocked before the bitmap is given back, and the library is freed last
      // because del points into it.
      del(bitmap);
    }
    FreeLibrary(library);
  }
  ::close(fd);
  return result;
}

void DrawLines(HDC dc, const std::string& text, int l, int t, const RECT& clip) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // At least 1, so y moves down on every line and the loop comes to the clip's bottom.
  const int step = std::max(1, int(tm.tmHeight + tm.tmExternalLeading));
  int y = t;
  // With <= an empty text still gives one blank line, as does a text that ends in a carriage
  // return.
  for (size_t at = 0; at <= text.size() && y < clip.bottom;) {
    const size_t cr = text.find('\r', at);
    std::string line = text.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
    if (line.empty()) line = " ";
    if (line.find('\t') != std::string::npos) TabbedTextOut(dc, l, y, line.c_str(), int(line.size()), 0, nullptr, l);
    else TextOut(dc, l, y, line.c_str(), int(line.size()));
    y += step;
    if (cr == std::string::npos) break;
    at = cr + 1;
    // A carriage return breaks the line and a line feed after it is swallowed: in "A\r\nB" the
    // break is at 1 and the next line starts at 3. A line feed alone does not break.
    if (at < text.size() && text[at] == '\n') ++at;
  }
}

}  // namespace

// The file must stand just behind this record's head; the data is read here into a copy. The third
// is 0 for a cover page and 1 to 3 for a header's boxes, where the record's edges come already
// shifted.
int DrawTemplateRecord(FILE* file, HDC dc, const PqTemplateRecord& record, const char* path, int third,
                       const RECT& box, int pageHeight, int unitWidth) {
  PqTemplateRecord r = record;
  // Leaves before any GDI object is made, so there is nothing to release.
  if (int code = ReadRecordData(file, &r)) return code;
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  // Record units to device pixels: left 864 of 1728 in a box 600 wide starting at 10 gives 300 +
  // 10 = 310.
  const int l = Scale(r.left, bw, unitWidth) + box.left, rr = Scale(r.right, bw, unitWidth) + box.left;
  const int t = Scale(r.top, bh, pageHeight) + box.top, b = Scale(r.bottom, bh, pageHeight) + box.top;
  // Pen widths are device pixels: a wide one from a crafted file is kept within reason.
  HPEN pen = CreatePen(r.penStyle, std::min<int>(r.penWidth, 64), RGB(0, 0, 0));
  HBRUSH brush = r.brush == PQTPL_HOLLOW ? nullptr
                 : r.brush == PQTPL_SOLID ? CreateSolidBrush(RGB(0, 0, 0))
                                          : CreateHatchBrush(r.brush, RGB(0, 0, 0));
  // Points to page units, rounded down: 12 points give 12 * 196 / 72 = 32.
  const int dots = Scale(r.fontPoints, 196, 72);
  const int height = std::clamp(third ? Scale(dots, bh / 3, pageHeight) : Scale(dots, bh, pageHeight), -1000, 1000);
  LOGFONT lf{};
  // A negative height asks for the character height without internal leading. Zero would ask for a
  // default size, so 1 is the least.
  lf.lfHeight = -std::max(1, std::abs(height));
  lf.lfWidth = std::clamp<int>(r.fontWidth, 0, 1000);
  lf.lfEscapement = r.fontEscapement, lf.lfOrientation = r.fontOrientation, lf.lfWeight = r.fontWeight;
  lf.lfItalic = r.fontFlags[0], lf.lfUnderline = r.fontFlags[1], lf.lfStrikeOut = r.fontFlags[2];
  lf.lfCharSet = r.fontFlags[3], lf.lfOutPrecision = r.fontFlags[4], lf.lfClipPrecision = r.fontFlags[5];
  lf.lfQuality = r.fontFlags[6], lf.lfPitchAndFamily = r.fontFlags[7];
  // Below 8 pixels the record's own face gives way to one made for tiny sizes.
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", std::abs(height) < 8 ? "Small Fonts" : r.fontFace);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldFont = SelectObject(dc, font);
  HGDIOBJ oldBrush = SelectObject(dc, brush ? brush : (HBRUSH)GetStockObject(NULL_BRUSH));
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const int oldBk = SetBkMode(dc, TRANSPARENT);
  int result = 0;
  switch (r.type) {
    case PQTPL_POLYLINE: {
      // Each point relative to the record, so the line keeps its place in it.
      const int shift = third > 1 ? kThird * (third - 1) : 0;
      // A straight upright or level line has no width or height here; Scale then gives 0 and every
      // point lands on the record's edge.
      const int rw = r.right - r.left, rh = r.bottom - r.top;
      const int oldRop = SetROP2(dc, R2_COPYPEN);
      for (size_t i = 0; i < r.xs.size(); ++i) {
        // The edges were shifted for the third but the points were not, so they are shifted here.
        // In third 2 a record from 600 has left 24, and its point 610 becomes 610 - 576 - 24 = 10.
        const int x = Scale(r.xs[i] - shift - r.left, rr - l, rw) + l;
        const int y = Scale(r.ys[i] - r.top, b - t, rh) + t;
        if (i == 0) MoveTo(dc, x, y);
        else LineTo(dc, x, y);
      }
      SetROP2(dc, oldRop);
      break;
    }
    case PQTPL_ARROW:
    case PQTPL_LINE:
      MoveTo(dc, l, t);
      LineTo(dc, rr, b);
      if (r.type == PQTPL_ARROW) {
        // Two strokes back from the end, 45 degrees either side of the line.
        const double dx = rr - l, dy = b - t, len = std::max(1.0, std::sqrt(dx * dx + dy * dy));
        // The strokes shrink with the page but keep at least 3 pixels.
        const double head = std::max(3, Scale(10, bh, pageHeight));
        for (double turn : {0.785398, -0.785398}) {
          const double c = std::cos(turn), s = std::sin(turn);
          // The line's direction is turned, reversed and brought to length 1. For a line to the
          // right the first turn gives (-0.707, -0.707), so a head of 10 ends 7 pixels left of and
          // above the tip. The floor of 1.0 on len covers a line without length.
          const double ux = -(dx * c - dy * s) / len, uy = -(dx * s + dy * c) / len;
          MoveTo(dc, rr, b);
          LineTo(dc, rr + int(ux * head), b + int(uy * head));
        }
      }
      break;
    case PQTPL_BOX: Rectangle(dc, l, t, rr, b); break;
    case PQTPL_ELLIPSE: Ellipse(dc, l, t, rr, b); break;
    case PQTPL_IMAGE:
    // An image is the one type whose drawing can fail, and its code ends the whole template in
    // DrawFromFile.
    case PQTPL_IMAGE2: result = DrawImage(dc, r, path, l, t, rr - l, b - t); break;
    default:
      if (IsText(r.type)) {
        const RECT clip = {std::max(l, int(box.left)), std::max(t, int(box.top)), std::min(rr, int(box.right)),
                           std::min(b, int(box.bottom))};
        if (clip.right > clip.left && clip.bottom > clip.top) {
          // The clip is undone by RestoreDC, so it does not narrow the records drawn after this
          // one.
          const int saved = SaveDC(dc);
          IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
          DrawLines(dc, r.text, l, t, clip);
          RestoreDC(dc, saved);
        }
      }
      break;
  }
  SetBkMode(dc, oldBk);
  SetTextColor(dc, oldText);
  // The old objects go back first, since a pen, brush or font still selected cannot be deleted.
  // The stock brush used for a hollow record is not ours and is skipped.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  if (brush) DeleteObject(brush);
  DeleteObject(pen);
  return result;
}

// Paints the three labelled boxes and returns their places in boxes, which DrawFromFile then uses
// as the drawing area and clip of each third.
void DrawHeaderThirds(HDC dc, const RECT& rect, RECT boxes[3]) {
  const char* labels[3] = {"Left", "Middle", "Right"};
  const int band = (rect.bottom - rect.top) / 3;
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), thick = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, thin);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const COLORREF oldBk = SetBkColor(dc, RGB(192, 192, 192));
  const int oldMode = SetBkMode(dc, OPAQUE);
  for (int i = 0; i < 3; ++i) {
    const int top = rect.top + i * band;
    TextOut(dc, rect.left + 2, top + 1, labels[i], int(std::strlen(labels[i])));
    // The label takes the top 15 pixels of each band: a rectangle 90 high has bands of 30 and
    // boxes from 15 to 30. The 16 keeps a box 1 pixel high in a very low rectangle.
    boxes[i] = {rect.left, top + 15, rect.right, top + std::max(16, band)};
    FillRect(dc, &boxes[i], (HBRUSH)GetStockObject(WHITE_BRUSH));
    // A 1-pixel frame, 2 pixels along the bottom and the right.
    SelectObject(dc, thin);
    Rectangle(dc, boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom);
    SelectObject(dc, thick);
    MoveTo(dc, boxes[i].left + 1, boxes[i].bottom - 1);
    LineTo(dc, boxes[i].right - 1, boxes[i].bottom - 1);
    LineTo(dc, boxes[i].right - 1, boxes[i].top);
  }
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBk);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(thin);
  DeleteObject(thick);
}

namespace {

// The template in the file drawn into the rectangle, the file at its start.
int DrawFromFile(HDC dc, FILE* f, const char* path, bool header, const RECT& rect) {
  int height = 0;
  // A refused head returns before anything is painted.
  if (int code = ReadFileHead(f, header, nullptr, &height)) return code;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &rect, grey);
  DeleteObject(grey);
  RECT page = rect, boxes[3] = {};
  if (!header) {
    // The page W wide, or H high for a page longer than letter size.
    int pw = w, ph = Scale(w, height, kCoverWidth);
    // Up to that height the width decides: 864 pixels wide and 2156 units high gives 1078. Above
    // it the height decides: 600 pixels for 3000 units gives a width of 345.
    if (height > 2156) {
      ph = h;
      pw = Scale(h, kCoverWidth, height);
    }
    page = {rect.left, rect.top, rect.left + pw, rect.top + ph};
    FillRect(dc, &page, (HBRUSH)GetStockObject(WHITE_BRUSH));
  } else {
    DrawHeaderThirds(dc, rect, boxes);
  }
  int result = 0;
  // The first failing record stops the drawing; what was painted before it stays.
  for (bool more = true; result == 0 && more;) {
    PqTemplateRecord r;
    if (!ReadRecordHead(f, &r, &more)) {
      result = 5;
      break;
    }
    if (!header) {
      result = DrawTemplateRecord(f, dc, r, path, 0, page, height, kCoverWidth);
      continue;
    }
    // A header record stands in each third an edge reaches (the middle one
    // also when it spans from the left third to the right); its data is read
    // again for each.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.left = std::max<int16_t>(r.left, 0), r.top = std::max<int16_t>(r.top, 0);
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    const int a = r.left, b = r.right;
    // The ranges include both ends, so an edge exactly at 576 reaches the left and the middle
    // third.
    const bool reaches[3] = {in(a, 0, kThird) || in(b, 0, kThird),
                             in(a, kThird, 2 * kThird) || in(b, kThird, 2 * kThird) ||
                                 (in(a, 0, kThird) && in(b, 2 * kThird, kCoverWidth)),
                             in(a, 2 * kThird, kCoverWidth) || in(b, 2 * kThird, kCoverWidth)};
    // Just behind the record's head; every third drawn starts its reading of the data from here.
    const long at = std::ftell(f);
    bool drawn = false;
    for (int i = 0; i < 3 && result == 0; ++i) {
      if (!reaches[i]) continue;
      std::fseek(f, at, SEEK_SET);
      PqTemplateRecord shifted = r;
      // Edges become relative to their third: 600 to 700 in the middle one is 24 to 124. Parts
      // outside the box are cut by the clip below.
      shifted.left = int16_t(a - kThird * i), shifted.right = int16_t(b - kThird * i);
      const int level = SaveDC(dc);
      IntersectClipRect(dc, boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom);
      result = DrawTemplateRecord(f, dc, shifted, path, i + 1, boxes[i], height, kThird);
      RestoreDC(dc, level);
      drawn = true;
    }
    // A record in no third still has its data to pass.
    if (!drawn && result == 0) result = ReadRecordData(f, &r);
  }
  // Reached on failure too, so the caller gets its DC back with the clip and settings it had.
  RestoreDC(dc, saved);
  return result;
}

}  // namespace

// The path is not opened as a template; it only tells the folder in which image records look for
// their files.
int DrawTemplate(HDC dc, const PqTemplate& t, const char* path, const RECT& rect) {
  if (!dc || rect.right <= rect.left || rect.bottom <= rect.top) return 1;
  std::string bytes = TemplateBytes(t);
  // The stream reads from bytes itself, so the string must live until fclose.
  FILE* f = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 6;
  const int result = DrawFromFile(dc, f, path, t.header, rect);
  std::fclose(f);
  return result;
}

// Unlike DrawTemplate it takes the kind from the extension, and the file's tag must then match it.
int DrawTemplateFile(HDC dc, const char* path, const RECT& rect) {
  if (!dc || rect.right <= rect.left || rect.bottom <= rect.top) return 1;
  bool header = false;
  if (KindOf(path, &header)) return 1;
  FILE* f = OpenTemplate(path);
  if (!f) return 2;
  const int result = DrawFromFile(dc, f, path, header, rect);
  std::fclose(f);
  return result;
}

int DrawTemplatePreview(HWND window, const char* path, const RECT* rect) {
  if (!window || !IsWindow(window) || !rect) return 1;
  HDC dc = GetDC(window);
  if (!dc) return 1;
  const int result = DrawTemplateFile(dc, path, *rect);
  // Runs whatever the drawing returned, as a DC from GetDC must be given back.
  ReleaseDC(window, dc);
  return result;
}
