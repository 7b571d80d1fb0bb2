/*
 * Builds the surroundings of a line controller and stands in for the programs it talks to. Each
 * fake program is a real window under the other program's title: its window procedure finds the
 * object by handle, copies what a request carried and answers from a table, so tests can read the
 * requests afterwards. The basic fixture resets tables and settings and makes the panes, the
 * scheduler and a fake engine, but leaves the line to MakeLine, so that a test can change settings
 * first. The port fixture adds a simulated modem, which must outlive the open port.
 */
#include "line_fixture.h"

#include <chrono>
#include <cstring>

#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxstp1.h"
#include "logtables.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

// ---- Other programs' windows ----------------------------------------------------------

namespace {

// Links window handles to the objects behind them. The pointers are not owned: each FakeProgram
// enters itself and takes itself out.
std::map<HWND, FakeProgram*>& Programs() {
  static std::map<HWND, FakeProgram*> programs;
  return programs;
}

// Messages that arrive while the window is being created or destroyed find no entry in the map and
// get the default handling.
LRESULT CALLBACK FakeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Programs().find(hwnd);
  if (it == Programs().end() || (msg != WM_PQ_FAXENGINE && msg != WM_PQ_SCRIPTCMD))
    return DefWindowProc(hwnd, msg, wParam, lParam);
  FakeProgram& p = *it->second;
  FakeProgram::Request r{msg, wParam, lParam, {}, {}};
  // Only codes listed in blocks have an lParam that is a memory handle. For others it may be a
  // plain value, such as a window, and must not be locked.
  auto size = p.blocks.find(wParam);
  if (size != p.blocks.end() && lParam) {
    HGLOBAL mem = HGLOBAL(uintptr_t(lParam));
    if (const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(mem))) {
      // The bytes are copied, as the sender may reuse or free the block after the call. A block
      // smaller than expected is copied only as far as it goes.
      r.block.assign(data, data + std::min<size_t>(size->second, GlobalSize(mem)));
      GlobalUnlock(mem);
    }
  }
  // The job block starts with the 16-bit handle of a list box. Its entries are read now, because
  // the line destroys the box when the job ends.
  if (msg == WM_PQ_FAXENGINE && wParam == 5 && r.block.size() >= 2) {
    HWND list = HWND(uintptr_t(le::Get16(r.block.data(), 0)));
    const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[300] = "";
      SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      r.list.push_back(text);
    }
  }
  p.got.push_back(r);
  // Codes without an entry are answered with 0, which the line takes as accepted; tests enter 1
  // for a refusal.
  auto answer = p.answers.find(wParam);
  return answer == p.answers.end() ? 0 : answer->second;
}

void RegisterFakeClass() {
  static bool done = false;
  if (done) return;
  WNDCLASS wc = {};
  wc.lpfnWndProc = FakeProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = "LineTestProgram";
  RegisterClass(&wc);
  done = true;
}

}  // namespace

FakeProgram::FakeProgram(const char* title) {
  RegisterFakeClass();
  hwnd = CreateWindow("LineTestProgram", title, 0, 0, 0, 0, 0, nullptr, nullptr, AfxGetInstanceHandle(), nullptr);
  Programs()[hwnd] = this;
}

// The entry goes first, so the messages sent by DestroyWindow no longer reach this object.
FakeProgram::~FakeProgram() {
  Programs().erase(hwnd);
  if (hwnd) DestroyWindow(hwnd);
}

std::vector<WPARAM> FakeProgram::Codes() const {
  std::vector<WPARAM> codes;
  for (const auto& r : got) codes.push_back(r.wParam);
  return codes;
}

// Gives the earliest request with this code, or null. The pointer leads into got and is void once
// a test clears it.
const FakeProgram::Request* FakeProgram::Find(WPARAM code) const {
  for (const auto& r : got)
    if (r.wParam == code) return &r;
  return nullptr;
}

// ---- The line and its surroundings -------------------------------------------------------

