// Frames, views, documents and the single-document template.
#include <cstring>

#include "afxwin.h"
#include "afximpl.h"

// ---- Documents --------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::~CDocument() {
  // Views outlive a document only as orphans: tell them.
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;) ((CView*)m_viewList.GetNext(pos))->m_pDocument = nullptr;
  // Clears the list directly instead of calling RemoveView for each view: emptying it that way
  // would reach OnChangedViewList, which can close and delete this document a second time.
  m_viewList.RemoveAll();
  // Makes the template drop its pointer to this document. A template that dies first clears
  // m_pDocTemplate in its own destructor, so neither side calls into a dead object.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;) {
    CView* v = (CView*)m_viewList.GetNext(pos);
    if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
  }
}

// The title is what follows the last slash: "/home/docs/report.txt" gives "report.txt", and a path
// without a slash becomes the title whole. SetTitle then refreshes the caption of each view's
// frame.
void CDocument::SetPathName(LPCSTR lpszPathName) {
  m_strPathName = lpszPathName;
  const char* base = lpszPathName ? std::strrchr(lpszPathName, '/') : nullptr;
  SetTitle(base ? base + 1 : lpszPathName);
}

// Sets both halves of the link, list entry and back pointer. A null or already listed view is
// ignored, so a view is never listed twice.
void CDocument::AddView(CView* pView) {
  if (!pView || m_viewList.Find(pView)) return;
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

// An unlisted view is ignored, so a repeated call does no harm. Removing the last view can delete
// this document through OnChangedViewList, so neither this method nor its caller may use the
// document afterwards unless m_bAutoDelete is known to be off.
void CDocument::RemoveView(CView* pView) {
  POSITION pos = m_viewList.Find(pView);
  if (!pos) return;
  m_viewList.RemoveAt(pos);
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

// This is how a document ends when its last window goes: an empty list with m_bAutoDelete set
// closes it. The call from AddView has no effect here, as the list then holds at least one view.
void CDocument::OnChangedViewList() {
  if (m_viewList.IsEmpty() && m_bAutoDelete) OnCloseDocument();
}

// A view that changed the data passes itself as pSender and is skipped, as it is expected to have
// redrawn itself. A null sender updates every attached view.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;) {
    CView* v = (CView*)m_viewList.GetNext(pos);
    if (v != pSender) v->OnUpdate(pSender, lHint, pHint);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// The old contents are dropped only once the file is open, so a missing or locked file leaves the
// document as it was. If reading fails later, the partly loaded data is cleared and FALSE
// returned: the document is then empty, not restored.
BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  CFile file;
  CFileException fe;
  if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe)) return FALSE;
  DeleteContents();
  BOOL ok = TRUE;
  try {
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = this;
    Serialize(ar);
  } catch (CException* e) {
    e->Delete();
    DeleteContents();
    ok = FALSE;
  }
  if (ok) SetModifiedFlag(FALSE);
  return ok;
}

