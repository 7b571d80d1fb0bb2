// The hierarchical list and the folder tree built on it.  Each list item
// holds its node's slot as item data; drawing and measuring take the node
// from it.
#include "foldertree.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "logmgr.h"
#include "gridwrap.h"
#include "resource.h"
#include "zipbinding.h"

#include <cstdio>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CHierListBox, CListBox)
IMPLEMENT_DYNAMIC(CFolderTreeList, CHierListBox)

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF key) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  int w = bm.bmWidth, h = bm.bmHeight;
  HDC src = CreateCompatibleDC(dc), mask = CreateCompatibleDC(dc), inverse = CreateCompatibleDC(dc),
      work = CreateCompatibleDC(dc);
  HBITMAP maskBm = CreateBitmap(w, h, 1, 1, nullptr), invBm = CreateBitmap(w, h, 1, 1, nullptr);
  HBITMAP workBm = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldSrc = SelectObject(src, bitmap), oldMask = SelectObject(mask, maskBm),
          oldInv = SelectObject(inverse, invBm), oldWork = SelectObject(work, workBm);
  // The mask: 1 where the key colour is, 0 elsewhere; its inverse.
  COLORREF oldBk = SetBkColor(src, key);
  BitBlt(mask, 0, 0, w, h, src, 0, 0, SRCCOPY);
  SetBkColor(src, oldBk);
  BitBlt(inverse, 0, 0, w, h, mask, 0, 0, NOTSRCCOPY);
  // The destination where the key is, the bitmap elsewhere.
  BitBlt(work, 0, 0, w, h, dc, x, y, SRCCOPY);
  BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);
  BitBlt(src, 0, 0, w, h, inverse, 0, 0, SRCAND);
  BitBlt(work, 0, 0, w, h, src, 0, 0, SRCPAINT);
  BitBlt(dc, x, y, w, h, work, 0, 0, SRCCOPY);
  SelectObject(src, oldSrc);
  SelectObject(mask, oldMask);
  SelectObject(inverse, oldInv);
  SelectObject(work, oldWork);
  DeleteObject(maskBm);
  DeleteObject(invBm);
  DeleteObject(workBm);
  DeleteDC(src);
  DeleteDC(mask);
  DeleteDC(inverse);
  DeleteDC(work);
}

// ---- Hierarchical list ------------------------------------------------------------------
CHierListBox::CHierListBox() {
  root.expanded = 1;
  root.opened = 1;
}

CHierListBox::~CHierListBox() = default;

BOOL CHierListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The tree's order is its own: the list does not sort.
  return CListBox::Create((style | LBS_OWNERDRAWVARIABLE) & ~DWORD(LBS_SORT | LBS_HASSTRINGS), rect, parent, id);
}

void CHierListBox::InitNode(FolderTreeNode* node, FolderTreeNode* parent, WORD closed, WORD opened,
                            WORD hasExpander, const char* text, WORD height, CFolderBase* folder) {
  int slot = node->slot;
  *node = FolderTreeNode{};
  node->slot = slot;
  node->parent = parent;
  node->closedBitmap = closed;
  node->openedBitmap = opened;
  node->hasExpander = hasExpander;
  node->text = text;
  node->itemHeight = height;
  node->folder = folder;
}

int CHierListBox::IndexOfNode(const FolderTreeNode* node) const {
  if (!node || node->slot < 0) return -1;
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if ((int)GetItemData(i) == node->slot) return i;
  return -1;
}

FolderTreeNode* CHierListBox::NodeAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  FolderTreeNode* node = NodeOfSlot((int)GetItemData(index));
  if (node) GetItemRect(index, &node->rect);
  return node;
}

FolderTreeNode* CHierListBox::SelectedNode() { return NodeAt(GetCurSel()); }

int CHierListBox::FindByText(int first, const char* text) {
  if (!text) return -1;
  int n = GetCount();
  for (int i = std::max(0, first); i < n; ++i) {
    FolderTreeNode* node = NodeAt(i);
    if (node && node->text && lstrcmpi(node->text, text) == 0) return i;
  }
  return -1;
}

int CHierListBox::InsertAfter(int index, FolderTreeNode* node) {
  int at = index < 0 || index + 1 >= GetCount() ? -1 : index + 1;
  int pos = (int)SendMessage(LB_INSERTSTRING, (WPARAM)at, (LPARAM)(uintptr_t)node->slot);
  if (pos >= 0) SetItemData(pos, (DWORD)node->slot);
  Widen(node);
  return pos;
}

void CHierListBox::Widen(const FolderTreeNode* node) {
  if (!node->text || !m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SIZE size{};
  GetTextExtentPoint(dc, node->text, (int)std::strlen(node->text), &size);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  long extent = size.cx + 16L * node->level + 40;
  if (extent > widest) {
    widest = extent;
    SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)extent, 0);
  }
}

