// pqrc: the resource-script compiler.  Reads a .rc script (with its #include
// headers of #define'd ids) and writes a C++ file holding the resources as
// data, which registers them with the module it is linked into.
//
//   pqrc [-I dir]... [-D name[=value]]... [-d depfile] -o out.cpp script.rc
//
// Any mistake (unknown id, bad syntax, missing file) is reported as
// "file:line: error: ..." and the exit code is 1, so the build stops there.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- Errors -----------------------------------------------------------------

struct Loc {
  std::string file;
  int line = 0;
};

struct Failure {
  Loc loc;
  std::string message;
};

[[noreturn]] void Fail(const Loc& loc, const std::string& message) { throw Failure{loc, message}; }

// Bounds on what a script may make pqrc do.
constexpr size_t kMaxFileBytes = 16u << 20;      // a script, header or resource file
constexpr int kMaxExprDepth = 256;               // parentheses and unary operators
constexpr size_t kMaxExpandedTokens = 1u << 20;  // tokens macros may produce in all

// A whole file, up to kMaxFileBytes.
std::string ReadBounded(std::istream& f, const Loc& loc, const std::string& path) {
  std::string text;
  char buf[65536];
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    text.append(buf, size_t(f.gcount()));
    if (text.size() > kMaxFileBytes) Fail(loc, "'" + path + "' is larger than 16 MB");
  }
  return text;
}

// Arithmetic of the script's expressions wraps around as the C compiler's
// constant folding of the Windows headers would, instead of overflowing.
long long Wrap(unsigned long long v) { return (long long)v; }
long long WrapNeg(long long v) { return Wrap(0ull - (unsigned long long)v); }

// ---- Built-in constants (the values of the Windows headers a script names) ----

const std::map<std::string, long long>& Builtins() {
  static const std::map<std::string, long long> m = {
      // window styles
      {"WS_OVERLAPPED", 0x00000000L}, {"WS_POPUP", 0x80000000L}, {"WS_CHILD", 0x40000000L},
      {"WS_MINIMIZE", 0x20000000L}, {"WS_VISIBLE", 0x10000000L}, {"WS_DISABLED", 0x08000000L},
      {"WS_CLIPSIBLINGS", 0x04000000L}, {"WS_CLIPCHILDREN", 0x02000000L}, {"WS_MAXIMIZE", 0x01000000L},
      {"WS_CAPTION", 0x00C00000L}, {"WS_BORDER", 0x00800000L}, {"WS_DLGFRAME", 0x00400000L},
      {"WS_VSCROLL", 0x00200000L}, {"WS_HSCROLL", 0x00100000L}, {"WS_SYSMENU", 0x00080000L},
      {"WS_THICKFRAME", 0x00040000L}, {"WS_GROUP", 0x00020000L}, {"WS_TABSTOP", 0x00010000L},
      {"WS_MINIMIZEBOX", 0x00020000L}, {"WS_MAXIMIZEBOX", 0x00010000L}, {"WS_TILED", 0x00000000L},
      {"WS_ICONIC", 0x20000000L}, {"WS_SIZEBOX", 0x00040000L},
      {"WS_OVERLAPPEDWINDOW", 0x00CF0000L}, {"WS_POPUPWINDOW", 0x80880000L}, {"WS_CHILDWINDOW", 0x40000000L},
      {"WS_TILEDWINDOW", 0x00CF0000L},
      {"WS_EX_DLGMODALFRAME", 0x1L}, {"WS_EX_NOPARENTNOTIFY", 0x4L}, {"WS_EX_TOPMOST", 0x8L},
      {"WS_EX_ACCEPTFILES", 0x10L}, {"WS_EX_TRANSPARENT", 0x20L}, {"WS_EX_TOOLWINDOW", 0x80L},
      {"WS_EX_WINDOWEDGE", 0x100L}, {"WS_EX_CLIENTEDGE", 0x200L}, {"WS_EX_CONTEXTHELP", 0x400L},
      {"WS_EX_STATICEDGE", 0x20000L},
      // dialog styles
      {"DS_ABSALIGN", 0x01L}, {"DS_SYSMODAL", 0x02L}, {"DS_LOCALEDIT", 0x20L}, {"DS_SETFONT", 0x40L},
      {"DS_MODALFRAME", 0x80L}, {"DS_NOIDLEMSG", 0x100L}, {"DS_SETFOREGROUND", 0x200L}, {"DS_3DLOOK", 0x4L},
      {"DS_FIXEDSYS", 0x8L}, {"DS_NOFAILCREATE", 0x10L}, {"DS_CONTROL", 0x400L}, {"DS_CENTER", 0x800L},
      {"DS_CENTERMOUSE", 0x1000L}, {"DS_CONTEXTHELP", 0x2000L},
      // buttons
      {"BS_PUSHBUTTON", 0x0L}, {"BS_DEFPUSHBUTTON", 0x1L}, {"BS_CHECKBOX", 0x2L}, {"BS_AUTOCHECKBOX", 0x3L},
      {"BS_RADIOBUTTON", 0x4L}, {"BS_3STATE", 0x5L}, {"BS_AUTO3STATE", 0x6L}, {"BS_GROUPBOX", 0x7L},
      {"BS_USERBUTTON", 0x8L}, {"BS_AUTORADIOBUTTON", 0x9L}, {"BS_OWNERDRAW", 0xBL}, {"BS_LEFTTEXT", 0x20L},
      {"BS_RIGHTBUTTON", 0x20L}, {"BS_ICON", 0x40L}, {"BS_BITMAP", 0x80L}, {"BS_LEFT", 0x100L},
      {"BS_RIGHT", 0x200L}, {"BS_CENTER", 0x300L}, {"BS_TOP", 0x400L}, {"BS_BOTTOM", 0x800L},
      {"BS_VCENTER", 0xC00L}, {"BS_MULTILINE", 0x2000L}, {"BS_NOTIFY", 0x4000L}, {"BS_FLAT", 0x8000L},
      // edits
      {"ES_LEFT", 0x0L}, {"ES_CENTER", 0x1L}, {"ES_RIGHT", 0x2L}, {"ES_MULTILINE", 0x4L},
      {"ES_UPPERCASE", 0x8L}, {"ES_LOWERCASE", 0x10L}, {"ES_PASSWORD", 0x20L}, {"ES_AUTOVSCROLL", 0x40L},
      {"ES_AUTOHSCROLL", 0x80L}, {"ES_NOHIDESEL", 0x100L}, {"ES_OEMCONVERT", 0x400L}, {"ES_READONLY", 0x800L},
      {"ES_WANTRETURN", 0x1000L}, {"ES_NUMBER", 0x2000L},
      // statics
      {"SS_LEFT", 0x0L}, {"SS_CENTER", 0x1L}, {"SS_RIGHT", 0x2L}, {"SS_ICON", 0x3L}, {"SS_BLACKRECT", 0x4L},
      {"SS_GRAYRECT", 0x5L}, {"SS_WHITERECT", 0x6L}, {"SS_BLACKFRAME", 0x7L}, {"SS_GRAYFRAME", 0x8L},
      {"SS_WHITEFRAME", 0x9L}, {"SS_SIMPLE", 0xBL}, {"SS_LEFTNOWORDWRAP", 0xCL}, {"SS_OWNERDRAW", 0xDL},
      {"SS_BITMAP", 0xEL}, {"SS_ETCHEDHORZ", 0x10L}, {"SS_ETCHEDVERT", 0x11L}, {"SS_ETCHEDFRAME", 0x12L},
      {"SS_NOPREFIX", 0x80L}, {"SS_NOTIFY", 0x100L}, {"SS_CENTERIMAGE", 0x200L}, {"SS_SUNKEN", 0x1000L},
      // list boxes
      {"LBS_NOTIFY", 0x1L}, {"LBS_SORT", 0x2L}, {"LBS_NOREDRAW", 0x4L}, {"LBS_MULTIPLESEL", 0x8L},
      {"LBS_OWNERDRAWFIXED", 0x10L}, {"LBS_OWNERDRAWVARIABLE", 0x20L}, {"LBS_HASSTRINGS", 0x40L},
      {"LBS_USETABSTOPS", 0x80L}, {"LBS_NOINTEGRALHEIGHT", 0x100L}, {"LBS_MULTICOLUMN", 0x200L},
      {"LBS_WANTKEYBOARDINPUT", 0x400L}, {"LBS_EXTENDEDSEL", 0x800L}, {"LBS_DISABLENOSCROLL", 0x1000L},
      {"LBS_STANDARD", 0xA00003L},
      // combo boxes
      {"CBS_SIMPLE", 0x1L}, {"CBS_DROPDOWN", 0x2L}, {"CBS_DROPDOWNLIST", 0x3L}, {"CBS_OWNERDRAWFIXED", 0x10L},
      {"CBS_OWNERDRAWVARIABLE", 0x20L}, {"CBS_AUTOHSCROLL", 0x40L}, {"CBS_OEMCONVERT", 0x80L},
      {"CBS_SORT", 0x100L}, {"CBS_HASSTRINGS", 0x200L}, {"CBS_NOINTEGRALHEIGHT", 0x400L},
      {"CBS_DISABLENOSCROLL", 0x800L},
      // scroll bars
      {"SBS_HORZ", 0x0L}, {"SBS_VERT", 0x1L}, {"SBS_TOPALIGN", 0x2L}, {"SBS_LEFTALIGN", 0x2L},
      {"SBS_BOTTOMALIGN", 0x4L}, {"SBS_RIGHTALIGN", 0x4L}, {"SBS_SIZEBOX", 0x8L},
      // dialog ids
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
      {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
      // virtual keys
      {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04}, {"VK_BACK", 0x08},
      {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10}, {"VK_CONTROL", 0x11},
      {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
      {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25},
      {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A},
      {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F},
      {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62}, {"VK_NUMPAD3", 0x63},
      {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66}, {"VK_NUMPAD7", 0x67},
      {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B},
      {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E}, {"VK_DIVIDE", 0x6F},
      {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75},
      {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
      {"VK_F13", 0x7C}, {"VK_F14", 0x7D}, {"VK_F15", 0x7E}, {"VK_F16", 0x7F}, {"VK_NUMLOCK", 0x90},
      {"VK_SCROLL", 0x91},
      // the class library's command ids that scripts use
      {"ID_HELP", 0xE146}, {"ID_APPLY_NOW", 0x3021}, {"ID_WIZBACK", 0x3023}, {"ID_WIZNEXT", 0x3024},
      {"ID_WIZFINISH", 0x3025}, {"ID_FILE_NEW", 0xE100}, {"ID_FILE_OPEN", 0xE101}, {"ID_FILE_CLOSE", 0xE102},
      {"ID_FILE_SAVE", 0xE103}, {"ID_FILE_SAVE_AS", 0xE104}, {"ID_FILE_PAGE_SETUP", 0xE105},
      {"ID_FILE_PRINT_SETUP", 0xE106}, {"ID_FILE_PRINT", 0xE107}, {"ID_FILE_PRINT_PREVIEW", 0xE109},
      {"ID_APP_ABOUT", 0xE140}, {"ID_APP_EXIT", 0xE141}, {"ID_HELP_INDEX", 0xE142},
      {"ID_HELP_USING", 0xE143}, {"ID_CONTEXT_HELP", 0xE144}, {"ID_HELP_FINDER", 0xE143},
      {"ID_DEFAULT_HELP", 0xE147}, {"ID_NEXT_PANE", 0xE150}, {"ID_PREV_PANE", 0xE151},
      {"ID_EDIT_CLEAR", 0xE120}, {"ID_EDIT_CLEAR_ALL", 0xE121}, {"ID_EDIT_COPY", 0xE122},
      {"ID_EDIT_CUT", 0xE123}, {"ID_EDIT_FIND", 0xE124}, {"ID_EDIT_PASTE", 0xE125}, {"ID_EDIT_REPLACE", 0xE129},
      {"ID_EDIT_SELECT_ALL", 0xE12A}, {"ID_EDIT_UNDO", 0xE12B}, {"ID_EDIT_REDO", 0xE12C},
      {"ID_WINDOW_NEW", 0xE130}, {"ID_WINDOW_ARRANGE", 0xE131}, {"ID_WINDOW_CASCADE", 0xE132},
      {"ID_WINDOW_TILE_HORZ", 0xE133}, {"ID_WINDOW_TILE_VERT", 0xE134}, {"ID_WINDOW_SPLIT", 0xE135},
      {"ID_VIEW_TOOLBAR", 0xE800}, {"ID_VIEW_STATUS_BAR", 0xE801}, {"ID_INDICATOR_EXT", 0xE700},
      {"ID_INDICATOR_CAPS", 0xE701}, {"ID_INDICATOR_NUM", 0xE702}, {"ID_INDICATOR_SCRL", 0xE703},
      {"ID_INDICATOR_OVR", 0xE704}, {"ID_INDICATOR_REC", 0xE705}, {"ID_SEPARATOR", 0},
      {"AFX_IDS_APP_TITLE", 0xE000}, {"AFX_IDS_IDLEMESSAGE", 0xE001}, {"AFX_IDS_HELPMODEMESSAGE", 0xE002},
      {"AFX_IDW_PANE_FIRST", 0xE900}, {"AFX_IDW_STATUS_BAR", 0xE801}, {"AFX_IDW_TOOLBAR", 0xE800},
      {"IDR_MAINFRAME", 128},
  };
  return m;
}

// Headers of the platform that a script may include: their constants are built in.
bool IsSystemHeader(const std::string& name) {
  std::string n;
  for (char c : fs::path(name).filename().string()) n += char(std::tolower((unsigned char)c));
  static const std::set<std::string> known = {"windows.h", "winres.h", "afxres.h", "winuser.h", "commctrl.h",
                                              "dlgs.h",    "winver.h", "ver.h",    "afxres.rc", "afxprint.rc",
                                              "winresrc.h", "richedit.h", "afxolecl.rc", "afxolesv.rc"};
  return known.count(n) != 0;
}

// ---- Tokens -------------------------------------------------------------------

enum class Tok { Word, Number, String, Punct, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // a word, the decoded string, or the punctuation
  long long value = 0;
  Loc loc;
  bool fromMacro = false;
};

bool WordChar(char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '.' || c == '\\' || c == '$'; }

bool ParseNumber(const std::string& w, long long* out) {
  std::string s = w;
  while (!s.empty() && (s.back() == 'L' || s.back() == 'l' || s.back() == 'U' || s.back() == 'u')) s.pop_back();
  if (s.empty() || !std::isdigit((unsigned char)s[0])) return false;
  int base = 10;
  size_t i = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    i = 1;
  }
  long long v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) return false;
  }
  *out = v;
  return true;
}

