// The details pane: the fields of the item selected in the item pane, its
// type and status icons, and its documents with Open and Preview.
#pragma once

#include "afxwin.h"
#include "kxdbf1.h"
#include "lookfeeldlg.h"

#include <string>
#include <vector>

// An item's documents: its fax file (for the record types that show one, or
// always) and the entries of its attachment list.
std::vector<std::string> ItemDocuments(const LOGRECORDFRAME& record, bool everyFaxFile);
// Opens a document with the program its kind is associated with; a failure is said.
void OpenItemDocument(HWND owner, const std::string& path);

class CInfoView : public CFormView {
  DECLARE_DYNCREATE(CInfoView)
 public:
  CInfoView();
  ~CInfoView() override;
  void OnInitialUpdate() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Shows a copy of the record (the item pane's working record changes under it).
  BOOL ShowRecord(const LOGRECORDFRAME* record);
  void ShowDetails(BOOL texts);
  const LOGRECORDFRAME* GetRecord() const { return hasRecord ? &record : nullptr; }
  // The documents listed, in order.
  const std::vector<std::string>& Documents() const { return documents; }
  void DrawStatusBitmap(int area, const char* name, int x, int y, BOOL clear);
  // The icons last drawn in the status area, with their x positions.
  const std::vector<std::pair<std::string, int>>& StatusIcons() const { return statusIcons; }

  afx_msg void OnOpenDocument();
  afx_msg void OnPreviewToggle();
  afx_msg void OnPaint();

 protected:
  void FillDocuments(bool allFaxKinds);
  LOGRECORDFRAME record{};
  bool hasRecord = false;
  HFONT font = nullptr;
  std::vector<std::string> documents;
  std::vector<std::pair<std::string, int>> statusIcons;
  DECLARE_MESSAGE_MAP()
};

// Select Document: the item's documents to open; one alone opens at once.
class CSelectDocDlg : public CLookFeelDialog {
 public:
  CSelectDocDlg(CWnd* parent, const LOGRECORDFRAME& record);
  BOOL OnInitDialog() override;
  afx_msg void OnOpen();
  afx_msg void OnPreview();
  const std::vector<std::string>& Documents() const { return documents; }

 protected:
  void Fill(bool everyFaxFile);
  LOGRECORDFRAME record;
  std::vector<std::string> documents;
  DECLARE_MESSAGE_MAP()
};
