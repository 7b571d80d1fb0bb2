// The folder store.  Values of several parts are split at blanks; every
// text is copied bounded into its field.
#include "folderbase.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "windows.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* kFlagKeys[] = {"expanded", "opened", "permanent", "canMove", "canCopyTo", "canDeleteFrom",
                           "canRename", "compressed", "canCompress", "mailbox"};

void Copy(char* to, size_t size, const char* from) {
  if (!size) return;
  size_t n = from ? strnlen(from, size - 1) : 0;
  if (n) std::memcpy(to, from, n);
  to[n] = 0;
}

bool Yes(const char* v) { return lstrcmpi(v, "yes") == 0; }
const char* YesNo(int flag) { return flag ? "yes" : "no"; }

// A section name holds no brackets and no control characters.
std::string SectionSafe(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c < 0x20 || c == '[' || c == ']' || c == 0x7F) continue;
    out += char(c);
  }
  return out;
}

// Keys of one section read together, from one state of the file; each
// value as ReadKey gives it in a buffer of 300.
class KeyReads {
 public:
  explicit KeyReads(const char* section) : section_(section) {}
  size_t Add(const char* key, const char* def) {
    keys_.push_back(key);
    defs_.push_back(def);
    return keys_.size() - 1;
  }
  void Run(const CFolderBase& folder) {
    values_.assign(keys_.size(), std::array<char, 300>{});
    if (!folder.GetPath()[0]) {
      for (size_t i = 0; i < keys_.size(); ++i) Copy(values_[i].data(), values_[i].size(), defs_[i].c_str());
      return;
    }
    std::vector<PelquinProfileRead> reads;
    for (size_t i = 0; i < keys_.size(); ++i)
      reads.push_back({section_, keys_[i].c_str(), defs_[i].c_str(), values_[i].data(), int(values_[i].size()), 0});
    PelquinGetPrivateProfileStrings(reads.data(), reads.size(), folder.GetPath());
  }
  const char* operator[](size_t i) const { return values_[i].data(); }

 private:
  const char* section_;
  std::vector<std::string> keys_, defs_;
  std::vector<std::array<char, 300>> values_;
};

std::string ChildKey(int i) { return "Child" + std::to_string(i); }

}  // namespace

CFolderBase::CFolderBase() {
  CQSETUPPROFILE profile;
  char base[256] = {}, file[260] = {};
  profile.GETPROFILE((ESETUPLONGSTRITEMS)0, base, sizeof base);
  profile.GETPROFILE((ESETUPLONGSTRITEMS)7, file, sizeof file);
  std::string joined = JOINPATH(base, file);
  // A path that does not fit is refused: the folder then reads defaults and
  // writes nothing.
  if (file[0] && joined.size() < sizeof path) Copy(path, sizeof path, joined.c_str());
  for (int i = 0; i < FOLDER_FIELDMAP; ++i) fieldMap[i] = int16_t(i);
}

void CFolderBase::SetName(const char* name) { Copy(section, sizeof section, SectionSafe(name ? name : "").c_str()); }
void CFolderBase::SetTitle(const char* text) { Copy(title, sizeof title, text); }

int CFolderBase::ReadKey(const char* sec, const char* key, const char* def, char* out, int size) const {
  if (!path[0]) {
    Copy(out, size_t(size), def);
    return int(std::strlen(out));
  }
  return GetPrivateProfileString(sec, key, def, out, size, path);
}

int CFolderBase::WriteKey(const char* sec, const char* key, const char* value) const {
  if (!path[0]) return 0;
  if (m_pending) {
    m_pending->insert(m_pending->end(), {sec ? sec : "", key ? key : "", value ? value : ""});
    return 1;
  }
  return WritePrivateProfileString(sec, key, value, path);
}

void CFolderBase::ParseValue(const char* value, char* name, int nameSize, int* number, char* text, int textSize) {
  const char* p = value ? value : "";
  auto skip = [&] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  skip();
  const char* start = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  if (name && nameSize > 0) {
    size_t n = std::min<size_t>(size_t(p - start), size_t(nameSize - 1));
    std::memcpy(name, start, n);
    name[n] = 0;
  }
  skip();
  start = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  if (number) *number = std::atoi(std::string(start, p).c_str());
  skip();
  // The folder name is the rest of the value: a name of several words stays whole.
  if (text && textSize > 0) {
    std::string rest(p);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    Copy(text, size_t(textSize), rest.c_str());
  }
}

