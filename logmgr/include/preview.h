// A small picture of one page of a fax or image file, drawn into a list
// item: the page is taken one bit per pixel and reduced band by band.
#pragma once

#include "windows.h"

// Draws page `page` (from 1) of `path` scaled into `rect` of the window's
// client area; the file's page count goes to *pageCount once it is known.
// 0 when drawn (or nothing to draw); an open failure: 2 not found, 5 bad
// path, 7 too many open files, 6 access denied, 4 other; a decode failure:
// the image library's error (1, 2, 3 or 4) in both halves.
LONG DrawPagePreview(HWND window, const char* path, const RECT& rect, int page, int* pageCount);

// One band of a 1-bit packed bitmap (header, colour table, bits), source
// rows and columns of `source` reduced into `target`; 1 when its buffers
// cannot be had.
int DrawMonoBand(HDC dc, const RECT& source, const RECT& target, const BITMAPINFOHEADER* packed, int stretchMode);

// One row of `srcWidth` pixels (1 = black, first pixel in the high bit)
// reduced or widened to `dstWidth` pixels in the same form.  Pixels that
// fall into one target pixel combine as the stretch mode says: 1 keeps
// black, 2 keeps white, 3 keeps the first of them.
void ReduceMonoRow(const BYTE* src, int srcWidth, BYTE* dst, int dstWidth, int stretchMode);
