// The mailbox and voice-board settings files.
#include "voiceboard.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kxcmmn1.h"
#include "kxstp1.h"

namespace {

// Section names in the two files. "Setup Options" does two jobs in the voice-board file: its
// "VoiceBoard" entry names the section of the board in use, and its other entries serve as
// defaults that the board's own section can override.
constexpr char kMailboxes[] = "Mailboxes";
constexpr char kSetupOptions[] = "Setup Options";
// Both limits are inclusive. A box number above this one becomes 0, while a pager delay above its
// limit is cut down to the limit.
constexpr int kMaxFlashBox = 10;
constexpr int kMaxPagerDelay = 180;

// Builds the path from GETPROFILESTR(0) and the file name. A failed MAKEPATH gives an empty
// string, which the read and write helpers below test before they touch a file.
std::string PathOf(const char* name) {
  char path[MAX_PATH] = "";
  if (!MAKEPATH(path, GETPROFILESTR(0), name)) return std::string();
  return path;
}

// A file that exists without any write permission is read-only, whoever
// runs the program: it is left as it is.
bool MayWrite(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  // A path that stat cannot find must pass, or the first write could never create the file.
  if (::stat(path.c_str(), &st) != 0) return true;  // made by the write
  // The mode bits are tested because an access check would let a privileged user through. Mode
  // 0444 is refused and 0644 accepted; a directory is refused whatever its mode.
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Answers 1 when written, and 0 when there is no path, the file is read-only or the profile call
// fails; callers cannot tell these apart.
int WriteIn(const char* name, LPCSTR section, LPCSTR key, LPCSTR text) {
  const std::string path = PathOf(name);
  if (!MayWrite(path)) return 0;
  return WritePrivateProfileString(section, key, text, path.c_str()) ? 1 : 0;
}

int ReadIn(const char* name, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::string path = PathOf(name);
  // Without a path the caller still gets its default, cut to fit with its terminator: "Mailbox" in
  // a buffer of 5 becomes "Mail" and the answer is 4.
  if (path.empty()) {
    lstrcpyn(buffer, def ? def : "", size);
    return int(std::strlen(buffer));
  }
  return GetPrivateProfileString(section, key, def ? def : "", buffer, size, path.c_str());
}

// The answer is unsigned, so a default of -1 comes back as 4294967295. Callers that care about the
// sign cast it back to int.
UINT IntIn(const char* name, LPCSTR section, LPCSTR key, int def) {
  const std::string path = PathOf(name);
  return path.empty() ? UINT(def) : GetPrivateProfileInt(section, key, def, path.c_str());
}

std::string Decimal(int number) { return std::to_string(number); }

// The board's section, "" when none is named.
std::string BoardSection() {
  // Room for 64 characters and the terminator; a longer name is cut. The name is read again at
  // each call, so a change of board takes effect without a restart.
  char name[65] = "";
  GetVoiceBoardFileString(kSetupOptions, "VoiceBoard", "", name, sizeof name);
  return name;
}

}  // namespace

// ---- The mailbox file ----------------------------------------------------------------
int WriteMailboxProfileString(LPCSTR section, LPCSTR key, LPCSTR text) {
  return WriteIn(MAILBOX_FILE_NAME, section, key, text);
}
int GetMailboxProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size) {
  return ReadIn(MAILBOX_FILE_NAME, section, key, def, buffer, size);
}
UINT GetMailboxProfileInt(LPCSTR section, LPCSTR key, int def) { return IntIn(MAILBOX_FILE_NAME, section, key, def); }
int WriteMailboxProfileInt(LPCSTR section, LPCSTR key, int number) {
  return WriteMailboxProfileString(section, key, Decimal(number).c_str());
}

UINT GetFaxOnDemandLimit() { return GetMailboxProfileInt(kMailboxes, "FaxOnDemandLimit", 10); }
UINT GetMessageLengthLimit() { return GetMailboxProfileInt(kMailboxes, "MessageLengthLimit", 60); }
UINT GetFlashMailEnabled() { return GetMailboxProfileInt(kMailboxes, "FlashMailEnabled", 0); }
int SetFlashMailEnabled(BOOL enabled) { return WriteMailboxProfileInt(kMailboxes, "FlashMailEnabled", enabled ? 1 : 0); }