int CFolderBase::Read(int all) {
  KeyReads r(section);
  const size_t typeAt = r.Add("type", "3"), titleAt = r.Add("title", "untitled");
  size_t flagAt = 0, fieldAt = 0, mapAt = 0, numberAt = 0, afterAt = 0;
  if (all) {
    flagAt = r.Add(kFlagKeys[0], "");
    for (int i = 1; i < 10; ++i) r.Add(kFlagKeys[i], "");
    fieldAt = r.Add("Field0", "");
    for (int i = 1; i < FOLDER_COLUMNS; ++i) r.Add(("Field" + std::to_string(i)).c_str(), "");
    mapAt = r.Add("fieldMap", "");
    numberAt = r.Add("sortOn", "0");
    r.Add("Height", "20");
    r.Add("rowButtonWidth", "20");
    r.Add("rowButtonHeight", "25");
    afterAt = r.Add("deleteAfter", "");
    r.Add("copyAfter", "");
    r.Add("moveAfter", "");
  }
  r.Run(*this);
  type = (uint8_t)std::atoi(r[typeAt]);
  Copy(title, sizeof title, r[titleAt]);
  if (!all) return 0;
  int16_t* flags[] = {&expanded, &opened, &permanent, &canMove, &canCopyTo, &canDeleteFrom,
                      &canRename, &compressed, &canCompress, &mailbox};
  for (int i = 0; i < 10; ++i) *flags[i] = Yes(r[flagAt + size_t(i)]) ? 1 : 0;
  for (int i = 0; i < FOLDER_COLUMNS; ++i) {
    int width = 0;
    char name[sizeof columns[i].name];
    ParseValue(r[fieldAt + size_t(i)], name, sizeof name, &width, nullptr, 0);
    if (!name[0]) {
      std::memset(&columns[i], 0, sizeof columns[i]);
      continue;
    }
    Copy(columns[i].name, sizeof columns[i].name, name);
    columns[i].width = int16_t(width);
  }
  if (const char* v = r[mapAt]; v[0]) {
    // A stored map replaces the identity whole; numbers it lacks are 0.
    const char* p = v;
    for (int i = 0; i < FOLDER_FIELDMAP; ++i) {
      char* end = nullptr;
      long n = std::strtol(p, &end, 10);
      fieldMap[i] = end == p ? 0 : int16_t(n);
      p = end;
    }
  } else {
    for (int i = 0; i < FOLDER_FIELDMAP; ++i) fieldMap[i] = int16_t(i);
  }
  int16_t* numbers[] = {&sortOn, &height, &rowButtonWidth, &rowButtonHeight};
  for (size_t i = 0; i < 4; ++i) *numbers[i] = int16_t(std::atoi(r[numberAt + i]));
  char word[8];
  int number = 0;
  ParseValue(r[afterAt], word, sizeof word, &number, nullptr, 0);
  deleteAfter = Yes(word);
  deleteDays = int16_t(number);
  copyFolder[0] = 0;
  ParseValue(r[afterAt + 1], word, sizeof word, &number, copyFolder, sizeof copyFolder);
  copyAfter = Yes(word);
  copyNumber = int16_t(number);
  moveFolder[0] = 0;
  ParseValue(r[afterAt + 2], word, sizeof word, &number, moveFolder, sizeof moveFolder);
  moveAfter = Yes(word);
  moveNumber = int16_t(number);
  return 0;
}

int CFolderBase::ReadMailboxFlag() {
  char v[16];
  ReadKey(section, "mailbox", "", v, sizeof v);
  mailbox = Yes(v);
  return mailbox ? 0 : 1;
}

int CFolderBase::Write() {
  if (m_pending || !path[0]) return WriteKeys();
  // Every key in one rewrite of the file: keys that do not change cost no
  // rewrite of their own.
  std::vector<std::string> pending;
  m_pending = &pending;
  WriteKeys();
  m_pending = nullptr;
  // A refused key refuses the whole rewrite: then key by key, as many as can be.
  if (!WritePending(pending)) WriteKeys();
  return 0;
}

bool CFolderBase::WritePending(const std::vector<std::string>& pending) const {
  std::vector<PelquinProfileWrite> writes;
  for (size_t i = 0; i + 2 < pending.size(); i += 3)
    writes.push_back({pending[i].c_str(), pending[i + 1].c_str(), pending[i + 2].c_str()});
  return PelquinWritePrivateProfileStrings(writes.data(), writes.size(), path) != FALSE;
}

int CFolderBase::WriteKeys() {
  char v[400];
  WriteKey(section, "title", title);
  const int16_t flags[] = {expanded, opened, permanent, canMove, canCopyTo, canDeleteFrom,
                           canRename, compressed, canCompress, mailbox};
  for (int i = 0; i < 10; ++i) WriteKey(section, kFlagKeys[i], YesNo(flags[i]));
  for (int i = 0; i < FOLDER_COLUMNS; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "field%d", i);
    std::string name = le::GetText(reinterpret_cast<const uint8_t*>(columns[i].name), 0, sizeof columns[i].name);
    if (name.empty())
      v[0] = 0;
    else
      std::snprintf(v, sizeof v, "%s %d", name.c_str(), columns[i].width);
    WriteKey(section, key, v);
  }
  std::string map;
  for (int i = 0; i < FOLDER_FIELDMAP; ++i) map += std::to_string(fieldMap[i]) + " ";
  WriteKey(section, "fieldMap", map.c_str());
  const struct {
    const char* key;
    int value;
  } numbers[] = {{"sortOn", sortOn}, {"height", height}, {"rowButtonWidth", rowButtonWidth},
                 {"rowButtonHeight", rowButtonHeight}};
  for (const auto& n : numbers) {
    std::snprintf(v, sizeof v, "%d", n.value);
    WriteKey(section, n.key, v);
  }
  std::snprintf(v, sizeof v, "%s %d", YesNo(deleteAfter), deleteDays);
  WriteKey(section, "deleteAfter", v);
  std::snprintf(v, sizeof v, "%s %d %s", YesNo(moveAfter), moveNumber, moveFolder);
  WriteKey(section, "moveAfter", v);
  std::snprintf(v, sizeof v, "%s %d %s", YesNo(copyAfter), copyNumber, copyFolder);
  WriteKey(section, "copyAfter", v);
  return 0;
}

