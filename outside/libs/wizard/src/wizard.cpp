// The setup wizard: one dialog that fills in the user's name, fax number and
// city and the modem's port.
#include <string>

#include "kxstp1.h"
#include "kxwiz1.h"
#include "lookfeeldlg.h"

namespace {

constexpr int kNameLimit = 40, kFaxLimit = 40, kCityLimit = 60;  // as the user setup page has them
constexpr int kPortLimit = 259;
const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4"};

// OnInitDialog fills the controls from the profile and only OnOK writes them back, so cancelling
// leaves the stored settings as they were.
class CWizardDlg : public CLookFeelDialog {
 public:
  CWizardDlg() : CLookFeelDialog(IDD_WIZARD, nullptr, 0, PlaceOnScreen) {}

  BOOL OnInitDialog() override {
    CLookFeelDialog::OnInitDialog();
    CQSETUPPROFILE profile;
    char text[MAX_PATH];
    // The reads share one buffer, so each value goes into its control before the next GETPROFILE
    // overwrites it.
    auto load = [&](int id, int limit, const char* value) {
      SendDlgItemMessage(id, EM_LIMITTEXT, limit, 0);
      SetDlgItemText(id, value);
    };
    load(IDC_WIZ_NAME, kNameLimit, profile.GETPROFILE(ESHORT_USERNAME, text, sizeof text));
    load(IDC_WIZ_FAX, kFaxLimit, profile.GETPROFILE((ESETUPSHORTSTRITEMS)89, text, sizeof text));
    load(IDC_WIZ_CITY, kCityLimit, profile.GETPROFILE(ESHORT_USERCITY, text, sizeof text));
    for (const char* port : kPorts) SendDlgItemMessage(IDC_WIZ_PORT, CB_ADDSTRING, 0, (LPARAM)port);
    SendDlgItemMessage(IDC_WIZ_PORT, CB_LIMITTEXT, kPortLimit, 0);
    const char* port = profile.GETPROFILE(ELONG_COMMPORT, text, sizeof text);
    // With no port stored the box starts at COM1, so accepting the dialog unchanged still passes
    // the check in OnOK.
    SetDlgItemText(IDC_WIZ_PORT, *port ? port : kPorts[0]);
    return TRUE;
  }

  void OnOK() override {
    std::string port = Text(IDC_WIZ_PORT, kPortLimit);
    // Checked before the first SETPROFILE, so a refused port stores none of the four answers.
    // Spaces are only tested for, not trimmed.
    if (port.find_first_not_of(' ') == std::string::npos) {
      MessageBox(IDS_WIZ_NOPORT, 0, MB_OK | MB_ICONEXCLAMATION);
      ::SetFocus(::GetDlgItem(m_hWnd, IDC_WIZ_PORT));
      return;
    }
    CQSETUPPROFILE profile;
    profile.SETPROFILE(ESHORT_USERNAME, Text(IDC_WIZ_NAME, kNameLimit).c_str());
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)89, Text(IDC_WIZ_FAX, kFaxLimit).c_str());
    profile.SETPROFILE(ESHORT_USERCITY, Text(IDC_WIZ_CITY, kCityLimit).c_str());
    profile.SETPROFILE(ELONG_COMMPORT, port.c_str());
    CLookFeelDialog::OnOK();
  }

 private:
  std::string Text(int id, int limit) {
    char buf[MAX_PATH] = "";
    // The size passed includes the terminator: a limit of 40 gives 41, and the port's 259 gives
    // 260, the whole buffer.
    GetDlgItemText(id, buf, limit + 1 < int(sizeof buf) ? limit + 1 : int(sizeof buf));
    return buf;
  }
};

}  // namespace

int InitWizardDlg() { return 1; }

WORD DoSetupWizard(int) {
  // The dialog's template is this library's own.
  return DoLibraryDialog<CWizardDlg>("KXWIZ1.DLL") == IDOK ? 1 : 2;
}

int DeInitWizardDlg() { return 0; }

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitWizardDlg)
  PELQUIN_EXPORT(2, DoSetupWizard)
  PELQUIN_EXPORT(3, DeInitWizardDlg)
PELQUIN_EXPORTS_END
