// The standard controls: BUTTON, EDIT, STATIC, LISTBOX, COMBOBOX and
// SCROLLBAR, their styles, messages and notifications, owner drawing, and
// the scroll-bar calls.  Each control is a window of the tree shown by the
// matching Qt widget; its state lives in the widget, and every message goes
// through the window procedure first, so a subclass sees it and may swallow it.
#pragma once

#include "win/types.h"
#include "win/user.h"
#include "win/gdi.h"

// Saves a combo box's list as PNG: the open list as it shows when it is
// open, else its items drawn as the open list draws them (owner-drawn items
// by their owner), the chosen one highlighted.
BOOL PelquinSaveDropDownImage(HWND combo, const char* path);

// Registers the control classes (done on first use of CreateWindow with one
// of them as well; calling it again does nothing).
void PelquinRegisterControlClasses();

// ---- Buttons ---------------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
// The button kinds are numbers, not bits, so mask with BS_TYPEMASK and compare. BS_AUTOCHECKBOX
// (3) has the bit of BS_DEFPUSHBUTTON (1) set, and a plain & test would take a check box for a
// default button. BS_LEFTTEXT (0x20) lies outside the mask and combines with a kind.
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
// Message numbers restart at 0x0400 for each control class, so a number has meaning only together
// with the class of its window. 0x0401 is BM_SETCHECK to a button, EM_SETSEL to an edit,
// LB_ADDSTRING to a list box, CB_LIMITTEXT to a combo box and SBM_GETPOS to a scroll bar.
#define BM_GETCHECK 0x0400
#define BM_SETCHECK 0x0401
#define BM_GETSTATE 0x0402
#define BM_SETSTATE 0x0403
#define BM_SETSTYLE 0x0404
#define BM_CLICK 0x0405  // not in Windows 3.1; lets tests and code press a button
// The low two bits hold the check state as a number, and the values from 4 up are flags beside it.
// A checked button with the focus is 1 | 8 = 9, and 9 & 3 gives BST_CHECKED back.
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define BST_PUSHED 4
#define BST_FOCUS 8
// Zero is a real notification here, so a zero code can't stand for "no notification".
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

// ---- Edits -------------------------------------------------------------------
#define ES_LEFT 0x00000000L
// ES_LEFT is zero and can't be tested with &: left alignment is the absence of both this bit and
// ES_RIGHT.
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_MULTILINE 0x00000004L
#define ES_UPPERCASE 0x00000008L
#define ES_LOWERCASE 0x00000010L
#define ES_PASSWORD 0x00000020L
#define ES_AUTOVSCROLL 0x00000040L
#define ES_AUTOHSCROLL 0x00000080L
#define ES_NOHIDESEL 0x00000100L
#define ES_OEMCONVERT 0x00000400L
#define ES_READONLY 0x00000800L
#define ES_WANTRETURN 0x00001000L
#define ES_NUMBER 0x00002000L
#define EM_GETSEL 0x0400
#define EM_SETSEL 0x0401
#define EM_GETRECT 0x0402
#define EM_SETRECT 0x0403
#define EM_SETRECTNP 0x0404
#define EM_LINESCROLL 0x0406
#define EM_GETMODIFY 0x0408
#define EM_SETMODIFY 0x0409
#define EM_GETLINECOUNT 0x040A
#define EM_LINEINDEX 0x040B
#define EM_LINELENGTH 0x0411
#define EM_REPLACESEL 0x0412
// By the Windows contract the caller puts the buffer's size in its first word before sending, and
// the text copied back has no closing zero, so the returned count is what ends it.
#define EM_GETLINE 0x0414
#define EM_LIMITTEXT 0x0415
#define EM_CANUNDO 0x0416
#define EM_UNDO 0x0417
#define EM_FMTLINES 0x0418
#define EM_LINEFROMCHAR 0x0419
#define EM_SETTABSTOPS 0x041B
#define EM_SETPASSWORDCHAR 0x041C
#define EM_EMPTYUNDOBUFFER 0x041D
#define EM_GETFIRSTVISIBLELINE 0x041E
#define EM_SETREADONLY 0x041F
#define EM_GETPASSWORDCHAR 0x0422
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// In Windows this comes before the changed text is drawn and EN_CHANGE after it, the reverse of
// their numeric order.
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---- Statics -------------------------------------------------------------------
#define SS_LEFT 0x00000000L
// As with buttons, the low bits are a number to be masked with SS_TYPEMASK: SS_ICON (3) equals
// SS_CENTER | SS_RIGHT. SS_NOPREFIX (0x80) is a separate flag outside the mask.
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define STM_SETICON 0x0400
#define STM_GETICON 0x0401