int CHierListBox::AddNode(FolderTreeNode* node) {
  FolderTreeNode* parent = node ? node->parent : nullptr;
  if (!parent) return -1;
  Expand(parent, TRUE);
  // The last listed item of the parent's subtree.
  int after = IndexOfNode(parent);
  for (FolderTreeNode* c = parent->firstChild; c;) {
    int i = IndexOfNode(c);
    if (i > after) after = i;
    // Its own listed descendants come after it.
    FolderTreeNode* deepest = c;
    while (deepest->firstChild && deepest->expanded == 1) {
      FolderTreeNode* last = deepest->firstChild;
      while (last->nextSibling) last = last->nextSibling;
      deepest = last;
      int j = IndexOfNode(deepest);
      if (j > after) after = j;
    }
    c = c->nextSibling;
  }
  node->expanded = 1;
  node->opened = 0;
  node->level = WORD(parent->level + 1);
  node->firstChild = nullptr;
  node->nextSibling = nullptr;
  FolderTreeNode** link = &parent->firstChild;
  while (*link) link = &(*link)->nextSibling;
  *link = node;
  bool parentListed = IndexOfNode(parent) >= 0;
  int pos = InsertAfter(parentListed || after >= 0 ? after : GetCount() - 1, node);
  SetCurSel(pos);
  Refresh(node);
  return pos;
}

int CHierListBox::RemoveNode(FolderTreeNode* node) {
  if (!node) return 0;
  Collapse(node, FALSE);
  int index = IndexOfNode(node);
  if (index >= 0) DeleteString((UINT)index);
  if (FolderTreeNode* parent = node->parent) {
    FolderTreeNode** link = &parent->firstChild;
    while (*link && *link != node) link = &(*link)->nextSibling;
    if (*link) *link = node->nextSibling;
    int p = IndexOfNode(parent);
    SetCurSel(p >= 0 ? p : 0);
  }
  return 0;
}

int CHierListBox::Expand(FolderTreeNode* node, BOOL refresh) {
  if (!node || node->expanded) return 0;
  node->expanded = 1;
  if (node->firstChild) {
    int at = IndexOfNode(node);
    if (at >= 0)
      for (FolderTreeNode* c = node->firstChild; c; c = c->nextSibling) {
        c->expanded = 0;
        at = InsertAfter(at, c);
      }
  } else {
    RepaintNode(node);
  }
  if (refresh) Refresh(node);
  return 0;
}

int CHierListBox::Collapse(FolderTreeNode* node, BOOL refresh) {
  if (!node || node->expanded != 1) return 0;
  node->expanded = 0;
  if (!node->firstChild) {
    RepaintNode(node);
  } else {
    // Every listed descendant goes, depth first, at most the tree's depth.
    FolderTreeNode* stack[TREE_MAXLEVELS * 2];
    int depth = 0;
    for (FolderTreeNode* c = node->firstChild; c;) {
      int i = IndexOfNode(c);
      if (i >= 0) {
        c->expanded = 0;
        DeleteString((UINT)i);
      }
      if (c->firstChild && depth < int(sizeof stack / sizeof stack[0])) {
        stack[depth++] = c;
        c = c->firstChild;
        continue;
      }
      while (c && !c->nextSibling && depth > 0) c = stack[--depth];
      c = c ? c->nextSibling : nullptr;
    }
  }
  if (refresh) Refresh(node);
  return 0;
}

void CHierListBox::CollapseAll() {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (FolderTreeNode* node = NodeAt(i)) Collapse(node, FALSE);
  SetCurSel(0);
}

BOOL CHierListBox::IsOnExpander(CPoint point) {
  FolderTreeNode* node = SelectedNode();
  return node && node->hasExpander && node->firstChild && point.x < node->level * 16 + node->rect.left;
}

BOOL CHierListBox::ToggleAtPoint(CPoint point) {
  if (!IsOnExpander(point)) return FALSE;
  ToggleSelected();
  return TRUE;
}

void CHierListBox::ToggleSelected() {
  FolderTreeNode* node = SelectedNode();
  if (!node) return;
  if (node->expanded) Collapse(node, FALSE);
  else Expand(node, FALSE);
}

void CHierListBox::RepaintNode(FolderTreeNode* node) {
  int i = IndexOfNode(node);
  if (i < 0) return;
  RECT r;
  GetItemRect(i, &r);
  InvalidateRect(&r, FALSE);
}

