// Printing a view: the print run and its page loop.
#include <algorithm>
#include <cstring>

#include "afxdlgs.h"
#include "afxwin.h"

namespace {
// A copy of a global block, or null.
HGLOBAL CopyGlobal(HGLOBAL from) {
  const DWORD size = from ? ::GlobalSize(from) : 0;
  const void* src = size ? ::GlobalLock(from) : nullptr;
  if (!src) return nullptr;
  HGLOBAL to = ::GlobalAlloc(GHND, size);
  if (void* dst = to ? ::GlobalLock(to) : nullptr) {
    std::memcpy(dst, src, size);
    ::GlobalUnlock(to);
  }
  ::GlobalUnlock(from);
  return to;
}
}  // namespace

// Prints a view: picks a printer, then draws page after page between StartDoc and EndDoc.
// CPrintInfo carries the dialog, the device context and the page range from step to step.
// OnFilePrint moves the context into a CDC, which then deletes it; if printing stops earlier, the
// CPrintInfo destructor does.
CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) {}

CPrintInfo::~CPrintInfo() {
  if (m_pPD->m_pd.hDC) ::DeleteDC(m_pPD->m_pd.hDC);
  m_pPD->m_pd.hDC = nullptr;
  delete m_pPD;
}

UINT CPrintInfo::GetFromPage() const {
  const PRINTDLG& pd = m_pPD->m_pd;
  // A chosen range is held within the document's: with pages 1 to 5 and a request for 3 to 9, the
  // loop prints 3 to 5.
  return (pd.Flags & PD_PAGENUMS) ? std::max<UINT>(pd.nFromPage, m_nMinPage) : m_nMinPage;
}

UINT CPrintInfo::GetToPage() const {
  const PRINTDLG& pd = m_pPD->m_pd;
  return (pd.Flags & PD_PAGENUMS) ? std::min<UINT>(pd.nToPage, m_nMaxPage) : m_nMaxPage;
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  if (!pInfo) return FALSE;
  CPrintDialog& dlg = *pInfo->m_pPD;
  PRINTDLG& pd = dlg.m_pd;
  if (pd.hDC) {
    ::DeleteDC(pd.hDC);
    pd.hDC = nullptr;
  }
  pd.nMinPage = pd.nFromPage = (WORD)std::min<UINT>(pInfo->GetMinPage(), 0xFFFF);
  pd.nMaxPage = pd.nToPage = (WORD)std::min<UINT>(pInfo->GetMaxPage(), 0xFFFF);
  CWinApp* app = AfxGetApp();
  CString chosen = app ? app->GetPrinterDeviceName() : CString();
  // The dialog starts from the last Print Setup: its printer and device mode.
  if (app && !pd.hDevNames) pd.hDevNames = CopyGlobal(app->GetPrinterDevNames());
  if (app && !pd.hDevMode) pd.hDevMode = CopyGlobal(app->GetPrinterDevMode());
  if (pInfo->m_bDirect) {
    // The printer of the last Print Setup, else the system's default one.
    if (!chosen.IsEmpty()) {
      const void* block = pd.hDevMode ? ::GlobalLock(pd.hDevMode) : nullptr;
      pd.hDC = ::CreateDC("WINSPOOL", chosen, nullptr, block);
      if (block) ::GlobalUnlock(pd.hDevMode);
    } else if (dlg.GetDefaults()) {
      dlg.CreatePrinterDC();
    }
  } else {
    if (dlg.DoModal() != IDOK) return FALSE;
    if (!pd.hDC) dlg.CreatePrinterDC();
  }
  return pd.hDC != nullptr;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  if (!OnPreparePrinting(&info) || !info.m_pPD->m_pd.hDC) return;
  CDC dc;
  dc.Attach(info.m_pPD->m_pd.hDC);  // the DC object deletes it
  // Without this the CPrintInfo destructor would delete the context a second time.
  info.m_pPD->m_pd.hDC = nullptr;
  dc.m_bPrinting = TRUE;

  CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
  if (CFrameWnd* frame = GetParentFrame(); title.IsEmpty() && frame) frame->GetWindowText(title);
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = title;
  OnBeginPrinting(&dc, &info);
  bool ok = dc.StartDoc(&di) > 0;
  bool started = ok;
  for (info.m_nCurPage = info.GetFromPage(); ok && info.m_nCurPage <= info.GetToPage(); ++info.m_nCurPage) {
    OnPrepareDC(&dc, &info);
    // OnPrepareDC can end the job by clearing the flag; ok stays true, so the pages printed so far
    // are kept by EndDoc.
    if (!info.m_bContinuePrinting) break;
    if (dc.StartPage() <= 0) {
      ok = false;
      break;
    }
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    OnPrint(&dc, &info);
    if (dc.EndPage() <= 0) ok = false;
    if (info.m_nCurPage == 0xFFFF) break;  // the page counter would wrap
  }
  // A job that failed part-way is thrown away rather than left half written.
  if (started) {
    if (ok)
      dc.EndDoc();
    else
      dc.AbortDoc();
  }
  OnEndPrinting(&dc, &info);
}
