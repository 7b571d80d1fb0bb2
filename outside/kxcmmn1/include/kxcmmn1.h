// The suite's common routines: joining paths, table paths, loading a library
// named by the setup profile, starting programs and waiting, attachment
// lists, copying files and the texts of results, dates and times.
//
// Paths are Linux paths.  A name that is joined to a folder may be written
// DOS-style: a backslash in it separates folders, and when a file of that
// name exists under another case it is the one taken, as DOS ignored case.
#pragma once

#include "windows.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The path of an existing entry `name` (which may hold folders, '/' or '\\')
// under `folder`, each part matched ignoring case (an exact match first);
// "" when there is none.
std::string FindFileIgnoringCase(const char* folder, const char* name);

// folder and part with one '/' between them; the part's backslashes
// separate folders and its existing parts are found ignoring case.
std::string JOINPATH(const char* folder, const char* part);

// The same into a 260-byte buffer; null (and "" in out) when the path does
// not fit.
char* MAKEPATH(char* out, const char* folder, const char* name);

// Checks of a name the user typed: VALIDATEFILE is non-zero for a readable
// regular file, VALIDATEPATH for an existing directory.  Links are followed;
// a null or empty name is neither.
int VALIDATEFILE(const char* name);
int VALIDATEPATH(const char* name);
// The file-name part of a path (after its last '/' or '\\'), pointing into
// the path.  The flag is accepted for the callers' sake; the answer is the
// same for every value.
const char* STRIPFILEPATH(const char* path, int flag = 0);

// The path as it fits the width of a window's control in that control's
// font: whole when it fits, else its start, "..." and its last part, the
// last part kept whole however narrow the control.  Points into a buffer of
// the calling thread that the next call reuses; "" for a null path.
const char* CONDENSEFILEPATH(const char* path, HWND window, int control);

// The full path of a table into a 260-byte buffer: the database folder
// (long-string item 0 joined with long-string item 2) joined with the file
// name of short-string item `item` (2 log, 3 send, 4 host users, 7 modems).
// null (and "" in out) when the path does not fit.
char* MAKEDBFPATH(int item, char* out);

// Loads the library that short-string item `item` names.  0 when loaded
// (*instance is the library), otherwise the Windows load error (2 not found,
// 11 bad format, ...) and *instance is null.  The flag is accepted for the
// callers' sake.
UINT KXLOADLIBRARY(HINSTANCE* instance, int item, int flag);

// The library a short-string item names, loaded for as long as the object
// lives; a missing library or entry gives null entries.
class PqItemLibrary {
 public:
  explicit PqItemLibrary(int item) {
    if (KXLOADLIBRARY(&instance_, item, 1) != 0) instance_ = nullptr;
  }
  ~PqItemLibrary() {
    if (instance_) FreeLibrary(instance_);
  }
  PqItemLibrary(const PqItemLibrary&) = delete;
  PqItemLibrary& operator=(const PqItemLibrary&) = delete;
  explicit operator bool() const { return instance_ != nullptr; }
  template <typename F>
  F Entry(const char* name) const {
    return instance_ ? reinterpret_cast<F>(GetProcAddress(instance_, name)) : nullptr;
  }

 private:
  HINSTANCE instance_ = nullptr;
};

// The dialing-location dialog of the location library (short-string item
// 12), owned by `owner`: numeric item 4 and long-string item 22 take what
// the user chose.  False when the library or one of its three entries is
// missing (nothing was shown).
bool PqRunLocationDialog(HWND owner, HINSTANCE instance);
// The port dialog of the com-dialog library (short-string item 23) over the
// program's open `port` (a GFSERIAL, or null): its result (1 a port was
// chosen and stored in long-string item 55), 0 when the library or its
// dialog entry is missing.
int PqRunPortDialog(HWND owner, void* port);

// Starts a program: `program` when given, else the program that
// long-string item `longItem` names.  Programs start from an argument
// vector, never through a shell: in the text form the arguments, when not
// empty, reach the program as ONE argument; the vector form passes each
// element as one argument.  0 when started, otherwise the Windows start
// error (2 file not found, 3 path not found, 5 access denied, 8 out of
// memory, 11 bad program file).  The flag is accepted for the callers' sake.
UINT KXWINEXEC(const char* program, int longItem, const char* arguments, UINT show, int flag);
UINT KXWINEXEC(const char* program, int longItem, const std::vector<std::string>& arguments, UINT show, int flag);

