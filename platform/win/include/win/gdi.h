// GDI: device contexts, drawing objects, text, regions, bitmaps and DIBs,
// icons and cursors, palettes, printing; and the resources of a module
// (strings, dialogs, menus, accelerators, bitmaps, icons, cursors).
//
// Drawing goes through QPainter: a window's DC draws into the window's
// backing image, a memory DC into the bitmap selected into it, a printer DC
// into a QPrinter.  GDI object handles are small numbers in a table of this
// process, so a stale or foreign handle is refused rather than followed.
#pragma once

#include "win/types.h"

// ---- Rectangle helpers -------------------------------------------------------
void SetRect(LPRECT r, int left, int top, int right, int bottom);
void SetRectEmpty(LPRECT r);
void CopyRect(LPRECT dst, LPCRECT src);
void InflateRect(LPRECT r, int dx, int dy);
void OffsetRect(LPRECT r, int dx, int dy);
BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b);
BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b);
BOOL SubtractRect(LPRECT dst, LPCRECT a, LPCRECT b);
BOOL PtInRect(LPCRECT r, POINT p);
BOOL IsRectEmpty(LPCRECT r);
BOOL EqualRect(LPCRECT a, LPCRECT b);

// ---- Device contexts ---------------------------------------------------------
HDC CreateCompatibleDC(HDC dc);  // a memory DC holding a 1x1 monochrome bitmap
// A printer DC: driver "WINSPOOL" (or anything), device "PDF:<path>" writes a
// PDF file, any other device name is a CUPS queue (empty: the default one).
// initData, when given, is a device-mode block: its orientation, paper size
// and default source are taken as its field mask (+40) says.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);                 // the saved level, 0 on failure
BOOL RestoreDC(HDC dc, int level);  // level < 0: that many back from the latest
HWND PelquinDCWindow(HDC dc);       // the window a surface DC draws into
// The screen as a DC that draws nowhere (GetDC(NULL) gives one).
HDC PelquinScreenDC();
// Why the last printer DC, StartDoc or EndDoc failed ("" when it did not),
// in words for the user: a printer that is not there, a scheduler that does
// not answer, a queue that refuses the job.
const char* PelquinPrintError();

#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
int GetDeviceCaps(HDC dc, int index);

// ---- Printing ----------------------------------------------------------------
struct DOCINFO {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;  // a file to print to (a PDF), or null
};
typedef DOCINFO* LPDOCINFO;
typedef BOOL (*ABORTPROC)(HDC, int);
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
int StartDoc(HDC dc, const DOCINFO* info);  // a job id > 0, SP_ERROR on failure
int EndDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define GETTECHNOLGY 20
#define PASSTHROUGH 19
// The printing escapes of Windows 3.1 over StartDoc and its family.
int Escape(HDC dc, int escape, int cbIn, LPCSTR in, void* out);

// ---- Colours, modes --------------------------------------------------------
#define CLR_INVALID 0xFFFFFFFF
COLORREF SetTextColor(HDC dc, COLORREF c);  // the old colour, CLR_INVALID for a bad DC
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
#define TRANSPARENT 1
#define OPAQUE 2
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define STRETCH_ANDSCANS 1
#define STRETCH_ORSCANS 2
#define STRETCH_DELETESCANS 3
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
COLORREF GetNearestColor(HDC dc, COLORREF c);

// ---- Mapping modes -----------------------------------------------------------
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
int SetMapMode(HDC dc, int mode);  // MM_TEXT, MM_ISOTROPIC and MM_ANISOTROPIC
int GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old);
DWORD GetWindowOrg(HDC dc);
DWORD GetViewportOrg(HDC dc);
DWORD GetWindowExt(HDC dc);
DWORD GetViewportExt(HDC dc);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT old);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);

// ---- Objects -----------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
typedef LOGPEN* LPLOGPEN;
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  intptr_t lbHatch;  // hatch style, or the HBITMAP of a pattern
};
typedef LOGBRUSH* LPLOGBRUSH;

