// Cover-page and header templates: reading, writing and the preview.
#include "pqtemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "kxcmmn1.h"

namespace {

constexpr size_t kHead = 78;  // a record up to its "more" flag

int Scale(int v, int num, int den) { return den ? int(int64_t(v) * num / den) : 0; }

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

bool IsText(unsigned type) {
  return type == PQTPL_TEXT || (type >= PQTPL_FIELD_FIRST && type <= PQTPL_FIELD_LAST);
}
bool IsImage(unsigned type) { return type == PQTPL_IMAGE || type == PQTPL_IMAGE2; }

// The extension names the kind: 1 neither .cvr nor .hdr.
int KindOf(const char* path, bool* header) {
  const size_t n = path ? std::strlen(path) : 0;
  if (n < 3) return 1;
  if (strcasecmp(path + n - 3, "cvr") == 0) *header = false;
  else if (strcasecmp(path + n - 3, "hdr") == 0) *header = true;
  else return 1;
  return 0;
}

}  // namespace

int PqReadTemplate(const char* path, PqTemplate* out) {
  if (!out) return 1;
  bool header = false;
  if (KindOf(path, &header)) return 1;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 2;
  std::vector<uint8_t> b;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && b.size() < (16u << 20);)
    b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  const char* tag = header ? "KXVQHDR" : "KXVQCVR";
  if (b.size() < 8 || std::memcmp(b.data(), tag, 8) != 0) return header ? 4 : 3;
  if (b.size() < 18 || std::memcmp(b.data() + 8, "1.0", 4) != 0) return 9;
  if (b.size() < 60) return 5;
  PqTemplate t;
  t.header = header;
  t.description.assign(reinterpret_cast<const char*>(b.data() + 18), strnlen(reinterpret_cast<const char*>(b.data() + 18), 40));
  t.height = int16_t(U16(b.data() + 58));
  if (t.height < 49 || t.height > 3332) return 5;
  size_t at = 60;
  for (bool more = true; more;) {
    if (at + kHead + 2 > b.size()) return 5;
    const uint8_t* p = b.data() + at;
    PqTemplateRecord r;
    r.left = int16_t(U16(p)), r.top = int16_t(U16(p + 2)), r.right = int16_t(U16(p + 4)), r.bottom = int16_t(U16(p + 6));
    r.type = U16(p + 8), r.spare = U16(p + 10), r.count = U16(p + 12);
    r.colour1 = U16(p + 14) | uint32_t(U16(p + 16)) << 16;
    r.colour2 = U16(p + 18) | uint32_t(U16(p + 20)) << 16;
    r.penStyle = U16(p + 22), r.penWidth = U16(p + 24);
    r.fontPoints = int16_t(U16(p + 26)), r.fontWidth = int16_t(U16(p + 28));
    r.fontEscapement = int16_t(U16(p + 30)), r.fontOrientation = int16_t(U16(p + 32)), r.fontWeight = int16_t(U16(p + 34));
    std::memcpy(r.fontFlags, p + 36, 8);
    std::memcpy(r.fontFace, p + 44, 32);
    r.fontFace[31] = 0;
    r.brush = U16(p + 76);
    more = U16(p + 78) != 0;
    at += kHead + 2;
    if (r.type == PQTPL_POLYLINE) {
      if (at + 4u * r.count > b.size()) return 5;
      for (unsigned i = 0; i < r.count; ++i) r.xs.push_back(int16_t(U16(b.data() + at + 2 * i)));
      for (unsigned i = 0; i < r.count; ++i) r.ys.push_back(int16_t(U16(b.data() + at + 2 * (r.count + i))));
      at += 4u * r.count;
    } else if (IsText(r.type) || IsImage(r.type)) {
      if (at + 2 > b.size()) return 5;
      const size_t n = U16(b.data() + at);
      if (at + 2 + n > b.size()) return 5;
      r.text.assign(reinterpret_cast<const char*>(b.data() + at + 2), n);
      at += 2 + n;
    }
    t.records.push_back(std::move(r));
  }
  *out = std::move(t);
  return 0;
}

