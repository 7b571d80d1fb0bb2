// The folder pane: an indented, expandable list of the mailbox folders
// (an owner-drawn list box whose items are nodes of a tree), built from the
// folder INI file, opening folders in the item pane.
#pragma once

#include "afxwin.h"
#include "folderbase.h"
#include "kxdbf1.h"
#include "lookfeeldlg.h"

#include <memory>

struct FindCriteria;

constexpr int TREE_MAXFOLDERS = 256;
constexpr int TREE_MAXLEVELS = 20;  // the root level included

struct FolderTreeNode {
  FolderTreeNode* parent = nullptr;
  FolderTreeNode* firstChild = nullptr;
  FolderTreeNode* nextSibling = nullptr;
  WORD closedBitmap = 0, openedBitmap = 0;
  const char* text = nullptr;
  WORD expanded = 0, opened = 0;
  WORD itemHeight = 0;
  WORD hasExpander = 0;
  WORD level = 0;
  RECT rect{};
  CFolderBase* folder = nullptr;
  int slot = -1;  // the node's place in its tree list: the list item's data
};

// Draws a bitmap with every pixel of the key colour left out.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key);

class CHierListBox : public CListBox {
  DECLARE_DYNAMIC(CHierListBox)
 public:
  CHierListBox();
  ~CHierListBox() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void InitNode(FolderTreeNode* node, FolderTreeNode* parent, WORD closed, WORD opened, WORD hasExpander,
                const char* text, WORD height, CFolderBase* folder);
  int AddNode(FolderTreeNode* node);
  int RemoveNode(FolderTreeNode* node);
  int Expand(FolderTreeNode* node, BOOL refresh);
  int Collapse(FolderTreeNode* node, BOOL refresh);
  void CollapseAll();
  int IndexOfNode(const FolderTreeNode* node) const;
  FolderTreeNode* NodeAt(int index);
  FolderTreeNode* SelectedNode();
  void SelectIndex(int index) { SetCurSel(index); }
  int FindByText(int first, const char* text);
  BOOL IsOnExpander(CPoint point);
  BOOL ToggleAtPoint(CPoint point);
  void ToggleSelected();
  FolderTreeNode* Root() { return &root; }

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

 protected:
  // The node a list item stands for, by the slot in its item data.
  virtual FolderTreeNode* NodeOfSlot(int slot) = 0;
  void Refresh(FolderTreeNode* changed);
  void RepaintNode(FolderTreeNode* node);
  void Widen(const FolderTreeNode* node);
  int InsertAfter(int index, FolderTreeNode* node);
  FolderTreeNode root;
  long widest = 0;
};

class CFolderTreeList : public CHierListBox {
  DECLARE_DYNAMIC(CFolderTreeList)
 public:
  CFolderTreeList();
  ~CFolderTreeList() override;
  int LoadTree(BOOL readAll, BOOL restore);
  void OpenSelected(BOOL open);
  void SelectByName(const char* name);
  void RefreshSelected();
  void DrawMark(int index, BOOL deselect);
  // A folder under the selected one (or at the top); a folder-store code.
  int CreateFolder(const char* title, BOOL atTop, BOOL mailbox, BOOL open);
  // The selected folder out of its parent; a folder-store code (103 when it
  // has subfolders, 100 without a selected folder).
  int DeleteSelected();
  // Copies every record meeting the criteria into "Find" and opens it.
  void RunFind(const FindCriteria& criteria);
  int FolderCount() const { return count; }
  CFolderBase* FolderAt(int i) const { return i >= 0 && i < count ? folders[i].get() : nullptr; }
  FolderTreeNode* OpenedNode() const { return openedNode; }
  int markEntry = -1;

  afx_msg void OnPaint();
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);

 protected:
  FolderTreeNode* NodeOfSlot(int slot) override;
  void Clear();
  int count = 0;
  std::unique_ptr<CFolderBase> folders[TREE_MAXFOLDERS];
  std::unique_ptr<FolderTreeNode> nodes[TREE_MAXFOLDERS];
  FolderTreeNode* openedNode = nullptr;
  DECLARE_MESSAGE_MAP()
};

// The folder pane: the tree list (control 300) filling the view.
class CFoldView : public CView {
  DECLARE_DYNCREATE(CFoldView)
 public:
  CFoldView() = default;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override;
  CFolderTreeList* GetTree() { return &tree; }

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTreeDblClk();
  afx_msg void OnTreeSelChange();
  afx_msg void OnOpen();
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnPaneCommand(UINT id);
  // A choice of the pane's menu held back during a zip call (wParam: the command).
  static constexpr UINT WM_FOLDERPANECOMMAND = WM_USER + 526;
  afx_msg LRESULT OnHeldPaneCommand(WPARAM id, LPARAM);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The commands the folder pane keeps; FALSE for those it passes on.
  BOOL RunCommand(UINT id);
  void OnNewFolder();
  void OnDeleteFolder();
  void OnSend();
  void OnReply();
  void OnForward();
  void OnResend();
  void OnArchive();
  void OnOptions();
  void OnFields();
  void OnFind();
  // The mailbox setup library of short item 26 on the folder; 1 when it changed it.
  int RunMailboxSetup(CFolderBase* folder);
  // The send dialog library of short item 18 on the record; 1 when it stored a job.
  int RunSendDialog(LOGRECORDFRAME* record, int mode);

 protected:
  CFolderTreeList tree;
  DECLARE_MESSAGE_MAP()
};

// New Folder: a name, at the top or under the selected folder.
class CNewFolderDlg : public CLookFeelDialog {
 public:
  CNewFolderDlg(CWnd* parent, CFolderTreeList* tree);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  CFolderTreeList* tree;
};

// Define Fields: the columns of the selected folder, edited on a copy that
// OK stores.
class CDefineFieldsDlg : public CLookFeelDialog {
 public:
  CDefineFieldsDlg(CWnd* parent, CFolderTreeList* tree);
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  afx_msg void OnSelection();
  const CFolderBase& Edited() const { return edited; }

 protected:
  void UpdateButtons();
  CFolderTreeList* tree;
  CFolderBase* folder = nullptr;
  CFolderBase edited;
  DECLARE_MESSAGE_MAP()
};

// Select Folder: a folder tree of its own; OK gives the chosen folder's
// name and title.
class CSelectFolderDlg : public CLookFeelDialog {
 public:
  CSelectFolderDlg(CWnd* parent, char* name, char* title);
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTreeDblClk() { OnOK(); }
  afx_msg void OnTreeSelChange();
  CFolderTreeList* GetTree() { return &tree; }

 protected:
  CFolderTreeList tree;
  char* nameOut;
  char* titleOut;
  DECLARE_MESSAGE_MAP()
};
