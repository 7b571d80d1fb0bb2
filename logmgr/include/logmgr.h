// The log manager: its application object, the relay window by which other
// programs reach it, the main frame with its three panes, and the item pane
// that lists the open folder's records in a grid.
#pragma once

#include "afxext.h"
#include "afxwin.h"
#include "folderbase.h"
#include "gridwrap.h"
#include "kxdbf1.h"
#include "kxdbf1_print.h"
#include "statusbars.h"
#include "tiptoolbar.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int LOG_FOLDERNAMESIZE = 42;  // 41 characters and the terminator
constexpr int LOG_ROWSIZE = 990;

class CItemView;
class CMainFrame;

// ---- Application ----------------------------------------------------------------------
class CLogApp : public CWinApp {
 public:
  CLogApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  // Scans "/f" or "-F" options; the last one's name is long-string item 33.
  void ParseCommandLine(const char* commandLine);
  // Command 1034: the folder a later start handed over (long-string item 33).
  afx_msg void OnClipFolder();
  afx_msg void OnAppAbout();
  void ShowMessage(UINT stringId);
  int AskQuestion(UINT stringId);
  int ReportFolderResult(int code);

  WORD handOver = 0;
  char folderName[LOG_FOLDERNAMESIZE] = {};

 protected:
  DECLARE_MESSAGE_MAP()
};

CLogApp* LogApp();
CMainFrame* LogFrame();
// Shows string `id` in a box of the log manager (style 0x30 notice, 0x24 question).
int LogMessageBox(UINT stringId, UINT style);

class CLogDoc : public CDocument {
  DECLARE_DYNCREATE(CLogDoc)
 public:
  CLogDoc() = default;
};

// The template's own view: it shows nothing, the frame's panes do.
class CLogView : public CView {
  DECLARE_DYNCREATE(CLogView)
 public:
  CLogView() = default;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override;
};

// A pane the frame keeps for the folder tree and the details until they are built.
class CLogEmptyPane : public CView {
  DECLARE_DYNCREATE(CLogEmptyPane)
 public:
  CLogEmptyPane() = default;
  void OnDraw(CDC*) override {}
};

// ---- Relay window ---------------------------------------------------------------------
class CLogRelayWnd : public CWnd {
 public:
  CLogRelayWnd();
  ~CLogRelayWnd() override;
  afx_msg LRESULT OnActivateRequest(WPARAM, LPARAM);
  afx_msg LRESULT OnOpenFolder(WPARAM, LPARAM);
  afx_msg LRESULT OnRefreshFolder(WPARAM, LPARAM);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  DECLARE_MESSAGE_MAP()
};