// Decodes a string literal starting at s[i] == '"'; i ends past it.
std::string ReadString(const std::string& s, size_t& i, const Loc& loc) {
  std::string out;
  ++i;
  for (;;) {
    if (i >= s.size()) Fail(loc, "unterminated string");
    char c = s[i++];
    if (c == '"') {
      if (i < s.size() && s[i] == '"') {  // "" is one quote
        out += '"';
        ++i;
        continue;
      }
      break;
    }
    if (c == '\\' && i < s.size()) {
      char e = s[i++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
          int v = e - '0';
          for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
          out += char(v);
          break;
        }
        case 'x': {
          int v = 0, k = 0;
          for (; k < 2 && i < s.size() && std::isxdigit((unsigned char)s[i]); ++k) {
            char h = s[i++];
            v = v * 16 + (std::isdigit((unsigned char)h) ? h - '0' : (std::tolower(h) - 'a' + 10));
          }
          if (!k) Fail(loc, "bad \\x escape in string");
          out += char(v);
          break;
        }
        default: out += e; break;  // \\ \" and anything else stand for themselves
      }
      continue;
    }
    out += c;
  }
  return out;
}

void Tokenize(const std::string& line, const Loc& loc, std::vector<Token>* out) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace((unsigned char)c)) {
      ++i;
      continue;
    }
    Token t;
    t.loc = loc;
    if (c == '"') {
      t.kind = Tok::String;
      t.text = ReadString(line, i, loc);
    } else if (c == 'L' && i + 1 < line.size() && line[i + 1] == '"') {
      ++i;
      t.kind = Tok::String;
      t.text = ReadString(line, i, loc);
    } else if (c == '\'') {
      // 'a' is the character's code.
      if (i + 2 < line.size() && line[i + 2] == '\'') {
        t.kind = Tok::Number;
        t.value = (unsigned char)line[i + 1];
        t.text = line.substr(i, 3);
        i += 3;
      } else {
        Fail(loc, "bad character constant");
      }
    } else if (WordChar(c)) {
      // Words take the characters of unquoted file names too (res\app.ico).
      size_t j = i;
      while (j < line.size() && (WordChar(line[j]) || line[j] == '/')) ++j;
      t.text = line.substr(i, j - i);
      i = j;
      long long v;
      if (ParseNumber(t.text, &v)) {
        t.kind = Tok::Number;
        t.value = v;
      } else {
        t.kind = Tok::Word;
      }
    } else {
      static const char* two[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
      t.kind = Tok::Punct;
      t.text = std::string(1, c);
      for (const char* op : two)
        if (line.compare(i, 2, op) == 0) t.text = op;
      i += t.text.size();
      if (std::string(",|&+-*/%~()!{}<>=^").find(c) == std::string::npos) Fail(loc, std::string("unexpected character '") + c + "'");
    }
    out->push_back(t);
  }
}

