// Cover-page (.cvr) and header (.hdr) templates: the file the viewer's
// designer writes and the setup pages preview.  Little-endian: an 8-byte
// tag, a 10-byte version "1.0", a 40-byte description, the page height in
// dots (196 dpi, 49 to 3332), then records chained by a "more" flag.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "windows.h"

// Record types.
enum : uint16_t {
  PQTPL_POLYLINE = 4, PQTPL_ARROW = 5, PQTPL_LINE = 6, PQTPL_BOX = 7, PQTPL_ELLIPSE = 8,
  PQTPL_IMAGE = 9, PQTPL_IMAGE2 = 10, PQTPL_TEXT = 11, PQTPL_FIELD_FIRST = 30, PQTPL_DESCRIPTION = 52,
  PQTPL_FIELD_LAST = 57,
};
// Brushes of a record: hollow, solid black, else a black hatch of that style.
enum : uint16_t { PQTPL_HOLLOW = 100, PQTPL_SOLID = 101 };

struct PqTemplateRecord {
  int16_t left = 0, top = 0, right = 0, bottom = 0;  // page dots
  uint16_t type = PQTPL_TEXT;
  uint16_t spare = 0;
  uint16_t count = 0;  // polyline points; stretch mode of an image
  uint32_t colour1 = 0, colour2 = 0;
  uint16_t penStyle = 0, penWidth = 1;
  // LOGFONT as the file holds it: height in points, width, escapement,
  // orientation, weight (16-bit each), eight bytes of flags, a 32-byte face.
  int16_t fontPoints = 10, fontWidth = 0, fontEscapement = 0, fontOrientation = 0, fontWeight = 400;
  uint8_t fontFlags[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  char fontFace[32] = "Helv";
  uint16_t brush = PQTPL_HOLLOW;
  std::vector<int16_t> xs, ys;  // polyline
  std::string text;             // text, or an image's path
};

struct PqTemplate {
  bool header = false;  // .hdr: a strip of three thirds across the page top
  std::string description;
  int16_t height = 2156;
  std::vector<PqTemplateRecord> records;
};

// Reads a template whole.  0, or the preview's codes: 2 cannot be opened
// (or not a regular file), 3/4 wrong tag for .cvr/.hdr (1 another
// extension), 9 another version, 5 a height out of range or a record cut
// short (a polyline needs 1 to bytes-left / 4 points).
int PqReadTemplate(const char* path, PqTemplate* out);
// Writes it (the tag from t.header); false when it could not be written
// whole.  A template has at least one record: an empty one gets its
// description record.  A polyline without points is left out.
bool PqWriteTemplate(const char* path, const PqTemplate& t);

// The form in which the setup lists keep a template: the file's first 58
// bytes (tag, version, description), then from byte 58 its full path.
struct PqTemplateHeader {
  static constexpr size_t Size = 318, PathAt = 58, DescriptionAt = 18;
  char bytes[Size] = {};
  const char* Description() const { return bytes + DescriptionAt; }
  const char* Path() const { return bytes + PathAt; }
};
// The header copy of one file: false when it cannot be read, its tag is
// not the kind's, or its path does not fit.
bool PqReadTemplateHeader(const char* path, bool header, PqTemplateHeader* out);
// Every template of the kind in the folder: regular files named *.cvr
// (*.hdr for headers, case ignored) with the kind's tag, by file name
// (case ignored).
std::vector<PqTemplateHeader> PqListTemplates(const char* folder, bool header);

// Draws a scaled preview of the template file into the window's rectangle
// (client coordinates), records straight from the file: 0 drawn; 1 no
// window, an empty rectangle or another extension; the reader's codes; and
// those of DrawTemplateRecord.  What was drawn before a failure stays.
int DrawTemplatePreview(HWND window, const char* path, const RECT* rect);
// The same onto a device context (a memory context, a printer's).
int DrawTemplateFile(HDC dc, const char* path, const RECT& rect);
// The same onto a device context for a template held in memory (the
// designer draws its page with it).
int DrawTemplate(HDC dc, const PqTemplate& t, const char* path, const RECT& rect);
// One record, its head read, the file just after its "more" flag: its data
// is read and it is drawn scaled into the box (third 0 for a cover page, 1
// to 3 for a header third, whose x values are moved left by 576 a third;
// unit width 1728 or 576).  0, 5 data cut short, 6 no memory, 2 image file
// not opened, 7 image not decoded, 8 no bitmap or memory context.
int DrawTemplateRecord(FILE* file, HDC dc, const PqTemplateRecord& record, const char* path, int third,
                       const RECT& box, int pageHeight, int unitWidth);
// A header's three bands in the rectangle: a 15-pixel label strip ("Left",
// "Middle", "Right") over a white, black-framed box; the boxes out.
void DrawHeaderThirds(HDC dc, const RECT& rect, RECT boxes[3]);