bool PqWriteTemplate(const char* path, const PqTemplate& t) {
  if (!path || !*path) return false;
  std::string s(t.header ? "KXVQHDR" : "KXVQCVR", 7);
  s += '\0';
  std::string version("1.0");
  version.resize(10, '\0');
  s += version;
  std::string desc = t.description.substr(0, 39);
  desc.resize(40, '\0');
  s += desc;
  Put16(s, uint16_t(std::clamp<int>(t.height, 49, 3332)));
  std::vector<PqTemplateRecord> records = t.records;
  if (records.empty()) {
    PqTemplateRecord d;
    d.type = PQTPL_DESCRIPTION;
    d.text = t.description;
    records.push_back(d);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    const PqTemplateRecord& r = records[i];
    for (int v : {int(r.left), int(r.top), int(r.right), int(r.bottom)}) Put16(s, uint16_t(v));
    Put16(s, r.type);
    Put16(s, r.spare);
    Put16(s, r.type == PQTPL_POLYLINE ? uint16_t(std::min(r.xs.size(), r.ys.size())) : r.count);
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
    Put16(s, i + 1 < records.size() ? 1 : 0);
    if (r.type == PQTPL_POLYLINE) {
      const size_t n = std::min(r.xs.size(), r.ys.size());
      for (size_t k = 0; k < n; ++k) Put16(s, uint16_t(r.xs[k]));
      for (size_t k = 0; k < n; ++k) Put16(s, uint16_t(r.ys[k]));
    } else if (IsText(r.type) || IsImage(r.type)) {
      const std::string text = r.text.substr(0, 0xFFFF);
      Put16(s, uint16_t(text.size()));
      s += text;
    }
  }
  // Written under another name first: a cut file never stands as the template.
  const std::string part = std::string(path) + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(part.c_str(), path) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

namespace {

// One record into a box: the page's unit width across, its height down.
void DrawRecord(HDC dc, const PqTemplateRecord& r, int shift, const RECT& box, int pageHeight, int unitWidth,
                bool third) {
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  const int l = Scale(r.left - shift, bw, unitWidth) + box.left, rr = Scale(r.right - shift, bw, unitWidth) + box.left;
  const int t = Scale(r.top, bh, pageHeight) + box.top, b = Scale(r.bottom, bh, pageHeight) + box.top;
  HPEN pen = CreatePen(r.penStyle, r.penWidth, RGB(0, 0, 0));
  HBRUSH brush = r.brush == PQTPL_HOLLOW ? (HBRUSH)GetStockObject(NULL_BRUSH)
                 : r.brush == PQTPL_SOLID ? CreateSolidBrush(RGB(0, 0, 0))
                                          : CreateHatchBrush(r.brush, RGB(0, 0, 0));
  const int dots = Scale(r.fontPoints, 196, 72);
  const int height = third ? Scale(dots, bh / 3, pageHeight) : Scale(dots, bh, pageHeight);
  HFONT font = CreateFont(-std::max(1, height), 0, r.fontEscapement, r.fontOrientation, r.fontWeight, r.fontFlags[0],
                          r.fontFlags[1], r.fontFlags[2], r.fontFlags[3], 0, 0, 0, 0,
                          height < 8 ? "Small Fonts" : r.fontFace);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush), oldFont = SelectObject(dc, font);
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  switch (r.type) {
    case PQTPL_POLYLINE: {
      const size_t n = std::min(r.xs.size(), r.ys.size());
      const int rw = std::max(1, r.right - r.left), rh = std::max(1, r.bottom - r.top);
      for (size_t i = 0; i < n; ++i) {
        const int x = Scale(r.xs[i] - shift - (r.left - shift), rr - l, rw) + l;
        const int y = Scale(r.ys[i] - r.top, b - t, rh) + t;
        if (i == 0) MoveTo(dc, x, y);
        else LineTo(dc, x, y);
      }
      break;
    }
    case PQTPL_ARROW:
    case PQTPL_LINE:
      MoveTo(dc, l, t);
      LineTo(dc, rr, b);
      if (r.type == PQTPL_ARROW) {
        // Two strokes back from the end, 45 degrees either side of the line.
        const double dx = rr - l, dy = b - t, len = std::max(1.0, std::sqrt(dx * dx + dy * dy));
        const double head = std::max(3, Scale(10, bh, pageHeight));
        for (double turn : {0.785398, -0.785398}) {
          const double c = std::cos(turn), s = std::sin(turn);
          const double ux = -(dx * c - dy * s) / len, uy = -(dx * s + dy * c) / len;
          MoveTo(dc, rr, b);
          LineTo(dc, rr + int(ux * head), b + int(uy * head));
        }
      }
      break;
    case PQTPL_BOX: Rectangle(dc, l, t, rr, b); break;
    case PQTPL_ELLIPSE: Ellipse(dc, l, t, rr, b); break;
    default:
      if (IsText(r.type)) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        RECT clip = {std::max(l, int(box.left)), std::max(t, int(box.top)), std::min(rr, int(box.right)),
                     std::min(b, int(box.bottom))};
        int y = t;
        size_t at = 0;
        while (at <= r.text.size()) {
          size_t cr = r.text.find('\r', at);
          std::string line = r.text.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
          if (line.empty()) line = " ";
          RECT lr = {l, y, clip.right, std::min(int(clip.bottom), y + tm.tmHeight)};
          if (lr.bottom > lr.top && clip.right > clip.left)
            DrawText(dc, line.c_str(), -1, &lr, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
          y += tm.tmHeight + tm.tmExternalLeading;
          if (cr == std::string::npos) break;
          at = cr + 1;
          if (at < r.text.size() && r.text[at] == '\n') ++at;
        }
      }
      break;
  }
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  if (r.brush != PQTPL_HOLLOW) DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

int DrawTemplate(HDC dc, const PqTemplate& t, const char*, const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!dc || w <= 0 || h <= 0) return 1;
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &rect, grey);
  DeleteObject(grey);
  if (!t.header) {
    // The page W wide, or H high for a page longer than letter size.
    int pw = w, ph = Scale(w, t.height, 1728);
    if (t.height > 2156) {
      ph = h;
      pw = Scale(h, 1728, t.height);
    }
    RECT page = {rect.left, rect.top, rect.left + pw, rect.top + ph};
    FillRect(dc, &page, (HBRUSH)GetStockObject(WHITE_BRUSH));
    for (const PqTemplateRecord& r : t.records) DrawRecord(dc, r, 0, page, t.height, 1728, false);
    return 0;
  }
  // A header: three labelled boxes, one a third, the records in the thirds they reach.
  RECT boxes[3];
  const char* labels[3] = {"Left", "Middle", "Right"};
  const int band = h / 3;
  for (int i = 0; i < 3; ++i) {
    RECT label = {rect.left, rect.top + i * band, rect.right, rect.top + i * band + 15};
    SetBkColor(dc, RGB(192, 192, 192));
    DrawText(dc, labels[i], -1, &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
    boxes[i] = {rect.left, label.bottom, rect.right, label.bottom + std::max(1, band - 15)};
    FillRect(dc, &boxes[i], (HBRUSH)GetStockObject(WHITE_BRUSH));
    FrameRect(dc, &boxes[i], (HBRUSH)GetStockObject(BLACK_BRUSH));
  }
  for (const PqTemplateRecord& r : t.records) {
    const int a = std::max(0, int(std::min(r.left, r.right))), b = std::max(0, int(std::max(r.left, r.right)));
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (in(a, 0, 576) || in(b, 0, 576)) DrawRecord(dc, r, 0, boxes[0], t.height, 576, true);
    if (in(a, 576, 1152) || in(b, 576, 1152) || (in(a, 0, 576) && in(b, 1152, 1728)))
      DrawRecord(dc, r, 576, boxes[1], t.height, 576, true);
    if (in(a, 1152, 1728) || in(b, 1152, 1728)) DrawRecord(dc, r, 1152, boxes[2], t.height, 576, true);
  }
  return 0;
}

int DrawTemplatePreview(HWND window, const char* path, const RECT* rect) {
  if (!window || !IsWindow(window) || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  PqTemplate t;
  const int r = PqReadTemplate(path, &t);
  if (r) return r;
  HDC dc = GetDC(window);
  if (!dc) return 1;
  HRGN clip = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
  SelectClipRgn(dc, clip);
  const int drawn = DrawTemplate(dc, t, path, *rect);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  ReleaseDC(window, dc);
  return drawn;
}
