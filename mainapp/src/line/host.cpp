// Host mode (the script program running the host script on the line) and
// the host and file-transfer events the script program reports.
#include "linecontroller.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deskrail.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "mainapp.h"
#include "modemcall.h"
#include "pqmessages.h"

namespace {

// Event 12 starts the host pane's clock with this timer id and event 22 stops it with the same id,
// so both must use this constant.
constexpr UINT kHostClock = 500;
// The value equals kSendClock in linecontroller.cpp, but that clock runs on the send pane and this
// one on whichever pane is the transfer pane.
constexpr UINT kXferClock = 200;
constexpr int kProtocolCount = 10;  // strings 530 to 539

// The status text any transfer pane showed last.
char lastXferStatus[64] = "";

}  // namespace

// ---- Host mode -------------------------------------------------------------------------

CHostMode::CHostMode(CLineController* l)
    : line(l), modemHandler(l->modemHandler), port(l->port), hostPane(l->hostPane) {
  // The block is movable because its handle, not an address, is given to the script program. If
  // the allocation fails, pathBlock stays null and Load skips the step that sends the script's
  // path.
  pathBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(kHostPathSize));
}

CHostMode::~CHostMode() {
  // This object keeps ownership of the block even after Load has posted its handle, so it is freed
  // here and nowhere else in the class.
  if (pathBlock) GlobalFree(pathBlock);
}

// Finds the script program by its window title, starts it if needed, and then gives it its
// commands. Returns 0 once the commands are on their way, the starter's own error if the program
// did not start, or 1003 if its window did not appear within 100 tries.
int CHostMode::Load() {
  if (hostPane) hostPane->SetStatusString(61204);
  scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  if (!scriptWindow) {
    const int started = ExecSuiteProgram(15, nullptr, SW_SHOWNA, 1);
    if (started != 0) return started;
    for (int i = 0; i < 100 && !scriptWindow; ++i) {
      KXSLEEP(100);
      scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
    }
    if (!scriptWindow) return 1003;
  }
  if (CMainApp* app = PqMainApp()) app->ShowPane(3);
  // The low 16 bits of the line window's handle go out in command 17. Commands 17, 14 and 7 are
  // sent, not posted, so the script program has handled them in that order before the path
  // follows.
  const HWND lineWindow = line->GetLineWindow();
  ::SendMessage(scriptWindow, WM_PQ_SCRIPTCMD, 17, LPARAM(uintptr_t(lineWindow) & 0xFFFF));
  ::SendMessage(scriptWindow, WM_PQ_SCRIPTCMD, 14, 0);
  ::SendMessage(scriptWindow, WM_PQ_SCRIPTCMD, 7, 0);
  if (pathBlock) {
    // A movable block has an address only while it is locked. It is unlocked again before the
    // handle is posted, so the receiver can lock it for itself.
    if (char* path = static_cast<char*>(GlobalLock(pathBlock))) {
      profile.GETPROFILE(ELONG_HOSTSCRIPT, path, (unsigned short)kHostPathSize);
      GlobalUnlock(pathBlock);
    }
    ::PostMessage(scriptWindow, WM_PQ_SCRIPTCMD, 5, LPARAM(pathBlock));
  }
  return 0;
}

// Replaces the host object of this line. Deleting the old one first also frees its path block, and
// deleting a null pointer does nothing, so the first load needs no special case.
int CLineController::LoadHost() {
  delete host;
  host = new CHostMode(this);
  host->Load();
  return 0;
}

// Undoes LoadHost and clears the hostLoaded flag that event 19 sets. The command to the script
// program is posted, so this does not wait for it to act.
void CLineController::UnloadHost() {
  hostLoaded = 0;
  if (!profile.GETPROFILE(ENUM_HOSTONDATACALL) && monitor) monitor->SETHOST(2);
  // The window is looked up again instead of reusing the stored handle, because the script program
  // may have closed or restarted since the last lookup.
  scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
  if (scriptWindow) ::PostMessage(scriptWindow, WM_PQ_SCRIPTCMD, 4, 0);
  delete host;
  host = nullptr;
  if (hostPane) hostPane->SetStatusString(61205);
}

// ---- Host events -------------------------------------------------------------------------

