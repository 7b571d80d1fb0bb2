// The folder file on any input: the tree is walked from "Folders" as the log
// manager walks it and every folder read whole; now and then a folder is
// written and read again (what was written reads back), a child added and
// removed, and the default folders made where they are missing.
#include "folderbase.h"
#include "scratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string FolderFile() {
  static const std::string path = [] {
    const std::string home = fuzzscratch::Folder() + "/home";
    setenv("PELQUIN_HOME", home.c_str(), 1);
    setenv("PELQUIN_SESSION", (fuzzscratch::Folder() + "/session").c_str(), 1);
    CFolderBase probe;
    return std::string(probe.GetPath());
  }();
  return path;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// What Write stores must come back from Read.
void WriteReadsBack(CFolderBase& f) {
  f.Write();
  CFolderBase back;
  std::strcpy(back.path, f.path);
  back.SetName(f.GetName());
  back.Read(1);
  const int16_t a[] = {f.expanded, f.opened, f.permanent, f.canMove, f.canCopyTo, f.canDeleteFrom, f.canRename,
                       f.compressed, f.canCompress, f.mailbox, f.sortOn, f.deleteAfter, f.deleteDays,
                       f.moveAfter, f.moveNumber, f.copyAfter, f.copyNumber};
  const int16_t b[] = {back.expanded, back.opened, back.permanent, back.canMove, back.canCopyTo,
                       back.canDeleteFrom, back.canRename, back.compressed, back.canCompress, back.mailbox,
                       back.sortOn, back.deleteAfter, back.deleteDays, back.moveAfter, back.moveNumber,
                       back.copyAfter, back.copyNumber};
  Check(std::memcmp(a, b, sizeof a) == 0);
  Check(std::memcmp(f.fieldMap, back.fieldMap, sizeof f.fieldMap) == 0);
  for (int i = 0; i < FOLDER_COLUMNS; ++i) {
    Check(std::strcmp(f.columns[i].name, back.columns[i].name) == 0);
    Check(f.columns[i].width == back.columns[i].width);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FolderFile();
  if (file.empty()) return 0;
  fuzzscratch::WriteInput(file, data, size);
  // The tree as the log manager walks it: breadth first from the root,
  // a folder met twice (a loop in the file) taken once.
  std::vector<std::string> names = {FOLDER_ROOTSECTION};
  std::set<std::string> seen = {"folders"};
  for (size_t i = 0; i < names.size() && i < 16; ++i) {
    CFolderBase f;
    f.SetName(names[i].c_str());
    f.Read(1);
    f.ReadMailboxFlag();
    char child[FOLDER_CHILDNAMESIZE];
    for (int n = 0; f.GetChild(n, child) == FOLDER_OK; ++n) {
      Check(std::strlen(child) < FOLDER_CHILDNAMESIZE);
      CFolderBase named;  // the section the link names, as SetName makes it
      named.SetName(child);
      std::string key(named.GetName());
      for (char& c : key) c = char(tolower((unsigned char)c));
      if (seen.insert(key).second) names.push_back(named.GetName());
    }
    f.CompactFields();
  }
  // Each key written is a file replaced: the writes only for some inputs.
  if (size < 2 || data[size - 1] % 16 != 0) return 0;
  {
    CFolderBase f;
    f.SetName(names.back().c_str());
    f.Read(1);
    WriteReadsBack(f);
  }
  // A new child of the last folder met, found, then removed.
  CFolderBase added;
  added.SetTitle(size > 1 ? "New Folder" : "");
  if (added.AddChild(names.back().c_str()) == FOLDER_OK) {
    Check(added.HasChild(names.back().c_str()));
    Check(added.RemoveChild(names.back().c_str()) == FOLDER_OK);
  }
  EnsureDefaultFolders();
  return 0;
}