void CHierListBox::Refresh(FolderTreeNode* changed) {
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    FolderTreeNode* node = NodeAt(i);
    if (!node || node == changed) continue;
    if (changed && changed->opened && node->opened) {
      node->opened = 0;
      if (node->folder) {
        node->folder->opened = 0;
        node->folder->Write();
      }
    }
    if (!node->firstChild) node->expanded = 0;
    RECT r;
    GetItemRect(i, &r);
    InvalidateRect(&r, FALSE);
  }
}

void CHierListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  FolderTreeNode* node = NodeOfSlot((int)mis->itemData);
  mis->itemHeight = node ? node->itemHeight : 40;
}

void CHierListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  FolderTreeNode* node = (int)dis->itemID >= 0 ? NodeOfSlot((int)dis->itemData) : nullptr;
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  if (!node || dis->itemAction == ODA_FOCUS) {
    DrawFocusRect(dc, &r);
    return;
  }
  bool selected = dis->itemState & ODS_SELECTED;
  HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HINSTANCE inst = AfxGetResourceHandle();
  int x = r.left + node->level * 16 - 16;
  auto drawBitmap = [&](WORD id, bool draw) {
    HBITMAP bm = LoadBitmap(inst, MAKEINTRESOURCE(id));
    BITMAP info{};
    if (bm && GetObject(bm, sizeof info, &info)) {
      if (draw) DrawTransparentBitmap(dc, bm, x, r.top + (r.bottom - r.top - info.bmHeight) / 2, RGB(255, 255, 255));
      x += info.bmWidth + 4;
    }
    if (bm) DeleteObject(bm);
  };
  if (node->hasExpander) drawBitmap(node->expanded ? 201 : 200, node->firstChild != nullptr);
  drawBitmap(node->opened ? node->openedBitmap : node->closedBitmap, true);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  RECT text{x, r.top, r.right, r.bottom};
  if (node->text) DrawText(dc, node->text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(dc, old);
}

// ---- The folder tree ----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFolderTreeList, CHierListBox)
  ON_WM_PAINT()
  ON_WM_RBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
END_MESSAGE_MAP()

CFolderTreeList::CFolderTreeList() = default;
CFolderTreeList::~CFolderTreeList() = default;

FolderTreeNode* CFolderTreeList::NodeOfSlot(int slot) {
  if (slot == 0) return &root;
  // A node is listed (and measured) before the count takes it in.
  return slot > 0 && slot < TREE_MAXFOLDERS ? nodes[slot].get() : nullptr;
}

void CFolderTreeList::Clear() {
  if (m_hWnd) ResetContent();
  for (int i = 0; i < TREE_MAXFOLDERS; ++i) {
    nodes[i].reset();
    folders[i].reset();
  }
  root = FolderTreeNode{};
  root.expanded = 1;
  root.opened = 1;
  root.slot = 0;
  openedNode = nullptr;
  count = 0;
  widest = 0;
}

int CFolderTreeList::LoadTree(BOOL readAll, BOOL restore) {
  Clear();
  EnsureDefaultFolders();
  // Every folder of the walk is a copy of one new folder: all read the same
  // folder file, found once.
  const CFolderBase fresh;
  folders[0] = std::make_unique<CFolderBase>(fresh);
  folders[0]->SetName(FOLDER_ROOTSECTION);
  root.folder = folders[0].get();
  count = 1;
  SendMessage(WM_SETREDRAW, FALSE, 0);
  struct Level {
    int folder;
    int child;
    FolderTreeNode* node;
  };
  Level stack[TREE_MAXLEVELS];
  // Each folder's children are read once, as the walk enters it.
  std::vector<std::string> children[TREE_MAXLEVELS];
  int depth = 0;
  int current = 0, child = 0;
  FolderTreeNode* parent = &root;
  children[0] = folders[0]->GetChildren();
  for (;;) {
    if (count < TREE_MAXFOLDERS && size_t(child) < children[depth].size() && depth < TREE_MAXLEVELS - 1) {
      auto folder = std::make_unique<CFolderBase>(fresh);
      folder->SetName(children[depth][size_t(child)].c_str());
      folder->Read(readAll ? 1 : 0);
      if (!readAll) folder->Read(1);
      auto node = std::make_unique<FolderTreeNode>();
      node->slot = count;
      bool zipped = folder->compressed != 0;
      InitNode(node.get(), parent, zipped ? 207 : 206, zipped ? 203 : 202, 1, folder->GetTitle(), 20, folder.get());
      folders[count] = std::move(folder);
      nodes[count] = std::move(node);
      FolderTreeNode* added = nodes[count].get();
      AddNode(added);
      stack[depth++] = {current, child, parent};
      current = count;
      child = 0;
      parent = added;
      ++count;
      if (depth < TREE_MAXLEVELS - 1) children[depth] = folders[current]->GetChildren();
      else children[depth].clear();
      continue;
    }
    // This level is done (or too deep): back to the parent's next child.
    if (depth == 0) break;
    Level up = stack[--depth];
    current = up.folder;
    child = up.child + 1;
    parent = up.node;
  }
  SendMessage(WM_SETREDRAW, TRUE, 0);
  CollapseAll();
  if (restore) {
    for (int i = 1; i < count; ++i) {
      if (folders[i]->opened) nodes[i]->opened = 1;
      if (folders[i]->expanded) Expand(nodes[i].get(), TRUE);
    }
    CQSETUPPROFILE profile;
    char start[LOG_FOLDERNAMESIZE] = {};
    profile.GETPROFILE((ESETUPLONGSTRITEMS)33, start, sizeof start);
    SelectByName(start);
  }
  Invalidate();
  return 0;
}

