// The Simple MAPI entries of MAPI.DLL.
#include "mapi.h"

#include "mapi_ids.h"
#include "message.h"

#include <cstring>
#include <set>
#include <sstream>

namespace {

std::set<LHANDLE>& Sessions() {
  static std::set<LHANDLE> s;
  return s;
}
LHANDLE g_nextSession = 1;

bool ValidSession(LHANDLE h) { return h == 0 || Sessions().count(h) != 0; }

std::string Text(const char* s) { return s ? s : ""; }

std::vector<std::string> SplitAddresses(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    size_t a = cur.find_first_not_of(" \t"), b = cur.find_last_not_of(" \t");
    if (a != std::string::npos) out.push_back(cur.substr(a, b - a + 1));
    cur.clear();
  };
  for (char c : text) {
    if (c == ';' || c == ',') flush();
    else cur += c;
  }
  flush();
  return out;
}

// What the send dialog starts from and gives back.
struct DialogData {
  mapimsg::Mail* mail;
};

std::string ItemText(HWND dlg, int id) {
  int n = GetWindowTextLength(GetDlgItem(dlg, id));
  std::string s(size_t(n) + 1, '\0');
  GetDlgItemText(dlg, id, s.data(), n + 1);
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::string JoinForEdit(const std::vector<std::string>& list) {
  std::string s;
  for (const auto& a : list) s += (s.empty() ? "" : "; ") + a;
  return s;
}

BOOL CALLBACK SendDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dlg, GWLP_USERDATA, lp);
      auto* d = reinterpret_cast<DialogData*>(lp);
      SetDlgItemText(dlg, IDC_MAPI_TO, JoinForEdit(d->mail->to).c_str());
      SetDlgItemText(dlg, IDC_MAPI_CC, JoinForEdit(d->mail->cc).c_str());
      SetDlgItemText(dlg, IDC_MAPI_SUBJECT, d->mail->subject.c_str());
      // The edit shows lines ended by CR LF.
      std::string text;
      for (char c : d->mail->text) {
        if (c == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
        text += c;
      }
      SetDlgItemText(dlg, IDC_MAPI_TEXT, text.c_str());
      for (const auto& f : d->mail->files)
        SendDlgItemMessage(dlg, IDC_MAPI_FILES, LB_ADDSTRING, 0, (LPARAM)(f.name.empty() ? f.path : f.name).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        auto* d = reinterpret_cast<DialogData*>(GetWindowLongPtr(dlg, GWLP_USERDATA));
        d->mail->to = SplitAddresses(ItemText(dlg, IDC_MAPI_TO));
        d->mail->cc = SplitAddresses(ItemText(dlg, IDC_MAPI_CC));
        d->mail->subject = ItemText(dlg, IDC_MAPI_SUBJECT);
        std::string text;
        for (char c : ItemText(dlg, IDC_MAPI_TEXT))
          if (c != '\r') text += c;
        d->mail->text = text;
        if (d->mail->to.empty() && d->mail->cc.empty()) {
          MessageBox(dlg, "Give at least one recipient.", "Send Mail", MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

ULONG Send(ULONG_PTR ui, mapimsg::Mail& mail, bool dialog) {
  if (dialog) {
    DialogData d{&mail};
    HINSTANCE self = GetModuleHandle("MAPI.DLL");
    int r = DialogBoxParam(self, "MAPISEND", (HWND)ui, SendDialogProc, (LPARAM)&d);
    if (r != IDOK) return r == IDCANCEL ? MAPI_USER_ABORT : MAPI_E_FAILURE;
  }
  if (mail.to.empty() && mail.cc.empty() && mail.bcc.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
  std::string message, failed;
  if (!mapimsg::Build(mail, (long)PelquinTime(), &message, &failed)) return MAPI_E_ATTACHMENT_NOT_FOUND;
  char setting[1024] = {};
  GetProfileString("Mail", "Transport", "", setting, sizeof setting);
  int code = mapimsg::Deliver(mapimsg::TransportWords(setting), message);
  return code == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

}  // namespace

extern "C" {

ULONG MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE lplhSession) {
  if (!lplhSession) return MAPI_E_FAILURE;
  LHANDLE h = g_nextSession++;
  Sessions().insert(h);
  *lplhSession = h;
  return SUCCESS_SUCCESS;
}

ULONG MAPILogoff(LHANDLE lhSession, ULONG_PTR, FLAGS, ULONG) {
  return Sessions().erase(lhSession) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage, FLAGS flFlags, ULONG) {
  if (!ValidSession(lhSession)) return MAPI_E_INVALID_SESSION;
  if (!lpMessage) return MAPI_E_INVALID_MESSAGE;
  mapimsg::Mail mail;
  mail.subject = Text(lpMessage->lpszSubject);
  mail.text = Text(lpMessage->lpszNoteText);
  if (lpMessage->lpOriginator)
    mail.from = mapimsg::Address(lpMessage->lpOriginator->lpszName, lpMessage->lpOriginator->lpszAddress);
  if (lpMessage->nRecipCount && !lpMessage->lpRecips) return MAPI_E_INVALID_RECIPS;
  for (ULONG i = 0; i < lpMessage->nRecipCount; ++i) {
    const MapiRecipDesc& r = lpMessage->lpRecips[i];
    std::string a = mapimsg::Address(r.lpszName, r.lpszAddress);
    if (a.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
    switch (r.ulRecipClass) {
      case MAPI_TO: mail.to.push_back(a); break;
      case MAPI_CC: mail.cc.push_back(a); break;
      case MAPI_BCC: mail.bcc.push_back(a); break;
      case MAPI_ORIG: mail.from = a; break;
      default: return MAPI_E_BAD_RECIPTYPE;
    }
  }
  if (lpMessage->nFileCount && !lpMessage->lpFiles) return MAPI_E_ATTACHMENT_NOT_FOUND;
  for (ULONG i = 0; i < lpMessage->nFileCount; ++i) {
    const MapiFileDesc& f = lpMessage->lpFiles[i];
    if (!f.lpszPathName || !f.lpszPathName[0]) return MAPI_E_ATTACHMENT_NOT_FOUND;
    mail.files.push_back({f.lpszPathName, Text(f.lpszFileName)});
  }
  return Send(ulUIParam, mail, (flFlags & MAPI_DIALOG) != 0);
}

ULONG MAPISendDocuments(ULONG_PTR ulUIParam, LPSTR lpszDelimChar, LPSTR lpszFilePaths, LPSTR lpszFileNames,
                        ULONG) {
  char delim = lpszDelimChar && lpszDelimChar[0] ? lpszDelimChar[0] : ';';
  auto split = [delim](const char* s) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = s ? s : ""; *p; ++p) {
      if (*p == delim) {
        out.push_back(cur);
        cur.clear();
      } else {
        cur += *p;
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  };
  mapimsg::Mail mail;
  std::vector<std::string> paths = split(lpszFilePaths), names = split(lpszFileNames);
  for (size_t i = 0; i < paths.size(); ++i)
    if (!paths[i].empty()) mail.files.push_back({paths[i], i < names.size() ? names[i] : std::string()});
  // Documents are always sent through the dialog: they name no recipient.
  return Send(ulUIParam, mail, true);
}

ULONG MAPIFindNext(LHANDLE, ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPSTR) { return MAPI_E_NOT_SUPPORTED; }
ULONG MAPIReadMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiMessage*) { return MAPI_E_NOT_SUPPORTED; }
ULONG MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR) { return MAPI_E_NOT_SUPPORTED; }
ULONG MAPIDeleteMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }
// The library hands out no buffers, so there is nothing to free.
ULONG MAPIFreeBuffer(void*) { return SUCCESS_SUCCESS; }
ULONG MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, lpMapiRecipDesc, FLAGS, ULONG, ULONG*,
                  lpMapiRecipDesc*) {
  return MAPI_E_NOT_SUPPORTED;
}
ULONG MAPIDetails(LHANDLE, ULONG_PTR, lpMapiRecipDesc, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }
ULONG MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiRecipDesc*) { return MAPI_E_NOT_SUPPORTED; }

}  // extern "C"
