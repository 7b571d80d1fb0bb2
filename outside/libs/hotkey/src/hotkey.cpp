// The hot-key table and its dialog.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kxhotk1.h"
#include "lookfeeldlg.h"

namespace fs = std::filesystem;

namespace {

// The main program's commands a hot key can start.
struct Command {
  const char* name;
  UINT id;
};
// The name is both the entry's key in the INI file and the text in the dialog's list, so changing
// one orphans the hot key saved under the old name. The order matters too: a position here is also
// the index into the key tables and the list row.
const Command kCommands[] = {
    {"Send Fax", 32811},    {"Rapidsend", 32846}, {"Fax Viewer", 32808}, {"Terminal", 32809},
    {"Log", 32826},         {"InBox", 32824},     {"OutBox", 32825},     {"Phone Book", 32827},
    {"Manual Fax Receive", 32812},
};
constexpr size_t kCount = sizeof kCommands / sizeof kCommands[0];

// One state for the whole library. ReadTable and WriteTable take the path from it, so InitHotKey
// has to run before either.
struct State {
  bool ready = false;
  bool enabled = true;
  std::string file;
  HWND mainWindow = nullptr;
} g;

// The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A hot key in its one written form ("Ctrl+Alt+Shift+S"), "" when the text
// is none.
std::string NormalKey(const std::string& text) {
  // Modifiers are only flagged here and written out in fixed order at the end, so "s" after "alt +
  // control" gives "Ctrl+Alt+S" and equal keys compare equal as strings.
  bool ctrl = false, alt = false, shift = false;
  std::string key;
  size_t at = 0;
  // The bound includes text.size() so that a trailing plus is seen: "Ctrl+" leaves at = 5 = size,
  // the last part is empty and the text is rejected.
  while (at <= text.size()) {
    size_t plus = text.find('+', at);
    std::string part = Upper(Trim(text.substr(at, plus == std::string::npos ? std::string::npos : plus - at)));
    if (part.empty() || !key.empty()) return std::string();  // "++", or anything after the key
    if (part == "CTRL" || part == "CONTROL") ctrl = true;
    else if (part == "ALT") alt = true;
    else if (part == "SHIFT") shift = true;
    else key = part;
    if (plus == std::string::npos) break;
    at = plus + 1;
  }
  // The size limit leaves at most two digits and the digit check comes first, so stoi can neither
  // throw nor overflow. "F12" passes, "F13" and "FX" do not.
  bool function = key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
                  key.find_first_not_of("0123456789", 1) == std::string::npos && std::stoi(key.substr(1)) >= 1 &&
                  std::stoi(key.substr(1)) <= 12;
  bool plain = key.size() == 1 && std::isalnum((unsigned char)key[0]);
  // A letter or digit alone (or with Shift) is typing, not a hot key.
  if (!(function || (plain && (ctrl || alt)))) return std::string();
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  return out + key;
}

std::vector<std::string> ReadTable() {
  std::vector<std::string> keys(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    char value[64] = "";
    ::GetPrivateProfileString(KXHOTK_SECTION, kCommands[i].name, "", value, sizeof value, g.file.c_str());
    keys[i] = NormalKey(value);
  }
  // A key named twice belongs to its first command only.
  for (size_t i = 0; i < kCount; ++i)
    for (size_t k = 0; k < i; ++k)
      if (!keys[i].empty() && keys[i] == keys[k]) keys[i].clear();
  return keys;
}

bool WriteTable(const std::vector<std::string>& keys) {
  bool ok = true;
  // The write stands before "&& ok", so one failure does not stop the remaining commands from
  // being written. A null value removes the entry, which is how a command without a key is stored.
  for (size_t i = 0; i < kCount; ++i)
    ok = ::WritePrivateProfileString(KXHOTK_SECTION, kCommands[i].name, keys[i].empty() ? nullptr : keys[i].c_str(),
                                     g.file.c_str()) && ok;
  return ok;
}

// Edits a copy of the table in keys_. Set and Clear change only that copy; the file is written in
// OnOK, so cancelling drops the edits.
class CHotKeyDlg : public CLookFeelDialog {
 public:
  explicit CHotKeyDlg(CWnd* parent) : CLookFeelDialog(IDD_HOTKEYS, parent, 0, PlaceOnParent) {}

  BOOL OnInitDialog() override {
    CLookFeelDialog::OnInitDialog();
    keys_ = ReadTable();
    SendDlgItemMessage(IDC_HK_KEY, EM_LIMITTEXT, 40, 0);
    Fill(0);
    return TRUE;
  }