// The modified flag is cleared only at the very end, so after any failure the document still
// counts as unsaved and the user is asked again before it is closed.
BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
  CFile file;
  CFileException fe;
  if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &fe)) return FALSE;
  try {
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = this;
    Serialize(ar);
    file.Close();
  } catch (CException* e) {
    e->Delete();
    // Abort rather than Close, because Close can itself throw while this exception is being
    // handled.
    file.Abort();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // Destroying the frames of the views removes the views; keep the
  // document alive until that is done.
  BOOL autoDelete = m_bAutoDelete;
  // With the flag off, removing the last view does not start a nested close from
  // OnChangedViewList, which would delete the document inside the loop below.
  m_bAutoDelete = FALSE;
  // Starts from the head each time instead of walking the list, since destroying one frame can
  // remove several views at once.
  while (!m_viewList.IsEmpty()) {
    CView* v = (CView*)m_viewList.GetHead();
    CFrameWnd* f = v->GetParentFrame();
    if (f) f->DestroyWindow();
    else v->DestroyWindow();
    // By now v may be deleted, so its address is only compared with the head until it proves to be
    // still listed. Without this removal a surviving view would keep the loop running forever.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == v) RemoveView(v);  // a view that did not go
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // Must stay last, as no member exists afterwards. With m_bAutoDelete off the object remains,
  // without views, for its owner to reuse or delete.
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Views ------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_MOUSEACTIVATE()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
  // Destroying a view's window ends here through PostNcDestroy, and if this was the last view the
  // document may be deleted too. A document that died first has set m_pDocument to null.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  // A class chosen by the caller or a derived view is kept; otherwise the default classes are
  // registered before the name is used.
  if (!cs.lpszClass) {
    AfxRegisterDefaultClasses();
    cs.lpszClass = _afxWndFrameOrView;
  }
  return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The context comes from CDocTemplate::CreateNewFrame and is handed on by CreateView as the
  // creation parameter. The cast is unchecked, so whoever creates a view must pass a
  // CCreateContext or null there.
  auto* context = lpcs ? (CCreateContext*)lpcs->lpCreateParams : nullptr;
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  // The view deletes itself soon after this, so the frame must let go of its pointer now. No
  // notification is sent, because the view is already being torn down.
  if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

// Views own themselves: they must be allocated with new, and must not be touched after their
// window is destroyed.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

// Decides whether printing goes on with the current page. With a maximum of 3, pages 1 to 3
// continue and page 4 stops; with 0xFFFF, page 1 continues and page 2 stops. Screen painting
// passes no CPrintInfo and leaves this out.
void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  // A document of unknown length prints its first page only, unless the
  // view decides otherwise in its own OnPrepareDC.
  if (pInfo)
    pInfo->m_bContinuePrinting =
        pInfo->GetMaxPage() == 0xFFFF ? pInfo->m_nCurPage == 1 : pInfo->m_nCurPage <= pInfo->GetMaxPage();
  (void)pDC;
}

// Goes through OnUpdate with a null sender, so a view that overrides OnUpdate alone also gets its
// first fill.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

// Takes the focus only if neither the view nor a child window of it has it already; otherwise
// activation would pull the focus out of a control inside the view.
void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (bActivate && pActivateView == this && m_hWnd) {
    CFrameWnd* f = GetParentFrame();
    if (f && ::GetFocus() != m_hWnd && (!::GetFocus() || !::IsChild(m_hWnd, ::GetFocus()))) SetFocus();
  }
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  int r = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  // When the base class refuses activation, the active view stays as it is and the answer is
  // passed on unchanged.
  if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
  if (CFrameWnd* f = GetParentFrame()) f->SetActiveView(this);
  return r;
}

// An unhandled command goes on to the document and from there to its template, so all three are
// asked before the frame that called this method.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Frames -----------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// Windows destroys a menu that is attached to a window together with it, so only a detached menu
// is destroyed here. OnDestroy does the detaching, and IsMenu skips a handle that is already gone.
CFrameWnd::~CFrameWnd() {
  if (m_hMenuDefault && ::IsMenu(m_hMenuDefault) && (!m_hWnd || ::GetMenu(m_hWnd) != m_hMenuDefault))
    ::DestroyMenu(m_hMenuDefault);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    AfxRegisterDefaultClasses();
    cs.lpszClass = _afxWndFrameOrView;
  }
  return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName) {
    menu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName);
    if (!menu) return FALSE;
  }
  m_hMenuDefault = menu;
  // Kept as the fixed part of the caption; OnUpdateFrameTitle appends the document title to it
  // each time.
  m_strTitle = lpszWindowName;
  HWND parent = AfxGetSafeHwnd(pParentWnd);
  int cx, cy;
  AfxCreateSize(rect, &cx, &cy);
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy, parent, menu,
                (LPVOID)pContext)) {
    if (menu) ::DestroyMenu(menu);
    m_hMenuDefault = nullptr;
    return FALSE;
  }
  return TRUE;
}

