// The Location dialog: the fields of the dialing location that numbers are
// dialled from, read and written with the location library's record.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kxcmmn1.h"
#include "kxlocdg1.h"
#include "kxloc1.h"
#include "lookfeeldlg.h"

namespace {

// Edits one location file in a modal dialog and hands its path back to the caller.
// InvokeMethodSetupDialog picks the file from the caller's block and runs CLocationDlg on it; the
// dialog fills its boxes when it opens and, on OK, checks them and writes the record. kFields
// drives both directions, so a text field listed there is loaded, limited, checked and saved
// alike. The answer stays in g_saved until the next call.
struct FieldOf {
  int id;
  int offset;
  int size;
  bool code;  // dial characters only
};
const FieldOf kFields[] = {
    {IDC_LD_NAME, KXLOC_NAME, 50, false},          {IDC_LD_CITY, KXLOC_CITY, 50, false},
    {IDC_LD_AREA, KXLOC_AREACODE, 16, true},       {IDC_LD_OUTSIDE, KXLOC_OUTSIDELINE, 16, true},
    {IDC_LD_LONGDIST, KXLOC_LONGDISTANCE, 16, true}, {IDC_LD_INTL, KXLOC_INTERNATIONAL, 16, true},
    {IDC_LD_WAITING, KXLOC_CALLWAITING, 16, true},
};

// An empty text passes, so the code fields may be left blank; the country code has its own check
// in OnOK.
bool DialCode(const char* text) {
  for (const char* p = text; *p; ++p)
    if (!std::strchr("0123456789*#,", *p)) return false;
  return true;
}

class CLocationDlg : public CLookFeelDialog {
 public:
  CLocationDlg(CWnd* parent, const std::string& path)
      : CLookFeelDialog(IDD_LOCATION, parent, 0, PlaceOnParent), path_(path) {}

  BOOL OnInitDialog() override {
    CLookFeelDialog::OnInitDialog();
    KXLOCATIONSTRUCT rec{};
    if (const KXLOCATIONSTRUCT* read = READLOCATIONSTRUCT(path_.c_str())) rec = *read;
    for (const FieldOf& f : kFields) {
      SendDlgItemMessage(f.id, EM_LIMITTEXT, f.size - 1, 0);
      // A text that fills its whole field may have no terminator, so the length is bounded by the
      // field's size.
      SetDlgItemText(f.id, std::string(rec.Text(f.offset), strnlen(rec.Text(f.offset), size_t(f.size))).c_str());
    }
    SendDlgItemMessage(IDC_LD_COUNTRY, EM_LIMITTEXT, 3, 0);
    // A country code of 0, as in a zeroed record, is shown as 1 because OnOK refuses 0.
    SetDlgItemText(IDC_LD_COUNTRY, std::to_string(rec.CountryCode() ? rec.CountryCode() : 1).c_str());
    return TRUE;
  }

  void OnOK() override {
    // The zeroed record supplies the terminators: at most size - 1 characters are copied into each
    // field.
    KXLOCATIONSTRUCT rec{};
    for (const FieldOf& f : kFields) {
      char text[64] = "";
      GetDlgItemText(f.id, text, f.size);
      if (f.code && !DialCode(text)) return Refuse(IDS_LD_BADCODE, f.id);
      std::memcpy(rec.bytes + f.offset, text, std::strlen(text));
    }
    char country[8] = "";
    GetDlgItemText(IDC_LD_COUNTRY, country, sizeof country);
    char* end = nullptr;
    const long code = std::strtol(country, &end, 10);
    if (!country[0] || *end || code < 1 || code > 999) return Refuse(IDS_LD_BADCODE, IDC_LD_COUNTRY);
    // The code is stored low byte first: 358 (0x166) becomes 0x66, then 0x01.
    rec.bytes[KXLOC_COUNTRYCODE] = BYTE(code & 0xFF);
    rec.bytes[KXLOC_COUNTRYCODE + 1] = BYTE(code >> 8);
    if (WRITELOCATIONSTRUCT(path_.c_str(), &rec) != 1) return Refuse(IDS_LD_NOTSAVED, IDC_LD_NAME);
    CLookFeelDialog::OnOK();
  }

 private:
  // Returning after this, without the base OnOK, keeps the dialog open with the user's input.
  void Refuse(UINT text, int focus) {
    MessageBox(text, 0, MB_OK | MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, focus));
  }
  std::string path_;
};

bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// It has to outlive the call, since the caller gets a pointer into it.
std::string g_saved;  // the answer of the last dialog, as the caller reads it

}  // namespace

int InitLocSetupDialog() { return 1; }

const char* InvokeMethodSetupDialog(BYTE* block, int) {
  g_saved.clear();
  if (!block) return g_saved.c_str();
  std::string path = le::GetText(block, locblock::CurrentFileAt, locblock::FileSize);
  if (!IsFile(path)) {
    const std::string fallback = le::GetText(block, locblock::DefaultFileAt, locblock::FileSize);
    if (fallback.empty()) return g_saved.c_str();
    // The default location file is made when there is none yet.
    path = IsFile(fallback) ? fallback : CREATELOCATION("", fallback.c_str(), "", 1);
    if (path.empty()) return g_saved.c_str();
  }
  HWND parent = HandleFromValue<HWND>(le::Get16(block, locblock::WindowAt));
  CWnd* owner = parent && ::IsWindow(parent) ? CWnd::FromHandle(parent) : nullptr;
  // Anything but IDOK leaves the answer empty, as cleared at the start.
  if (DoLibraryDialog<CLocationDlg>("KXLOCDG1.DLL", owner, path) == IDOK) g_saved = path;
  return g_saved.c_str();
}

int DeInitLocSetupDialog() { return 0; }

PELQUIN_EXPORTS_BEGIN
  PELQUIN_EXPORT(1, InitLocSetupDialog)
  PELQUIN_EXPORT(2, InvokeMethodSetupDialog)
  PELQUIN_EXPORT(3, DeInitLocSetupDialog)
PELQUIN_EXPORTS_END
