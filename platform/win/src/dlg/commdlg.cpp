// File Open / Save As and Print dialogs.
#include <QPrinterInfo>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "windows.h"
#include "dlg/template_writer.h"

namespace fs = std::filesystem;

namespace {

DWORD g_error = 0;

using pelquin::dlg::TemplateWriter;

// The standard file dialog: name edit and file list, folder list, type and
// drive combos, OK, Cancel, Help and Read only.
std::vector<BYTE> FileTemplate(const char* title) {
  TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 14, 36, 24, 264, 134, title);
  t.Item(6, 6, 76, 9, stc3, SS_LEFT, 0x82, "File &Name:");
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

struct FileDlg {
  LPOPENFILENAME ofn;
  bool save;
  std::string dir;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  std::string pattern;
};

bool Matches(const std::string& patterns, const std::string& name) {
  size_t at = 0;
  while (at <= patterns.size()) {
    size_t semi = patterns.find(';', at);
    std::string p = patterns.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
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
  SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)"[..]");
  std::error_code ec;
  for (auto& e : fs::directory_iterator(f->dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec)) {
      std::string d = "[" + name + "]";
      SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, (LPARAM)d.c_str());
    } else if (Matches(f->pattern, name)) {
      SendDlgItemMessage(dlg, lst1, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    }
  }
}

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
  if (text.empty()) return false;
  for (char& ch : text)
    if (ch == '\\') ch = '/';
  fs::path p = fs::path(text).is_absolute() ? fs::path(text) : fs::path(f->dir) / text;
  if (HasWild(p.filename().string())) {
    f->pattern = p.filename().string();
    if (fs::is_directory(p.parent_path())) f->dir = p.parent_path().string();
    Fill(dlg, f);
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    f->dir = fs::weakly_canonical(p, ec).string();
    SetDlgItemText(dlg, edt1, f->pattern.c_str());
    Fill(dlg, f);
    return false;
  }
  LPOPENFILENAME ofn = f->ofn;
  if (p.extension().empty() && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    std::string name = p.string() + "." + ofn->lpstrDefExt;
    // An existing file of that name wins; else the default extension is added.
    if (!fs::exists(p, ec)) p = name;
  }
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
  std::string keep = ofn->lpstrFile && ofn->nMaxFile ? std::string(ofn->lpstrFile) : std::string();
  if (ofn->lpstrFile && ofn->nMaxFile > full.size()) lstrcpyn(ofn->lpstrFile, full.c_str(), int(ofn->nMaxFile));
  if (CallHook(dlg, f, okMsg, 0, (LPARAM)ofn)) {
    if (ofn->lpstrFile && ofn->nMaxFile) lstrcpyn(ofn->lpstrFile, keep.c_str(), int(ofn->nMaxFile));
    return false;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile <= full.size()) {
    // Too small a buffer: its first word gets the size needed.
    g_error = FNERR_BUFFERTOOSMALL;
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      ofn->lpstrFile[0] = char((full.size() + 1) & 0xFF);
      ofn->lpstrFile[1] = char(((full.size() + 1) >> 8) & 0xFF);
    }
    EndDialog(dlg, FALSE);
    return true;
  }
  size_t slash = full.find_last_of('/');
  ofn->nFileOffset = UINT(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = full.find_last_of('.');
  ofn->nFileExtension = UINT(dot == std::string::npos || dot < ofn->nFileOffset ? full.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    lstrcpyn(ofn->lpstrFileTitle, full.c_str() + ofn->nFileOffset, int(ofn->nMaxFileTitle));
  if (IsDlgButtonChecked(dlg, chx1)) ofn->Flags |= OFN_READONLY;
  else ofn->Flags &= ~DWORD(OFN_READONLY);
  EndDialog(dlg, TRUE);
  return true;
}

BOOL CALLBACK FileProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FileDlg* f = reinterpret_cast<FileDlg*>(GetProp(dlg, "PelquinFileDlg"));
  if (msg == WM_INITDIALOG) {
    f = reinterpret_cast<FileDlg*>(lp);
    SetProp(dlg, "PelquinFileDlg", (HANDLE)f);
    LPOPENFILENAME ofn = f->ofn;
    for (auto& [desc, pat] : f->filters) SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)desc.c_str());
    DWORD idx = ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0;
    if (idx < f->filters.size()) SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, idx, 0);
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
  if (!f) return FALSE;
  if (CallHook(dlg, f, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND) {
    switch (LOWORD(wp)) {
      case IDOK:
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
        if (HIWORD(lp) == LBN_SELCHANGE || HIWORD(lp) == LBN_DBLCLK) {
          int i = int(SendDlgItemMessage(dlg, lst1, LB_GETCURSEL, 0, 0));
          char name[MAX_PATH];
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
  if (msg == WM_DESTROY) RemoveProp(dlg, "PelquinFileDlg");
  return FALSE;
}

BOOL RunFileDialog(LPOPENFILENAME ofn, bool save) {
  g_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDlg f{ofn, save, std::string(), {}, "*.*"};
  // The filter: description and pattern texts, in pairs, to a double zero.
  if (const char* p = ofn->lpstrFilter) {
    for (int guard = 0; *p && guard < 256; ++guard) {
      std::string desc = p;
      p += desc.size() + 1;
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
  if (ofn->lpstrFile && *ofn->lpstrFile && fs::path(ofn->lpstrFile).has_parent_path() &&
      fs::is_directory(fs::path(ofn->lpstrFile).parent_path(), ec))
    f.dir = fs::path(ofn->lpstrFile).parent_path().string();
  const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  int r;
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
  return r == TRUE && g_error == 0;
}

std::string g_printAnswer;
bool g_printAnswered = false;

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

BOOL CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* pd = reinterpret_cast<LPPRINTDLG>(GetProp(dlg, "PelquinPrintDlg"));
  if (msg == WM_INITDIALOG) {
    pd = reinterpret_cast<LPPRINTDLG>(lp);
    SetProp(dlg, "PelquinPrintDlg", (HANDLE)pd);
    for (const QString& name : QPrinterInfo::availablePrinterNames())
      SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)name.toStdString().c_str());
    SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, 0, 0);
    SetDlgItemInt(dlg, edt1, pd->nCopies ? pd->nCopies : 1, FALSE);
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
      GetDlgItemText(dlg, cmb1, name, sizeof name);
      g_printAnswer = name;
      BOOL ok = FALSE;
      UINT copies = GetDlgItemInt(dlg, edt1, &ok, FALSE);
      pd->nCopies = WORD(ok && copies > 0 ? copies : 1);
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

void PelquinSetPrintDlgAnswer(const char* device) {
  g_printAnswer = device ? device : "";
  g_printAnswered = true;
}

std::string PelquinDevNamesDevice(HGLOBAL devNames) {
  DWORD size = GlobalSize(devNames);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(devNames));
  if (!p || size < 8) {
    if (p) GlobalUnlock(devNames);
    return std::string();
  }
  WORD off = WORD(p[2] | p[3] << 8);
  std::string out;
  if (off < size) out.assign(reinterpret_cast<const char*>(p + off), strnlen(reinterpret_cast<const char*>(p + off), size - off));
  GlobalUnlock(devNames);
  return out;
}

BOOL PrintDlg(LPPRINTDLG pd) {
  g_error = 0;
  if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
    g_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  std::string device;
  if (g_printAnswered) {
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
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 6, 30, 30, 220, 70,
                     (pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print");
    t.Item(6, 8, 40, 9, -1, SS_LEFT, 0x82, "&Printer:");
    t.Item(50, 6, 110, 60, cmb1, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 0x85, "");
    t.Item(6, 28, 40, 9, -1, SS_LEFT, 0x82, "&Copies:");
    t.Item(50, 26, 30, 12, edt1, ES_NUMBER | WS_BORDER | WS_TABSTOP, 0x81, "");
    t.Item(164, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0x80, "OK");
    t.Item(164, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "Cancel");
    g_printAnswer.clear();
    int r = PelquinDialogBoxIndirect(nullptr, t.bytes().data(), DWORD(t.bytes().size()), pd->hwndOwner, PrintProc, (LPARAM)pd);
    if (r != TRUE || g_printAnswer.empty()) return FALSE;
    device = g_printAnswer;
  }
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevNames = MakeDevNames(device);
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDC("WINSPOOL", device.c_str(), nullptr, nullptr)
                                        : CreateIC("WINSPOOL", device.c_str(), nullptr, nullptr);
    if (!pd->hDC) {
      g_error = PDERR_PRINTERNOTFOUND;
      return FALSE;
    }
  }
  if (!pd->nCopies) pd->nCopies = 1;
  return TRUE;
}