void CFolderTreeList::SelectByName(const char* name) {
  if (!name || !name[0]) return;
  for (int i = 1; i < count; ++i) {
    if (std::strcmp(folders[i]->GetName(), name) != 0) continue;
    int index = IndexOfNode(nodes[i].get());
    if (index < 0) continue;
    SetCurSel(index);
    Collapse(nodes[i].get(), FALSE);
    OpenSelected(TRUE);
    return;
  }
}

void CFolderTreeList::OpenSelected(BOOL open) {
  CMainFrame* frame = LogFrame();
  CItemView* items = frame ? frame->GetItemPane() : nullptr;
  if (!items) return;
  FolderTreeNode* node = SelectedNode();
  if (!node) node = openedNode;
  if (!node || !node->folder) return;
  CFolderBase* folder = node->folder;
  if (!open) {
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    if (ToggleAtPoint(CPoint(p))) {
      folder->Write();
      folder->expanded = node->expanded ? 1 : 0;
      return;
    }
  } else if (!node->opened) {
    node->opened = 1;
    folder->opened = 1;
    folder->Write();
  }
  if (node == openedNode || node->firstChild) Collapse(node, TRUE);
  if (!open && openedNode && openedNode->expanded && !node->expanded) return;
  CDocument* doc = items->GetDocument();
  if (!doc) doc = frame->GetActiveDocument();
  if (!node->expanded) {
    Expand(node, TRUE);
    items->OpenFolder(folder);
    if (doc) doc->SetTitle(folder->GetTitle());
    folder->expanded = 1;
    folder->Write();
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPLONGSTRITEMS)33, folder->GetName());
  } else {
    Collapse(node, TRUE);
    items->ClearFolder();
    if (doc) doc->SetTitle("");
    folder->expanded = 0;
    folder->Write();
  }
  openedNode = node;
}

int CFolderTreeList::CreateFolder(const char* title, BOOL atTop, BOOL mailbox, BOOL open) {
  FolderTreeNode* parent = atTop ? &root : SelectedNode();
  if (!parent || !parent->folder) return FOLDER_INVALID;
  // The limit first: nothing is written for a folder that cannot be held.
  if (count >= TREE_MAXFOLDERS || parent->level >= TREE_MAXLEVELS - 1) return FOLDER_TOOMANY;
  if (!atTop) {
    parent->folder->expanded = 1;
    parent->folder->Write();
  }
  auto folder = std::make_unique<CArchiveFolder>();
  folder->SetTitle(title);
  int code = folder->AddChild(parent->folder->GetName());
  if (code != FOLDER_OK) return code;
  folder->permanent = 0;
  folder->canMove = 1;
  folder->canCopyTo = 1;
  folder->canDeleteFrom = 1;
  folder->canRename = 1;
  folder->mailbox = mailbox ? 1 : 0;
  folder->canCompress = mailbox ? 0 : 1;
  folder->Write();
  auto node = std::make_unique<FolderTreeNode>();
  node->slot = count;
  bool zipped = folder->compressed != 0;
  InitNode(node.get(), parent, zipped ? 207 : 206, zipped ? 203 : 202, 1, folder->GetTitle(), 20, folder.get());
  folders[count] = std::move(folder);
  nodes[count] = std::move(node);
  AddNode(nodes[count].get());
  ++count;
  OpenSelected(open);
  return FOLDER_OK;
}

int CFolderTreeList::DeleteSelected() {
  FolderTreeNode* node = SelectedNode();
  if (!node || !node->folder || !node->parent || !node->parent->folder) return FOLDER_INVALID;
  if (node->firstChild) return FOLDER_NOTEMPTY;
  int code = node->folder->RemoveChild(node->parent->folder->GetName());
  if (code != FOLDER_OK) return code;
  if (openedNode == node) openedNode = nullptr;
  RemoveNode(node);
  OpenSelected(TRUE);
  return FOLDER_OK;
}