int CFolderBase::AddChild(const char* parent) {
  char v[300];
  auto has = [&](const char* sec, const char* key) {
    ReadKey(sec, key, "\x01", v, sizeof v);
    return !(v[0] == '\x01' && v[1] == 0);
  };
  // A name is free when its section holds neither a type nor a title.
  auto taken = [&](const char* sec) { return has(sec, "type") || has(sec, "title"); };
  std::string base = SectionSafe(title);
  if (base.empty()) base = "Folder";
  // Find the free child slot first, so a full parent leaves no section behind.
  int slot = -1;
  const std::vector<std::string> slots = ChildSlots(parent);
  for (int i = 0; i < FOLDER_CHILDREN && slot < 0; ++i)
    if (slots[size_t(i)].empty()) slot = i;
  Copy(section, sizeof section, base.substr(0, 8).c_str());
  if (taken(section)) {
    bool found = false;
    for (int i = 0; i <= 998 && !found; ++i) {
      char name[FOLDER_SECTIONSIZE];
      std::snprintf(name, sizeof name, "%s%03d", base.substr(0, 5).c_str(), i);
      Copy(section, sizeof section, name);
      found = !taken(section);
    }
    if (!found) return FOLDER_TOOMANY;
  }
  if (slot < 0) return FOLDER_TOOMANY;
  char key[16];
  std::snprintf(key, sizeof key, "Child%d", slot);
  // A parent whose link cannot be written (a damaged file's folder with no
  // name of its own) takes no child: the folder would be lost at the next start.
  if (path[0] && !WriteKey(parent, key, section)) return FOLDER_INVALID;
  std::snprintf(v, sizeof v, "%d", type);
  WriteKey(section, "type", v);
  return FOLDER_OK;
}

int CFolderBase::AddChildAndWrite(const char* parent) {
  std::vector<std::string> pending;
  m_pending = &pending;
  int rc = AddChild(parent);
  if (rc == FOLDER_OK) rc = WriteKeys();
  m_pending = nullptr;
  if (rc != FOLDER_OK || !path[0]) return rc;
  return WritePending(pending) ? FOLDER_OK : FOLDER_INVALID;
}

std::vector<std::string> CFolderBase::ChildSlots(const char* sec) const {
  KeyReads r(sec);
  for (int i = 0; i < FOLDER_CHILDREN; ++i) r.Add(ChildKey(i).c_str(), "");
  r.Run(*this);
  std::vector<std::string> out;
  for (size_t i = 0; i < size_t(FOLDER_CHILDREN); ++i) out.emplace_back(r[i]);
  return out;
}

int CFolderBase::HasChild(const char* parent) const {
  for (const std::string& v : ChildSlots(parent))
    if (!v.empty() && lstrcmpi(v.c_str(), section) == 0) return 1;
  return 0;
}

int CFolderBase::RemoveChild(const char* parent) {
  if (permanent) return FOLDER_PERMANENT;
  const std::vector<std::string> slots = ChildSlots(parent);
  for (int i = 0; i < FOLDER_CHILDREN; ++i) {
    const std::string& v = slots[size_t(i)];
    if (!v.empty() && lstrcmpi(v.c_str(), section) == 0) {
      WriteKey(parent, ChildKey(i).c_str(), "");
      return FOLDER_OK;
    }
  }
  return FOLDER_INVALID;
}

std::vector<std::string> CFolderBase::GetChildren() const {
  std::vector<std::string> out;
  char name[FOLDER_CHILDNAMESIZE];
  for (const std::string& v : ChildSlots(section)) {
    if (v.empty()) continue;
    Copy(name, sizeof name, v.c_str());
    out.emplace_back(name);
  }
  return out;
}

int CFolderBase::GetChild(int n, char* buffer) const {
  const std::vector<std::string> children = GetChildren();
  if (n < 0 || size_t(n) >= children.size()) return FOLDER_INVALID;
  if (buffer) Copy(buffer, FOLDER_CHILDNAMESIZE, children[size_t(n)].c_str());
  return FOLDER_OK;
}

int CFolderBase::CompactFields() {
  FolderColumn kept[FOLDER_COLUMNS] = {};
  int count = 0;
  for (const FolderColumn& c : columns)
    if (c.name[0]) kept[count++] = c;
  std::memcpy(columns, kept, sizeof columns);
  return count;
}

void CFolderBase::SetColumns(const char* const* names, int count, int width) {
  std::memset(columns, 0, sizeof columns);
  for (int i = 0; i < count && i < FOLDER_COLUMNS; ++i) {
    Copy(columns[i].name, sizeof columns[i].name, names[i]);
    columns[i].width = int16_t(width);
  }
}