// Reading can also write: a stored 11 or -1 is replaced by 0 in the file, and 0 is returned. The
// cast to int is what lets the lower bound catch negatives.
UINT GetFlashMailBox() {
  const int box = int(GetMailboxProfileInt(kMailboxes, "FlashMailBox", 0));
  if (box >= 0 && box <= kMaxFlashBox) return UINT(box);
  // The result is ignored on purpose of the answer: with a read-only file the caller still gets 0,
  // and the repair is tried again at the next read.
  WriteMailboxProfileInt(kMailboxes, "FlashMailBox", 0);
  return 0;
}
// A number out of range is stored as 0, not refused: 10 is written as 10, 11 as 0. The answer
// therefore tells only whether the write worked.
int SetFlashMailBox(int box) {
  return WriteMailboxProfileInt(kMailboxes, "FlashMailBox", box >= 0 && box <= kMaxFlashBox ? box : 0);
}

UINT GetVoiceMailDebug() { return GetMailboxProfileInt(kMailboxes, "VoiceMailDebug", 0); }
int SetVoiceMailDebug(int value) { return WriteMailboxProfileInt(kMailboxes, "VoiceMailDebug", value); }
UINT GetHandsetEndsTree() { return GetMailboxProfileInt(kMailboxes, "HandsetEndsTree", 1); }
UINT GetDialogFontSetting() { return GetMailboxProfileInt("Intl", "DialogFontSetting", 1); }

// ---- The voice-board file ------------------------------------------------------------
int GetVoiceBoardFileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size) {
  return ReadIn(VOICEBOARD_FILE_NAME, section, key, def, buffer, size);
}
int WriteVoiceBoardFileString(LPCSTR section, LPCSTR key, LPCSTR text) {
  return WriteIn(VOICEBOARD_FILE_NAME, section, key, text);
}
UINT GetVoiceBoardFileInt(LPCSTR section, LPCSTR key, int def) {
  return IntIn(VOICEBOARD_FILE_NAME, section, key, def);
}

int GetVoiceBoardString(LPCSTR key, LPCSTR def, LPSTR buffer, int size) {
  // Checked here as well as in ReadIn, because the branch for no board fills the buffer without
  // going through ReadIn.
  if (!buffer || size <= 0) return 0;
  const std::string board = BoardSection();
  if (board.empty()) {
    lstrcpyn(buffer, def ? def : "", size);
    return int(std::strlen(buffer));
  }
  return GetVoiceBoardFileString(board.c_str(), key, def, buffer, size);
}
// With no board named nothing is written and the answer is 0; the value does not fall back to
// "Setup Options".
int WriteVoiceBoardString(LPCSTR key, LPCSTR text) {
  const std::string board = BoardSection();
  return board.empty() ? 0 : WriteVoiceBoardFileString(board.c_str(), key, text);
}
int WriteVoiceBoardInt(LPCSTR key, int number) { return WriteVoiceBoardString(key, Decimal(number).c_str()); }
UINT GetVoiceBoardInt(LPCSTR key, int def) {
  const std::string board = BoardSection();
  return board.empty() ? UINT(def) : GetVoiceBoardFileInt(board.c_str(), key, def);
}

namespace {
// A board value: the default of "Setup Options" first, the board's own over it.
int BoardValue(LPCSTR key, int def) {
  // The inner read supplies the default of the outer one. For LocalPhoneRingCount, 8 under "Setup
  // Options" and 4 in the board's section give 4; without the board's entry the answer is 8, and
  // without either it is 15. With no board named the inner value is returned.
  return int(GetVoiceBoardInt(key, int(GetVoiceBoardFileInt(kSetupOptions, key, def))));
}
}  // namespace

UINT GetLocalPhoneRingAbility() { return UINT(BoardValue("LocalPhoneRingAbility", 0)); }
UINT GetLocalPhoneRingCount() { return UINT(BoardValue("LocalPhoneRingCount", 15)); }
UINT GetPagerDelay() {
  const int delay = BoardValue("PagerDelay", 0);
  // Clamped while still signed, so -5 gives 0 and not a huge unsigned number; 200 gives 180 and 45
  // stays 45.
  return UINT(delay < 0 ? 0 : delay > kMaxPagerDelay ? kMaxPagerDelay : delay);
}