// One resource ID serves for the title string, menu, icon and accelerator table. Menu, icon and
// accelerators are looked up first and may be absent.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  CString title;
  title.LoadString(nIDResource);
  // The string can hold several parts, which GetDocString reads; only the first is the window
  // title, so "Editor\nReport" gives "Editor".
  int nl = title.Find('\n');
  if (nl >= 0) title = title.Left(nl);
  LPCSTR menuName = ::FindResource(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource), RT_MENU)
                        ? MAKEINTRESOURCE(nIDResource)
                        : nullptr;
  HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
  // Without an icon the class stays null, and PreCreateWindow fills in the default one.
  LPCSTR cls = icon ? AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                          (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1), icon)
                    : nullptr;
  m_nIDHelp = nIDResource;
  if (!Create(cls, title, dwDefaultStyle, rectDefault, pParentWnd, menuName, 0, pContext)) return FALSE;
  if (::FindResource(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource), RT_ACCELERATOR))
    m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
  // With a context the initial update is left to InitialUpdateFrame, which runs after the document
  // has been loaded. Sending it here too would update the views before there is data.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  auto* context = lpcs ? (CCreateContext*)lpcs->lpCreateParams : nullptr;
  // The client pane has to exist before RecalcLayout, which gives it its size; CreateView makes it
  // with an empty rectangle. Returning -1 makes window creation fail.
  if (!OnCreateClient(lpcs, context)) return -1;
  RecalcLayout();
  m_nIDTracking = AFX_IDS_IDLEMESSAGE;  // the first idle time shows the idle prompt
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* obj = pContext->m_pNewViewClass->CreateObject();
  // Any CWnd class is accepted, not just a CView, so the pane may be a splitter holding the views.
  CWnd* view = obj && obj->IsKindOf(RUNTIME_CLASS(CWnd)) ? (CWnd*)obj : nullptr;
  if (!view) {
    delete obj;
    return nullptr;
  }
  // A view that fails to be created deletes itself in PostNcDestroy.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, nID, pContext))
    return nullptr;
  return view;
}

// Passes one rectangle to each visible control bar in turn, and every bar may cut its strip from
// it. The pane gets the rest: an 800 by 600 client area with a 30 high toolbar and a 20 high
// status bar leaves 800 by 550.
void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  AFX_SIZEPARENTPARAMS layout{};
  GetClientRect(&layout.rect);
  layout.bStretch = TRUE;
  HWND pane = nullptr;
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    UINT id = (UINT)::GetDlgCtrlID(child);
    // Only remembered here, because the free rectangle is not final until the last bar has
    // answered.
    if (id == AFX_IDW_PANE_FIRST) pane = child;
    else if (id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST && ::IsWindowVisible(child))
      ::SendMessage(child, WM_SIZEPARENT, 0, (LPARAM)&layout);
  }
  if (pane) {
    CRect r(layout.rect);
    // Bars that need more room than the client area has could turn the rectangle inside out; the
    // pane then gets size zero instead of a negative one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    ::MoveWindow(pane, r.left, r.top, r.Width(), r.Height(), TRUE);
  }
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A minimized frame has no useful client area, so the pane keeps its size until the frame is
  // restored.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // Typing should reach the active view, so the frame hands on the focus it receives.
  if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->SetFocus();
  else CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (pViewNew == old) return;
  // While the old view is being told, the frame has no active view. The new pointer is set before
  // the new view is told, so its handler already finds itself active.
  m_pViewActive = nullptr;
  if (bNotify && old) old->OnActivateView(FALSE, pViewNew, old);
  m_pViewActive = pViewNew;
  if (bNotify && pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

// A command of -1 means "only what is needed": a hidden frame is shown, a minimized one restored,
// and one already visible is left alone, not even raised.
void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) {
    if (!IsWindowVisible()) nCmdShow = SW_SHOWNORMAL;
    else if (IsIconic()) nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) {
    ShowWindow(nCmdShow);
    BringWindowToTop();
  }
}