void CFolderTreeList::RefreshSelected() {
  FolderTreeNode* node = SelectedNode();
  if (!node || !node->folder) return;
  bool zipped = node->folder->compressed != 0;
  node->closedBitmap = zipped ? 207 : 206;
  node->openedBitmap = zipped ? 203 : 202;
  RepaintNode(node);
}

void CFolderTreeList::DrawMark(int index, BOOL deselect) {
  if (index < 0) return;
  if (deselect) SetCurSel(-1);
  RECT r;
  if (GetItemRect(index, &r) != LB_ERR) {
    HDC dc = ::GetDC(m_hWnd);
    DrawFocusRect(dc, &r);
    ::ReleaseDC(m_hWnd, dc);
  }
  markEntry = index;
}

void CFolderTreeList::OnPaint() {
  Default();
  if (GetCurSel() < 0 && markEntry >= 0) DrawMark(markEntry, TRUE);
}

void CFolderTreeList::OnRButtonDown(UINT flags, CPoint point) {
  if (CWnd* parent = GetParent()) {
    // The pane takes the click in its own coordinates.
    ::MapWindowPoints(m_hWnd, parent->m_hWnd, &point, 1);
    parent->SendMessage(WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
  }
}

void CFolderTreeList::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_LEFT || key == VK_RIGHT) return;
  Default();
}

void CFolderTreeList::OnKeyUp(UINT key, UINT, UINT) {
  FolderTreeNode* node = SelectedNode();
  if ((key == VK_LEFT || key == VK_RIGHT) && node) {
    if (key == VK_LEFT && node->expanded) Collapse(node, TRUE);
    if (key == VK_RIGHT && !node->expanded) Expand(node, TRUE);
    if (node->hasExpander && node->firstChild && node->folder) {
      node->folder->Write();
      node->folder->expanded = node->expanded ? 1 : 0;
    }
  }
  // A selection moved by the keyboard only moves the selection: it never
  // toggles a folder, and the pointer stays where it is.
  Default();
}

// ---- The folder pane ----------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CFoldView, CView)

BEGIN_MESSAGE_MAP(CFoldView, CView)
  ON_WM_SIZE()
  ON_LBN_DBLCLK(300, OnTreeDblClk)
  ON_LBN_SELCHANGE(300, OnTreeSelChange)
  ON_WM_RBUTTONDOWN()
  ON_MESSAGE(WM_FOLDERPANECOMMAND, OnHeldPaneCommand)
END_MESSAGE_MAP()

LRESULT CFoldView::OnHeldPaneCommand(WPARAM id, LPARAM) {
  OnPaneCommand((UINT)id);
  return 0;
}

void CFoldView::OnRButtonDown(UINT, CPoint point) {
  CMenu menu;
  if (!menu.LoadMenu(IDM_POPUP_FOLDER)) return;
  ClientToScreen(&point);
  CMenu* sub = menu.GetSubMenu(0);
  if (!sub) return;
  // The choice is taken here: the same commands from the frame's menu go
  // by the frame's rules (Open and Delete to the items unless the tree has
  // the focus).
  UINT id = (UINT)sub->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_CENTERALIGN | TPM_RETURNCMD, point.x, point.y, this);
  if (id) OnPaneCommand(id);
}

void CFoldView::OnPaneCommand(UINT id) {
  // From the pane's own menu: Open and Delete are the folder's.
  if (ZipCallActive()) {
    DeferUntilZipped(m_hWnd, WM_FOLDERPANECOMMAND, id, 0);
    return;
  }
  if (id == ID_LOG_DELETE) {
    OnDeleteFolder();
    return;
  }
  if (RunCommand(id)) return;
  if (CItemView* items = LogFrame() ? LogFrame()->GetItemPane() : nullptr) items->SendMessage(WM_COMMAND, id, 0);
}

BOOL CFoldView::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HeldForZipCall(m_hWnd, wParam, lParam)) return TRUE;
  return CView::OnCommand(wParam, lParam);
}

void CFoldView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (!tree.m_hWnd) {
    CRect r;
    GetClientRect(&r);
    tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, r, this, 300);
  }
  tree.LoadTree(TRUE, TRUE);
}

void CFoldView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  if (tree.m_hWnd) tree.MoveWindow(0, 0, cx, cy, TRUE);
}

void CFoldView::OnTreeDblClk() { tree.OpenSelected(TRUE); }
void CFoldView::OnTreeSelChange() { tree.OpenSelected(FALSE); }
void CFoldView::OnOpen() { tree.OpenSelected(TRUE); }

// ---- Select Folder ----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSelectFolderDlg, CLookFeelDialog)
  ON_LBN_DBLCLK(IDC_SELECT_TREE, OnTreeDblClk)
  ON_LBN_SELCHANGE(IDC_SELECT_TREE, OnTreeSelChange)
