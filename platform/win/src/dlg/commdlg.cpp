// File Open / Save As and Print dialogs.
#include <QPrinterInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "windows.h"
#include "dlg/template_writer.h"

namespace fs = std::filesystem;

namespace {

// Holds the reason for the last failure, for CommDlgExtendedError to read. RunFileDialog and
// PrintDlg both reset it on entry, so a FALSE return with zero here means the user cancelled
// rather than that something broke.
DWORD g_error = 0;

using pelquin::dlg::TemplateWriter;

// The standard file dialog: name edit and file list, folder list, type and
// drive combos, OK, Cancel, Help and Read only.
std::vector<BYTE> FileTemplate(const char* title) {
  // The 14 matches the fourteen Item calls that follow, and PrintDlg pairs 10 with ten calls in
  // the same way, so a control added or removed here has to change that number too.
  TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 14, 36, 24, 264, 134, title);
  t.Item(6, 6, 76, 9, stc3, SS_LEFT, 0x82, "File &Name:");
  // The ids given to Item are what Fill, Accept and FileProc use to reach the controls. A template
  // supplied by the caller is driven by the same code, through the same ids.
  t.Item(6, 16, 90, 12, edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 0x81, "");
  t.Item(6, 32, 90, 68, lst1, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0x83, "");
  t.Item(110, 6, 64, 9, -1, SS_LEFT, 0x82, "&Directories:");
  t.Item(110, 18, 92, 9, stc1, SS_LEFT | SS_NOPREFIX, 0x82, "");
  t.Item(110, 32, 92, 68, lst2, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0x83, "");
  t.Item(6, 104, 90, 9, stc2, SS_LEFT, 0x82, "List Files of &Type:");
  t.Item(110, 104, 92, 9, stc4, SS_LEFT, 0x82, "Dri&ves:");
  t.Item(6, 114, 90, 36, cmb1, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0x85, "");
  t.Item(110, 114, 92, 68, cmb2, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0x85, "");
  t.Item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0x80, "OK");
  t.Item(208, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "Cancel");
  t.Item(208, 46, 50, 14, pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "&Help");
  t.Item(208, 68, 50, 12, chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 0x80, "&Read Only");
  return t.bytes();
}

// State of one running file dialog. It lives on RunFileDialog's stack and is reached from FileProc
// through a window property, so it is valid only while the modal call runs. Fill shows whatever
// dir and pattern hold, so code that changes either one calls Fill afterwards.
struct FileDlg {
  LPOPENFILENAME ofn;
  bool save;
  std::string dir;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  std::string pattern;
};

// Tests a name against a semicolon-separated list. With "*.txt;*.doc" the first pass cuts at index
// 5 and tries "*.txt", the second starts at 6 and takes the rest. A trailing semicolon leaves at
// equal to the size, which substr still accepts, and the empty piece is skipped.
bool Matches(const std::string& patterns, const std::string& name) {
  size_t at = 0;
  while (at <= patterns.size()) {
    size_t semi = patterns.find(';', at);
    std::string p = patterns.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    // "*.*" and "*" are accepted before DosNameMatches is asked, so names without a dot are listed
    // too.
    if (!p.empty() && (p == "*.*" || p == "*" || DosNameMatches(p.c_str(), name.c_str()))) return true;
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return false;
}

void Fill(HWND dlg, FileDlg* f) {
  SendDlgItemMessage(dlg, lst1, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dlg, lst2, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(dlg, stc1, f->dir.c_str());
  // Added before the directory is read, so the way up remains even when the folder cannot be
  // opened: the iterator built with an error code then starts at its end and the loop adds
  // nothing.
  SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)"[..]");
  std::error_code ec;
  for (auto& e : fs::directory_iterator(f->dir, ec)) {
    std::string name = e.path().filename().string();
    // Names starting with a dot are left out of both lists, folders as well as files.
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec)) {
      // The brackets mark a folder in the list; FileProc strips them again on a double click, so
      // the two places must agree.
      std::string d = "[" + name + "]";
      SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)d.c_str());
    } else if (Matches(f->pattern, name)) {
      SendDlgItemMessage(dlg, lst1, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    }
  }
}

