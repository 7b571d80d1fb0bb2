// Connection and terminal settings of the data terminal.
//
// CQTERMCONFIG is the 408-byte terminal configuration record, read from the
// terminal configuration file (short-string item 50 in the suite folder),
// one INI section per configuration.  CQTERMSETTINGS is the 4338-byte
// connection record, kept in a connection file (*.pqc) of the suite folder.
// Both are exchanged whole at fixed offsets; values read from the files are
// checked where they are read: a number outside its range takes the nearer
// end, anything else bad its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace termcfg {
constexpr size_t Size = 408;
constexpr size_t PathAt = 0, PathSize = 260;
constexpr size_t PositionAt = 260;
constexpr size_t NameAt = 262, NameSize = 80;
constexpr size_t TypeAt = 342, AutoFontAt = 344, DestructiveBackSpaceAt = 346, LineWrapAt = 348,
                 BackWrapAt = 350, CRLFInAt = 352, CRLFOutAt = 354, LocalEchoAt = 356, StripHighBitAt = 358,
                 BlinkRateAt = 360, CursorWidthAt = 362, TextColorOutAt = 364, TextColorInAt = 366,
                 BackGroundColorAt = 368;
constexpr size_t FontNameAt = 370, FontNameSize = 32;
constexpr size_t FontSizeAt = 402, RowsAt = 404, ColsAt = 406;
constexpr int MaxCols = 132, MinCols = 20, MaxRows = 50, MinRows = 10;
}  // namespace termcfg

class CQTERMCONFIG {
 public:
  // The file path from the profile, name "Default", every field its default.
  CQTERMCONFIG();
  // Reads the section named at +262; missing or bad keys take their
  // defaults, sizes and colours out of range the nearer end.  1.
  int LOAD();
  // Writes the section and lists the name in "Config".  1 when written, 0
  // when a write failed.
  int SAVE();

  unsigned char* RECORD() { return rec_; }
  const unsigned char* RECORD() const { return rec_; }
  int Get(size_t at) const;
  void Set(size_t at, int value);
  std::string Name() const;
  void SetName(const char* name);
  std::string Path() const;
  void SetPath(const char* path);
  std::string FontName() const;

  int Type() const { return Get(termcfg::TypeAt); }
  int Rows() const { return Get(termcfg::RowsAt); }
  int Cols() const { return Get(termcfg::ColsAt); }

 private:
  void Defaults();
  unsigned char rec_[termcfg::Size];
};

namespace termset {
constexpr size_t Size = 4338;
constexpr size_t PathAt = 0, PathSize = 260;
constexpr size_t StepsAt = 260, StepSize = 260, StepCount = 10, StepTextAt = 2, StepTextSize = 256,
                 StepSecondsAt = 258;
constexpr size_t NameAt = 2860, NameSize = 41;
constexpr size_t ScriptAt = 2901, ScriptSize = 261;
constexpr size_t StatusAt = 3162, StatusSize = 34;
constexpr size_t ConnectedAt = 3162, ConnectTimeAt = 3164, SecondsAt = 3168;
constexpr size_t SpeedAt = 3172, DataBitsAt = 3176, StopBitsAt = 3177;
constexpr size_t ParityAt = 3178, ParitySize = 10;
constexpr size_t FlowAt = 3188, TermTypeAt = 3190, ZmodemSeenAt = 3192, LastResultAt = 3194;
constexpr size_t ProtocolAt = 3196;
constexpr size_t ConfigAt = 3198, ConfigSize = 81;
constexpr size_t NumberAt = 3279, NumberSize = 81;
constexpr size_t DialMethodAt = 3360;
constexpr size_t UserAt = 3361, UserSize = 81;
constexpr size_t PasswordAt = 3442, PasswordSize = 337;
constexpr size_t InitAt = 3779, InitSize = 81;
constexpr size_t V42bisAt = 3860, ProtocolTypeAt = 3862, Mnp5At = 3864, InactivityAt = 3866;
constexpr size_t IconAt = 3868, IconSize = 260;
constexpr size_t IconIndexAt = 4128;
constexpr size_t RunScriptAt = 4132;
constexpr size_t KeysAt = 4134, KeySize = 20, KeyCount = 10;
constexpr size_t AutoDialAt = 4336;
}  // namespace termset

// A programmable command key: label, kind (0 none, 1 menu command, 2 send
// text, 3 run script, 4 run program, 5 connection), parameter, text.
struct CQCOMMANDKEY {
  std::string label;
  int kind = 0;
  int command = 0;
  std::string text;
};

class CQTERMSETTINGS {
 public:
  // fileName: a file of the suite folder (its file-name part is taken), an
  // absolute path (kept; see FROMOUTSIDE), or null/"" for none.
  explicit CQTERMSETTINGS(const char* fileName = nullptr);
  // Reads the file into the record; with no file (or none on disk), the
  // defaults.  1 when the file was read, 0 when the defaults stand.
  int LOAD(int flag = 1);
  // Writes the record to the file named at offset 0.  1 when written.
  int SAVE(int flag = 0);
  // Non-zero while connection n (from 0) exists; its file name into name
  // (260 bytes).  The connection files of the suite folder, by name.
  int GETSETTINGS(int n, char* name);

  unsigned char* RECORD() { return rec_; }
  const unsigned char* RECORD() const { return rec_; }
  int Get16(size_t at) const;
  void Set16(size_t at, int value);
  long Get32(size_t at) const;
  void Set32(size_t at, long value);
  std::string Text(size_t at, size_t size) const;
  bool SetText(size_t at, size_t size, const char* text);
  std::string Path() const { return Text(termset::PathAt, termset::PathSize); }
  std::string Name() const { return Text(termset::NameAt, termset::NameSize); }
  // True when the file lies outside the suite folder.
  bool FROMOUTSIDE() const;

  // The Alt+Shift command keys of the connection (the record's 20-byte
  // entries cannot hold their texts, so they are kept beside it).
  CQCOMMANDKEY keys[termset::KeyCount];
  // The user confirmed the login of this connection once (the record's
  // field 4132 decides whether its script runs, so this is kept beside it).
  int loginConfirmed = 0;

 private:
  void Defaults();
  unsigned char rec_[termset::Size];
};

// The terminal configuration file's full path.
std::string TermConfigPath();
