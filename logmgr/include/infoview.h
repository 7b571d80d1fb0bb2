// The details pane: the fields of the item selected in the item pane, its
// type and status icons, and its documents with Open and Preview.
#pragma once

#include "afxwin.h"
#include "attachlist.h"
#include "kxdbf1.h"
#include "lookfeeldlg.h"

#include <string>
#include <vector>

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
  std::vector<std::string> Documents() const;
  CAttachList& Attachments() { return attachments; }
  void DrawStatusBitmap(int area, const char* name, int x, int y, BOOL clear);
  // The icons last drawn in the status area, with their x positions.
  const std::vector<std::pair<std::string, int>>& StatusIcons() const { return statusIcons; }

  afx_msg void OnOpenDocument();
  afx_msg void OnPreviewToggle();
  afx_msg void OnPaint();

 protected:
  void FillDocuments(bool everyFaxFile);
  LOGRECORDFRAME record{};
  bool hasRecord = false;
  HFONT font = nullptr;
  CAttachList attachments;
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
  std::vector<std::string> Documents() const;
  CAttachList& Attachments() { return attachments; }

 protected:
  void Fill(bool everyFaxFile);
  LOGRECORDFRAME record;
  CAttachList attachments;
  DECLARE_MESSAGE_MAP()
};
