// Basic types and macros of the Windows interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#define FAR
#define NEAR
#define far
#define near
#define PASCAL
#define WINAPI
#define CALLBACK
#define CDECL
#define EXPORT
#define _export
#define _far
#define _near
#define __far
#define __near

#ifndef NULL
#define NULL nullptr
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// An int rather than bool, so any non-zero value counts as true; test against FALSE, not for
// equality with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
// Fixed at 32 bits because a plain long is 64 bits wide on 64-bit Linux.
typedef int32_t LONG;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint32_t ULONG;
typedef void VOID;
// Message parameters and results are pointer-sized, so a pointer or handle passes through them
// whole.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t DWORD_PTR;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* PSTR;
typedef char* NPSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef int* LPINT;
typedef UINT* LPUINT;
typedef BOOL* LPBOOL;

// Gives each handle kind its own struct pointer type, so the compiler rejects an HWND where an
// HMENU is expected. The pointer carries a number and must not be dereferenced.
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name

typedef void* HANDLE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HINSTANCE HMODULE;
typedef HANDLE HTASK;
typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)

// void (*)(void) converts to any function type without a cast warning.
typedef void (*FARPROC)(void);

// A handle value as the number it stands for, and back.
inline UINT HandleValue(const void* h) { return (UINT)(uintptr_t)h; }
// H appears only in the result and cannot be deduced, so callers name it:
// HandleFromValue<HWND>(32).
template <class H>
inline H HandleFromValue(UINT v) {
  return (H)(uintptr_t)v;
}

#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
// Cutting to 32 bits first drops the upper half of a 64-bit LPARAM and makes the shift unsigned.
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
// The DWORD step stops sign extension: MAKELPARAM(0, 0x8000) gives 0x80000000, where widening the
// negative LONG directly would set the upper 32 bits too.
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
// True for values up to 0xFFFF, which MAKEINTRESOURCE makes; a null pointer also passes, so check
// for null separately.
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
#define MAKEINTATOM(i) MAKEINTRESOURCE(i)

#define MAX_PATH 260
#define _MAX_PATH 260

// ---- Handles of windows and drawing, colours and geometry -------------------
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRSRC);
// Being void*, it accepts an HPEN, HFONT or HBITMAP without a cast; going back needs one.
typedef HANDLE HGDIOBJ;
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HACCEL);

typedef DWORD COLORREF;
// Red is the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;
typedef POINT* PPOINT;
struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* LPSIZE;
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef RECT* PRECT;
typedef const RECT* LPCRECT;
// The point of a mouse message: two signed 16-bit halves of lParam.
inline POINT MAKEPOINT(LPARAM l) { return POINT{(SHORT)LOWORD(l), (SHORT)HIWORD(l)}; }