#define LF_FACESIZE 32
struct LOGFONT {
  int lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: default
  int lfWidth;
  int lfEscapement;  // tenths of a degree, counter-clockwise
  int lfOrientation;
  int lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
typedef LOGFONT* LPLOGFONT;
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

struct TEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
};
typedef TEXTMETRIC* LPTEXTMETRIC;
// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

struct BITMAP {
  int bmType;
  int bmWidth;
  int bmHeight;
  int bmWidthBytes;  // bytes per scan line, a multiple of 2
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void* bmBits;
};
typedef BITMAP* LPBITMAP;

// DIB headers: the byte layouts of the BMP file format (little-endian, packed),
// so a header read from a file or a resource can be used as it stands.
#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BMP file header is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BMP info header is 40 bytes");
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16, "BMP info header layout");
static_assert(sizeof(RGBQUAD) == 4, "RGB quad is 4 bytes");
typedef BITMAPINFO* LPBITMAPINFO;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE* LPLOGPALETTE;
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* lf);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(LPCRECT r);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(LPCRECT r);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
HPALETTE CreatePalette(const LOGPALETTE* lp);

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10
// A selected region answers its complexity (SIMPLEREGION ...), other objects
// the old object of the same kind; null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);  // refuses an object selected into a DC; stock objects stay
int GetObject(HGDIOBJ obj, int size, void* out);
DWORD GetObjectType(HGDIOBJ obj);  // OBJ_..., 0 for a bad handle
BOOL UnrealizeObject(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
BOOL PelquinIsGdiObject(HGDIOBJ obj);

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
HGDIOBJ GetStockObject(int index);

// ---- Palettes ----------------------------------------------------------------
// The display is a true-colour device: realising a palette maps nothing, but a
// selected palette gives PALETTEINDEX colours their meaning.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c);

// ---- Lines and shapes --------------------------------------------------------
DWORD MoveTo(HDC dc, int x, int y);  // the old position, x in the low word
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
DWORD GetCurrentPosition(HDC dc);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos);
BOOL LineTo(HDC dc, int x, int y);  // the last point is not drawn
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
#define ALTERNATE 1
#define WINDING 2
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int FillRect(HDC dc, LPCRECT r, HBRUSH brush);   // brush may be a COLOR_ index + 1
int FrameRect(HDC dc, LPCRECT r, HBRUSH brush);
void InvertRect(HDC dc, LPCRECT r);
void DrawFocusRect(HDC dc, LPCRECT r);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN rgn);
BOOL PaintRgn(HDC dc, HRGN rgn);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);  // the colour set, CLR_INVALID outside
COLORREF GetPixel(HDC dc, int x, int y);              // CLR_INVALID outside the surface or clip

// Raster operations of BitBlt and PatBlt (source S, pattern P, destination D).
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop);

// ---- Bitmaps and DIBs --------------------------------------------------------
LONG GetBitmapBits(HBITMAP bm, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bm, DWORD count, const void* bits);
DWORD SetBitmapDimension(HBITMAP bm, int x, int y);
DWORD GetBitmapDimension(HBITMAP bm);
// Scan lines bottom-up as a DIB of 1, 4, 8, 24 or 32 bits; bits null fills
// the header only.  The number of lines copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// A DIB (info header, colours, bits) read with bounds checks: size is the
// number of bytes at p.  False for a truncated or malformed DIB.
bool PelquinReadBitmapInfoHeader(const void* p, size_t size, BITMAPINFOHEADER* out);
// Bytes of a DIB's header and colour table, 0 when malformed.
size_t PelquinDIBHeaderSize(const BITMAPINFOHEADER* h, UINT usage);

// ---- Regions and clipping ---------------------------------------------------
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, LPRECT r);
void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, LPCRECT r);
int SelectClipRgn(HDC dc, HRGN rgn);  // a copy is kept; null removes the clip
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, LPRECT r);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, LPCRECT r);