// Needs both the flag and a function pointer. Zero without a hook reads as "not handled" to
// FileProc and as "name accepted" to Accept, so callers need no separate test.
UINT CallHook(HWND dlg, FileDlg* f, UINT msg, WPARAM wp, LPARAM lp) {
  if (!(f->ofn->Flags & OFN_ENABLEHOOK) || !f->ofn->lpfnHook) return 0;
  return f->ofn->lpfnHook(dlg, msg, wp, lp);
}

bool HasWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// OK pressed: a pattern changes the list, a folder is entered, a file name
// is checked as the flags say and returned.
bool Accept(HWND dlg, FileDlg* f) {
  char buf[MAX_PATH];
  GetDlgItemText(dlg, edt1, buf, sizeof buf);
  std::string text = buf;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Nothing typed, or only spaces: false leaves the dialog open. In this function false means the
  // dialog stays up and true means EndDialog has been called, even when the outcome is an error.
  if (text.empty()) return false;
  // From here on the path uses forward slashes only, which the search for the last '/' further
  // down relies on.
  for (char& ch : text)
    if (ch == '\\') ch = '/';
  // A relative entry is taken from the folder on show, not from the process's current directory.
  fs::path p = fs::path(text).is_absolute() ? fs::path(text) : fs::path(f->dir) / text;
  if (HasWild(p.filename().string())) {
    f->pattern = p.filename().string();
    if (fs::is_directory(p.parent_path())) f->dir = p.parent_path().string();
    Fill(dlg, f);
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    // Resolves ".." and links, so that moving up and down does not pile up segments in the folder
    // text. The name field goes back to the pattern, ready for the next entry.
    f->dir = fs::weakly_canonical(p, ec).string();
    SetDlgItemText(dlg, edt1, f->pattern.c_str());
    Fill(dlg, f);
    return false;
  }
  LPOPENFILENAME ofn = f->ofn;
  // "report" with a default extension of "txt" becomes "report.txt" unless a file "report" exists.
  // "report." counts as having an extension, a lone dot, and is left as typed.
  if (p.extension().empty() && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    std::string name = p.string() + "." + ofn->lpstrDefExt;
    // An existing file of that name wins; else the default extension is added.
    if (!fs::exists(p, ec)) p = name;
  }
  // Tidies the text without reading the disk, so "/a/b/../c" becomes "/a/c". This is the form
  // shown in messages and returned to the caller.
  std::string full = p.lexically_normal().string();
  bool exists = fs::exists(p, ec);
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(p.parent_path(), ec)) {
    MessageBox(dlg, (full + "\nPath does not exist.\nCheck the path and try again.").c_str(), ofn->lpstrTitle, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Opening a file that is not there opens nothing: refused unless the
  // caller asked to be told to create it.
  if (((ofn->Flags & OFN_FILEMUSTEXIST) || (!f->save && !(ofn->Flags & OFN_CREATEPROMPT))) && !exists) {
    MessageBox(dlg, (full + "\nFile not found.\nCheck the file name and try again.").c_str(), ofn->lpstrTitle,
               MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // This prompt needs an existing file and the create prompt a missing one, so the user meets at
  // most one of them. Any answer but Yes returns to the open dialog.
  if (f->save && exists && (ofn->Flags & OFN_OVERWRITEPROMPT)) {
    if (MessageBox(dlg, (full + " already exists.\nDo you want to replace it?").c_str(), ofn->lpstrTitle,
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return false;
  }
  if (!exists && (ofn->Flags & OFN_CREATEPROMPT)) {
    if (MessageBox(dlg, (full + "\nThis file does not exist.\nCreate the file?").c_str(), ofn->lpstrTitle,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
  }
  // The hook may refuse the name.
  static UINT okMsg = RegisterWindowMessage(FILEOKSTRING);
  // The hook is to see the new name in the caller's own buffer, so the old content is kept and put
  // back if the hook refuses.
  std::string keep = ofn->lpstrFile && ofn->nMaxFile ? std::string(ofn->lpstrFile) : std::string();
  // The comparison is strict to leave room for the terminator: a path of 10 characters needs a
  // buffer of 11. A path that does not fit is not written, and the hook then still finds the
  // earlier text.
  if (ofn->lpstrFile && ofn->nMaxFile > full.size()) lstrcpyn(ofn->lpstrFile, full.c_str(), int(ofn->nMaxFile));
  if (CallHook(dlg, f, okMsg, 0, (LPARAM)ofn)) {
    if (ofn->lpstrFile && ofn->nMaxFile) lstrcpyn(ofn->lpstrFile, keep.c_str(), int(ofn->nMaxFile));
    return false;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile <= full.size()) {
    // Too small a buffer: its first word gets the size needed.
    g_error = FNERR_BUFFERTOOSMALL;
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      // Low byte first, counting the terminator: a path of 300 characters needs 301, or 0x12D,
      // stored as 0x2D then 0x01. A buffer under two bytes gets no size, but the error code is set
      // all the same.
      ofn->lpstrFile[0] = char((full.size() + 1) & 0xFF);
      ofn->lpstrFile[1] = char(((full.size() + 1) >> 8) & 0xFF);
    }
    EndDialog(dlg, FALSE);
    return true;
  }
  // Offsets index into the returned path. For "/docs/x.txt" the name starts at 6 and the extension
  // at 8.
  size_t slash = full.find_last_of('/');
  ofn->nFileOffset = UINT(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = full.find_last_of('.');
  // A dot before the name belongs to a folder. In "/docs/a.b/readme" the dot at 7 lies before the
  // name at 10, so the extension offset becomes 16, the length of the path, pointing at the
  // terminator.
  ofn->nFileExtension = UINT(dot == std::string::npos || dot < ofn->nFileOffset ? full.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    lstrcpyn(ofn->lpstrFileTitle, full.c_str() + ofn->nFileOffset, int(ofn->nMaxFileTitle));
  // The box was set from this same flag when the dialog opened, so a caller who hid it gets back
  // the setting it passed in.
  if (IsDlgButtonChecked(dlg, chx1)) ofn->Flags |= OFN_READONLY;
  else ofn->Flags &= ~DWORD(OFN_READONLY);
  EndDialog(dlg, TRUE);
  return true;
}

// Receives the FileDlg as the init message's parameter and keeps it as a window property, since
// later messages carry no such pointer. After initialisation the hook sees each message first, and
// a nonzero answer ends the handling here.
BOOL CALLBACK FileProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FileDlg* f = reinterpret_cast<FileDlg*>(GetProp(dlg, "PelquinFileDlg"));
  if (msg == WM_INITDIALOG) {
    f = reinterpret_cast<FileDlg*>(lp);
    SetProp(dlg, "PelquinFileDlg", (HANDLE)f);
    LPOPENFILENAME ofn = f->ofn;
    // Descriptions go in the same order as the filters vector, because the combo's selection index
    // is later used directly as an index into it.
    for (auto& [desc, pat] : f->filters) SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)desc.c_str());
    // The caller's index counts from 1, and 0 is treated as the first filter. RunFileDialog picks
    // the starting pattern with the same rule, so the combo and the file list agree.
    DWORD idx = ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0;
    if (idx < f->filters.size()) SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, idx, 0);
    // There are no drive letters to choose from, so the combo holds just the root, and the switch
    // below has no case for it.
    SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)"/");
    SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, 0, 0);
    std::string initial = ofn->lpstrFile && *ofn->lpstrFile ? ofn->lpstrFile : f->pattern;
    SetDlgItemText(dlg, edt1, initial.c_str());
    if (!(ofn->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(dlg, pshHelp), SW_HIDE);
    if (ofn->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dlg, chx1), SW_HIDE);
    CheckDlgButton(dlg, chx1, (ofn->Flags & OFN_READONLY) ? 1 : 0);
    Fill(dlg, f);
    // The hook's answer decides the focus, as Windows let it; else the
    // dialog manager focuses the name with its text selected, so typing
    // replaces the pattern shown.
    UINT r = CallHook(dlg, f, msg, wp, (LPARAM)ofn);
    return (f->ofn->Flags & OFN_ENABLEHOOK) && f->ofn->lpfnHook ? BOOL(r) : TRUE;
  }
  // Messages sent before WM_INITDIALOG arrive when the property is not yet set.
  if (!f) return FALSE;
  if (CallHook(dlg, f, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND) {
    switch (LOWORD(wp)) {
      case IDOK:
        // The result can be ignored: Accept has either ended the dialog itself or left it open for
        // another try.
        Accept(dlg, f);
        return TRUE;
      case IDCANCEL:
        EndDialog(dlg, FALSE);
        return TRUE;
      case pshHelp: {
        static UINT helpMsg = RegisterWindowMessage(HELPMSGSTRING);
        if (f->ofn->hwndOwner) SendMessage(f->ofn->hwndOwner, helpMsg, (WPARAM)dlg, (LPARAM)f->ofn);
        return TRUE;
      }
      case lst1:
        // The notification code is taken from the high word of lp, the 16-bit Windows layout, and
        // not from wp as in Win32. One click copies the name to the edit field; a double click
        // also accepts it.
        if (HIWORD(lp) == LBN_SELCHANGE || HIWORD(lp) == LBN_DBLCLK) {
          int i = int(SendDlgItemMessage(dlg, lst1, LB_GETCURSEL, 0, 0));
          char name[MAX_PATH];
          // The index is negative when nothing is selected. The length excludes the terminator, so
          // it must stay below MAX_PATH for the text to fit in name.
          if (i >= 0 && SendDlgItemMessage(dlg, lst1, LB_GETTEXTLEN, i, 0) < MAX_PATH) {
            SendDlgItemMessage(dlg, lst1, LB_GETTEXT, i, (LPARAM)name);
            SetDlgItemText(dlg, edt1, name);
            if (HIWORD(lp) == LBN_DBLCLK) Accept(dlg, f);
          }
        }
        return TRUE;
      case lst2:
        if (HIWORD(lp) == LBN_DBLCLK) {
          int i = int(SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0));
          char name[MAX_PATH];
          if (i >= 0 && SendDlgItemMessage(dlg, lst2, LB_GETTEXTLEN, i, 0) < MAX_PATH) {
            SendDlgItemMessage(dlg, lst2, LB_GETTEXT, i, (LPARAM)name);
            std::string d(name);
            // Takes off the brackets Fill added: "[src]" gives "src" and "[..]" gives "..", which
            // the canonical path below turns into the parent folder.
            if (d.size() > 2) d = d.substr(1, d.size() - 2);
            std::error_code ec;
            f->dir = fs::weakly_canonical(fs::path(f->dir) / d, ec).string();
            Fill(dlg, f);
          }
        }
        return TRUE;
      case cmb1:
        if (HIWORD(lp) == CBN_SELCHANGE) {
          int i = int(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
          if (i >= 0 && size_t(i) < f->filters.size()) {
            f->pattern = f->filters[size_t(i)].second;
            // Stored counting from 1 again, so the caller learns the chosen filter; this happens
            // at once and stands even if the dialog is cancelled later.
            f->ofn->nFilterIndex = DWORD(i + 1);
            SetDlgItemText(dlg, edt1, f->pattern.c_str());
            Fill(dlg, f);
          }
        }
        return TRUE;
      default:
        return FALSE;
    }
  }
  // The property points into RunFileDialog's stack frame, so it must not outlive the window.
  if (msg == WM_DESTROY) RemoveProp(dlg, "PelquinFileDlg");
  return FALSE;
}

// Common body of the open and save calls: checks the structure, works out the starting filter and
// folder, then runs the modal dialog. Accept fills the caller's structure, so little is left to do
// after it closes.
BOOL RunFileDialog(LPOPENFILENAME ofn, bool save) {
  g_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // "*.*" stays in force when the caller gives no filter or an index beyond the list.
  FileDlg f{ofn, save, std::string(), {}, "*.*"};
  // The filter: description and pattern texts, in pairs, to a double zero.
  if (const char* p = ofn->lpstrFilter) {
    // For "Text\0*.txt\0\0" the first step reads "Text", the next "*.txt", and p then rests on the
    // closing zero. The guard ends the walk after 256 pairs if no double zero turns up.
    for (int guard = 0; *p && guard < 256; ++guard) {
      std::string desc = p;
      p += desc.size() + 1;
      // A description with no pattern after it is dropped and ends the list.
      if (!*p) break;
      std::string pat = p;
      p += pat.size() + 1;
      f.filters.emplace_back(desc, pat);
    }
  }
  DWORD idx = ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0;
  if (idx < f.filters.size()) f.pattern = f.filters[idx].second;
  std::error_code ec;
  f.dir = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : fs::current_path(ec).string();
  // A folder in the preset file name overrides the initial directory, but only if it exists.
  if (ofn->lpstrFile && *ofn->lpstrFile && fs::path(ofn->lpstrFile).has_parent_path() &&
      fs::is_directory(fs::path(ofn->lpstrFile).parent_path(), ec))
    f.dir = fs::path(ofn->lpstrFile).parent_path().string();
  const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  int r;
  // With a caller's template the title worked out above is not applied; the template is used as it
  // was loaded.
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    HRSRC res = FindResource(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
    if (!res) {
      g_error = CDERR_FINDRESFAILURE;
      return FALSE;
    }
    const void* data = LockResource(LoadResource(ofn->hInstance, res));
    r = PelquinDialogBoxIndirect(ofn->hInstance, data, SizeofResource(ofn->hInstance, res), ofn->hwndOwner,
                                 FileProc, (LPARAM)&f);
  } else {
    std::vector<BYTE> t = FileTemplate(title);
    r = PelquinDialogBoxIndirect(nullptr, t.data(), DWORD(t.size()), ofn->hwndOwner, FileProc, (LPARAM)&f);
  }
  if (r < 0) {
    g_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  // A cancel returns FALSE with g_error still zero. A buffer that was too small also ends the
  // dialog with FALSE, but leaves its code behind.
  return r == TRUE && g_error == 0;
}

// Name of the printer to use, written either by PrintProc on OK or in advance by
// PelquinSetPrintDlgAnswer. Empty means no choice was made, which PrintDlg treats as a cancel.
std::string g_printAnswer;
bool g_printAnswered = false;

// Builds the block as four 16-bit words followed by three terminated strings; the first three
// words are the strings' offsets. For "Laser" the driver sits at 8, the device at 17 and the
// output at 23, 24 bytes in all. The caller owns the handle.
HGLOBAL MakeDevNames(const std::string& device) {
  std::string driver = "WINSPOOL", output = device.rfind("PDF:", 0) == 0 ? "FILE:" : "";
  DWORD size = DWORD(8 + driver.size() + 1 + device.size() + 1 + output.size() + 1);
  HGLOBAL g = GlobalAlloc(GHND, size);
  BYTE* p = static_cast<BYTE*>(GlobalLock(g));
  if (!p) return nullptr;
  WORD off = 8;
  auto put = [&](int at, WORD v) {
    p[at] = BYTE(v);
    p[at + 1] = BYTE(v >> 8);
  };
  put(0, off);
  std::memcpy(p + off, driver.c_str(), driver.size() + 1);
  off = WORD(off + driver.size() + 1);
  put(2, off);
  std::memcpy(p + off, device.c_str(), device.size() + 1);
  off = WORD(off + device.size() + 1);
  put(4, off);
  std::memcpy(p + off, output.c_str(), output.size() + 1);
  put(6, DN_DEFAULTPRN);
  GlobalUnlock(g);
  return g;
}

// The device-mode block the dialog returns: the fields of the block it was
// given (Print Setup's), the device's name, and the copies, paper and
// orientation chosen.  Little-endian at fixed offsets: name 0 (32 bytes),
// size +36, field mask +40, orientation +44, paper +46, copies +54.
constexpr DWORD kDevModeSize = 68;
constexpr DWORD kDmOrientation = 0x0001, kDmPaperSize = 0x0002, kDmCopies = 0x0100;

// What the user can choose besides the printer. A zero paper or orientation means the matching
// field-mask bit is left clear, so the printer's own setting applies.
struct PrintChoice {
  WORD copies = 1;
  int paper = 0;        // device-mode paper code, 0 = the printer's own
  int orientation = 0;  // 1 portrait, 2 landscape, 0 = the printer's own
};

// The combo is filled in this order and its index is used to look up the code, so entries may be
// added but the zero entry must stay first: it is the fallback for an unlisted code.
const struct {
  const char* name;
  int code;
} kPapers[] = {{"Printer default", 0}, {"A4", 9}, {"Letter", 1}, {"Legal", 5}, {"A5", 11}};
const struct {
  const char* name;
  int code;
} kOrientations[] = {{"Printer default", 0}, {"Portrait", 1}, {"Landscape", 2}};

// Values are put together byte by byte, so neither the host's byte order nor the alignment of the
// block matters.
WORD Get16(const BYTE* p, int at) { return WORD(p[at] | p[at + 1] << 8); }
DWORD Get32(const BYTE* p, int at) { return DWORD(Get16(p, at)) | DWORD(Get16(p, at + 2)) << 16; }
void Put16(BYTE* p, int at, WORD v) {
  p[at] = BYTE(v);
  p[at + 1] = BYTE(v >> 8);
}
void Put32(BYTE* p, int at, DWORD v) {
  Put16(p, at, WORD(v));
  Put16(p, at + 2, WORD(v >> 16));
}

// What a device-mode block already says, over the dialog's defaults.
PrintChoice ChoiceOf(HGLOBAL devMode, WORD copies) {
  PrintChoice c;
  c.copies = copies ? copies : 1;
  const DWORD size = devMode ? GlobalSize(devMode) : 0;
  // A missing or short block is ignored as a whole, since the fixed offsets read below would run
  // past its end.
  const BYTE* p = size >= kDevModeSize ? static_cast<const BYTE*>(GlobalLock(devMode)) : nullptr;
  if (!p) return c;
  const DWORD fields = Get32(p, 40);
  if (fields & kDmOrientation) c.orientation = Get16(p, 44);
  if (fields & kDmPaperSize) c.paper = Get16(p, 46);
  // The caller's own count wins. With nCopies 0 and 3 in the block the result is 3; with nCopies 2
  // it stays 2.
  if ((fields & kDmCopies) && Get16(p, 54) > 0 && !copies) c.copies = Get16(p, 54);
  GlobalUnlock(devMode);
  return c;
}

// Returns a new block and leaves the given one allocated; PrintDlg frees the old one afterwards.
// Null comes back when memory runs out.
HGLOBAL MakeDevMode(HGLOBAL given, const std::string& device, const PrintChoice& c) {
  HGLOBAL g = GlobalAlloc(GHND, kDevModeSize);
  BYTE* p = g ? static_cast<BYTE*>(GlobalLock(g)) : nullptr;
  if (!p) return g;
  const DWORD givenSize = given ? GlobalSize(given) : 0;
  if (const BYTE* old = givenSize ? static_cast<const BYTE*>(GlobalLock(given)) : nullptr) {
    // Copied first, so that fields this dialog knows nothing about survive. The smaller size is
    // used, and a shorter block leaves zeros from GHND behind it.
    std::memcpy(p, old, std::min(givenSize, kDevModeSize));
    GlobalUnlock(given);
  }
  // Clears the whole name field so no tail of a longer old name remains. Copying at most 31 bytes
  // then keeps the last one as terminator.
  std::memset(p, 0, 32);
  std::memcpy(p, device.c_str(), std::min<size_t>(device.size(), 31));
  if (Get16(p, 32) == 0) Put16(p, 32, 0x30A);
  Put16(p, 36, WORD(kDevModeSize));
  DWORD fields = Get32(p, 40) | kDmCopies;
  Put16(p, 54, c.copies);
  // Choosing the default clears the bit, even if the given block had it set. A mask of 0x0003 with
  // paper 9 and default orientation first gains the copies bit, 0x0103, and then loses
  // orientation, ending as 0x0102.
  fields = c.paper ? fields | kDmPaperSize : fields & ~kDmPaperSize;
  Put16(p, 46, WORD(c.paper));
  fields = c.orientation ? fields | kDmOrientation : fields & ~kDmOrientation;
  Put16(p, 44, WORD(c.orientation));
  Put32(p, 40, fields);
  GlobalUnlock(g);
  return g;
}

// Carries the choices out of PrintProc. PrintDlg fills it with the starting values before the
// dialog runs and reads it only after OK.
PrintChoice g_dialogChoice;

// A start of -1 searches the whole list for the full text; a negative result means it is not
// there.
int FindText(HWND dlg, int id, const char* text) {
  return int(SendDlgItemMessage(dlg, id, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text));
}

BOOL CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* pd = reinterpret_cast<LPPRINTDLG>(GetProp(dlg, "PelquinPrintDlg"));
  if (msg == WM_INITDIALOG) {
    pd = reinterpret_cast<LPPRINTDLG>(lp);
    SetProp(dlg, "PelquinPrintDlg", (HANDLE)pd);
    for (const QString& name : QPrinterInfo::availablePrinterNames())
      SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)name.toStdString().c_str());
    // The printer the caller names (the last Print Setup), else the
    // system's default one, else the first.
    std::string chosen = pd->hDevNames ? PelquinDevNamesDevice(pd->hDevNames) : std::string();
    if (chosen.empty()) chosen = QPrinterInfo::defaultPrinterName().toStdString();
    int at = chosen.empty() ? -1 : FindText(dlg, cmb1, chosen.c_str());
    // A "PDF:" device need not be among the installed printers, so it is added to the list rather
    // than replaced by the first entry. Other unknown names fall back to index 0.
    if (at < 0 && !chosen.empty() && chosen.rfind("PDF:", 0) == 0)
      at = int(SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)chosen.c_str()));
    SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
    const PrintChoice c = ChoiceOf(pd->hDevMode, pd->nCopies);
    SetDlgItemInt(dlg, edt1, c.copies, FALSE);
    int paper = 0, orientation = 0;
    for (size_t i = 0; i < std::size(kPapers); ++i) {
      SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM)kPapers[i].name);
      // A code the table lacks leaves the index at 0, so the combo shows "Printer default".
      if (kPapers[i].code == c.paper) paper = int(i);
    }
    for (size_t i = 0; i < std::size(kOrientations); ++i) {
      SendDlgItemMessage(dlg, cmb3, CB_ADDSTRING, 0, (LPARAM)kOrientations[i].name);
      if (kOrientations[i].code == c.orientation) orientation = int(i);
    }
    SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, WPARAM(paper), 0);
    SendDlgItemMessage(dlg, cmb3, CB_SETCURSEL, WPARAM(orientation), 0);
    // One procedure serves both Print and Print Setup. If both hook flags are set, the setup hook
    // is the one called.
    LPSETUPHOOKPROC hook = (pd->Flags & PD_ENABLESETUPHOOK) ? pd->lpfnSetupHook
                           : (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook
                                                               : nullptr;
    return hook ? BOOL(hook(dlg, msg, wp, (LPARAM)pd)) : TRUE;
  }
  if (!pd) return FALSE;
  LPSETUPHOOKPROC hook = (pd->Flags & PD_ENABLESETUPHOOK) ? pd->lpfnSetupHook
                         : (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook
                                                             : nullptr;
  if (hook && hook(dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND && (wp == IDOK || wp == IDCANCEL)) {
    if (wp == IDOK) {
      char name[256];
      // The name is read from the combo's text, not its selection, because its dropdown style also
      // lets the user type one.
      GetDlgItemText(dlg, cmb1, name, sizeof name);
      g_printAnswer = name;
      BOOL ok = FALSE;
      UINT copies = GetDlgItemInt(dlg, edt1, &ok, FALSE);
      // Anything unreadable or outside 1 to 999 becomes a single copy, so an entry of 1000 gives
      // 1.
      pd->nCopies = WORD(ok && copies > 0 && copies <= 999 ? copies : 1);
      g_dialogChoice.copies = pd->nCopies;
      const int paper = int(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0));
      const int orientation = int(SendDlgItemMessage(dlg, cmb3, CB_GETCURSEL, 0, 0));
      g_dialogChoice.paper = paper >= 0 && paper < int(std::size(kPapers)) ? kPapers[paper].code : 0;
      g_dialogChoice.orientation =
          orientation >= 0 && orientation < int(std::size(kOrientations)) ? kOrientations[orientation].code : 0;
    }
    EndDialog(dlg, wp == IDOK);
    return TRUE;
  }
  if (msg == WM_DESTROY) RemoveProp(dlg, "PelquinPrintDlg");
  return FALSE;
}

}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return RunFileDialog(ofn, true); }