// The first view pane: the child AFX_IDW_PANE_FIRST, or within it (a
// splitter) its own first pane, depth first.
static CView* FirstPaneView(HWND parent) {
  HWND pane = ::GetDlgItem(parent, AFX_IDW_PANE_FIRST);
  if (!pane) return nullptr;
  // A handle without a permanent C++ object gives null here, and the search then continues inside
  // that window.
  CWnd* w = CWnd::FromHandlePermanent(pane);
  if (w && w->IsKindOf(RUNTIME_CLASS(CView))) return (CView*)w;
  return FirstPaneView(pane);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* view = nullptr;
  // Stays null if a view is active already, as when an open document is reused; the active view is
  // then not changed.
  if (!m_pViewActive) view = FirstPaneView(m_hWnd);
  if (bMakeVisible) {
    // The views are filled before the frame is shown, so the first painting has the data. The new
    // view is activated silently here and notified only after ActivateFrame, when it can sensibly
    // take the focus.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (view) SetActiveView(view, FALSE);
    int show = -1;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
      show = app->m_nCmdShow;
      app->m_nCmdShow = -1;  // the show command is for the first frame only
    }
    ActivateFrame(show);
    if (view) view->OnActivateView(TRUE, view, view);
  } else if (view) {
    // A frame that stays hidden gets its active view, but no initial update is sent.
    SetActiveView(view, FALSE);
  }
  OnUpdateFrameTitle(TRUE);
  (void)pDoc;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE) || !bAddToTitle) return;
  CDocument* doc = GetActiveDocument();
  CString text = m_strTitle;
  // Built from m_strTitle and not from the current caption, so repeated calls do not pile up:
  // "Editor" and "report.txt" give "Editor - report.txt" every time.
  if (doc && !doc->GetTitle().IsEmpty()) text = m_strTitle + " - " + doc->GetTitle();
  // The same title again changes nothing: it is not set (each setting is
  // published to the session and repaints the caption).
  CString now;
  GetWindowText(now);
  if (now != text) SetWindowText(text);
}

// With bDelay the layout waits for the posted WM_SIZE, so the caller can change further bars
// first. The zero size in that message does not affect the layout, as RecalcLayout reads the
// client area itself.
void CFrameWnd::ShowControlBar(CWnd* pBar, BOOL bShow, BOOL bDelay) {
  if (!pBar || !pBar->m_hWnd) return;
  pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
  if (!bDelay) RecalcLayout();
  else PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  // A bar's child window ID is also the ID of its menu command, so the command ID finds the bar
  // directly. OnBarCheck relies on the same rule.
  HWND bar = ::GetDlgItem(m_hWnd, (int)pCmdUI->m_nID);
  if (!bar) {
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->SetCheck(::IsWindowVisible(bar) ? 1 : 0);
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
  HWND bar = ::GetDlgItem(m_hWnd, (int)nID);
  if (!bar) return FALSE;
  ShowControlBar(CWnd::FromHandle(bar), !::IsWindowVisible(bar), FALSE);
  return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active view (and through it its document) first, then the frame,
  // then the application.
  if (CView* v = m_pViewActive; v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Reached only if nobody above handled the command. After a TRUE no member is read, since the
  // handler may have closed this frame.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A menu command clears the menu prompt.
  if (LOWORD(lParam) == 0 && m_nIDTracking) {
    // Cleared before the command runs: with zero here OnIdleUpdateCmdUI sends no prompt, so a text
    // that the command puts in the status bar stays.
    m_nIDTracking = 0;
    SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // TranslateAccelerator sends the command itself, and a nonzero result tells the caller not to
  // dispatch the key as well. Without a table, keys take the normal way.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
    return ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg);
  return FALSE;
}

void CFrameWnd::OnClose() {
  CWinApp* app = AfxGetApp();
  // Copied because closing the documents can delete this frame, after which m_hWnd must not be
  // read. The later check uses just this copy and the address of the frame.
  HWND self = m_hWnd;
  if (app && app->m_pMainWnd == this) {
    // Every template is asked before any document is closed, so cancelling at the last question
    // still leaves all of them open.
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
      if (!app->GetNextDocTemplate(pos)->SaveAllModified()) return;
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;) app->GetNextDocTemplate(pos)->CloseAllDocuments(FALSE);
    // Closing the documents may have closed (and deleted) this frame.
    if (!::IsWindow(self) || CWnd::FromHandlePermanent(self) != this) return;
  } else if (CDocument* doc = GetActiveDocument(); doc && !doc->SaveModified()) {
    return;
  }
  // For a frame other than the main one this also closes the document if it held the last view, by
  // way of the view's destructor and RemoveView.
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // Detaches the default menu so that Windows does not destroy it with the window; the destructor
  // does that later. Another menu set in the meantime stays attached and goes with the window.
  if (m_hMenuDefault && ::GetMenu(m_hWnd) == m_hMenuDefault) ::SetMenu(m_hWnd, nullptr);
  CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
  // The bar is looked up on each call, so a frame without a status bar just drops the text.
  if (HWND bar = ::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR)) ::SendMessage(bar, WM_SETTEXT, 0, (LPARAM)lpszText);
}