void LineTest::SetUp() {
  PelquinEnsureFolders();
  PelquinUseRealClock();
  PqDescribeSuiteMessages();
  char path[MAX_PATH];
  ASSERT_NE(MAKEDBFPATH(2, path), nullptr);
  logPath = path;
  // Both tables are removed so that counts and record numbers do not depend on the tests before.
  for (int item : {2, 3}) {
    ASSERT_NE(MAKEDBFPATH(item, path), nullptr);
    logtables::Remove(path);
  }
  // Settings are stored outside the fixture, so those that tests change are put back to known
  // values here.
  SetNum(164, 1);
  SetNum(12, 3);
  SetNum(13, 600);
  SetNum(151, 1);
  SetNum(138, 0);
  SetNum(144, 0);
  SetNum(145, 0);
  SetNum(136, 0);
  SetNum(20, 0);
  for (int item : {21, 24, 25, 26, 27, 28, 31}) SetNum(item, 0);
  SetNum(49, 0);
  SetNum(50, 0);
  SetShort(107, "Fax");
  SetShort(85, "");
  SetLong(22, "");
  SetLong(55, "");

  // The frame is not deleted by hand: a CFrameWnd deletes itself when its window is destroyed,
  // which TearDown does through m_pMainWnd.
  frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Line", WS_OVERLAPPEDWINDOW, CRect(0, 0, 420, 400)));
  app.m_pMainWnd = frame;
  // The order fixes the pane numbers used by the tests: 0 summary, 1 send, 2 receive, 3 host, 4
  // and 5 transfers.
  const UINT forms[6] = {400, 404, 402, 403, 1539, 1540};
  for (int i = 0; i < 6; ++i) {
    auto* pane = new CDeskrailView(forms[i]);
    CCreateContext context;
    ASSERT_TRUE(pane->Create(nullptr, "UnimportantString", WS_CHILD, CFrameWnd::rectDefault, frame, 0xE900 + i,
                             &context));
    pane->OnInitialUpdate();
    panes[i] = pane;
  }
  scheduler = std::make_unique<COutBoxScheduler>();
  engine = std::make_unique<FakeProgram>(PQ_FAXENGINE_TITLE);
  engine->blocks = {{4, kSetupBlockSize}, {5, kJobBlockSize}, {7, kReceiveBlockSize}};
}

void LineTest::TearDown() {
  // The line goes first, while the engine, scheduler and panes it works with still exist.
  line.reset();
  engine.reset();
  scheduler.reset();
  for (HGLOBAL b : blocks) GlobalFree(b);
  blocks.clear();
  if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
  testenv::PumpMessages();
  app.OnIdle(1);
  PelquinUseRealClock();
}

void LineTest::MakeLine() {
  line = std::make_unique<CLineController>(0);
  ASSERT_EQ(line->SetUp(scheduler.get(), nullptr, panes), 1);
}

std::string LineTest::Text(int pane, int id) const {
  char buf[300] = "";
  HWND h = ::GetDlgItem(panes[pane]->m_hWnd, id);
  if (!h) return "<none>";
  ::GetWindowText(h, buf, sizeof buf);
  return buf;
}

bool LineTest::Enabled(int pane, int id) const {
  HWND h = ::GetDlgItem(panes[pane]->m_hWnd, id);
  return h && ::IsWindowEnabled(h);
}