// Returns 0 when the title was copied, -1 when there is no plain file name, and otherwise the
// buffer size needed. "C:\docs\a.txt" gives "a.txt", which needs 6 bytes, so a size of 5 returns 6
// and writes nothing.
short GetFileTitle(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  std::string f = file;
  size_t slash = f.find_last_of("/\\:");
  std::string t = slash == std::string::npos ? f : f.substr(slash + 1);
  if (t.empty() || t.find_first_of("*?") != std::string::npos) return -1;
  if (!title || size <= t.size()) return short(t.size() + 1);
  lstrcpyn(title, t.c_str(), size);
  return 0;
}

DWORD CommDlgExtendedError() { return g_error; }

// Answers the next PrintDlg call in advance, so no window opens. It works once; a null or empty
// device makes that call return FALSE, as a cancel would.
void PelquinSetPrintDlgAnswer(const char* device) {
  g_printAnswer = device ? device : "";
  g_printAnswered = true;
}

// Reads the device name through the offset in the second word, the counterpart of MakeDevNames. A
// block too small for its four words, or an offset beyond its end, gives an empty string.
std::string PelquinDevNamesDevice(HGLOBAL devNames) {
  DWORD size = GlobalSize(devNames);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(devNames));
  if (!p || size < 8) {
    if (p) GlobalUnlock(devNames);
    return std::string();
  }
  WORD off = WORD(p[2] | p[3] << 8);
  std::string out;
  // The length is bounded by what remains of the block, so a name without a terminator stops at
  // the end of it.
  if (off < size) out.assign(reinterpret_cast<const char*>(p + off), strnlen(reinterpret_cast<const char*>(p + off), size - off));
  GlobalUnlock(devNames);
  return out;
}