// Starts a program file from an argument vector (the arguments text, when
// not empty, is one argument); 0 = started, else the Windows start error.
// *out gets the started instance, or null.
int ExecProgram(const char* program, const char* arguments, int showCommand, HINSTANCE* out);
// Starts the suite program of a long-string item; 0 = started.  The vector
// form passes several arguments (a single text always reaches the program as one).
int ExecSuiteProgram(int longItem, const char* arguments, int showCommand, int flag);
int ExecSuiteProgram(int longItem, const std::vector<std::string>& arguments, int showCommand, int flag);

// Opens a text file in the user's text editor, from an argument vector: on
// a desktop (DISPLAY or WAYLAND_DISPLAY set) the desktop's program for the
// file through xdg-open; otherwise, or when that cannot start, $VISUAL or
// else $EDITOR (its words are the program and its first arguments; the file
// is one argument more), in a terminal window (x-terminal-emulator -e) when
// the program has no terminal of its own but a desktop.  0 when started,
// else the Windows start error (2: no editor to start).
int ExecTextEditor(const char* file);

// Waits `ms` milliseconds while the program's messages run; a WM_QUIT ends
// the wait and is left for the program's own loop.
void KXSLEEP(DWORD ms);

// ---- Attachment lists ----------------------------------------------------------
// A log record's documents are listed in an attachment-list file of their own
// (the record names it at +911).  Each entry is an ATTACHMENTFRAME exchanged
// whole between the suite's programs and libraries: little-endian fields at
// fixed offsets, never compiler layout.
namespace pqa {
constexpr size_t NameAt = 0, NameSize = 260;            // full path of the document
constexpr size_t TypeAt = 260;                          // 16-bit entry type (below)
constexpr size_t InZipAt = 262;                         // 16-bit: 1 = kept in the list's zip archive
constexpr size_t ShortNameAt = 264, ShortNameSize = 14;  // file in the database folder ("" none)
constexpr size_t SizeAt = 278;                          // 32-bit size of the document in bytes
constexpr size_t FrameSize = 288;                       // the rest is reserved, zero
static_assert(TypeAt + 2 == InZipAt && InZipAt + 2 == ShortNameAt, "entry fields run in order");
static_assert(ShortNameAt + ShortNameSize == SizeAt && SizeAt + 4 <= FrameSize, "entry fields fit the frame");

inline uint16_t Get16(const uint8_t* b, size_t at) { return le::Get16(b, at); }
inline uint32_t Get32(const uint8_t* b, size_t at) { return le::Get32(b, at); }
inline void Set16(uint8_t* b, size_t at, uint16_t v) { le::Put16(b, at, v); }
inline void Set32(uint8_t* b, size_t at, uint32_t v) { le::Put32(b, at, v); }
std::string GetText(const uint8_t* b, size_t at, size_t size);
// false (field untouched) when the text does not fit with its terminator.
bool SetText(uint8_t* b, size_t at, size_t size, const char* text);
}  // namespace pqa

// Entry types.  The log manager draws types 1 to 7 as kinds of their own; the
// transfer library adds the pages it makes for the job's cover page (9) and
// header page (8), which are listed apart from the documents.
enum ATTACHMENTTYPE : int {
  ATTACH_DOCUMENT = 0,
  ATTACH_FAXFILE = 4,
  ATTACH_HEADERPAGE = 8,
  ATTACH_COVERPAGE = 9,
};

struct ATTACHMENTFRAME {
  uint8_t bytes[pqa::FrameSize];

