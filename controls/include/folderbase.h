// One mailbox folder of the log manager: its section in the folder INI file
// (long-string item 7 in the suite folder), read and written through the
// private-profile calls, and the links "Child%d" from its parent's section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum : int {
  FOLDER_OK = 0,
  FOLDER_INVALID = 100,     // no such child
  FOLDER_TOOMANY = 101,     // no free section name or child slot
  FOLDER_PERMANENT = 102,   // a permanent folder is not removed
  FOLDER_NOTEMPTY = 103,
};

constexpr int FOLDER_COLUMNS = 20;
constexpr int FOLDER_FIELDMAP = 21;
constexpr int FOLDER_CHILDREN = 32;
constexpr int FOLDER_PATHSIZE = 256;      // 255 characters
constexpr int FOLDER_SECTIONSIZE = 45;    // 44 characters
constexpr int FOLDER_TITLESIZE = 41;      // 40 characters
constexpr int FOLDER_MOVENAMESIZE = 42;   // 41 characters
constexpr int FOLDER_COPYNAMESIZE = 256;  // 255 characters
constexpr int FOLDER_CHILDNAMESIZE = 41;  // GetChild's buffer
#define FOLDER_ROOTSECTION "Folders"

struct FolderColumn {
  char name[20];
  int16_t width;
};

class CFolderBase {
 public:
  CFolderBase();
  virtual ~CFolderBase() {}
  CFolderBase(const CFolderBase&) = default;
  CFolderBase& operator=(const CFolderBase&) = default;

  virtual int Op1(long) { return 0; }
  virtual int Op2() { return 0; }
  virtual int Op3(long) { return 0; }
  virtual int Op4() { return 0; }
  virtual int Op5() { return 0; }
  virtual int Op6(short) { return 0; }

  // Type and title; with all, every other key too.  0.
  int Read(int all);
  // Only "mailbox": 0 when it is "yes".
  int ReadMailboxFlag();
  // Every key but type and the children, in one rewrite of the file.  0.
  int Write();
  int AddChild(const char* parent);
  // AddChild and Write in one rewrite of the file: the new folder is there
  // whole, with its link, or not at all.
  int AddChildAndWrite(const char* parent);
  int HasChild(const char* parent) const;
  int RemoveChild(const char* parent);
  // The n-th non-empty child of this folder (buffer of at least 41 bytes).
  int GetChild(int n, char* buffer) const;
  // Every non-empty child of this folder in order, each as GetChild gives it.
  std::vector<std::string> GetChildren() const;
  // The values of "Child0" ... of a section, empty where there is none.
  std::vector<std::string> ChildSlots(const char* sec) const;
  int CompactFields();
  // A value split at blanks: a word, a number and the rest of the value.
  static void ParseValue(const char* value, char* name, int nameSize, int* number, char* text, int textSize);
  int IsPermanent() const { return permanent; }
  int ReadKey(const char* section, const char* key, const char* def, char* out, int size) const;
  int WriteKey(const char* section, const char* key, const char* value) const;

  const char* GetPath() const { return path; }
  const char* GetName() const { return section; }
  void SetName(const char* name);
  const char* GetTitle() const { return title; }
  void SetTitle(const char* text);
  int GetType() const { return 0x1000 + type; }
  void SetType(int t) { type = (uint8_t)t; }

  int16_t permanent = 0, canMove = 0, canCopyTo = 0, canDeleteFrom = 0, compressed = 0, canRename = 0,
          canCompress = 0, mailbox = 0;
  uint8_t type = 0;
  char path[FOLDER_PATHSIZE] = {};
  char section[FOLDER_SECTIONSIZE] = {};
  char title[FOLDER_TITLESIZE] = {};
  int16_t expanded = 0, opened = 0;
  int16_t sortOn = 0, height = 20, rowButtonWidth = 50, rowButtonHeight = 25;
  FolderColumn columns[FOLDER_COLUMNS] = {};
  int16_t fieldMap[FOLDER_FIELDMAP] = {};
  int16_t deleteAfter = 0, deleteDays = 0;
  int16_t moveAfter = 0, moveNumber = 0;
  char moveFolder[FOLDER_MOVENAMESIZE] = {};
  int16_t copyAfter = 0, copyNumber = 0;
  char copyFolder[FOLDER_COPYNAMESIZE] = {};

 protected:
  void SetColumns(const char* const* names, int count, int width = 100);

 private:
  // Write's keys, each through WriteKey.  0.
  int WriteKeys();
  // Collected writes in one rewrite of the file; false when refused.
  bool WritePending(const std::vector<std::string>& pending) const;
  // While set, WriteKey collects section, key and value here instead of writing.
  std::vector<std::string>* m_pending = nullptr;
};

// The seven folders every folder file has.
class CInBoxFolder : public CFolderBase { public: CInBoxFolder(); };
class COutBoxFolder : public CFolderBase { public: COutBoxFolder(); };
class CArchiveFolder : public CFolderBase { public: CArchiveFolder(); };
class CSentFolder : public CFolderBase { public: CSentFolder(); };
class CHostFolder : public CFolderBase { public: CHostFolder(); };
class CDataFolder : public CFolderBase { public: CDataFolder(); };
class CFindFolder : public CFolderBase { public: CFindFolder(); };

// The seven, in the order they are added.
std::vector<std::unique_ptr<CFolderBase>> MakeDefaultFolders();
// Adds the default folders the file lacks under "Folders"; those present
// keep their settings.
void EnsureDefaultFolders();