  // On a failed write the base OnOK is not called, so the dialog stays open with the edits intact.
  void OnOK() override {
    if (!WriteTable(keys_)) {
      MessageBox("The hot keys could not be saved.", nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    CLookFeelDialog::OnOK();
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    switch (LOWORD(wParam)) {
      case IDC_HK_LIST:
        if (HIWORD(lParam) == LBN_SELCHANGE) ShowKey();
        return TRUE;
      case IDC_HK_SET:
        SetKey();
        return TRUE;
      case IDC_HK_CLEAR:
        if (int i = Selected(); i >= 0) keys_[size_t(i)].clear(), Fill(i);
        return TRUE;
    }
    return CLookFeelDialog::OnCommand(wParam, lParam);
  }

 private:
  // The row is used directly as an index into keys_ and kCommands, so the list must show the
  // commands unsorted. LB_GETCURSEL gives a negative value without a selection, returned here as
  // -1.
  int Selected() {
    LRESULT i = SendDlgItemMessage(IDC_HK_LIST, LB_GETCURSEL, 0, 0);
    return i >= 0 && size_t(i) < kCount ? int(i) : -1;
  }
  // Emptying the list loses the selection, so it is set again. LB_SETCURSEL sends no
  // LBN_SELCHANGE, hence the direct call to ShowKey.
  void Fill(int select) {
    SendDlgItemMessage(IDC_HK_LIST, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < kCount; ++i) {
      std::string line = std::string(kCommands[i].name) + "\t" + keys_[i];
      SendDlgItemMessage(IDC_HK_LIST, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    }
    SendDlgItemMessage(IDC_HK_LIST, LB_SETCURSEL, select, 0);
    ShowKey();
  }
  void ShowKey() {
    int i = Selected();
    SetDlgItemText(IDC_HK_KEY, i >= 0 ? keys_[size_t(i)].c_str() : "");
  }
  void SetKey() {
    int i = Selected();
    if (i < 0) return;
    char text[64] = "";
    GetDlgItemText(IDC_HK_KEY, text, sizeof text);
    // Blank text acts like Clear instead of being reported as a bad key.
    if (Trim(text).empty()) {
      keys_[size_t(i)].clear();
      Fill(i);
      return;
    }
    std::string key = NormalKey(text);
    char message[512];
    CString format;
    if (key.empty()) {
      format.LoadString(IDS_HK_BADKEY);
      std::snprintf(message, sizeof message, (LPCSTR)format, text);
      MessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // The command's own row is skipped, so setting its present key again is no conflict.
    for (size_t k = 0; k < kCount; ++k)
      if (k != size_t(i) && keys_[k] == key) {
        format.LoadString(IDS_HK_INUSE);
        std::snprintf(message, sizeof message, (LPCSTR)format, key.c_str(), kCommands[k].name);
        MessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
      }
    keys_[size_t(i)] = key;
    Fill(i);
  }

  std::vector<std::string> keys_;
};

// Byte offset 4 is word 2 of the block, a 16-bit window handle. A null block, a zero handle or one
// that is no longer a window gives null, and the dialog then opens without an owner.
HWND WindowOf(const void* block) {
  if (!block) return nullptr;
  HWND w = (HWND)(uintptr_t)le::Get16(static_cast<const uint8_t*>(block), 4);
  return w && ::IsWindow(w) ? w : nullptr;
}

}  // namespace

int InitHotKey(const char* file, const char* /*locations*/, void* block, long /*value1*/, long /*value2*/) {
  if (!file || !*file) return 0;
  std::error_code ec;
  g.file = file;
  // A trailing slash marks a folder even if it does not exist yet: "conf/" becomes
  // "conf/HOTKEYS.INI". The error_code overload keeps a missing path from throwing.
  if (g.file.back() == '/' || fs::is_directory(g.file, ec)) g.file = (fs::path(g.file) / KXHOTK_FILE).string();
  g.mainWindow = WindowOf(block);
  g.enabled = true;
  g.ready = true;
  return 1;
}

// Back to the defaults: HotKeyDialog returns IDCANCEL until the next InitHotKey, and the enabled
// state is on again.
int DeinitHotKey() {
  g = State();
  return 0;
}

int EnableAllHotKeys(int on) {
  int was = g.enabled ? 1 : 0;
  g.enabled = on != 0;
  return was;
}

int HotKeyDialog(int, void* block) {
  if (!g.ready) return IDCANCEL;
  HINSTANCE self = ::GetModuleHandle("KXHOTK1.DLL");
  // Resource lookups go through this handle, so it is pointed at the library for its dialog
  // template and strings, then put back for the caller.
  HINSTANCE old = AfxGetResourceHandle();
  if (self) AfxSetResourceHandle(self);
  // The inner block destroys the dialog before the caller's resource handle is restored.
  int r;
  {
    HWND owner = WindowOf(block);
    CHotKeyDlg dlg(owner ? CWnd::FromHandle(owner) : nullptr);
    r = dlg.DoModal();
  }
  AfxSetResourceHandle(old);
  return r == IDOK ? IDOK : IDCANCEL;
}

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitHotKey)
  PELQUIN_EXPORT(2, DeinitHotKey)
  PELQUIN_EXPORT(3, EnableAllHotKeys)
  PELQUIN_EXPORT(4, HotKeyDialog)
PELQUIN_EXPORTS_END