LRESULT CLineController::OnHostEvent(WPARAM event, LPARAM lParam) {
  // Without a host pane no event is handled at all, including those that do more than draw, such
  // as event 19, which sets hostLoaded.
  CDeskrailView* pane = hostPane;
  if (!pane) return 0;
  switch (event) {
    // The idle state, which SetUp also asks for directly. The last caller and the time come from
    // the profile, where event 22 and CountCaller stored them, so they survive a restart of the
    // program.
    case 1: {
      pane->SetStatusString(61205);
      char last[128] = "";
      profile.GETPROFILE((ESETUPSHORTSTRITEMS)85, last, sizeof last);
      pane->SetLastCaller(last);
      // With 0 the counter is shown again but no caller is added.
      CountCaller(0);
      // The stored value is read as 32 bits and widened with its sign, so 0xFFFFFFFF becomes -1
      // whatever the width of long.
      pane->SetLastConnected(1, long(int32_t(uint32_t(profile.GETPROFILE((ESETUPNUMITEMS)49)))));
      pane->EnableChat(FALSE);
      pane->EnableDetails(FALSE);
      pane->EnableHangup(FALSE);
      break;
    }
    case 6:
      if (monitor) monitor->SETOFFHOOK(0);
      ShowLinePane(3);
      pane->SetStatusString(61210);
      break;
    case 11:
      pane->SetStatusString(61211);
      // The copy has to come first, because the description shown next is read from connect.data.
      // If the block is missing or the copy fails, the pane keeps the connection text it had.
      if (connect.data && CopyForeignBlock(lParam, connect.data, kConnectBlockSize))
        pane->SetConnection(
            le::GetText(connect.data, lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize).c_str());
      if (monitor) monitor->SETHOST(1);
      break;
    // A caller is on the line. The connect block is filled before the name is shown and before
    // CountCaller(1), because that method takes the time of the call from the same block. The
    // block then stays filled for events 22 and 102.
    case 12: {
      pane->StartClock(kHostClock, 1000);
      pane->SetStatusString(61214);
      if (connect.data) CopyForeignBlock(lParam, connect.data, kConnectBlockSize);
      if (connect.data)
        pane->SetStation(le::GetText(connect.data, lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize).c_str());
      // This adds the caller to today's count, stores the time in the profile and returns it, so
      // the pane and the profile show the same time.
      const long when = CountCaller(1);
      pane->SetConnected(1, when);
      pane->EnableChat(TRUE);
      pane->EnableDetails(TRUE);
      pane->EnableHangup(TRUE);
      break;
    }
    case 18:
      pane->SetStatusString(61209);
      break;
    case 19:
      hostLoaded = 1;
      pane->SetStatusString(61208);
      if (monitor) monitor->SETHOST(0);
      break;
    case 20:
      pane->SetStatusString(61212);
      break;
    case 21:
      pane->SetStatusString(61213);
      break;
    // The call is over. The caller's name and time still come from the block that event 12 filled.
    // The name is stored here for event 1 to restore. The time needs no storing, because
    // CountCaller(1) did that at the start of the call. Without a block, the last caller becomes
    // empty and the time 0.
    case 22: {
      pane->StopClock(kHostClock);
      pane->SetStatusString(61217);
      pane->SetStation("");
      pane->SetConnection("");
      pane->SetConnected(1, 0);
      pane->ClearClock();
      std::string caller;
      long when = 0;
      if (connect.data) {
        caller = le::GetText(connect.data, lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize);
        when = long(int32_t(le::Get32(connect.data, lineblk::ConnTimeAt)));
      }
      pane->SetLastCaller(caller.c_str());
      pane->SetLastConnected(1, when);
      profile.SETPROFILE((ESETUPSHORTSTRITEMS)85, caller.c_str());
      pane->EnableChat(FALSE);
      pane->EnableDetails(FALSE);
      pane->EnableHangup(FALSE);
      break;
    }
    case 23:
      pane->SetStatusString(61218);
      break;
    case 24:
      pane->SetStatusString(61215);
      break;
    case 29:
      if (monitor) {
        monitor->SETOFFHOOK(2);
        monitor->SETHOST(0);
      }
      pane->SetStatusString(61219);
      break;
    // The value 4 selects panes[4] for transfers, and every other value selects panes[5].
    // OnXferEvent draws on that pane from now on.
    case 30:
      // The pane to show comes from the script program: only a pane that exists.
      transferPane = panes[lParam == 4 ? 4 : 5];
      // With 5 the status is 61216 and pane 5 is shown. With 3 the status goes back to 61214, the
      // text of a connected caller, and pane 3 is shown. With 9 the status is also 61214, but no
      // pane is brought up.
      pane->SetStatusString(lParam == 4 || lParam == 5 ? 61216 : 61214);
      if (lParam >= 0 && lParam <= 5) ShowLinePane(int(lParam));
      break;
    case 101:
      scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
      if (scriptWindow) ::PostMessage(scriptWindow, WM_PQ_SCRIPTCMD, 10, LPARAM(uintptr_t(scriptWindow) & 0xFFFF));
      break;
    // The name is a temporary string that ends with this statement, so the callback must copy it
    // if it needs it later.
    case 102:
      if (callerDetails && connect.data)
        callerDetails(le::GetText(connect.data, lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize).c_str());
      break;
    case 103:
      scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
      if (scriptWindow) ::PostMessage(scriptWindow, WM_PQ_SCRIPTCMD, 9, 0);
      break;
    default:
      break;
  }
  return 0;
}

// ---- File-transfer events ---------------------------------------------------------------