  std::string Name() const { return pqa::GetText(bytes, pqa::NameAt, pqa::NameSize); }
  bool SetName(const char* v) { return pqa::SetText(bytes, pqa::NameAt, pqa::NameSize, v); }
  int Type() const { return pqa::Get16(bytes, pqa::TypeAt); }
  void SetType(int v) { pqa::Set16(bytes, pqa::TypeAt, uint16_t(v)); }
  int InZip() const { return pqa::Get16(bytes, pqa::InZipAt); }
  void SetInZip(int v) { pqa::Set16(bytes, pqa::InZipAt, uint16_t(v)); }
  std::string ShortName() const { return pqa::GetText(bytes, pqa::ShortNameAt, pqa::ShortNameSize); }
  bool SetShortName(const char* v) { return pqa::SetText(bytes, pqa::ShortNameAt, pqa::ShortNameSize, v); }
  uint32_t Size() const { return pqa::Get32(bytes, pqa::SizeAt); }
  void SetSize(uint32_t v) { pqa::Set32(bytes, pqa::SizeAt, v); }
  void Clear() { std::memset(bytes, 0, sizeof bytes); }
};
static_assert(sizeof(ATTACHMENTFRAME) == pqa::FrameSize, "attachment frame is 288 bytes");

// The attachment-list file.  Every call reads the file afresh (another
// program may have written it) and every change replaces the whole file
// atomically, so a crash mid-write leaves the list as it was.  A file that is
// damaged or cut short is refused: reads find nothing and changes are not
// written over it.  An empty file (a name just made by MAKEPQAFILENAME) is an
// empty list.
//
// Lists: list type 0 is the job's documents (every entry but types 8 and 9);
// list types 8 and 9 are the header and cover pages; any other list type
// gives the entries of exactly that type.  Indexes count within a list.
class CQPQA {
 public:
  CQPQA();
  explicit CQPQA(const char* file);

  void SETFILENAME(const char* file);
  const char* GETFILENAME() const { return file_.c_str(); }

  // Entry `index` (from 0) of the list into *entry; non-zero while it exists.
  int GETATTACHMENT(int index, ATTACHMENTFRAME* entry, int listType);
  // A document as entry number `count` (from 1) of its type's list: an
  // existing entry there is replaced, a number past the end (or 0) appends.
  // With `flag` set the entry takes the file's size on disk.  1 = written.
  int ADDATTACHMENT(int count, const char* file, int type, int flag);
  // Stores an entry back as entry `index` (from 0) of its type's list; an
  // index past the end appends.  1 = written.
  int ADDATTACHMENT(int index, const ATTACHMENTFRAME* entry);
  // The number of entries of a list; -1 for a damaged file.
  int GETCOUNT(int listType);

  // The list's zip archive ("" none).
  const char* GETZIP();
  int SETZIP(const char* zipName);
  // A zip name for the list: its own file name with the extension ".ZIP".
  const char* MAKEZIPFILENAME();

  // The cover-page note: HASNOTE non-zero when there is one; GETNOTE copies
  // line `line` (from 0, without its line end) into text, non-zero while the
  // line exists.  SETNOTE replaces the note ("" removes it).
  int HASNOTE();
  int GETNOTE(int line, char* text, int size = 256);
  int SETNOTE(const char* text);

 private:
  std::string file_;
  std::string zip_;  // the texts GETZIP and MAKEZIPFILENAME hand out
};

// A new, unique attachment-list file in the database folder (long-string
// item 0 joined with long-string item 2), made empty so that no other
// program takes the name; its path into out (at most size bytes, 256 for a
// record's field).  null (and "" in out) when no file could be made.
char* MAKEPQAFILENAME(char* out, size_t size = 256);

// Copies a file: the copy is written beside the target and renamed over it,
// so the target is either the old file or the whole copy.  An existing
// target is replaced only with `replace` set.  The window and the two flags
// are accepted for the callers' sake.  TRUE when copied.
BOOL _KXCOPYFILE(const char* from, const char* to, HWND owner, int flag1, int flag2, int replace);

// Writes bytes to path through a temporary file in the same folder and a
// rename; false (and the old file untouched) on any failure.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

// ---- Texts of results, dates and times -----------------------------------------
// The text of a job result (the log record's result code); "" for 0.  Points
// into a buffer of the calling thread that the next call reuses.
const char* GETERRSTRING(int result);

