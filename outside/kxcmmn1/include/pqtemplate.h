// Cover-page (.cvr) and header (.hdr) templates: the file the viewer's
// designer writes and the setup pages preview.  Little-endian: an 8-byte
// tag, a 10-byte version "1.0", a 40-byte description, the page height in
// dots (196 dpi, 49 to 3332), then records chained by a "more" flag.
#pragma once

#include <cstdint>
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

// Reads a template whole.  0, or the preview's codes: 2 cannot be opened,
// 3/4 wrong tag for .cvr/.hdr (1 another extension), 9 another version, 5 a
// height out of range or a record cut short.
int PqReadTemplate(const char* path, PqTemplate* out);
// Writes it (the tag from t.header); false when it could not be written
// whole.  A template has at least one record: an empty one gets its
// description record.
bool PqWriteTemplate(const char* path, const PqTemplate& t);

// Draws a scaled preview of the template file into the window's rectangle
// (client coordinates): 0 drawn, or the codes of PqReadTemplate (1 also for
// no window or an empty rectangle).
int DrawTemplatePreview(HWND window, const char* path, const RECT* rect);
// The same onto a device context (the designer draws its page with it).
int DrawTemplate(HDC dc, const PqTemplate& t, const char* path, const RECT& rect);
