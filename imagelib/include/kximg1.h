// The image library: the imaging kit's operations and the fax additions,
// exported by name (capitals; found ignoring case) and by ordinal.
//
// A file handle is an open file descriptor; the callers open and close their
// files themselves and delete every bitmap handle they obtain.
#pragma once

#include "windows.h"

extern "C" {

// Ordinal 12.  Decodes page `page` (from 0) of the image that starts at
// `offset` in the file.  A bitmap handle (0 or above) or a negative error:
// -1 memory, -2 open, -3 read or format, -6 unsupported, -8 temporary file,
// -9 no such page.
int IMG_DECOMPRESS_BITMAP_FD(HFILE file, LONG offset, int page);
// Ordinal 6.  The packed bitmap (BITMAPINFOHEADER, colour table, bits) as the
// value of a global-memory handle (HandleFromValue<HGLOBAL>), or -7 for a bad
// handle.  The block belongs to the bitmap and goes with IMG_DELETE_BITMAP.
int IMG_BITMAP_INFO(int bitmap, int* width, int* height, int* bitsPerPixel);
// Ordinal 4.  0, or -7.
int IMG_DELETE_BITMAP(int bitmap);
// Ordinal 30.  Reduces the bitmap to one bit per pixel by error diffusion:
// 0; -6 when it is one bit per pixel already; -1 memory; -7 bad handle.
int IMG_DIFFUSION_MONO(int bitmap);

// Ordinal 3.  Prints the bitmap into (x, y, width, height) of a printer
// device context, in bands; on a printer of few colours a bitmap of more
// than one bit per pixel is mapped to grey and reduced by error diffusion.
// 0, or -7 bad handle, -3 when the device does not take it, -1 memory.
int IMG_PRINT_BITMAP(int bitmap, HDC dc, int x, int y, int width, int height);
// Ordinal 39.  As IMG_PRINT_BITMAP, the bitmap in one stretch.
int IMG_PRINT_BITMAP_FAST(int bitmap, HDC dc, int x, int y, int width, int height);

// Ordinal 46.  Four words about the last decode: source type, horizontal
// resolution, vertical resolution after and before row doubling.
WORD* IMG_GET_EXTRA_INFO();
// Ordinal 47.  Pages of a DCX file, or -3.
int IMG_DCX_PAGE_COUNT(HFILE file);
// Ordinal 48.  Pages of a fax file or a TIFF file, -3 when it cannot be read.
int IMG_TIFF_PAGE_COUNT(HFILE file);
// Ordinal 49.  Content type: 0 TIFF (and every fax file), 1 BMP, 2 PCX,
// 3 Targa, 4 GIF, 5 WPG, 6 WMF, 11 DCX, 13 JPEG, 14 EPS, 15 PICT, -1 other.
// The file position is put back to 0.
int IMG_GET_FILETYPE_FD(HFILE file);

}  // extern "C"

// How callers that take the entries by name or ordinal call them.
typedef int (*PFN_IMG_DECOMPRESS_BITMAP_FD)(HFILE, LONG, int);
typedef int (*PFN_IMG_BITMAP_INFO)(int, int*, int*, int*);
typedef int (*PFN_IMG_DELETE_BITMAP)(int);
typedef int (*PFN_IMG_DIFFUSION_MONO)(int);
typedef int (*PFN_IMG_PRINT_BITMAP)(int, HDC, int, int, int, int);
typedef int (*PFN_IMG_PRINT_BITMAP_FAST)(int, HDC, int, int, int, int);
typedef WORD* (*PFN_IMG_GET_EXTRA_INFO)();
typedef int (*PFN_IMG_DCX_PAGE_COUNT)(HFILE);
typedef int (*PFN_IMG_TIFF_PAGE_COUNT)(HFILE);
typedef int (*PFN_IMG_GET_FILETYPE_FD)(HFILE);