// ---- Preprocessor ---------------------------------------------------------------

struct Macro {
  std::vector<Token> body;
  bool function = false;
  Loc where;
};

class Preprocessor {
 public:
  std::vector<std::string> includeDirs;
  std::map<std::string, Macro> macros;
  std::vector<std::string> deps;

  void Run(const std::string& path, const Loc& from, std::vector<Token>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) Fail(from, "cannot open '" + path + "'");
    deps.push_back(path);
    if (++depth_ > 32) Fail(from, "includes nested too deep");
    std::string text = ReadBounded(f, from, path);
    std::string ext = fs::path(path).extension().string();
    for (char& ch : ext) ch = char(std::tolower((unsigned char)ch));
    bool header = ext == ".h" || ext == ".hpp" || ext == ".c";
    // Lines, with continuations joined and comments removed.
    std::vector<std::pair<int, std::string>> lines;
    {
      std::string cur;
      int lineNo = 1, startLine = 1;
      bool inBlock = false;
      for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : '\n';
        if (c == '\r') continue;
        if (inBlock) {
          if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
            inBlock = false;
            ++i;
            cur += ' ';
          } else if (c == '\n') {
            ++lineNo;
          }
          continue;
        }
        if (c == '"') {
          // Copy a string literal whole so comment markers inside stay.
          cur += c;
          for (++i; i < text.size() && text[i] != '\n'; ++i) {
            cur += text[i];
            if (text[i] == '"') {
              if (i + 1 < text.size() && text[i + 1] == '"') {
                cur += text[++i];
                continue;
              }
              break;
            }
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') cur += text[++i];
          }
          if (i < text.size() && text[i] == '\n') --i;
          continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
          while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
          continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
          inBlock = true;
          ++i;
          continue;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || (text[i + 1] == '\r'))) {
          while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
          ++i;
          ++lineNo;
          continue;
        }
        if (c == '\n') {
          lines.emplace_back(startLine, cur);
          cur.clear();
          startLine = ++lineNo;
          continue;
        }
        cur += c;
      }
      if (inBlock) Fail(Loc{path, lineNo}, "unterminated comment");
    }
    size_t condBase = conds_.size();
    for (auto& [lineNo, line] : lines) {
      Loc loc{path, lineNo};
      size_t p = line.find_first_not_of(" \t");
      if (p != std::string::npos && line[p] == '#') {
        Directive(line.substr(p + 1), loc, out);
        continue;
      }
      if (!Active() || header) continue;
      Tokenize(line, loc, out);
    }
    if (conds_.size() != condBase) Fail(Loc{path, int(lines.size())}, "#if without #endif");
    --depth_;
  }

  bool Defined(const std::string& name) const { return macros.count(name) || Builtins().count(name); }

 private:
  struct Cond {
    bool active;     // this branch is taken
    bool taken;      // some branch was taken
    bool parentOn;   // the enclosing branch is taken
    bool sawElse;
  };
  std::vector<Cond> conds_;
  int depth_ = 0;

  bool Active() const { return conds_.empty() || conds_.back().active; }

  std::string Find(const std::string& name, bool angle, const std::string& from) {
    std::vector<std::string> dirs;
    if (!angle) dirs.push_back(fs::path(from).parent_path().string());
    for (auto& d : includeDirs) dirs.push_back(d);
    for (auto& d : dirs) {
      fs::path p = fs::path(d.empty() ? "." : d) / name;
      std::error_code ec;  // a name too long for the system is simply not there
      if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::string();
  }

  long long EvalIf(const std::string& rest, const Loc& loc);

  void Directive(const std::string& text, const Loc& loc, std::vector<Token>* out) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return;  // a lone '#'
    size_t j = i;
    while (j < text.size() && std::isalpha((unsigned char)text[j])) ++j;
    std::string name = text.substr(i, j - i);
    std::string rest = j < text.size() ? text.substr(j) : std::string();
    auto trim = [](std::string s) {
      size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    rest = trim(rest);
    auto ident = [&](const std::string& s) {
      size_t k = 0;
      while (k < s.size() && (std::isalnum((unsigned char)s[k]) || s[k] == '_')) ++k;
      if (k == 0) Fail(loc, "#" + name + " needs a name");
      return s.substr(0, k);
    };
    if (name == "ifdef" || name == "ifndef") {
      bool on = Active();
      bool d = Defined(ident(rest));
      bool take = on && (name == "ifdef" ? d : !d);
      conds_.push_back({take, take, on, false});
      return;
    }
    if (name == "if") {
      bool on = Active();
      bool take = on && EvalIf(rest, loc) != 0;
      conds_.push_back({take, take, on, false});
      return;
    }
    if (name == "elif") {
      if (conds_.empty() || conds_.back().sawElse) Fail(loc, "#elif without #if");
      Cond& c = conds_.back();
      bool take = c.parentOn && !c.taken && EvalIf(rest, loc) != 0;
      c.active = take;
      c.taken = c.taken || take;
      return;
    }
    if (name == "else") {
      if (conds_.empty() || conds_.back().sawElse) Fail(loc, "#else without #if");
      Cond& c = conds_.back();
      c.active = c.parentOn && !c.taken;
      c.taken = true;
      c.sawElse = true;
      return;
    }
    if (name == "endif") {
      if (conds_.empty()) Fail(loc, "#endif without #if");
      conds_.pop_back();
      return;
    }
    if (!Active()) return;
    if (name == "include") {
      if (rest.size() < 2) Fail(loc, "#include needs a file name");
      bool angle = rest[0] == '<';
      char close = angle ? '>' : '"';
      if (rest[0] != '<' && rest[0] != '"') Fail(loc, "#include needs \"file\" or <file>");
      size_t e = rest.find(close, 1);
      if (e == std::string::npos) Fail(loc, "#include: unterminated file name");
      std::string file = rest.substr(1, e - 1);
      std::string path = Find(file, angle, loc.file);
      if (path.empty()) {
        if (IsSystemHeader(file)) return;
        Fail(loc, "cannot find include file '" + file + "'");
      }
      Run(path, loc, out);
      return;
    }
    if (name == "define") {
      std::string id = ident(rest);
      Macro m;
      m.where = loc;
      std::string body = rest.substr(id.size());
      if (!body.empty() && body[0] == '(') {
        m.function = true;
        size_t e = body.find(')');
        body = e == std::string::npos ? std::string() : body.substr(e + 1);
      }
      std::vector<Token> toks;
      Tokenize(body, loc, &toks);
      m.body = toks;
      macros[id] = m;
      return;
    }
    if (name == "undef") {
      macros.erase(ident(rest));
      return;
    }
    if (name == "error") Fail(loc, "#error " + rest);
    if (name == "pragma" || name == "line") return;
    Fail(loc, "unknown directive #" + name);
  }
};

// ---- Expressions ----------------------------------------------------------------

class Parser;