static void ShowFiles(CDeskrailView* pane, const uint8_t* r) {
  // For file 2 of a batch of 3 the text is "2 of 3". With a batch count of 0 it is just "2". Two
  // ints of 11 characters and the " of " between them still fit the buffer.
  char text[32];
  const int batch = le::Get16(r, lineblk::XferBatchFilesAt);
  const int current = le::Get16(r, lineblk::XferFileNumberAt);
  if (batch != 0)
    std::snprintf(text, sizeof text, "%d of %d", current, batch);
  else
    std::snprintf(text, sizeof text, "%d", current);
  pane->SetFiles(text);
}

static void ShowProtocol(CDeskrailView* pane, const uint8_t* r) {
  // A code outside 0 to 9 leaves the protocol shown before in place.
  const int code = le::Get16(r, lineblk::XferProtocolAt);
  // A code past the protocol strings would show another part's text.
  if (code >= 0 && code < kProtocolCount) pane->SetProtocol(code);
}

// These fields describe the current file and its batch. Events 26 and 28 share them, so both a new
// transfer and a new file refresh the same set.
static void ShowFileFields(CDeskrailView* pane, const uint8_t* r) {
  pane->SetFileName(le::GetText(r, lineblk::XferFileNameAt, lineblk::XferFileNameSize).c_str());
  pane->SetDirectory(le::GetText(r, lineblk::XferDirectoryAt, lineblk::XferDirectorySize).c_str());
  pane->SetFileSize(long(le::Get32(r, lineblk::XferFileSizeAt)));
  pane->SetBatchSize(long(le::Get32(r, lineblk::XferBatchSizeAt)));
}

static std::string Decimal(uint32_t v) {
  char text[16];
  // The cast to long matches %ld, and the longest result, 11 characters with a sign, fits the
  // buffer.
  std::snprintf(text, sizeof text, "%ld", long(v));
  return text;
}

LRESULT CLineController::OnXferEvent(WPARAM event, LPARAM lParam) {
  CDeskrailView* pane = transferPane;
  if (!pane) return 0;
  uint8_t r[kXferStatusSize];
  switch (event) {
    case 1:
      pane->SetStatusString(57345);
      pane->EnableCancel(FALSE);
      pane->EnableRateToggle(FALSE);
      break;
    case 2: {
      const char* text = GETXFERSTATUS(long(lParam));
      if (std::strcmp(text, lastXferStatus) != 0) {
        std::snprintf(lastXferStatus, sizeof lastXferStatus, "%s", text);
        pane->SetStatus(lastXferStatus);
      }
      break;
    }
    case 25:
      if (CopyForeignBlock(lParam, r, sizeof r)) {
        const uint32_t batchSize = le::Get32(r, lineblk::XferBatchSizeAt);
        const uint32_t batchDone = le::Get32(r, lineblk::XferBatchDoneAt);
        const uint32_t fileSize = le::Get32(r, lineblk::XferFileSizeAt);
        const uint32_t fileDone = le::Get32(r, lineblk::XferFileDoneAt);
        if (le::Get16(r, lineblk::XferBatchFilesAt) > 1 && batchSize != 0)
          pane->ShowPercent(int(uint64_t(batchDone) * 100 / batchSize));
        else if (fileSize != 0)
          pane->ShowPercent(int(uint64_t(fileDone) * 100 / fileSize));
        pane->SetRate(long(le::Get32(r, lineblk::XferCpsAt)));
        pane->SetFileTransferred(Decimal(fileDone).c_str());
        pane->SetBatchTransferred(Decimal(batchDone).c_str());
        pane->SetTimeRemaining(le::GetText(r, lineblk::XferRemainingAt, lineblk::XferRemainingSize).c_str());
      }
      break;
    case 26:
      if (CopyForeignBlock(lParam, r, sizeof r)) {
        ShowProtocol(pane, r);
        ShowFiles(pane, r);
        pane->SetFileTransferred(Decimal(le::Get32(r, lineblk::XferFileDoneAt)).c_str());
        ShowFileFields(pane, r);
      }
      break;
    case 28:
      if (CopyForeignBlock(lParam, r, sizeof r)) {
        pane->EnableCancel(TRUE);
        pane->EnableRateToggle(TRUE);
        pane->StartClock(kXferClock, 1000);
        pane->ShowPercent(0);
        ShowProtocol(pane, r);
        pane->SetRate(0);
        ShowFiles(pane, r);
        pane->SetFileTransferred(Decimal(le::Get32(r, lineblk::XferFileDoneAt)).c_str());
        ShowFileFields(pane, r);
      }
      break;
    case 29:
      pane->StopClock(kXferClock);
      pane->SetTimeRemaining("00:00:00");
      pane->SetStatusString(61207);
      pane->EnableCancel(FALSE);
      pane->EnableRateToggle(FALSE);
      break;
    case 100:
      pane->StopClock(kXferClock);
      pane->SetStatusString(61206);
      scriptWindow = ::FindWindow(nullptr, PQ_SCRIPT_TITLE);
      if (scriptWindow) ::PostMessage(scriptWindow, WM_PQ_SCRIPTCMD, 3, 0);
      break;
    default:
      break;
  }
  return 0;
}