// Text in lParam wins over the string ID in wParam, and if both are zero the line is cleared. The
// ID is recorded in every case, as OnMenuSelect and the idle handler compare with it to avoid
// sending the same prompt again.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  UINT last = m_nIDLastMessage;
  m_nIDLastMessage = (UINT)wParam;
  if (lParam) {
    SetMessageText((LPCSTR)lParam);
  } else if (wParam) {
    CString text;
    text.LoadString((UINT)wParam);
    int nl = text.Find('\n');  // a prompt may carry its tool tip after a line feed
    if (nl >= 0) text = text.Left(nl);
    SetMessageText(text);
  } else {
    SetMessageText("");
  }
  return last;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  // Windows reports a closed menu by flags of 0xFFFF with a null menu handle.
  if (nFlags == 0xFFFF && !hSysMenu) {
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;  // the menu closed: back to the idle prompt
  } else if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP))) {
    // For a popup the item number is a position, not a command ID, so it has no prompt to look up.
    // Zero blanks the line.
    m_nIDTracking = 0;
  } else if (nItemID >= 0xF000 && nItemID < 0xF1F0) {
    m_nIDTracking = nItemID;  // system commands have their prompts too
  } else {
    m_nIDTracking = nItemID;
  }
  if (m_nIDTracking != m_nIDLastMessage) SendMessage(WM_SETMESSAGESTRING, m_nIDTracking, 0);
}

void CFrameWnd::UpdateFrameMenu(CMenu* pMenu) {
  if (!pMenu || !pMenu->m_hMenu) return;
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = pMenu->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    // GetMenuItemID returns 0 for a separator, which is skipped, and -1 for an item that opens a
    // submenu, which is handled by recursion. A null submenu ends at the check above.
    state.m_nID = pMenu->GetMenuItemID((int)state.m_nIndex);
    if (state.m_nID == 0) continue;
    if (state.m_nID == (UINT)-1) {
      UpdateFrameMenu(pMenu->GetSubMenu((int)state.m_nIndex));
      continue;
    }
    state.m_pSubMenu = nullptr;
    state.DoUpdate(this, m_bAutoMenuEnable);
  }
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
  // The items of the system menu are managed by Windows and are not routed as frame commands.
  if (bSysMenu) return;
  UpdateFrameMenu(pMenu);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // The menu bar's items are kept up to date in idle time too, so their
  // state is right whenever the menu is shown.
  if (HMENU menu = ::GetMenu(m_hWnd)) UpdateFrameMenu(CMenu::FromHandle(menu));
  // Shows the prompt that OnCreate merely noted, and otherwise acts only on a difference, so the
  // status bar is not rewritten in every idle round.
  if (m_nIDTracking && m_nIDTracking != m_nIDLastMessage) SendMessage(WM_SETMESSAGESTRING, m_nIDTracking, 0);
  return 0;
}

// ---- Document templates ----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  m_strDocStrings.LoadString(nIDResource);
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
// Called from the CDocument destructor, when the derived part of pDoc is already gone, so only
// CDocument's own members may be used here.
void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