// Reads tokens with macros expanded.
class Stream {
 public:
  Stream(std::vector<Token> toks, const Preprocessor& pp) : pp_(pp) {
    for (auto it = toks.rbegin(); it != toks.rend(); ++it) stack_.push_back(*it);
  }
  const Token& Peek() {
    Expand();
    if (stack_.empty()) {
      end_.kind = Tok::End;
      end_.loc = last_;
      return end_;
    }
    return stack_.back();
  }
  Token Next() {
    Token t = Peek();
    if (!stack_.empty()) {
      stack_.pop_back();
      last_ = t.loc;
    }
    return t;
  }
  bool AtEnd() { return Peek().kind == Tok::End; }
  Loc Where() { return Peek().kind == Tok::End ? last_ : Peek().loc; }
  bool IsPunct(const char* p) {
    const Token& t = Peek();
    return t.kind == Tok::Punct && t.text == p;
  }
  bool IsWord(const char* w) {
    const Token& t = Peek();
    if (t.kind != Tok::Word) return false;
    return Upper(t.text) == w;
  }
  static std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
  }
  // The raw next token, without expanding it (resource names and keywords).
  const Token& PeekRaw() {
    if (stack_.empty()) {
      end_.kind = Tok::End;
      end_.loc = last_;
      return end_;
    }
    return stack_.back();
  }

 private:
  void Expand() {
    int guard = 0;
    while (!stack_.empty() && stack_.back().kind == Tok::Word && !noExpand_) {
      const Token& t = stack_.back();
      auto it = pp_.macros.find(t.text);
      if (it == pp_.macros.end()) return;
      if (it->second.function) Fail(t.loc, "macro '" + t.text + "' takes arguments, which scripts cannot use");
      if (++guard > 1000) Fail(t.loc, "macro '" + t.text + "' expands without end");
      const auto& body = it->second.body;
      expanded_ += body.size();
      if (expanded_ > kMaxExpandedTokens) Fail(t.loc, "macros expand to more than a million tokens");
      Loc at = t.loc;
      stack_.pop_back();
      for (auto b = body.rbegin(); b != body.rend(); ++b) {
        Token copy = *b;
        copy.loc = at;
        copy.fromMacro = true;
        stack_.push_back(copy);
      }
      // A macro naming itself would loop; ids are plain values anyway.
      if (!body.empty() && body.size() == 1 && body[0].kind == Tok::Word && body[0].text == t.text) return;
    }
  }
  const Preprocessor& pp_;
  std::vector<Token> stack_;
  Token end_;
  Loc last_;
  bool noExpand_ = false;
  size_t expanded_ = 0;
};

class Expr {
 public:
  Expr(Stream& s, const Preprocessor& pp, bool inIf) : s_(s), pp_(pp), inIf_(inIf) {}
  long long Parse() { return Or(); }
  // One operand (no binary operators): a number, an id, a parenthesised or
  // unary expression.
  long long Unary() {
    struct Depth {
      int& d;
      explicit Depth(int& depth, Loc at) : d(depth) {
        if (++d > kMaxExprDepth) Fail(at, "expression nested too deep");
      }
      ~Depth() { --d; }
    } depth(depth_, s_.Where());
    if (s_.IsPunct("-")) {
      s_.Next();
      return WrapNeg(Unary());
    }
    if (s_.IsPunct("~")) {
      s_.Next();
      return ~Unary();
    }
    if (s_.IsPunct("!")) {
      s_.Next();
      return !Unary();
    }
    if (s_.IsPunct("+")) {
      s_.Next();
      return Unary();
    }
    if (s_.IsWord("NOT")) {
      s_.Next();
      return ~Unary();
    }
    if (s_.IsPunct("(")) {
      s_.Next();
      long long v = Or();
      if (!s_.IsPunct(")")) Fail(s_.Where(), "expected ')'");
      s_.Next();
      return v;
    }
    Token t = s_.Next();
    if (t.kind == Tok::Number) return t.value;
    if (t.kind == Tok::Word) {
      if (inIf_ && t.text == "defined") {
        bool paren = s_.IsPunct("(");
        if (paren) s_.Next();
        Token n = s_.PeekRaw();
        s_.Next();
        if (paren) {
          if (!s_.IsPunct(")")) Fail(s_.Where(), "expected ')'");
          s_.Next();
        }
        return pp_.Defined(n.text) ? 1 : 0;
      }
      auto b = Builtins().find(t.text);
      if (b != Builtins().end()) return b->second;
      if (inIf_) return 0;
      Fail(t.loc, "unknown identifier '" + t.text + "'");
    }
    if (t.kind == Tok::End) Fail(t.loc, "expected a value at the end of the script");
    Fail(t.loc, "expected a value, found '" + t.text + "'");
  }

 private:
  long long Or() {
    long long v = And();
    while (s_.IsPunct("||")) {
      s_.Next();
      long long r = And();
      v = v || r;
    }
    return v;
  }
  long long And() {
    long long v = BitOr();
    while (s_.IsPunct("&&")) {
      s_.Next();
      long long r = BitOr();
      v = v && r;
    }
    return v;
  }
  long long BitOr() {
    long long v = BitXor();
    while (s_.IsPunct("|")) {
      s_.Next();
      v |= BitXor();
    }
    return v;
  }
  long long BitXor() {
    long long v = BitAnd();
    while (s_.IsPunct("^")) {
      s_.Next();
      v ^= BitAnd();
    }
    return v;
  }
  long long BitAnd() {
    long long v = Equality();
    while (s_.IsPunct("&")) {
      s_.Next();
      v &= Equality();
    }
    return v;
  }
  long long Equality() {
    long long v = Relational();
    for (;;) {
      if (s_.IsPunct("==")) {
        s_.Next();
        v = v == Relational();
      } else if (s_.IsPunct("!=")) {
        s_.Next();
        v = v != Relational();
      } else {
        return v;
      }
    }
  }
  long long Relational() {
    long long v = Shift();
    for (;;) {
      if (s_.IsPunct("<")) {
        s_.Next();
        v = v < Shift();
      } else if (s_.IsPunct(">")) {
        s_.Next();
        v = v > Shift();
      } else if (s_.IsPunct("<=")) {
        s_.Next();
        v = v <= Shift();
      } else if (s_.IsPunct(">=")) {
        s_.Next();
        v = v >= Shift();
      } else {
        return v;
      }
    }
  }
  long long Shift() {
    long long v = Add();
    for (;;) {
      if (s_.IsPunct("<<")) {
        s_.Next();
        v = Wrap((unsigned long long)v << (Add() & 31));
      } else if (s_.IsPunct(">>")) {
        s_.Next();
        v >>= (Add() & 31);
      } else {
        return v;
      }
    }
  }
  long long Add() {
    long long v = Mul();
    for (;;) {
      if (s_.IsPunct("+")) {
        s_.Next();
        v = Wrap((unsigned long long)v + (unsigned long long)Mul());
      } else if (s_.IsPunct("-")) {
        s_.Next();
        v = Wrap((unsigned long long)v - (unsigned long long)Mul());
      } else {
        return v;
      }
    }
  }
  long long Mul() {
    long long v = Unary();
    for (;;) {
      if (s_.IsPunct("*")) {
        s_.Next();
        v = Wrap((unsigned long long)v * (unsigned long long)Unary());
      } else if (s_.IsPunct("/") || s_.IsPunct("%")) {
        bool div = s_.IsPunct("/");
        Loc at = s_.Where();
        s_.Next();
        long long r = Unary();
        if (r == 0) Fail(at, "division by zero");
        if (r == -1) v = div ? WrapNeg(v) : 0;  // LLONG_MIN / -1 would trap
        else v = div ? v / r : v % r;
      } else {
        return v;
      }
    }
  }
  Stream& s_;
  const Preprocessor& pp_;
  bool inIf_;
  int depth_ = 0;
};

long long Preprocessor::EvalIf(const std::string& rest, const Loc& loc) {
  std::vector<Token> toks;
  Tokenize(rest, loc, &toks);
  if (toks.empty()) Fail(loc, "#if needs an expression");
  Stream s(toks, *this);
  Expr e(s, *this, true);
  long long v = e.Parse();
  if (!s.AtEnd()) Fail(loc, "unexpected '" + s.Peek().text + "' in #if");
  return v;
}

// ---- Resources ----------------------------------------------------------------------

struct Name {
  uint16_t id = 0;
  std::string text;  // when id == 0
  std::string Key() const { return id ? "#" + std::to_string(id) : Stream::Upper(text); }
};

struct Resource {
  Name type;
  Name name;
  std::vector<uint8_t> data;
  Loc loc;
};

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutStr(std::vector<uint8_t>& v, const std::string& s) {
  v.insert(v.end(), s.begin(), s.end());
  v.push_back(0);
}