// ---- Main frame -----------------------------------------------------------------------
class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;
  BOOL DestroyWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

  void ShowStatusText(UINT stringId, int pane);
  void ShowStatusText(const char* text, int pane);
  void EnableToolButton(UINT commandId, BOOL enable);
  void ApplyViewFlags();
  CItemView* GetItemPane() const;
  CWnd* GetFolderPane() const;
  // The input focus to the folder pane, given once the frame is shown.
  void FocusFolderPane();
  CWnd* GetDetailsPane() const;
  CLogRelayWnd* GetRelay() { return relay.get(); }

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg LRESULT OnStatusPaneClick(WPARAM, LPARAM);
  afx_msg void OnToggleLarge();
  afx_msg void OnToggleDetails();
  afx_msg void OnToggleToolbar();
  afx_msg void OnToggleStatusBar();
  afx_msg void OnUpdateLarge(CCmdUI* pCmdUI);
  afx_msg void OnUpdateDetails(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolbar(CCmdUI* pCmdUI);
  afx_msg void OnUpdateStatusBar(CCmdUI* pCmdUI);
  afx_msg void OnUpdateHangup(CCmdUI* pCmdUI);
  afx_msg void OnUpdateMail(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSingleMailbox(CCmdUI* pCmdUI);
  afx_msg void OnUpdateMultiMailbox(CCmdUI* pCmdUI);
  afx_msg void OnUpdateLogo(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEnabled(CCmdUI* pCmdUI);
  afx_msg void OnContents();
  afx_msg void OnHelp();
  afx_msg void OnItemCommand(UINT id);
  afx_msg void OnNothing() {}

  std::unique_ptr<CLogRelayWnd> relay;
  WORD singleMailbox = 0;
  WORD remoteConnected = 0;
  CSplitterWnd outer;
  CSplitterWnd inner;
  CQExtStatusBar statusBar;
  CToolTipBar toolBar;
  WORD largeButtons = 0, details = 0, statusBarShown = 0, toolBarShown = 0;

 protected:
  HBITMAP logo = nullptr;  // loaded once, drawn at each idle update
  int toolBitmapLarge = -1;  // which button picture the toolbar holds (-1: none yet)
  DECLARE_MESSAGE_MAP()
};

// ---- Item pane ------------------------------------------------------------------------
class CItemGridBuffer : public CHGridBuffer {
 public:
  WORD GetRow(DWORD row, LPARAM values) override;
  WORD UpdateRow(DWORD, LPARAM) override { return 1; }
  WORD InsertRow(DWORD, LPARAM) override { return 0; }
  WORD DeleteRow(DWORD, LPARAM) override;
  WORD CommitRow(DWORD row, LPARAM values) override;
  WORD OnRequest6(DWORD, LPARAM) override { return 1; }
  CItemView* owner = nullptr;
};

// The row values: twenty fields back to back.
namespace itemrow {
constexpr size_t RecordNumberAt = 0, NumberAt = 4, NumberSize = 255, SizeAt = 259, SizeSize = 20;
constexpr size_t StationAt = 279, StationSize = 20, StatusAt = 299, StatusSize = 128, SubjectAt = 427,
                 SubjectSize = 80;
constexpr size_t TimeAt = 507, DateAt = 511, DurationAt = 517, TypeAt = 521, TypeSize = 40, ViaAt = 561,
                 ViaSize = 20;
constexpr size_t AttemptsAt = 581, AttemptsSize = 10, CompanyAt = 591, CompanySize = 40, KeyWordsAt = 631,
                 KeyWordsSize = 80;
constexpr size_t NameAt = 711, NameSize = 80, RateAt = 791, RateSize = 10, DialMethodAt = 801, LocationAt = 802,
                 LocationSize = 40;
constexpr size_t ResultAt = 842, ResultSize = 128, AmountSentAt = 970, AmountSentSize = 20;
// A text into its field: whole when it fits, filling the field without a
// terminator when it is exactly as long, cut otherwise.
void PutText(uint8_t* row, size_t at, size_t size, const std::string& text);
std::string GetText(const uint8_t* row, size_t at, size_t size);
}  // namespace itemrow

class CItemView : public CHGridView {
  DECLARE_DYNCREATE(CItemView)
 public:
  CItemView();
  ~CItemView() override;
  void OnInitialUpdate() override;
  LPCSTR GetGridWindowName() override { return "Grid1"; }

  void OpenFolder(CFolderBase* folder);
  // Opens a folder of the folder file by its name (case ignored); answers
  // FALSE when the file has no such folder.
  BOOL OpenFolderByName(const char* name);
  void ClearFolder();
  BOOL FillRow(long row, uint8_t* values);
  BOOL CommitRow(long row, uint8_t* values);
  void FormatRow(uint8_t* values, LOGRECORDFRAME* record);
  void ReadRowEdits(const uint8_t* values, LOGRECORDFRAME* record);
  void RefreshRow(long row, LOGRECORDFRAME* record, BOOL redraw);
  BOOL GetCurrentRecord(LOGRECORDFRAME* record);
  int StoreRecord(LOGRECORDFRAME* record);
  int OnRefreshFolder(int code);
  // Asked before the folder pane deletes a folder; asks the user as short
  // item 68 and the folder's records say.
  BOOL CanDeleteFolder(CFolderBase* folder);
  // The records of a deleted folder go, with their files as Delete does.
  void DeleteFolderRecords(const char* folder);
  // The send record of a log record that has a send key takes its name and number.
  void UpdateSendRecord(const LOGRECORDFRAME* record);
  CFolderBase* GetOpenFolder() const { return openFolder; }
  long GetRecordCount() const { return recordCount; }
  LOGINDEX GetSortIndex() const { return sortIndex; }
  const LOGRECORDFRAME& GetWorkingRecord() const { return record; }
  LOGDBF* GetTable() const { return table.get(); }

  afx_msg void SaveLayout();
  afx_msg void OnSortRequest();
  // Sorts by the column's field, as a header click does.
  void OnSortRequestFor(int column);
  afx_msg void OnSelChange();
  afx_msg void OnGridPopup();
  afx_msg void OnOpenItem();
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnPrintItems();
  afx_msg void OnMail();
  afx_msg void OnHold();
  afx_msg void OnMoveItems();
  afx_msg void OnCopyItems();
  void MoveItemsTo(const char* target);
  void ToChosenFolder(UINT statusId, void (CItemView::*action)(const char*));
  void OnArchiveTo(const char* target);
  void CopyItemsTo(const char* target);
  void EachSelectedRecordOutside(const std::string& folder, const std::function<void(LOGRECORDFRAME&)>& step);
  afx_msg void OnCompress();
  afx_msg void OnUncompress();
  // The record's documents and fax file into (out of) its zip archive; FALSE
  // when a step failed or was cancelled.
  BOOL CompressRecord(LOGRECORDFRAME* record, BOOL remove);
  BOOL UncompressRecord(LOGRECORDFRAME* record);
  afx_msg void OnSendNow();
  afx_msg void OnDeleteItems();
  // The record numbers of the rows the command acts on, taken before it acts;
  // with explicitOnly, none without a selection of rows.
  std::vector<int32_t> SelectedNumbers(bool explicitOnly);
  // True when a record other than `except` names the file (as fax file or list).
  bool FileStillNamed(const std::string& file, int32_t except);
  // A deleted record's list, zip and fax file, unless another record names them.
  void RemoveUnnamedFiles(const LOGRECORDFRAME& record);
  // Mails the item: its documents and fax file, its data as the text.
  void MailRecord(LOGRECORDFRAME* record);
  afx_msg void OnPrinterSetup();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Through the remote-host library; without it they do nothing.
  afx_msg void OnRemoteSync();
  afx_msg void OnRemoteRetrieve();
  afx_msg void OnRemoteHangup();
  // The rows the item commands act on: the selection, else every row.
  void SelectedRows(long* first, long* last) const;
  PRTLOGDBF* GetPrinter() const { return printer.get(); }

  // The sort index of a field in the open folder (0: it cannot be sorted).
  LOGINDEX SortIndexOf(int field) const;

 protected:
  CItemGridBuffer buffer;
  LOGINDEX sortIndex = LOGINDEX_RECORDNUMBER;
  std::unique_ptr<LOGDBF> table;
  LOGRECORDFRAME record{};
  uint8_t rowValues[LOG_ROWSIZE] = {};
  CFolderBase* openFolder = nullptr;
  std::unique_ptr<CFolderBase> ownFolder;  // the folder opened by name until the tree owns them
  WORD folderEntry = 0;
  char columnName[256] = {};
  long recordCount = 0;
  WORD opening = 0;
  LOGINDEX statusIndex = LOGINDEX_STATUS, timeIndex = LOGINDEX_DATETIMENEWEST, dateIndex = LOGINDEX_DATETIMENEWEST;
  std::string locationPath;
  std::unique_ptr<PRTLOGDBF> printer;
  char dialNames[15][81] = {};
  using HostRetrieveProc = int (*)(const char*);
  using HostCallProc = int (*)();
  HINSTANCE remoteLib = nullptr;
  HostRetrieveProc hostRetrieve = nullptr;
  HostCallProc hostSyncLog = nullptr, hostHangup = nullptr;
  DECLARE_MESSAGE_MAP()
};

// The icon texts of the pane: "\x01,NAME,INSTANCE".
std::string ItemIconText(const char* bitmapName);