END_MESSAGE_MAP()

CSelectFolderDlg::CSelectFolderDlg(CWnd* parent, char* name, char* title)
    : CLookFeelDialog(IDD_SELECTFOLDER, parent, 0x3003), nameOut(name), titleOut(title) {}

BOOL CSelectFolderDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  if (tree.SubclassDlgItem(IDC_SELECT_TREE, this)) tree.LoadTree(FALSE, FALSE);
  return TRUE;
}

void CSelectFolderDlg::OnTreeSelChange() {
  POINT p{};
  ::GetCursorPos(&p);
  tree.ScreenToClient(&p);
  tree.ToggleAtPoint(CPoint(p));
}

void CSelectFolderDlg::OnOK() {
  FolderTreeNode* node = tree.SelectedNode();
  // Without a chosen folder the dialog stays.
  if (!node || !node->folder) return;
  if (nameOut) std::snprintf(nameOut, FOLDER_SECTIONSIZE, "%s", node->folder->GetName());
  if (titleOut) std::snprintf(titleOut, FOLDER_TITLESIZE, "%s", node->folder->GetTitle());
  CLookFeelDialog::OnOK();
}

// ---- New Folder ----------------------------------------------------------------------------
CNewFolderDlg::CNewFolderDlg(CWnd* parent, CFolderTreeList* t)
    : CLookFeelDialog(IDD_NEWFOLDER, parent, 0x3002), tree(t) {}

BOOL CNewFolderDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  SendDlgItemMessage(IDC_NEWFOLDER_NAME, EM_LIMITTEXT, 41);
  SetDlgItemText(IDC_NEWFOLDER_NAME, "untitled");
  char prefix[64] = {};
  ::LoadString(AfxGetResourceHandle(), IDS_SUBFOLDEROF, prefix, sizeof prefix);
  FolderTreeNode* node = tree ? tree->SelectedNode() : nullptr;
  std::string text = std::string(prefix) + (node && node->text ? node->text : "");
  SetDlgItemText(IDC_NEWFOLDER_SUB, text.c_str());
  CheckRadioButton(IDC_NEWFOLDER_TOP, IDC_NEWFOLDER_SUB, IDC_NEWFOLDER_TOP);
  return TRUE;
}

void CNewFolderDlg::OnOK() {
  char name[64] = {};
  GetDlgItemText(IDC_NEWFOLDER_NAME, name, sizeof name);
  int code = tree ? tree->CreateFolder(name, IsDlgButtonChecked(IDC_NEWFOLDER_TOP) != 0, FALSE, TRUE) : FOLDER_INVALID;
  if (code != FOLDER_OK) LogApp()->ReportFolderResult(code);
  CLookFeelDialog::OnOK();
}

// ---- The folder pane's commands ---------------------------------------------------------------
BOOL CFoldView::RunCommand(UINT id) {
  switch (id) {
    case ID_LOG_OPEN: OnOpen(); return TRUE;
    case ID_LOG_NEWFOLDER: OnNewFolder(); return TRUE;
    case ID_LOG_SEND: OnSend(); return TRUE;
    case ID_LOG_REPLY: OnReply(); return TRUE;
    case ID_LOG_FORWARD: OnForward(); return TRUE;
    case ID_LOG_RESEND: OnResend(); return TRUE;
    case ID_LOG_ARCHIVE: OnArchive(); return TRUE;
    case ID_LOG_OPTIONS: OnOptions(); return TRUE;
    case ID_LOG_FIELDS: OnFields(); return TRUE;
    case ID_LOG_FIND: OnFind(); return TRUE;
    default: return FALSE;
  }
}

void CFoldView::OnNewFolder() {
  CNewFolderDlg dlg(this, &tree);
  dlg.DoModal();
}

void CFoldView::OnDeleteFolder() {
  CMainFrame* frame = LogFrame();
  CItemView* items = frame ? frame->GetItemPane() : nullptr;
  FolderTreeNode* node = tree.SelectedNode();
  if (!items || !node || !node->folder) {
    LogApp()->ShowMessage(IDS_SELECTFOLDERTODELETE);
    return;
  }
  // The folder that is asked about is the one deleted: the selected one.
  if (!items->CanDeleteFolder(node->folder)) return;
  std::string name = node->folder->GetName();
  int code = tree.DeleteSelected();
  if (code == FOLDER_OK) items->DeleteFolderRecords(name.c_str());
  LogApp()->ReportFolderResult(code);
}