class Parser {
 public:
  Parser(Stream& s, const Preprocessor& pp, std::string scriptDir) : s_(s), pp_(pp), dir_(std::move(scriptDir)) {}
  std::vector<Resource> resources;
  std::map<uint16_t, std::pair<std::string, Loc>> strings;
  std::vector<std::string> files;

  void Run() {
    while (!s_.AtEnd()) Statement();
  }

 private:
  Stream& s_;
  const Preprocessor& pp_;
  std::string dir_;

  long long Value() {
    Expr e(s_, pp_, false);
    return e.Parse();
  }
  long long Word16(const char* what) {
    Loc at = s_.Where();
    long long v = Value();
    if (v < -32768 || v > 65535) Fail(at, std::string(what) + " out of range: " + std::to_string(v));
    return v;
  }
  void Comma() {
    if (!s_.IsPunct(",")) Fail(s_.Where(), "expected ','" + Found());
    s_.Next();
  }
  bool OptComma() {
    if (s_.IsPunct(",")) {
      s_.Next();
      return true;
    }
    return false;
  }
  std::string Found() {
    const Token& t = s_.Peek();
    if (t.kind == Tok::End) return " at the end of the script";
    return ", found '" + t.text + "'";
  }
  std::string String(const char* what) {
    const Token& t = s_.Peek();
    if (t.kind != Tok::String) Fail(t.loc, std::string("expected ") + what + " (a quoted text)" + Found());
    return s_.Next().text;
  }
  void Begin() {
    if (s_.IsPunct("{") || s_.IsWord("BEGIN")) {
      s_.Next();
      return;
    }
    Fail(s_.Where(), "expected BEGIN" + Found());
  }
  bool AtEndBlock() {
    if (s_.IsPunct("}") || s_.IsWord("END")) {
      s_.Next();
      return true;
    }
    if (s_.AtEnd()) Fail(s_.Where(), "missing END");
    return false;
  }
  // A style: terms joined by '|', each possibly NOT'ed, applied to a default.
  uint32_t Style(uint32_t def) {
    uint32_t v = def;
    bool first = true;
    for (;;) {
      bool neg = false;
      if (s_.IsWord("NOT")) {
        s_.Next();
        neg = true;
      }
      Expr e(s_, pp_, false);
      uint32_t term = uint32_t(e.Unary());
      // Arithmetic inside a term (A + B) as a plain expression.
      while (s_.IsPunct("+") || s_.IsPunct("&") || s_.IsPunct("-")) {
        std::string op = s_.Next().text;
        uint32_t r = uint32_t(e.Unary());
        term = op == "+" ? term + r : op == "&" ? term & r : term - r;
      }
      if (neg) v &= ~term;
      else v |= term;
      (void)first;
      first = false;
      if (s_.IsPunct("|")) {
        s_.Next();
        continue;
      }
      return v;
    }
  }
  // Load and memory options before a resource's body are accepted and ignored.
  void SkipOptions() {
    static const std::set<std::string> opts = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE",
                                               "DISCARDABLE", "PURE", "IMPURE", "SHARED", "NONSHARED"};
    while (s_.PeekRaw().kind == Tok::Word && opts.count(Stream::Upper(s_.PeekRaw().text))) s_.Next();
  }
  void Skip(std::initializer_list<const char*> words) {
    for (;;) {
      bool any = false;
      for (const char* w : words)
        if (s_.IsWord(w)) {
          s_.Next();
          any = true;
        }
      if (!any) return;
    }
  }
  // A resource name: an id, a number, or a word used as a name.
  Name ResName(const Token& t) {
    Name n;
    if (t.kind == Tok::Number) {
      if (t.value <= 0 || t.value > 65535) Fail(t.loc, "resource id out of range");
      n.id = uint16_t(t.value);
      return n;
    }
    if (t.kind == Tok::String) {
      n.text = t.text;
      return n;
    }
    if (t.kind == Tok::Word) {
      auto m = pp_.macros.find(t.text);
      if (m != pp_.macros.end()) {
        Stream sub(m->second.body, pp_);
        Expr e(sub, pp_, false);
        long long v = e.Parse();
        if (v <= 0 || v > 65535) Fail(t.loc, "resource id '" + t.text + "' out of range");
        n.id = uint16_t(v);
        return n;
      }
      n.text = t.text;
      return n;
    }
    Fail(t.loc, "expected a resource name" + std::string(t.kind == Tok::End ? " at the end of the script" : ", found '" + t.text + "'"));
  }
  std::vector<uint8_t> ReadFileArg(const char* what) {
    Token t = s_.Next();
    std::string file;
    if (t.kind == Tok::String || t.kind == Tok::Word || t.kind == Tok::Number) file = t.text;
    else Fail(t.loc, std::string("expected the ") + what + " file name");
    for (char& c : file)
      if (c == '\\') c = '/';
    fs::path p = fs::path(file).is_absolute() ? fs::path(file) : fs::path(dir_) / file;
    std::error_code notThere;
    if (!fs::is_regular_file(p, notThere)) {
      // DOS names ignore case: look for the file whatever its case.
      fs::path parent = p.parent_path();
      std::string want = Stream::Upper(p.filename().string());
      std::error_code ec;
      bool found = false;
      if (fs::is_directory(parent, ec)) {
        for (auto& e : fs::directory_iterator(parent, ec)) {
          if (Stream::Upper(e.path().filename().string()) == want) {
            p = e.path();
            found = true;
            break;
          }
        }
      }
      if (!found) Fail(t.loc, std::string("cannot find ") + what + " file '" + file + "'");
    }
    std::ifstream f(p, std::ios::binary);
    if (!f) Fail(t.loc, "cannot read '" + p.string() + "'");
    files.push_back(p.string());
    std::string data = ReadBounded(f, t.loc, p.string());
    return std::vector<uint8_t>(data.begin(), data.end());
  }

  void Add(uint16_t type, const Name& name, std::vector<uint8_t> data, const Loc& loc) {
    Resource r;
    r.type.id = type;
    r.name = name;
    r.data = std::move(data);
    r.loc = loc;
    for (const Resource& o : resources)
      if (o.type.Key() == r.type.Key() && o.name.Key() == r.name.Key())
        Fail(loc, "resource " + name.Key() + " of this type is defined twice (first at " + o.loc.file + ":" +
                      std::to_string(o.loc.line) + ")");
    resources.push_back(std::move(r));
  }

  void Statement() {
    const Token& first = s_.PeekRaw();
    if (first.kind == Tok::Word && Stream::Upper(first.text) == "STRINGTABLE") {
      s_.Next();
      StringTable();
      return;
    }
    if (first.kind == Tok::Word && (Stream::Upper(first.text) == "LANGUAGE")) {
      s_.Next();
      Value();
      Comma();
      Value();
      return;
    }
    Token nameTok = s_.PeekRaw();
    if (nameTok.kind == Tok::Punct) Fail(nameTok.loc, "unexpected '" + nameTok.text + "'");
    s_.Next();
    Name name = ResName(nameTok);
    Token typeTok = s_.PeekRaw();
    if (typeTok.kind == Tok::End) Fail(typeTok.loc, "expected a resource type after the name");
    s_.Next();
    std::string type = typeTok.kind == Tok::Word ? Stream::Upper(typeTok.text) : std::string();
    SkipOptions();
    if (type == "DIALOG" || type == "DIALOGEX") {
      Dialog(name, type == "DIALOGEX", nameTok.loc);
    } else if (type == "MENU" || type == "MENUEX") {
      Menu(name, nameTok.loc);
    } else if (type == "ACCELERATORS") {
      Accelerators(name, nameTok.loc);
    } else if (type == "BITMAP") {
      std::vector<uint8_t> file = ReadFileArg("bitmap");
      // The resource is the DIB: the file less its 14-byte file header.
      if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') Fail(nameTok.loc, "not a BMP file");
      Add(2, name, std::vector<uint8_t>(file.begin() + 14, file.end()), nameTok.loc);
    } else if (type == "ICON" || type == "CURSOR") {
      std::vector<uint8_t> file = ReadFileArg(type == "ICON" ? "icon" : "cursor");
      uint16_t want = type == "ICON" ? 1 : 2;
      if (file.size() < 6 + 16 || file[0] || file[1] || file[2] != want || file[3])
        Fail(nameTok.loc, std::string("not an ") + (want == 1 ? "icon" : "cursor") + " file");
      // Kept as the whole file under the group type; the loader reads it.
      Add(type == "ICON" ? 14 : 12, name, std::move(file), nameTok.loc);
    } else if (type == "VERSIONINFO") {
      // Version information has no reader here: checked for balance, kept out.
      while (!s_.AtEnd() && !s_.IsPunct("{") && !s_.IsWord("BEGIN")) s_.Next();
      SkipBlock();
    } else if (type == "RCDATA") {
      Add(10, name, RawData(), nameTok.loc);
    } else if (typeTok.kind == Tok::Number || typeTok.kind == Tok::Word) {
      // A type of the script's own: a file, or a block of values.
      Name custom = ResName(typeTok);
      std::vector<uint8_t> data = (s_.IsPunct("{") || s_.IsWord("BEGIN")) ? RawData() : ReadFileArg("data");
      Resource r;
      r.type = custom;
      r.name = name;
      r.data = std::move(data);
      r.loc = nameTok.loc;
      resources.push_back(std::move(r));
    } else {
      Fail(typeTok.loc, "unknown resource type '" + typeTok.text + "'");
    }
  }

  void SkipBlock() {
    Begin();
    int depth = 1;
    while (depth > 0) {
      if (s_.AtEnd()) Fail(s_.Where(), "missing END");
      if (s_.IsPunct("{") || s_.IsWord("BEGIN")) ++depth;
      else if (s_.IsPunct("}") || s_.IsWord("END")) --depth;
      s_.Next();
    }
  }

  std::vector<uint8_t> RawData() {
    std::vector<uint8_t> out;
    Begin();
    while (!AtEndBlock()) {
      if (s_.Peek().kind == Tok::String) {
        std::string t = s_.Next().text;
        out.insert(out.end(), t.begin(), t.end());
      } else {
        Loc at = s_.Where();
        bool isLong = false;
        const Token& p = s_.Peek();
        if (p.kind == Tok::Number && !p.text.empty() && (p.text.back() == 'L' || p.text.back() == 'l')) isLong = true;
        long long v = Value();
        if (isLong) Put32(out, uint32_t(v));
        else {
          if (v < -32768 || v > 65535) Fail(at, "value out of range for a word");
          Put16(out, uint32_t(v));
        }
      }
      OptComma();
    }
    return out;
  }

  void StringTable() {
    SkipOptions();
    Skip({"LANGUAGE"});
    Begin();
    while (!AtEndBlock()) {
      Loc at = s_.Where();
      long long id = Value();
      if (id < 0 || id > 65535) Fail(at, "string id out of range");
      OptComma();
      std::string text = String("the string");
      auto it = strings.find(uint16_t(id));
      if (it != strings.end())
        Fail(at, "string " + std::to_string(id) + " is defined twice (first at " + it->second.second.file + ":" +
                     std::to_string(it->second.second.line) + ")");
      if (text.size() > 65535) Fail(at, "string too long");
      strings[uint16_t(id)] = {text, at};
    }
  }

  struct Item {
    uint16_t x, y, cx, cy;
    uint16_t id;
    uint32_t style, exStyle = 0, helpId = 0;
    std::string cls;  // predefined class by name, or a class of its own
    std::string text;
    int textId = -1;  // an ordinal for the text (ICON controls)
  };

  static uint8_t ClassByte(const std::string& c) {
    std::string u = Stream::Upper(c);
    if (u == "BUTTON") return 0x80;
    if (u == "EDIT") return 0x81;
    if (u == "STATIC") return 0x82;
    if (u == "LISTBOX") return 0x83;
    if (u == "SCROLLBAR") return 0x84;
    if (u == "COMBOBOX") return 0x85;
    return 0;
  }

  void Dialog(const Name& name, bool ex, const Loc& loc) {
    long long x = Word16("x");
    Comma();
    long long y = Word16("y");
    Comma();
    long long cx = Word16("width");
    Comma();
    long long cy = Word16("height");
    if (ex && OptComma()) Value();  // help id
    uint32_t style = 0x80880000;     // WS_POPUP | WS_BORDER | WS_SYSMENU
    bool styleSet = false, caption = false, hasFont = false;
    uint32_t exStyle = 0;
    std::string captionText, fontFace, menuName, className;
    int menuId = -1;
    long long pointSize = 0, weight = 400, italic = 0, charset = 1;
    for (;;) {
      if (s_.IsWord("STYLE")) {
        s_.Next();
        style = Style(0);
        styleSet = true;
      } else if (s_.IsWord("EXSTYLE")) {
        s_.Next();
        exStyle = Style(0);
      } else if (s_.IsWord("CAPTION")) {
        s_.Next();
        captionText = String("the caption");
        caption = true;
      } else if (s_.IsWord("FONT")) {
        s_.Next();
        pointSize = Word16("font size");
        Comma();
        fontFace = String("the font face");
        hasFont = true;
        if (ex && OptComma()) {
          weight = Value();
          if (OptComma()) italic = Value();
          if (OptComma()) charset = Value();
        }
      } else if (s_.IsWord("MENU")) {
        s_.Next();
        Token t = s_.PeekRaw();
        s_.Next();
        Name m = ResName(t);
        if (m.id) menuId = m.id;
        else menuName = m.text;
      } else if (s_.IsWord("CLASS")) {
        s_.Next();
        if (s_.Peek().kind == Tok::String) className = s_.Next().text;
        else Fail(s_.Where(), "CLASS needs a quoted class name");
      } else if (s_.IsWord("LANGUAGE")) {
        s_.Next();
        Value();
        Comma();
        Value();
      } else if (s_.IsWord("CHARACTERISTICS") || s_.IsWord("VERSION")) {
        s_.Next();
        Value();
      } else {
        break;
      }
    }
    if (caption) style |= 0x00C00000;  // WS_CAPTION
    if (hasFont) style |= 0x40;        // DS_SETFONT
    (void)styleSet;
    std::vector<Item> items;
    Begin();
    while (!AtEndBlock()) items.push_back(Control(ex));
    if (items.size() > 255) Fail(loc, "a dialog holds at most 255 controls");
    std::vector<uint8_t> d;
    Put32(d, style);
    d.push_back(uint8_t(items.size()));
    Put16(d, uint32_t(x));
    Put16(d, uint32_t(y));
    Put16(d, uint32_t(cx));
    Put16(d, uint32_t(cy));
    if (menuId >= 0) {
      d.push_back(0xFF);
      Put16(d, uint32_t(menuId));
    } else {
      PutStr(d, menuName);
    }
    PutStr(d, className);
    PutStr(d, captionText);
    if (hasFont) {
      Put16(d, uint32_t(pointSize));
      PutStr(d, fontFace);
    }
    bool anyEx = exStyle || ex;
    for (const Item& it : items) {
      Put16(d, it.x);
      Put16(d, it.y);
      Put16(d, it.cx);
      Put16(d, it.cy);
      Put16(d, it.id);
      Put32(d, it.style);
      uint8_t cb = ClassByte(it.cls);
      if (cb) d.push_back(cb);
      else PutStr(d, it.cls);
      if (it.textId >= 0) {
        d.push_back(0xFF);
        Put16(d, uint32_t(it.textId));
      } else {
        PutStr(d, it.text);
      }
      d.push_back(0);  // no creation data
      if (it.exStyle || it.helpId) anyEx = true;
    }
    if (anyEx) {
      // What the 16-bit layout has no room for: extended styles, the font's
      // weight, italic and charset, each item's extended style and help id.
      d.insert(d.end(), {'P', 'Q', 'E', 'X'});
      Put32(d, exStyle);
      Put16(d, uint32_t(weight));
      d.push_back(uint8_t(italic));
      d.push_back(uint8_t(charset));
      for (const Item& it : items) {
        Put32(d, it.exStyle);
        Put32(d, it.helpId);
      }
    }
    Add(5, name, std::move(d), loc);
  }

  Item Control(bool ex) {
    Token kw = s_.Next();
    if (kw.kind != Tok::Word) Fail(kw.loc, "expected a control statement, found '" + kw.text + "'");
    std::string k = Stream::Upper(kw.text);
    const uint32_t base = 0x50000000;  // WS_CHILD | WS_VISIBLE
    struct Kind {
      const char* word;
      const char* cls;
      uint32_t style;
      bool hasText;
    };
    static const Kind kinds[] = {
        {"LTEXT", "STATIC", 0x00020000 | 0x0, true},     {"RTEXT", "STATIC", 0x00020000 | 0x2, true},
        {"CTEXT", "STATIC", 0x00020000 | 0x1, true},     {"PUSHBUTTON", "BUTTON", 0x00010000 | 0x0, true},
        {"DEFPUSHBUTTON", "BUTTON", 0x00010000 | 0x1, true}, {"CHECKBOX", "BUTTON", 0x00010000 | 0x2, true},
        {"AUTOCHECKBOX", "BUTTON", 0x00010000 | 0x3, true}, {"RADIOBUTTON", "BUTTON", 0x4, true},
        {"AUTORADIOBUTTON", "BUTTON", 0x9, true},        {"STATE3", "BUTTON", 0x00010000 | 0x5, true},
        {"AUTO3STATE", "BUTTON", 0x00010000 | 0x6, true}, {"GROUPBOX", "BUTTON", 0x7, true},
        {"PUSHBOX", "BUTTON", 0x00010000 | 0xA, true},   {"EDITTEXT", "EDIT", 0x00010000 | 0x00800000, false},
        {"LISTBOX", "LISTBOX", 0x1 | 0x00800000 | 0x00200000, false},
        {"COMBOBOX", "COMBOBOX", 0x1 | 0x00010000, false}, {"SCROLLBAR", "SCROLLBAR", 0x0, false},
    };
    Item it{};
    if (k == "CONTROL") {
      // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
      ControlText(it);
      Comma();
      it.id = uint16_t(Word16("control id"));
      Comma();
      if (s_.Peek().kind == Tok::String) {
        it.cls = s_.Next().text;
      } else if (s_.PeekRaw().kind == Tok::Word && ClassByte(s_.PeekRaw().text)) {
        it.cls = Stream::Upper(s_.Next().text);
      } else {
        Fail(s_.Where(), "expected a control class" + Found());
      }
      Comma();
      it.style = Style(base);
      Comma();
      Geometry(it);
      if (OptComma()) it.exStyle = Style(0);
      if (ex && OptComma()) it.helpId = uint32_t(Value());
      return it;
    }
    if (k == "ICON") {
      // ICON name, id, x, y [, cx, cy [, style [, exstyle]]]
      ControlText(it);
      Comma();
      it.id = uint16_t(Word16("control id"));
      Comma();
      it.x = uint16_t(Word16("x"));
      Comma();
      it.y = uint16_t(Word16("y"));
      it.cls = "STATIC";
      it.style = base | 0x3;
      if (OptComma()) {
        it.cx = uint16_t(Word16("width"));
        Comma();
        it.cy = uint16_t(Word16("height"));
        if (OptComma()) it.style = Style(base | 0x3);
        if (OptComma()) it.exStyle = Style(0);
      }
      return it;
    }
    for (const Kind& kind : kinds) {
      if (k != kind.word) continue;
      it.cls = kind.cls;
      if (kind.hasText) {
        ControlText(it);
        Comma();
      }
      it.id = uint16_t(Word16("control id"));
      Comma();
      Geometry(it);
      it.style = base | kind.style;
      if (OptComma()) {
        if (it.cls == "COMBOBOX") {
          // A given combo type replaces the default simple one (CBS_DROPDOWN
          // would otherwise become a drop-down list).
          it.style = Style(base | 0x00010000);
          if ((it.style & 0x3) == 0) it.style |= 0x1;
        } else {
          it.style = Style(base | kind.style);
        }
      }
      if (OptComma()) it.exStyle = Style(0);
      if (ex && OptComma()) it.helpId = uint32_t(Value());
      return it;
    }
    Fail(kw.loc, "unknown control statement '" + kw.text + "'");
  }

  void ControlText(Item& it) {
    const Token& t = s_.Peek();
    if (t.kind == Tok::String) {
      it.text = s_.Next().text;
      return;
    }
    Token raw = s_.PeekRaw();
    s_.Next();
    Name n = ResName(raw);
    if (n.id) it.textId = n.id;
    else it.text = n.text;
  }

  void Geometry(Item& it) {
    it.x = uint16_t(Word16("x"));
    Comma();
    it.y = uint16_t(Word16("y"));
    Comma();
    it.cx = uint16_t(Word16("width"));
    Comma();
    it.cy = uint16_t(Word16("height"));
  }

  // Menu flags of the 16-bit template.
  enum : uint16_t { kGrayed = 0x1, kInactive = 0x2, kChecked = 0x8, kPopup = 0x10, kBarBreak = 0x20,
                    kBreak = 0x40, kEnd = 0x80, kHelp = 0x4000 };

  uint16_t MenuOptions() {
    uint16_t f = 0;
    for (;;) {
      OptComma();
      if (s_.IsWord("GRAYED")) f |= kGrayed;
      else if (s_.IsWord("INACTIVE")) f |= kInactive;
      else if (s_.IsWord("CHECKED")) f |= kChecked;
      else if (s_.IsWord("MENUBARBREAK")) f |= kBarBreak;
      else if (s_.IsWord("MENUBREAK")) f |= kBreak;
      else if (s_.IsWord("HELP")) f |= kHelp;
      else return f;
      s_.Next();
    }
  }

  void MenuItems(std::vector<uint8_t>& d, const Loc& at) {
    Begin();
    std::vector<size_t> flagPos;
    bool any = false;
    while (!AtEndBlock()) {
      any = true;
      if (s_.IsWord("POPUP")) {
        s_.Next();
        std::string text = String("the menu text");
        uint16_t f = uint16_t(MenuOptions() | kPopup);
        flagPos.push_back(d.size());
        Put16(d, f);
        PutStr(d, text);
        MenuItems(d, at);
      } else if (s_.IsWord("MENUITEM")) {
        s_.Next();
        if (s_.IsWord("SEPARATOR")) {
          s_.Next();
          flagPos.push_back(d.size());
          Put16(d, 0);
          Put16(d, 0);
          PutStr(d, "");
          continue;
        }
        std::string text = String("the menu text");
        Comma();
        Loc idAt = s_.Where();
        long long id = Value();
        if (id < 0 || id > 65535) Fail(idAt, "menu id out of range");
        uint16_t f = MenuOptions();
        flagPos.push_back(d.size());
        Put16(d, f);
        Put16(d, uint32_t(id));
        PutStr(d, text);
      } else {
        Fail(s_.Where(), "expected POPUP, MENUITEM or END" + Found());
      }
    }
    if (!any) {
      // An empty popup still needs an item to end its level.
      flagPos.push_back(d.size());
      Put16(d, 0);
      Put16(d, 0);
      PutStr(d, "");
    }
    uint16_t last = uint16_t(d[flagPos.back()] | d[flagPos.back() + 1] << 8) | kEnd;
    d[flagPos.back()] = uint8_t(last);
    d[flagPos.back() + 1] = uint8_t(last >> 8);
  }

  void Menu(const Name& name, const Loc& loc) {
    std::vector<uint8_t> d;
    Put16(d, 0);  // version
    Put16(d, 0);  // header size
    MenuItems(d, loc);
    Add(4, name, std::move(d), loc);
  }

  void Accelerators(const Name& name, const Loc& loc) {
    std::vector<uint8_t> d;
    Begin();
    std::vector<size_t> starts;
    while (!AtEndBlock()) {
      Loc at = s_.Where();
      long long key;
      bool fromString = false;
      if (s_.Peek().kind == Tok::String) {
        std::string t = s_.Next().text;
        fromString = true;
        if (t.size() == 2 && t[0] == '^') {
          char c = char(std::toupper((unsigned char)t[1]));
          if (c < '@' || c > '_') Fail(at, "bad control character \"" + t + "\"");
          key = c - '@';
        } else if (t.size() == 1) {
          key = (unsigned char)t[0];
        } else {
          Fail(at, "an accelerator key is one character or ^ and a letter");
        }
      } else {
        key = Value();
      }
      Comma();
      Loc idAt = s_.Where();
      long long cmd = Value();
      if (cmd < 0 || cmd > 65535) Fail(idAt, "command id out of range");
      uint8_t flags = 0;
      bool ascii = false;
      while (OptComma() || s_.Peek().kind == Tok::Word) {
        if (s_.IsWord("VIRTKEY")) flags |= 0x01;
        else if (s_.IsWord("ASCII")) ascii = true;
        else if (s_.IsWord("NOINVERT")) flags |= 0x02;
        else if (s_.IsWord("SHIFT")) flags |= 0x04;
        else if (s_.IsWord("CONTROL")) flags |= 0x08;
        else if (s_.IsWord("ALT")) flags |= 0x10;
        else break;
        s_.Next();
      }
      if (ascii && (flags & 0x01)) Fail(at, "an accelerator is ASCII or VIRTKEY, not both");
      if (!(flags & 0x01) && (flags & (0x04 | 0x08)) && !fromString)
        Fail(at, "SHIFT and CONTROL need VIRTKEY");
      if ((flags & 0x01) && fromString && key >= 'a' && key <= 'z') key -= 32;  // virtual keys are capitals
      if (key < 0 || key > 65535) Fail(at, "accelerator key out of range");
      starts.push_back(d.size());
      d.push_back(flags);
      Put16(d, uint32_t(key));
      Put16(d, uint32_t(cmd));
    }
    if (starts.empty()) Fail(loc, "an accelerator table needs at least one entry");
    d[starts.back()] |= 0x80;
    Add(9, name, std::move(d), loc);
  }
};

