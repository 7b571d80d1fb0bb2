// The seven folders the log manager always has.
#include "folderbase.h"

#include "windows.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

struct Defaults {
  int type;
  const char* name;
  int16_t permanent, canMove, canCopyTo, canDeleteFrom, canRename, compressed, canCompress, mailbox, sortOn;
};

void Apply(CFolderBase* f, const Defaults& d) {
  f->SetType(d.type);
  f->SetTitle(d.name);
  f->SetName(d.name);
  f->permanent = d.permanent;
  f->canMove = d.canMove;
  f->canCopyTo = d.canCopyTo;
  f->canDeleteFrom = d.canDeleteFrom;
  f->canRename = d.canRename;
  f->compressed = d.compressed;
  f->canCompress = d.canCompress;
  f->mailbox = d.mailbox;
  f->sortOn = d.sortOn;
}

const char* const kInBox[] = {"Date", "Time", "Status", "Type", "StationID", "Size", "Result"};
const char* const kOutBox[] = {"Date", "Time", "Status", "Result", "AmountSent", "Size", "Type", "Name", "Number",
                               "Subject"};
const char* const kArchive[] = {"Date", "Time", "Status", "Type", "Name", "Number", "Subject", "StationID",
                                "KeyWords"};
const char* const kSent[] = {"Date", "Time", "Status", "Result", "Type", "Name", "Number", "Subject", "StationID",
                             "Size", "AmountSent", "KeyWords"};
const char* const kData[] = {"Date", "Time", "Status", "Result", "Type", "Name", "Number", "Duration",
                             "ConnectionRate", "KeyWords"};

#define COUNT(a) int(sizeof(a) / sizeof((a)[0]))

}  // namespace

CInBoxFolder::CInBoxFolder() {
  Apply(this, {1, "InBox", 1, 0, 0, 1, 0, 0, 0, 0, 0});
  SetColumns(kInBox, COUNT(kInBox));
  columns[6].width = 0;  // Result starts hidden by width
}

COutBoxFolder::COutBoxFolder() {
  Apply(this, {2, "OutBox", 1, 0, 0, 1, 0, 0, 0, 0, 0});
  SetColumns(kOutBox, COUNT(kOutBox));
}

CArchiveFolder::CArchiveFolder() {
  Apply(this, {3, "Archive", 0, 1, 1, 1, 0, 1, 0, 0, 3});
  SetColumns(kArchive, COUNT(kArchive));
}

CSentFolder::CSentFolder() {
  Apply(this, {4, "Sent", 1, 0, 0, 1, 0, 0, 0, 0, 0});
  SetColumns(kSent, COUNT(kSent));
}

CHostFolder::CHostFolder() {
  Apply(this, {5, "Host", 1, 0, 0, 1, 0, 0, 0, 0, 0});
  SetColumns(kArchive, COUNT(kArchive));
}

CDataFolder::CDataFolder() {
  Apply(this, {6, "Data", 1, 0, 0, 1, 0, 0, 0, 0, 0});
  SetColumns(kData, COUNT(kData));
}

CFindFolder::CFindFolder() {
  Apply(this, {7, "Find", 1, 0, 1, 1, 0, 0, 0, 0, 0});
  SetColumns(kData, COUNT(kData));
}

std::vector<std::unique_ptr<CFolderBase>> MakeDefaultFolders() {
  std::vector<std::unique_ptr<CFolderBase>> folders;
  folders.push_back(std::make_unique<CInBoxFolder>());
  folders.push_back(std::make_unique<COutBoxFolder>());
  folders.push_back(std::make_unique<CSentFolder>());
  folders.push_back(std::make_unique<CHostFolder>());
  folders.push_back(std::make_unique<CDataFolder>());
  folders.push_back(std::make_unique<CArchiveFolder>());
  folders.push_back(std::make_unique<CFindFolder>());
  return folders;
}

void EnsureDefaultFolders() {
  CFolderBase probe;
  // The root's links are read once, and again after each folder added.
  std::vector<std::string> links = probe.ChildSlots(FOLDER_ROOTSECTION);
  const auto linked = [&links](const char* name) {
    return std::any_of(links.begin(), links.end(),
                       [name](const std::string& l) { return !l.empty() && lstrcmpi(l.c_str(), name) == 0; });
  };
  // The usual case, every one there, needs no folder made to ask.
  static const char* const kNames[] = {"InBox", "OutBox", "Sent", "Host", "Data", "Archive", "Find"};
  if (std::all_of(std::begin(kNames), std::end(kNames), linked)) return;
  for (auto& d : MakeDefaultFolders()) {
    probe.SetName(d->GetName());
    if (linked(probe.GetName())) continue;
    // One rewrite per folder: a start cut short leaves whole folders only.
    d->AddChildAndWrite(FOLDER_ROOTSECTION);
    links = probe.ChildSlots(FOLDER_ROOTSECTION);
  }
}