// ---- List boxes ---------------------------------------------------------------
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// In Windows an owner-drawn list without this bit keeps the lParam of LB_ADDSTRING as the item's
// data instead of copying a text. The combo box equivalent is a different bit, 0x0200; 0x0040
// there is CBS_AUTOHSCROLL.
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#ifndef LB_ADDSTRING
// The guard tests LB_ADDSTRING alone but covers all four names, so a header that defines it
// earlier has to supply the other three too.
#define LB_ADDSTRING 0x0401
// The message carries no buffer size. Ask LB_GETTEXTLEN first and add one for the closing zero:
// "first" answers 5 and needs 6 bytes.
#define LB_GETTEXT 0x040A
#define LB_GETTEXTLEN 0x040B
#define LB_GETCOUNT 0x040C
#endif
#define LB_INSERTSTRING 0x0402
#define LB_DELETESTRING 0x0403
#define LB_RESETCONTENT 0x0405
#define LB_SETSEL 0x0406
#define LB_SETCURSEL 0x0407
#define LB_GETSEL 0x0408
#define LB_GETCURSEL 0x0409
#define LB_SELECTSTRING 0x040D
#define LB_DIR 0x040E
#define LB_GETTOPINDEX 0x040F
#define LB_FINDSTRING 0x0410
#define LB_GETSELCOUNT 0x0411
#define LB_GETSELITEMS 0x0412
#define LB_SETTABSTOPS 0x0413
#define LB_GETHORIZONTALEXTENT 0x0414
#define LB_SETHORIZONTALEXTENT 0x0415
#define LB_SETCOLUMNWIDTH 0x0416
#define LB_SETTOPINDEX 0x0418
#define LB_GETITEMRECT 0x0419
#define LB_GETITEMDATA 0x041A
#define LB_SETITEMDATA 0x041B
#define LB_SELITEMRANGE 0x041C
#define LB_SETCARETINDEX 0x041F
#define LB_GETCARETINDEX 0x0420
#define LB_SETITEMHEIGHT 0x0421
#define LB_GETITEMHEIGHT 0x0422
#define LB_FINDSTRINGEXACT 0x0423
#define LB_OKAY 0
// Item indexes start at 0, the same value as LB_OKAY, so test for failure with a comparison
// against LB_ERR or below zero. A zero from LB_GETCURSEL is the first item, not "nothing
// selected".
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- Combo boxes ------------------------------------------------------------------
#define CBS_SIMPLE 0x0001L
// CBS_DROPDOWNLIST (3) is CBS_SIMPLE | CBS_DROPDOWN, so compare style & 3 with the wanted kind;
// testing the CBS_DROPDOWN bit alone also matches a drop-down list.
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CB_GETEDITSEL 0x0400
#define CB_LIMITTEXT 0x0401
#define CB_SETEDITSEL 0x0402
// Not interchangeable with the list box number: 0x0403 sent to a list box is LB_DELETESTRING.
#define CB_ADDSTRING 0x0403
#define CB_DELETESTRING 0x0404
#define CB_DIR 0x0405
#define CB_GETCOUNT 0x0406
#define CB_GETCURSEL 0x0407
#define CB_GETLBTEXT 0x0408
#define CB_GETLBTEXTLEN 0x0409
#define CB_INSERTSTRING 0x040A
#define CB_RESETCONTENT 0x040B
#define CB_FINDSTRING 0x040C
#define CB_SELECTSTRING 0x040D
#define CB_SETCURSEL 0x040E
#define CB_SHOWDROPDOWN 0x040F
#define CB_GETITEMDATA 0x0410
#define CB_SETITEMDATA 0x0411
#define CB_GETDROPPEDCONTROLRECT 0x0412
#define CB_SETITEMHEIGHT 0x0413
#define CB_GETITEMHEIGHT 0x0414
#define CB_SETEXTENDEDUI 0x0415
#define CB_GETEXTENDEDUI 0x0416
#define CB_GETDROPPEDSTATE 0x0417
#define CB_FINDSTRINGEXACT 0x0418
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
// The focus codes differ from the list box ones: 4 is CBN_KILLFOCUS from a combo box but
// LBN_SETFOCUS from a list box. A handler shared by both has to know which control sent the code.
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- Scroll bars -------------------------------------------------------------------
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
// The top and left names share a value, as do the bottom and right ones; SBS_VERT decides which
// meaning applies.
#define SBS_TOPALIGN 0x0002L
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L
// Two families share the SB_ prefix. These four choose a bar; the values from SB_LINEUP on say
// what the user did. They overlap, as SB_CTL and SB_PAGEUP are both 2, so the compiler can't catch
// a mix-up.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x0400
#define SBM_GETPOS 0x0401
#define SBM_SETRANGE 0x0402
#define SBM_GETRANGE 0x0403
#define SBM_ENABLE_ARROWS 0x0404
#define SBM_SETRANGEREDRAW 0x0406
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
// SB_CTL works on a SCROLLBAR control; SB_HORZ/SB_VERT on a window's own
// scroll bars (kept as numbers here, shown by the window side if at all).
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);
// arrows names the arrows to switch off, not on: ESB_ENABLE_BOTH is 0 and ESB_DISABLE_BOTH sets
// both bits.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

// ---- Colours of controls --------------------------------------------------------------
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- Owner drawing ----------------------------------------------------------------------
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
// itemAction tells why drawing is asked for, itemState how the item must look afterwards. The
// state is a set of flags: selected with focus is 0x0001 | 0x0010 = 0x0011. CtlType is a plain
// number to compare with ==, since ODT_COMBOBOX (3) contains the bits of ODT_MENU and ODT_LISTBOX.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
// There is no window handle here, so the owner recognises the control by CtlType and CtlID. The
// owner answers by filling in the size fields, itemHeight above all.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  DWORD itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;
// In Windows this is the owner's last sight of itemData, and so the place to free memory the owner
// hung on the item.
struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  DWORD itemData;
};
typedef DELETEITEMSTRUCT* LPDELETEITEMSTRUCT;
// The owner answers with the order of the two items: negative when item 1 sorts first, zero when
// they are equal, positive when item 2 does.
struct COMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  DWORD itemData1;
  UINT itemID2;
  DWORD itemData2;
};
typedef COMPAREITEMSTRUCT* LPCOMPAREITEMSTRUCT;

// Dialog codes a control answers WM_GETDLGCODE with.
#ifndef DLGC_WANTARROWS
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
// Shares its value with DLGC_WANTMESSAGE, so an answer of 4 can't tell the two apart.
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#endif
