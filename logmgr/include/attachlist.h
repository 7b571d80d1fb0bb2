// The documents of an item in an owner-drawn list: a kind bitmap, the icon
// of the program that opens each (or a small picture of a fax's first page
// while previews are on) and the path; opening one takes it out of its zip
// archive first and puts it back once the program that showed it has ended.
#pragma once

#include "afxwin.h"
#include "kxcmmn1.h"
#include "kxdbf1.h"

#include <memory>
#include <string>
#include <vector>

// One document of an item: where it is, and the archive that keeps it.
struct AttachItem {
  std::string path;
  int kind = 0;
  bool inZip = false;
  std::string zip;
  bool image = false;  // a fax or TIFF page by its name (".TIF", ".PQX", exact case)
};

bool IsImagePath(const std::string& path);

// Opens a document with the program its kind is associated with; a document
// kept in its archive is taken out first and put back once the program that
// showed it has ended (a watch ticking every second, kept by the program,
// not by a list, so it outlives the list that opened it).  While the program
// of the last opening runs, nothing else opens.  The watch waits while a zip
// call is running.
void OpenAttachment(HWND owner, const AttachItem& item);
// Whether the program of the last opening still runs.
bool AttachmentProgramRunning();

constexpr int ATTACH_ITEMHEIGHT = 36, ATTACH_PREVIEWHEIGHT = 96;
constexpr int ATTACH_EXTENTMARGIN = 68;
constexpr int IDI_ATTACH_DOCUMENT = 400, IDI_ATTACH_ZIPPED = 401;

class CAttachList : public CListBox {
  DECLARE_DYNAMIC(CAttachList)
 public:
  CAttachList();
  ~CAttachList() override;
  // Takes over a dialog's list box (created owner-drawn, without strings).
  BOOL Bind(UINT id, CWnd* parent);
  void AddItem(const char* path, int kind, int inZip, const char* zip);
  void AddFromList(const char* listFile);
  // An item's fax file (of the kind given) and the entries of its list.
  void AddRecord(const LOGRECORDFRAME& record, int faxKind);
  void Clear();
  void OpenSelected(CWnd* owner);
  int ItemCount() const { return added; }
  // The item of a list entry, by its index in the list box.
  const AttachItem* ItemAt(int index) const;
  long Widest() const { return widest; }
  // Numeric item 55: an image item shows its first page.
  static bool PreviewsOn();

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

 protected:
  // The item data is the item's slot (from 1): item data is 32 bits wide.
  const AttachItem* ItemOfData(DWORD data) const;
  void Widen(const AttachItem& item);
  long widest = 0;
  WORD showKinds = 1;
  CQPQA list;
  std::vector<std::unique_ptr<AttachItem>> items;
  WORD added = 0;
};

// The kind of a record's fax file in the lists, by record type; 0: not listed.
int FaxFileKind(uint16_t recordType);