int32_t LineTest::Add(const Rec& r) {
  LOGRECORDFRAME f;
  f.Clear();
  f.SetFolder(r.folder);
  f.SetName(r.name);
  f.SetNumber(r.number);
  f.SetSchedule(uint16_t(r.schedule));
  f.SetResolution(r.resolution);
  f.SetChannel(r.channel);
  f.SetAttempts(r.attempts);
  f.SetFlags(r.flags);
  f.SetType(r.type);
  // Without a list file the record still names a path, but nothing is there, which is how tests
  // make a conversion fail.
  if (r.listFile) {
    char list[256];
    EXPECT_NE(MAKEPQAFILENAME(list, sizeof list), nullptr);
    CQPQA pqa(list);
    int n = 0;
    for (const auto& text : r.documents) {
      const std::string doc = testenv::WriteFile(testenv::Root() + "/docs/doc" + std::to_string(++n) + ".txt", text);
      EXPECT_EQ(pqa.ADDATTACHMENT(0, doc.c_str(), ATTACH_DOCUMENT, 1), 1);
    }
    f.SetAttachmentList(list);
  } else {
    f.SetAttachmentList((testenv::Root() + "/no-such-list.pqa").c_str());
  }
  LOGDBF table(logPath.c_str(), 3);
  EXPECT_EQ(table.OPEN(), 1);
  EXPECT_EQ(table.CREATERECORD(&f), 1);
  // The number is read from f after CREATERECORD, which fills it in.
  return f.RecordNumber();
}

LOGRECORDFRAME LineTest::Get(int32_t number) { return logtables::Get(logPath, number); }

long Count(const std::string& path, const char* folder) {
  LOGDBF table(path.c_str(), 1);
  // -1 keeps a table that does not open from looking like an empty folder.
  if (table.OPEN() != 1) return -1;
  return table.GETCOUNT(folder, LOGINDEX_RECORDNUMBER, 0, DATATYPES_ALL);
}

long LineTest::Count(const char* folder) { return ::Count(logPath, folder); }

bool LineTest::Due() { return scheduler->CheckOutBox() == COutBoxScheduler::FAX_DUE; }

// The block stays allocated until TearDown, so a handle remains valid even after the event that
// used it.
HGLOBAL LineTest::Block(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(bytes.size()));
  if (uint8_t* p = static_cast<uint8_t*>(GlobalLock(h))) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
  }
  blocks.push_back(h);
  return h;
}

// ---- The port ------------------------------------------------------------------------------

void LinePortTest::SetUp() {
  // The basic setup empties item 55, so the modem's path can be written there only afterwards.
  LineTest::SetUp();
  SetShorts({
      {101, "On"},       {102, "Medium"},  {103, "Normal"},     {104, "Tone"},    {105, "All"},
      {112, "AT"},       {113, "ATA"},     {114, "ATH0"},       {115, "ATZ"},     {116, "OK"},
      {117, "CONNECT"},  {118, "NO CARRIER"}, {119, "ERROR"},   {120, "NO DIALTONE"}, {121, "BUSY"},
      {122, "NO ANSWER"}, {125, "DT"},     {126, "DP"},         {159, "RING"},    {148, ""},
      {153, "NAME = "},  {154, "NMBR = "}, {155, ""},           {156, ""},
  });
  SetNum(150, 2000);
  SetNum(156, 0);
  SetNum(139, 0);
  SetNum(137, 0);
  SetNum(2, 0);
  SetLong(58, "ATZ");
  sim = std::make_unique<modemsim::ModemSim>();
  sim->SetDefaultReply(modemsim::Result("OK"));
  SetLong(55, sim->SlavePath().c_str());
}

void LinePortTest::TearDown() {
  // The port is closed while the modem at its other end still exists; sim is destroyed last.
  if (line) line->ReleasePort();
  LineTest::TearDown();
  sim.reset();
}

void LinePortTest::OpenPort() {
  MakeLine();
  ASSERT_EQ(line->OpenPort(), 1);
  ASSERT_EQ(line->portAvailable, 1);
  // Waiting for the init string from item 58 keeps it from mixing with the commands a test checks
  // later.
  ASSERT_TRUE(sim->WaitForReceived("ATZ"));
  Pump();
}

void LinePortTest::Pump() { testenv::PumpMessages(); }

bool LinePortTest::WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Messages are handled before each check, as many conditions change only through them. A last
  // check after the time limit catches a change made during the final sleep.
  while (std::chrono::steady_clock::now() < end) {
    PelquinPumpMessages();
    testenv::PumpMessages();
    if (cond()) return true;
    KXSLEEP(10);
  }
  return cond();
}