// ---- Text ---------------------------------------------------------------------
// Text is ANSI: bytes in Windows-1252 (or UTF-8 when they form it); a font of
// OEM_CHARSET shows the bytes as the code page 437 characters.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, LPCRECT r, LPCSTR text, UINT count, const int* dx);
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tabs, const int* tabStops, int origin);
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tabs, const int* tabStops);
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000
// The height of the text drawn; with DT_CALCRECT r is set to the text's extent
// and nothing is drawn.  count -1: to the terminating zero.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT r, UINT format);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);  // cx low word, cy high word
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm);
int GetTextFace(HDC dc, int size, LPSTR face);
BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
int SetTextJustification(HDC dc, int breakExtra, int breakCount);
BOOL GrayString(HDC dc, HBRUSH brush, void* outputFunc, LPARAM data, int count, int x, int y, int width,
                int height);
// The font's face as Qt draws it, for tests and for callers that ask which
// installed font stands for an era face name.
const char* PelquinFontFamily(HFONT font);

// Font families: the raster faces of the era that the platform maps to
// installed fonts ("System", "FixedSys", "Terminal", "Courier",
// "MS Sans Serif", "MS Serif", "Small Fonts"; RASTER_FONTTYPE, their own
// pitch), then every family of Qt's font database (scalable: TRUETYPE_FONTTYPE,
// once each in its regular style).  Without a family name the callback gets
// one font of each family; with one (case ignored), that family's fonts.
// The callback answers 0 to stop; the result is its last answer (1 when it
// was never called).
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
typedef int(CALLBACK* FONTENUMPROC)(const LOGFONT* lf, const TEXTMETRIC* tm, int fontType, LPARAM data);
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);

// Dialog base units of the system font: width in the low word, height high.
LONG GetDialogBaseUnits();

// ---- Icons and cursors ---------------------------------------------------------
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
// A null instance gives the system's icons and cursors (IDI_, IDC_); else the
// module's ICON and CURSOR resources.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// The index-th icon of an .ico file (null when there is none, 1 when the file
// is no icon file); index -1 counts the icons.
HICON ExtractIcon(HINSTANCE instance, LPCSTR file, UINT index);
HICON CopyIcon(HICON icon);
// The shape of an icon or cursor as an image (null image for a bad handle).
class QImage;
bool PelquinIconImage(HICON icon, QImage* out);
// The Qt cursor shape standing for a cursor handle (Qt::CursorShape, or -1
// for a cursor of its own image).
int PelquinCursorShape(HCURSOR cursor);

// ---- Resources -----------------------------------------------------------------
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
// A name or type is MAKEINTRESOURCE(id), a name compared ignoring case, or
// "#123" for the id 123.  A null instance means the program itself.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC res);
void* LockResource(HGLOBAL res);
BOOL UnlockResource(HGLOBAL res);
BOOL FreeResource(HGLOBAL res);
DWORD SizeofResource(HINSTANCE instance, HRSRC res);
// Copies string id into buf (at most size-1 bytes, ended by a zero); the
// number of bytes copied, 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buf, int size);
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// Accelerator entries as the resource holds them: flags byte, key, command.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
int PelquinAcceleratorEntries(HACCEL accel, ACCEL* out, int max);  // the count; out may be null

// What a compiled resource script (pqrc) registers for the module it is
// linked into.  A type or name with a zero id is the text beside it.
struct PelquinResourceItem {
  WORD typeId;
  const char* typeName;
  WORD nameId;
  const char* name;
  const unsigned char* data;
  DWORD size;
};
void PelquinRegisterResources(const PelquinResourceItem* items, int count);
void PelquinUnregisterResources(const PelquinResourceItem* items);
// The module whose resources these are (dladdr of the table, then the
// module table of the kernel); null when the module is unknown.
HINSTANCE PelquinResourceModule(const PelquinResourceItem* items);

// The controls and dialogs, which need the window side too.
#if __has_include("win/user.h")
#include "win/controls.h"
#include "win/dialogs.h"
#endif