namespace {

// A dialog library of a short-string item: Init, then the Do entry through
// `call`, then DeInit, the library freed again.  2 when the library or its
// Init entry is missing, or its Do entry.
template <class Run, class Call>
int RunDialogLibrary(int item, const char* initName, const char* runName, const char* doneName, Call call) {
  HINSTANCE lib = nullptr;
  if (KXLOADLIBRARY(&lib, item, 1) != 0 || !lib) return 2;
  using Init = int (*)();
  auto init = (Init)GetProcAddress(lib, initName);
  auto run = (Run)GetProcAddress(lib, runName);
  auto done = (Init)GetProcAddress(lib, doneName);
  if (!init) {
    FreeLibrary(lib);
    return 2;
  }
  init();
  int result = run ? call(run) : 2;
  if (done) done();
  FreeLibrary(lib);
  return result;
}

}  // namespace

int CFoldView::RunSendDialog(LOGRECORDFRAME* record, int mode) {
  using Run = int (*)(HWND, LOGRECORDFRAME*, int, int, int);
  return RunDialogLibrary<Run>(18, "InitSendDlg", "DoSendDlgModal", "DeInitSendDlg",
                               [&](Run run) { return run(m_hWnd, record, 0, 0, mode); });
}

void CFoldView::OnSend() {
  LOGRECORDFRAME r;
  r.Clear();
  RunSendDialog(&r, 0);
}

// After a reply or forward the record whose number was taken before the
// dialog gets the mark.
static void MarkRecord(CItemView* items, int32_t number, uint16_t flag) {
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(number);
  LOGDBF* table = items->GetTable();
  if (!table || table->OPEN() != 1) return;
  if (table->GETRECORD(&r) == 1) {
    r.SetFlags(uint16_t(r.Flags() | flag));
    table->UPDATERECORD(&r);
  }
  table->CLOSE();
}

namespace {

// The item pane and its current record, or null when there is none.
CItemView* CurrentItem(LOGRECORDFRAME* r) {
  CItemView* items = LogFrame() ? LogFrame()->GetItemPane() : nullptr;
  r->Clear();
  return items && items->GetCurrentRecord(r) ? items : nullptr;
}

}  // namespace

void CFoldView::OnReply() {
  LOGRECORDFRAME r;
  CItemView* items = CurrentItem(&r);
  if (!items) return;
  int32_t number = r.RecordNumber();
  std::string station = r.Station();
  if (!station.empty()) {
    r.SetNumber(station.c_str());
    char prefix[16] = {};
    ::LoadString(AfxGetResourceHandle(), IDS_REPLYPREFIX, prefix, sizeof prefix);
    r.SetSubject((std::string(prefix) + " " + station).c_str());
  }
  if (RunSendDialog(&r, 3) == 1) {
    MarkRecord(items, number, LOGFLAG_REPLIED);
    tree.OpenSelected(TRUE);
  }
}

void CFoldView::OnForward() {
  LOGRECORDFRAME r;
  CItemView* items = CurrentItem(&r);
  if (!items) return;
  int32_t number = r.RecordNumber();
  uint16_t type = r.Type();
  if (type == 2 || type == 3 || type == 4 || type == 13) {
    r.SetName("");
    r.SetNumber("");
    if (RunSendDialog(&r, 2) == 1) {
      MarkRecord(items, number, LOGFLAG_FORWARDED);
      tree.OpenSelected(TRUE);
    }
  } else if (type >= 5 && type <= 12) {
    items->OnCopyItems();
  }
}

void CFoldView::OnResend() {
  LOGRECORDFRAME r;
  CItemView* items = CurrentItem(&r);
  if (!items) return;
  items->UncompressRecord(&r);
  items->StoreRecord(&r);
  RunSendDialog(&r, 5);
}

void CFoldView::OnArchive() {
  CItemView* items = LogFrame() ? LogFrame()->GetItemPane() : nullptr;
  // The open folder's entry; its first subfolder takes the items.
  int entry = tree.markEntry >= 0 ? tree.markEntry : tree.IndexOfNode(tree.OpenedNode());
  FolderTreeNode* node = tree.NodeAt(entry);
  if (!items || !node || !node->firstChild || !node->firstChild->folder) return;
  tree.SelectIndex(entry);
  items->OnArchiveTo(node->firstChild->folder->GetName());
}

int CFoldView::RunMailboxSetup(CFolderBase* folder) {
  using Run = int (*)(HWND, CFolderBase*);
  return RunDialogLibrary<Run>(26, "InitMailBoxSetupDlg", "DoMailBoxSetupDlgModal", "DeInitMailBoxSetupDlg",
                               [&](Run run) { return run(m_hWnd, folder); });
}

void CFoldView::OnOptions() {
  FolderTreeNode* node = tree.SelectedNode();
  if (!node || !node->folder) return;
  if (RunMailboxSetup(node->folder) == 1) tree.RefreshSelected();
}