// Gets the device from a preset answer, the default printer or the dialog, in that order, then
// replaces the caller's two blocks and creates a device context if asked. Early failures and
// cancels leave both blocks as they were.
BOOL PrintDlg(LPPRINTDLG pd) {
  g_error = 0;
  if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  std::string device;
  // Without the dialog the choices are what the caller's block says.
  PrintChoice choice = ChoiceOf(pd->hDevMode, pd->nCopies);
  if (g_printAnswered) {
    // Cleared before the answer is looked at, so even a cancel uses it up.
    g_printAnswered = false;
    if (g_printAnswer.empty()) return FALSE;
    device = g_printAnswer;
  } else if (pd->Flags & PD_RETURNDEFAULT) {
    QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (def.isNull()) {
      g_error = PDERR_NODEFAULTPRN;
      return FALSE;
    }
    device = def.printerName().toStdString();
  } else {
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 30, 30, 220, 86,
                     (pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print");
    t.Item(6, 8, 40, 9, -1, SS_LEFT, 0x82, "&Printer:");
    t.Item(50, 6, 110, 60, cmb1, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0x85, "");
    t.Item(6, 28, 40, 9, -1, SS_LEFT, 0x82, "&Copies:");
    t.Item(50, 26, 30, 12, edt1, ES_NUMBER | WS_BORDER | WS_TABSTOP, 0x81, "");
    t.Item(6, 46, 40, 9, -1, SS_LEFT, 0x82, "Pape&r:");
    t.Item(50, 44, 110, 60, cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0x85, "");
    t.Item(6, 64, 40, 9, -1, SS_LEFT, 0x82, "&Orientation:");
    t.Item(50, 62, 110, 40, cmb3, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0x85, "");
    t.Item(164, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0x80, "OK");
    t.Item(164, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "Cancel");
    // Removes the name left by an earlier call, so a non-empty answer can only come from this
    // dialog.
    g_printAnswer.clear();
    g_dialogChoice = choice;
    int r = PelquinDialogBoxIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), pd->hwndOwner, PrintProc, (LPARAM)pd);
    if (r != TRUE || g_printAnswer.empty()) return FALSE;
    device = g_printAnswer;
    choice = g_dialogChoice;
  }
  // After the dialog the count is already set by PrintProc. This fills it in for the other two
  // routes, from the caller's block or as 1.
  if (!pd->nCopies) pd->nCopies = choice.copies;
  HGLOBAL devMode = MakeDevMode(pd->hDevMode, device, choice);
  // Freed only now because MakeDevMode copies from it. The caller must use the new handles in the
  // structure and drop any copies of the old ones.
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  pd->hDevMode = devMode;
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevNames = MakeDevNames(device);
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // The DC prints what was chosen: copies, paper and orientation.
    const void* block = pd->hDevMode ? GlobalLock(pd->hDevMode) : nullptr;
    // A full device context is made if both flags are set. The block stays locked during the call
    // because its address is passed directly.
    pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDC("WINSPOOL", device.c_str(), nullptr, block)
                                        : CreateIC("WINSPOOL", device.c_str(), nullptr, block);
    if (block) GlobalUnlock(pd->hDevMode);
    // By this point the caller's blocks have already been replaced, so they hold the new choice
    // even though the call fails.
    if (!pd->hDC) {
      g_error = PDERR_PRINTERNOTFOUND;
      return FALSE;
    }
  }
  return TRUE;
}