// A C-library time as a local date in the form WIN.INI [Intl] gives: iDate
// (0 month-day-year, 1 day-month-year, 2 year-month-day) and sDate (the
// separator, "/"); form 1 writes the year with four digits, form 0 with two.
// Points into a buffer of the calling thread (apart from the time's).
const char* FORMATDATESTRING(long time, int form);
// A local time of day: [Intl] iTime (0 twelve-hour with s1159 / s2359 after a
// blank, 1 twenty-four-hour) and sTime (the separator, ":").
const char* FORMATTIMESTRING(long time);

// The text of a file-transfer status code that the script program reports;
// "Status %d" for a code without a text of its own.  Points into a buffer of
// the calling thread.
const char* GETXFERSTATUS(long code);

// ---- Fax speeds and flow control -------------------------------------------------
// Fax speed codes, as the fax engine takes them: 0 2400, 1 4800, 2 7200,
// 3 9600, 4 12000, 5 14400 bits per second.  A speed between two codes takes
// the lower one, a speed below 2400 code 0, one above 14400 code 5.
enum EFAXBAUDS : int { FAXBAUD_2400 = 0, FAXBAUD_4800, FAXBAUD_7200, FAXBAUD_9600, FAXBAUD_12000, FAXBAUD_14400 };
int UINTTOFAXBAUDS(unsigned speed);
// The speed of a code; 9600 for a code outside the scale.
unsigned FAXBAUDSTOUINT(int code);
// Flow control of a setting's text: 0 none ("None"), 2 software ("Software",
// "XON/XOFF"), 1 hardware for every other text.
int STRINGTOFLOWCONTROLS(const char* text);
// The setting's text of a flow-control value into out (at least 10 bytes).
char* FLOWCONTROLSTOSTRING(int value, char* out);

// ---- Help and the look -----------------------------------------------------------
// Shows the help for a context id in the suite's help window (one per
// program, made on first use, brought up again for every request): the
// topic's context id and the title of the top-level window asking for it.
// command 0 asks for the topic `id`; 3 (contents) for the program's contents
// (id is then the program's help data); other commands are shown by number.
// The text form is for commands that take a text (0x102 runs a help macro).
// TRUE when shown.
BOOL KXWINHELP(HWND window, UINT id, UINT command);
BOOL KXWINHELP(HWND window, const char* text, UINT command);
// The help window (null before the first request) and the number of topics
// it has shown, so a test can read what help showed and how often.
HWND PelquinHelpWindow();
UINT PelquinHelpCount();
// Prepares the look of the suite's windows at program start: the help
// window's class is registered.  TRUE when ready.
BOOL INITLOOKFEEL();

// ---- About box and pictures ------------------------------------------------------
// The suite's About box, modal over `window` (null: centred on the screen):
// the program name "Pelquin" and its version.  IDOK once closed, -1 when the
// box could not be shown.
int PQABOUTBOX(HWND window);
// The version the About box shows ("0.1").
const char* PelquinVersionText();

// A picture from a BMP file, kept as a device-independent bitmap.  The file is
// read whole and checked against its own headers: a missing, cut-short or
// malformed file gives no picture.
class CQSHOWDIB {
 public:
  CQSHOWDIB();
  ~CQSHOWDIB();
  CQSHOWDIB(const CQSHOWDIB&) = delete;
  CQSHOWDIB& operator=(const CQSHOWDIB&) = delete;

  // Reads the picture (a previous one is dropped) and answers its palette:
  // the picture's colour table, or a spread of colours for a picture
  // without one.  The palette belongs to this object and goes with it or
  // with the next INITDIB; null when the file gives no picture.
  HPALETTE INITDIB(const char* file);
  // Draws the picture at its own size with its top-left corner at (x, y);
  // FALSE without a picture.  The caller selects the palette into the DC.
  BOOL DRAWDIB(HDC dc, int x, int y);
  void FREEDIB();

  BOOL ISVALID() const { return !bits_.empty(); }
  int GETWIDTH() const { return width_; }
  int GETHEIGHT() const { return height_; }
  HPALETTE GETPALETTE() const { return palette_; }

 private:
  std::vector<BYTE> info_;  // header and colour table
  std::vector<BYTE> bits_;
  int width_ = 0, height_ = 0;
  HPALETTE palette_ = nullptr;
};