// ---- Define Fields ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDefineFieldsDlg, CLookFeelDialog)
  ON_BN_CLICKED(IDC_FIELDS_ADD, OnAdd)
  ON_BN_CLICKED(IDC_FIELDS_REMOVE, OnRemove)
  ON_LBN_DBLCLK(IDC_FIELDS_AVAILABLE, OnAdd)
  ON_LBN_DBLCLK(IDC_FIELDS_SELECTED, OnRemove)
  ON_LBN_SELCHANGE(IDC_FIELDS_AVAILABLE, OnSelection)
  ON_LBN_SELCHANGE(IDC_FIELDS_SELECTED, OnSelection)
END_MESSAGE_MAP()

CDefineFieldsDlg::CDefineFieldsDlg(CWnd* parent, CFolderTreeList* t)
    : CLookFeelDialog(IDD_DEFINEFIELDS, parent, 0x3004), tree(t) {}

static std::string ColumnName(const FolderColumn& c) {
  return le::GetText(reinterpret_cast<const uint8_t*>(c.name), 0, sizeof c.name);
}

BOOL CDefineFieldsDlg::OnInitDialog() {
  CLookFeelDialog::OnInitDialog();
  FolderTreeNode* node = tree ? tree->SelectedNode() : nullptr;
  CItemView* items = LogFrame() ? LogFrame()->GetItemPane() : nullptr;
  if (node && node->folder && items) {
    folder = node->folder;
    edited = *folder;
    char name[HG_NAMESIZE];
    for (int f = 0; f < 20; ++f) {
      name[0] = 0;
      items->GetGrid()->GetColumnName(f, name);
      SendDlgItemMessage(IDC_FIELDS_AVAILABLE, LB_ADDSTRING, 0, (LPARAM)name);
    }
    for (const FolderColumn& c : edited.columns)
      if (c.name[0]) SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_ADDSTRING, 0, (LPARAM)ColumnName(c).c_str());
    SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_SETCURSEL, 0);
  }
  UpdateButtons();
  return TRUE;
}

void CDefineFieldsDlg::UpdateButtons() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_REMOVE), SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_GETCURSEL) >= 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FIELDS_ADD), SendDlgItemMessage(IDC_FIELDS_AVAILABLE, LB_GETCURSEL) >= 0);
}

void CDefineFieldsDlg::OnSelection() { UpdateButtons(); }

void CDefineFieldsDlg::OnAdd() {
  int sel = (int)SendDlgItemMessage(IDC_FIELDS_AVAILABLE, LB_GETCURSEL);
  if (sel < 0 || !folder) return;
  char name[HG_NAMESIZE] = {};
  SendDlgItemMessage(IDC_FIELDS_AVAILABLE, LB_GETTEXT, (WPARAM)sel, (LPARAM)name);
  SendDlgItemMessage(IDC_FIELDS_AVAILABLE, LB_SETCURSEL, (WPARAM)(sel + 1));
  for (const FolderColumn& c : edited.columns)
    if (ColumnName(c) == name) {
      UpdateButtons();
      return;
    }
  for (FolderColumn& c : edited.columns)
    if (!c.name[0]) {
      std::snprintf(c.name, sizeof c.name, "%s", name);
      c.width = 100;
      SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_ADDSTRING, 0, (LPARAM)name);
      break;
    }
  UpdateButtons();
}

void CDefineFieldsDlg::OnRemove() {
  int sel = (int)SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_GETCURSEL);
  if (sel < 0 || !folder) return;
  char name[HG_NAMESIZE] = {};
  SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_GETTEXT, (WPARAM)sel, (LPARAM)name);
  for (int i = 0; i < FOLDER_COLUMNS; ++i) {
    if (ColumnName(edited.columns[i]) != name) continue;
    // The sort column stays the same column when one before it goes.
    if (i == edited.sortOn) edited.sortOn = 0;
    else if (i < edited.sortOn) --edited.sortOn;
    SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_DELETESTRING, (WPARAM)sel);
    SendDlgItemMessage(IDC_FIELDS_SELECTED, LB_SETCURSEL, 0);
    std::memset(&edited.columns[i], 0, sizeof edited.columns[i]);
    edited.CompactFields();
    break;
  }
  UpdateButtons();
}

void CDefineFieldsDlg::OnOK() {
  if (folder) {
    *folder = edited;
    folder->Write();
  }
  CLookFeelDialog::OnOK();
}

void CFoldView::OnFields() {
  // The open folder's entry is the one whose fields are defined.
  int entry = tree.IndexOfNode(tree.OpenedNode());
  if (entry >= 0) tree.SelectIndex(entry);
  CDefineFieldsDlg dlg(this, &tree);
  if (dlg.DoModal() == IDOK) tree.OpenSelected(TRUE);
  if (entry >= 0) tree.DrawMark(entry, FALSE);
}