// For "App\nReport\nText" and index 1 the loop moves start from 0 to 4, the next line feed is at
// 10, and the six characters between are "Report". Index 2 takes the rest, index 3 returns FALSE.
// A part that exists but is empty returns FALSE as well.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  // The resource string holds its parts separated by line feeds.
  rString.Empty();
  const std::string& s = m_strDocStrings.str();
  size_t start = 0;
  for (int i = 0; i < (int)index; ++i) {
    size_t nl = s.find('\n', start);
    if (nl == std::string::npos) return FALSE;
    start = nl + 1;
  }
  size_t end = s.find('\n', start);
  rString = CString(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
  return !rString.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* obj = m_pDocClass->CreateObject();
  if (!obj || !obj->IsKindOf(RUNTIME_CLASS(CDocument))) {
    delete obj;
    return nullptr;
  }
  CDocument* doc = (CDocument*)obj;
  // Links the document to the template before any view or frame exists, so its destructor can
  // report back even if the next step fails.
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  // Lives on the stack and is valid only while LoadFrame runs. Windows created from it may copy
  // its pointers but must not keep its address.
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* obj = m_pFrameClass->CreateObject();
  if (!obj || !obj->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    delete obj;
    return nullptr;
  }
  CFrameWnd* frame = (CFrameWnd*)obj;
  // A frame that fails to load deletes itself in PostNcDestroy.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document that refuses, so those after it are not asked.
BOOL CDocTemplate::SaveAllModified() {
  for (POSITION pos = GetFirstDocPosition(); pos;)
    if (CDocument* d = GetNextDoc(pos); d && !d->SaveModified()) return FALSE;
  return TRUE;
}

// Asks nothing about unsaved changes, so SaveAllModified has to come first, as in
// CFrameWnd::OnClose. GetNextDoc moves the position on before the document is closed and possibly
// deleted.
void CDocTemplate::CloseAllDocuments(BOOL) {
  for (POSITION pos = GetFirstDocPosition(); pos;)
    if (CDocument* d = GetNextDoc(pos)) d->OnCloseDocument();
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

// The template does not delete the document, it only cuts the link; otherwise the document's
// destructor would call a template that no longer exists.
CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) {
    m_pOnlyDoc->m_pDocTemplate = nullptr;
    m_pOnlyDoc = nullptr;
  }
}

// There are only two positions: the start gives the document and the null set here ends the loop.
// Without a document the first call returns null, which is why callers test the result.
CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  CDocument* d = rPos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
  rPos = nullptr;
  return d;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  // Replaces the pointer without closing an earlier document; OpenDocumentFile gets here only when
  // there is none.
  m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc) {
    // One document at a time: the open one is reused.
    if (!doc->SaveModified()) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    if (pos) frame = doc->GetNextView(pos)->GetParentFrame();
  } else {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    created = true;
    BOOL autoDelete = doc->m_bAutoDelete;
    // The failing frame can destroy a view that has already joined the document, and removing that
    // last view would delete it. With the flag off, the delete below is the only one.
    doc->m_bAutoDelete = FALSE;  // a frame that fails must not take the document with it
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      delete doc;
      return nullptr;
    }
  }
  if (!lpszPathName) {
    CString title;
    if (!GetDocString(title, docName) || title.IsEmpty()) title = "Untitled";
    doc->SetTitle(title);
    if (!doc->OnNewDocument()) {
      // The document is not deleted here: destroying the frame destroys its view, and with
      // m_bAutoDelete restored the removal of the last view closes the document. A reused document
      // keeps its frame.
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    if (!doc->OnOpenDocument(lpszPathName)) {
      if (created) frame->DestroyWindow();
      return nullptr;
    }
    // Set only after a successful load, so a failed open of a reused document leaves its old path
    // and title in place.
    doc->SetPathName(lpszPathName);
  }
  CWinApp* app = AfxGetApp();
  // Has to precede InitialUpdateFrame, which applies the application's show command only to the
  // main window.
  if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  // Runs after loading, so the views are filled from the finished document. For a reused document
  // it refreshes the existing views; one without views has no frame and skips this.
  if (frame) InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}