// ---- Output -----------------------------------------------------------------------------

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

void Emit(std::ostream& o, const std::string& script, const Parser& p) {
  std::vector<Resource> all = p.resources;
  // Strings in blocks of sixteen, block n holding ids 16(n-1)..16n-1: each
  // a length word and its bytes.
  std::map<uint16_t, std::vector<const std::string*>> blocks;
  for (auto& [id, s] : p.strings) {
    auto& b = blocks[uint16_t(id / 16 + 1)];
    if (b.empty()) b.assign(16, nullptr);
    b[id % 16] = &s.first;
  }
  for (auto& [block, list] : blocks) {
    Resource r;
    r.type.id = 6;
    r.name.id = block;
    for (const std::string* s : list) {
      Put16(r.data, s ? uint32_t(s->size()) : 0);
      if (s) r.data.insert(r.data.end(), s->begin(), s->end());
    }
    all.push_back(std::move(r));
  }
  // One table holds every resource: a header ("PQRCTAB1", total size,
  // count, two reserved words), 20-byte entries {type id, name id, type
  // text, name text, data offset, data size} and then the texts and data,
  // each at a multiple of 4.  It lies in a section of its own, ".pqrc", so
  // that a reader finds a module's resources in its file without loading it.
  std::vector<uint8_t> table(24 + 20 * all.size(), 0);
  auto align4 = [&] {
    while (table.size() % 4) table.push_back(0);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) table[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  auto put16 = [&](size_t at, uint32_t v) {
    table[at] = uint8_t(v);
    table[at + 1] = uint8_t(v >> 8);
  };
  auto text = [&](const std::string& t) {
    align4();
    size_t at = table.size();
    table.insert(table.end(), t.begin(), t.end());
    table.push_back(0);
    return at;
  };
  std::vector<size_t> dataAt(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const Resource& r = all[i];
    const size_t e = 24 + 20 * i;
    put16(e, r.type.id);
    put16(e + 2, r.name.id);
    put32(e + 4, r.type.id ? 0 : uint32_t(text(r.type.text)));
    put32(e + 8, r.name.id ? 0 : uint32_t(text(r.name.text)));
    align4();
    dataAt[i] = table.size();
    table.insert(table.end(), r.data.begin(), r.data.end());
    put32(e + 12, uint32_t(dataAt[i]));
    put32(e + 16, uint32_t(r.data.size()));
  }
  align4();
  const char magic[] = "PQRCTAB1";
  for (int k = 0; k < 8; ++k) table[size_t(k)] = uint8_t(magic[k]);
  put32(8, uint32_t(table.size()));
  put32(12, uint32_t(all.size()));
  o << "// Made by pqrc from " << fs::path(script).filename().string() << "; do not edit.\n";
  o << "#include \"windows.h\"\n\nnamespace {\n";
  o << "alignas(8) __attribute__((section(\".pqrc\"), used)) const unsigned char pqrc_table[] = {";
  for (size_t k = 0; k < table.size(); ++k) {
    if (k % 24 == 0) o << "\n ";
    o << ' ' << unsigned(table[k]) << ',';
  }
  o << "\n};\n";
  o << "const PelquinResourceItem pqrc_items[] = {\n";
  for (size_t i = 0; i < all.size(); ++i) {
    const Resource& r = all[i];
    o << "  {" << r.type.id << ", " << (r.type.id ? "nullptr" : CString(r.type.text)) << ", " << r.name.id << ", "
      << (r.name.id ? "nullptr" : CString(r.name.text)) << ", pqrc_table + " << dataAt[i] << ", " << r.data.size()
      << "},\n";
  }
  if (all.empty()) o << "  {0, nullptr, 0, nullptr, nullptr, 0},\n";
  o << "};\n";
  o << "struct PqrcRegistration {\n"
       "  PqrcRegistration() { PelquinRegisterResources(pqrc_items, "
    << all.size()
    << "); }\n"
       "  ~PqrcRegistration() { PelquinUnregisterResources(pqrc_items); }\n"
       "} pqrc_registration;\n"
       "}  // namespace\n";
}

int Usage() {
  std::fprintf(stderr, "usage: pqrc [-I dir]... [-D name[=value]]... [-d depfile] -o out.cpp script.rc\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includes;
  std::vector<std::pair<std::string, std::string>> defines;
  std::string out, script, depfile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (a.size() > flag.size()) return a.substr(flag.size());
      if (i + 1 >= argc) {
        std::exit(Usage());
      }
      return argv[++i];
    };
    if (a.rfind("-I", 0) == 0) includes.push_back(value("-I"));
    else if (a.rfind("-D", 0) == 0) {
      std::string d = value("-D");
      size_t eq = d.find('=');
      defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
    } else if (a == "-o") {
      if (i + 1 >= argc) return Usage();
      out = argv[++i];
    } else if (a == "-d") {
      if (i + 1 >= argc) return Usage();
      depfile = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      if (!script.empty()) return Usage();
      script = a;
    }
  }
  if (script.empty() || out.empty()) return Usage();
  try {
    Preprocessor pp;
    pp.includeDirs = includes;
    pp.macros["RC_INVOKED"] = Macro{{}, false, Loc{"<command line>", 0}};
    pp.macros["PELQUIN"] = Macro{{}, false, Loc{"<command line>", 0}};
    for (auto& [n, v] : defines) {
      std::vector<Token> toks;
      Tokenize(v, Loc{"<command line>", 0}, &toks);
      pp.macros[n] = Macro{toks, false, Loc{"<command line>", 0}};
    }
    std::vector<Token> toks;
    pp.Run(script, Loc{script, 0}, &toks);
    Stream s(std::move(toks), pp);
    Parser p(s, pp, fs::path(script).parent_path().string());
    p.Run();
    std::ostringstream text;
    Emit(text, script, p);
    // Written only when it changed, so an unchanged script rebuilds nothing.
    std::string old;
    {
      std::ifstream f(out, std::ios::binary);
      if (f) {
        std::stringstream ss;
        ss << f.rdbuf();
        old = ss.str();
      }
    }
    if (old != text.str()) {
      std::string tmp = out + ".tmp";
      {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text.str();
        if (!f) {
          std::fprintf(stderr, "pqrc: cannot write %s\n", out.c_str());
          return 1;
        }
      }
      fs::rename(tmp, out);
    }
    if (!depfile.empty()) {
      std::ofstream d(depfile, std::ios::binary | std::ios::trunc);
      d << out << ":";
      auto esc = [](const std::string& s) {
        std::string r;
        for (char c : s) {
          if (c == ' ') r += '\\';
          r += c;
        }
        return r;
      };
      for (auto& f : pp.deps) d << " \\\n  " << esc(f);
      for (auto& f : p.files) d << " \\\n  " << esc(f);
      d << "\n";
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s:%d: error: %s\n", f.loc.file.c_str(), f.loc.line, f.message.c_str());
    return 1;
  } catch (const std::exception& e) {  // the system refused something (a file, memory)
    std::fprintf(stderr, "%s:0: error: %s\n", script.c_str(), e.what());
    return 1;
  }
  return 0;
}
