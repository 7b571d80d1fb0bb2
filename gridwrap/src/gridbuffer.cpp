// Grid windows to the buffers that answer their requests.
#include "gridwrap.h"


// Routes each grid's data requests to the buffer object that serves it. Attach records the window
// and buffer in one program-wide chain and gives the grid the shared static callback. When the
// grid calls back, the chain is searched by window and the request goes to a virtual method of the
// buffer found. Detach takes the node out and clears the callback once no node for that window
// remains.
IMPLEMENT_DYNAMIC(CHGridBuffer, CObject)

struct CHGridBufferList::Node {
  // The handle as it was at attach time, which lets Detach reach the window even when the wrapper
  // no longer holds it.
  HWND grid;
  CHGridBuffer* buffer;
  // A memory handle, not a pointer: the blocks are moveable and must be locked before their fields
  // are read.
  HGLOBAL next;
};

namespace {
bool g_failNext = false;

CHGridBufferList::Node* Lock(HGLOBAL h) { return static_cast<CHGridBufferList::Node*>(GlobalLock(h)); }
}  // namespace

void CHGridBufferList::FailNextAllocation(bool fail) { g_failNext = fail; }

CHGridBufferList& CHGridBufferList::Get() {
  // Made at the first use, freed at exit with whatever nodes remain.
  static CHGridBufferList list;
  return list;
}

CHGridBufferList::~CHGridBufferList() {
  // Frees the nodes only, not the buffers they name. The next handle is copied out before its
  // block is freed.
  for (HGLOBAL h = m_head; h;) {
    Node* n = Lock(h);
    HGLOBAL next = n ? n->next : nullptr;
    if (n) GlobalUnlock(h);
    GlobalFree(h);
    h = next;
  }
  m_head = nullptr;
}

HGDATAPROC CHGridBufferList::Callback() {
  if (!m_callback) m_callback = &CHGridBuffer::GridDataCallback;
  return m_callback;
}

// New nodes go to the tail, so when two buffers serve one grid the one attached first keeps
// answering. On failure the chain is unchanged.
BOOL CHGridBufferList::Add(HWND grid, CHGridBuffer* buffer) {
  if (g_failNext) {
    // The flag works once: only the next Add fails.
    g_failNext = false;
    return FALSE;
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Node));
  if (!h) return FALSE;
  Node* n = Lock(h);
  if (!n) {
    GlobalFree(h);
    return FALSE;
  }
  n->grid = grid;
  n->buffer = buffer;
  n->next = nullptr;
  GlobalUnlock(h);
  HGLOBAL* link = &m_head;
  while (*link) {
    Node* at = Lock(*link);
    HGLOBAL* next = &at->next;
    GlobalUnlock(*link);
    link = next;
  }
  *link = h;
  return TRUE;
}

HWND CHGridBufferList::WindowOf(const CHGridBuffer* buffer) const {
  for (HGLOBAL h = m_head; h;) {
    Node* n = Lock(h);
    HWND w = n->grid;
    bool match = n->buffer == buffer;
    HGLOBAL next = n->next;
    GlobalUnlock(h);
    if (match) return w;
    h = next;
  }
  return nullptr;
}

BOOL CHGridBufferList::Remove(const CHGridBuffer* buffer) {
  HGLOBAL* link = &m_head;
  while (*link) {
    HGLOBAL h = *link;
    Node* n = Lock(h);
    if (n->buffer == buffer) {
      *link = n->next;
      GlobalUnlock(h);
      GlobalFree(h);
      return TRUE;
    }
    HGLOBAL* next = &n->next;
    GlobalUnlock(h);
    link = next;
  }
  return FALSE;
}

CHGridBuffer* CHGridBufferList::Find(HWND grid) const {
  for (HGLOBAL h = m_head; h;) {
    Node* n = Lock(h);
    CHGridBuffer* b = n->grid == grid ? n->buffer : nullptr;
    HGLOBAL next = n->next;
    GlobalUnlock(h);
    if (b) return b;
    h = next;
  }
  return nullptr;
}

// Lets Detach see whether the grid is still served after a node has gone.
int CHGridBufferList::CountFor(HWND grid) const {
  int count = 0;
  for (HGLOBAL h = m_head; h;) {
    Node* n = Lock(h);
    if (n->grid == grid) ++count;
    HGLOBAL next = n->next;
    GlobalUnlock(h);
    h = next;
  }
  return count;
}

// The chain holds plain pointers, so the buffer's node has to go before the object does.
CHGridBuffer::~CHGridBuffer() { Detach(); }

int CHGridBuffer::Attach(CHGrid* grid) {
  m_pGrid = grid;
  CHGridBufferList& list = CHGridBufferList::Get();
  HGDATAPROC proc = list.Callback();
  HWND h = grid ? grid->GetSafeHwnd() : nullptr;
  // The callback is set only once the node exists, because a request that finds no buffer is
  // answered with 0.
  if (!list.Add(h, this)) return 0;
  if (grid) grid->SetDataCallback(proc);
  return 1;
}

int CHGridBuffer::Detach() {
  CHGridBufferList& list = CHGridBufferList::Get();
  // Read before Remove, since the handle is kept in the node that Remove frees.
  HWND recorded = list.WindowOf(this);
  if (!list.Remove(this)) return 0;
  // Another buffer that still serves the grid keeps its callback.
  if (list.CountFor(recorded) == 0) {
    // With buffers A and B on one grid, detaching A leaves a count of 1 and the callback stays;
    // detaching B then gives 0 and clears it. The wrapper is used while it has a window, else the
    // recorded handle if that window still exists.
    if (m_pGrid && m_pGrid->GetSafeHwnd())
      m_pGrid->SetDataCallback(nullptr);
    else if (recorded && ::IsWindow(recorded))
      ::SendMessage(recorded, HGM_SETDATACALLBACK, 0, 0);
  }
  return 1;
}

WORD CHGridBuffer::GridDataCallback(HWND grid, WORD request, DWORD value1, LPARAM value2) {
  CHGridBuffer* b = CHGridBufferList::Get().Find(grid);
  if (!b) return 0;
  switch (request) {
    case HGREQ_GETROW: return b->GetRow(value1, value2);
    case HGREQ_UPDATEROW: return b->UpdateRow(value1, value2);
    case HGREQ_INSERTROW: return b->InsertRow(value1, value2);
    case HGREQ_DELETEROW: return b->DeleteRow(value1, value2);
    case HGREQ_COMMITROW: return b->CommitRow(value1, value2);
    // This request packs two words into value1: 0x00030002 arrives as 2 and 3.
    case HGREQ_CELLEDITABLE: return b->IsCellEditable(LOWORD(value1), HIWORD(value1), value2);
    case HGREQ_6: return b->OnRequest6(value1, value2);
    default: return 0;
  }
}
