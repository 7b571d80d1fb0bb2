// The Port dialog: the user picks COM1 to COM4 or types a device path; the
// choice goes to long-string item 55, where the line opens its port.
#include <sys/stat.h>

#include <string>

#include "kxcomdg1.h"
#include "kxcomm2.h"
#include "kxstp1.h"
#include "lookfeeldlg.h"

namespace {

constexpr int kPortLimit = 259;

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A name the serial port opens: COM1-COM4, or a path to a character device.
bool UsablePort(const std::string& name) {
  const std::string device = KXCOMMDEVICEOFPORT(name.c_str());
  if (device.empty()) return false;
  if (name[0] != '/') return true;  // a COM name: its device may come later (a USB modem)
  struct stat st {};
  return ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

class CPortDlg : public CLookFeelDialog {
 public:
  CPortDlg(CWnd* parent, GFSERIAL* port) : CLookFeelDialog(IDD_COMPORT, parent, 0, PlaceOnParent), port_(port) {}

  BOOL OnInitDialog() override {
    CLookFeelDialog::OnInitDialog();
    for (const char* p : {"COM1", "COM2", "COM3", "COM4"})
      SendDlgItemMessage(IDC_CD_PORT, CB_ADDSTRING, 0, (LPARAM)p);
    SendDlgItemMessage(IDC_CD_PORT, CB_LIMITTEXT, kPortLimit, 0);
    CQSETUPPROFILE profile;
    char text[MAX_PATH] = "";
    profile.GETPROFILE(ELONG_COMMPORT, text, sizeof text);
    SetDlgItemText(IDC_CD_PORT, text[0] ? text : "COM1");
    ShowDevice();
    return TRUE;
  }

  void OnOK() override {
    const std::string name = Trimmed(Text());
    if (!UsablePort(name)) {
      MessageBox(IDS_CD_BADPORT, 0, MB_OK | MB_ICONEXCLAMATION);
      ::SetFocus(::GetDlgItem(m_hWnd, IDC_CD_PORT));
      return;
    }
    CQSETUPPROFILE profile;
    profile.SETPROFILE(ELONG_COMMPORT, name.c_str());
    CLookFeelDialog::OnOK();
  }

  afx_msg void OnPortChanged() { ShowDevice(); }

 private:
  std::string Text() {
    char buf[MAX_PATH] = "";
    GetDlgItemText(IDC_CD_PORT, buf, kPortLimit + 1);
    return buf;
  }
  // The device the name opens, and whether the line has it open now.
  void ShowDevice() {
    std::string device = KXCOMMDEVICEOFPORT(Trimmed(Text()).c_str());
    if (port_ && !device.empty() && device == port_->DEVICEPATH()) device += " (open)";
    SetDlgItemText(IDC_CD_DEVICE, device.c_str());
  }
  GFSERIAL* port_;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPortDlg, CLookFeelDialog)
ON_CBN_EDITCHANGE(IDC_CD_PORT, OnPortChanged)
ON_CBN_SELCHANGE(IDC_CD_PORT, OnPortChanged)
END_MESSAGE_MAP()

}  // namespace

int InitSetComDlg() { return 1; }

int DoSetupComDlgModal(HWND parent, GFSERIAL* port) {
  CWnd* owner = parent ? CWnd::FromHandle(parent) : nullptr;
  return DoLibraryDialog<CPortDlg>("KXCOMDG1.DLL", owner, port) == IDOK ? 1 : 2;
}

int DeInitSetComDlg() { return 0; }

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitSetComDlg)
  PELQUIN_EXPORT(2, DoSetupComDlgModal)
  PELQUIN_EXPORT(3, DeInitSetComDlg)
PELQUIN_EXPORTS_END
