// The Caller Details dialog.
#include "callerdetails.h"

#include <cstdio>
#include <new>
#include <string>

#include "deskrail.h"
#include "kxcmmn1.h"
#include "linecontroller.h"
#include "kxstp1.h"

namespace {

constexpr UINT kMinutes = 61222, kNotAvailable = 61223, kUnlimited = 61224, kYes = 61225, kNo = 61226;

CString Text(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

}  // namespace

CCallerDetailsDlg::CCallerDetailsDlg(const char* name, CWnd* parent, DWORD hostClockStart)
    : CLookFeelDialog(kTemplate, parent, kHelpId, PlaceOnParent),
      callerName(name ? name : ""),
      hostClockStart_(hostClockStart) {}

WORD CCallerDetailsDlg::LoadUser(HOSTUSERRECORDFRAME* record) {
  if (!record) return 0;
  // Where Host Setup keeps the table: the database folder (long 0 joined
  // with long 2) and the table's name.
  char path[MAX_PATH];
  if (!MAKEDBFPATH(ESHORT_HOSTUSERTABLE, path)) return 0;
  auto* table = new (std::nothrow) HOSTUSERDBF(path, 1);
  if (!table) return 0;
  WORD found = 0;
  if (table->OPEN() == 1) {
    HOSTUSERRECORDFRAME work = *record;
    work.SetName(callerName.c_str());
    if (table->GETMATCHEDRECORD(&work, HOSTUSERINDEX_NAME) == 1) {
      *record = work;
      found = 1;
    }
    table->CLOSE();
  }
  delete table;
  return found;
}

BOOL CCallerDetailsDlg::OnInitDialog() {
  const BOOL result = CLookFeelDialog::OnInitDialog();
  if (!result) return result;
  const CString yes = Text(kYes), no = Text(kNo), minutes = Text(kMinutes);
  HOSTUSERRECORDFRAME r;
  r.Clear();
  // An unknown caller shows the values of a zeroed record.
  if (!LoadUser(&r)) r.Clear();
  auto number = [&](int id, size_t at) { SetDlgItemText(id, std::to_string(r.Get16(at)).c_str()); };
  auto inMinutes = [&](int id, long value) {
    char text[64];
    std::snprintf(text, sizeof text, (LPCSTR)minutes, value);
    SetDlgItemText(id, text);
  };
  number(1036, hur::LogonsAt);
  // The counters as Host Setup's Statistics names them: +388 uploads, +390 downloads.
  number(1041, hur::UploadsAt);
  number(1042, hur::DownloadsAt);
  number(1043, hur::FaxesAt);
  const long last = r.Get32(hur::LastCallAt);
  if (last > 0) {
    const std::string when = std::string(FORMATDATESTRING(last, 1)) + "  " + FORMATTIMESTRING(last);
    SetDlgItemText(1037, when.c_str());
    inMinutes(1038, r.Get32(hur::LastDurationAt));
  } else {
    const CString none = Text(kNotAvailable);
    SetDlgItemText(1037, none);
    SetDlgItemText(1038, none);
  }
  const long limit = r.Get32(hur::TimeLimitAt);
  if (limit != 0) {
    inMinutes(1040, limit);
    // Minutes since the call's clock started; what is left never goes below 0.
    const long since = long((::GetTickCount() - hostClockStart_) / 1000 / 60);
    const long remaining = long(r.Get32(hur::RemainingAt)) - since;
    inMinutes(1039, remaining > 0 ? remaining : 0);
  } else {
    const CString unlimited = Text(kUnlimited);
    SetDlgItemText(1040, unlimited);
    SetDlgItemText(1039, unlimited);
  }
  const std::string dir = r.Text(hur::DirectoryAt, hur::DirectorySize);
  SetDlgItemText(1044, CONDENSEFILEPATH(dir.c_str(), m_hWnd, 1044));
  SetDlgItemText(1045, r.Get16(hur::ChangeDirAt) ? yes : no);
  SetDlgItemText(1046, r.Get16(hur::UploadAt) ? yes : no);
  SetDlgItemText(1047, r.Get16(hur::DownloadAt) ? yes : no);
  SetDlgItemText(1049, r.Get16(hur::SendFaxAt) ? yes : no);
  return result;
}

std::function<void(const char*)> PqCallerDetailsHook(CLineController* line) {
  return [line](const char* name) {
    CDeskrailView* host = line ? line->hostPane : nullptr;
    CCallerDetailsDlg dlg(name, AfxGetMainWnd(), host ? host->timerStart : ::GetTickCount());
    dlg.DoModal();
  };
}
