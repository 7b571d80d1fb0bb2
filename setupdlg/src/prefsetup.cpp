// Preferences Setup: how the line answers and dials, and who the user is.
#include <strings.h>

#include "screens.h"

namespace {

// Radio words of the short-string items the pages show as button groups.
struct Word {
  const char* word;
  int control;
};
struct WordGroup {
  int item;
  std::vector<Word> words;
  int fallback;
};
const WordGroup kGroups[] = {
    {ESHORT_SPEAKER, {{"On", 1122}, {"Off", 1123}, {"Connect", 1124}}, 1124},
    {ESHORT_VOLUME, {{"Low", 801}, {"Medium", 1125}, {"High", 1126}}, 801},
    {ESHORT_DIALSPEED, {{"Slow", 1130}, {"Normal", 1131}, {"Fast", 1132}}, 1131},
    {ESHORT_DIALMETHOD, {{"Pulse", 810}, {"Tone", 1127}}, 1127},
    {ESHORT_ANSWERMODE, {{"Fax", 751}, {"Data", 752}, {"Voice", 753}, {"Auto", 754}, {"Never", 755}}, 751},
};

}  // namespace

int WordToControl(int item, int defaults) {
  CQSETUPPROFILE profile;
  char word[41] = "";
  profile.GETPROFILE((ESETUPSHORTSTRITEMS)item, word, sizeof word, defaults);
  for (const WordGroup& g : kGroups) {
    if (g.item != item) continue;
    for (const Word& w : g.words)
      if (strcasecmp(w.word, word) == 0) return w.control;
    return g.fallback;
  }
  return 0;
}

// ---- Answer --------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CAnswerPage, CSetupPage)
END_MESSAGE_MAP()

namespace {
const int kAnswerRadios[] = {751, 752, 753, 754, 755};
const char* const kAnswerWords[] = {"Fax", "Data", "Voice", "Auto", "Never"};
const int kRingLists[] = {830, 831, 832, 833};
}  // namespace

CAnswerPage::CAnswerPage() : CSetupPage(IDD_ANSWER, HID_ANSWER) {}

BOOL CAnswerPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  for (int i = 0; i < 4; ++i) {
    AddItem(kRingLists[i], i == 0 ? "Not used" : "Unused", 0);
    for (const char* t : {"Fax only", "Data only", "Auto detect", "Never"}) AddItem(kRingLists[i], t, 0);
  }
  Load(0);
  return TRUE;
}

void CAnswerPage::Load(int defaults) {
  InitSpin(756, 0, 10, (int)Num(ENUM_ANSWERRINGS, defaults), 1);
  SetSpin(756, (int)Num(ENUM_ANSWERRINGS, defaults));
  Check(1041, Num(195) != 0);
  if (Num(ENUM_VOICEMODE) == 3) SetDlgItemText(754, "A&uto detect (Voice, Fax)");
  CheckDlgButton(WordToControl(ESHORT_ANSWERMODE, defaults), 1);
  BOOL ring = Num(154, defaults) != 0;
  Enable(1134, ring);
  for (int i = 0; i < 4; ++i) Enable(kRingLists[i], ring);
  if (ring) {
    Check(1134, Num(ENUM_DISTINCTIVERING, defaults) != 0);
    for (int i = 0; i < 4; ++i) Select(kRingLists[i], (int)Num(ENUM_RINGATYPE + i, defaults));
  }
  Check(1554, Num(ENUM_HOSTONDATACALL, defaults) != 0);
}

void CAnswerPage::OnDefault() {
  for (int id : {751, 752, 754, 755}) Check(id, FALSE);
  Load(1);
}

void CAnswerPage::OnOK() {
  SetNum(ENUM_ANSWERRINGS, (unsigned long)SpinNumber(756));
  SetNum(195, Checked(1041));
  for (int i = 0; i < 5; ++i)
    if (Checked(kAnswerRadios[i])) {
      SetShort(ESHORT_ANSWERMODE, kAnswerWords[i]);
      SetShort(108, kAnswerWords[i]);
      break;
    }
  if (Num(154) != 0) {
    SetNum(ENUM_DISTINCTIVERING, Checked(1134));
    for (int i = 0; i < 4; ++i) {
      int sel = Selected(kRingLists[i]);
      if (sel >= 0) SetNum(ENUM_RINGATYPE + i, (unsigned long)sel);
    }
  }
  SetNum(ENUM_HOSTONDATACALL, Checked(1554));
}

// ---- Dial ----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDialPage, CSetupPage)
END_MESSAGE_MAP()

CDialPage::CDialPage() : CSetupPage(IDD_DIAL, HID_DIAL) {}

BOOL CDialPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  InitSpin(1133, 0, 60, 0, 1);
  Load(0);
  return TRUE;
}

void CDialPage::Load(int defaults) {
  CheckDlgButton(WordToControl(ESHORT_DIALMETHOD, defaults), 1);
  std::string detect = Short(ESHORT_DETECTION, defaults);
  Check(822, FALSE);
  Check(821, FALSE);
  if (strcasecmp(detect.c_str(), "All") == 0) Check(822, TRUE), Check(821, TRUE);
  else if (strcasecmp(detect.c_str(), "Busy") == 0) Check(822, TRUE);
  else if (strcasecmp(detect.c_str(), "Tone") == 0) Check(821, TRUE);
  CheckDlgButton(WordToControl(ESHORT_DIALSPEED, defaults), 1);
  Check(803, Num(ENUM_DISABLECALLWAITING, defaults) != 0);
  SetSpin(1133, (int)(Num(ENUM_CONNECTTIMEOUT, defaults) / 1000));
  CheckDlgButton(WordToControl(ESHORT_SPEAKER, defaults), 1);
  CheckDlgButton(WordToControl(ESHORT_VOLUME, defaults), 1);
  Check(1664, Num(134) != 0);
}

void CDialPage::OnDefault() {
  for (int id : {1132, 1131, 1130, 810, 1127, 1122, 1124, 1123, 801, 1125, 1126}) Check(id, FALSE);
  Load(1);
}

void CDialPage::OnOK() {
  if (Checked(1127)) SetShort(ESHORT_DIALMETHOD, "Tone");
  else if (Checked(810)) SetShort(ESHORT_DIALMETHOD, "Pulse");
  BOOL busy = Checked(822), tone = Checked(821);
  SetShort(ESHORT_DETECTION, busy && tone ? "All" : busy ? "Busy" : tone ? "Tone" : "None");
  if (Checked(1132)) SetShort(ESHORT_DIALSPEED, "Fast");
  else if (Checked(1131)) SetShort(ESHORT_DIALSPEED, "Normal");
  else if (Checked(1130)) SetShort(ESHORT_DIALSPEED, "Slow");
  SetNum(ENUM_DISABLECALLWAITING, Checked(803));
  SetNum(ENUM_CONNECTTIMEOUT, (unsigned long)SpinNumber(1133) * 1000UL);
  if (Checked(1122)) SetShort(ESHORT_SPEAKER, "On");
  else if (Checked(1124)) SetShort(ESHORT_SPEAKER, "Connect");
  else if (Checked(1123)) SetShort(ESHORT_SPEAKER, "Off");
  if (Checked(801)) SetShort(ESHORT_VOLUME, "Low");
  else if (Checked(1125)) SetShort(ESHORT_VOLUME, "Medium");
  else if (Checked(1126)) SetShort(ESHORT_VOLUME, "High");
  SetNum(134, Checked(1664));
}

// ---- User ----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CUserInfoPage, CSetupPage)
END_MESSAGE_MAP()

namespace {
struct UserField {
  int control, limit;
  bool isLong;
  int item;
};
const UserField kUserFields[] = {
    {906, 40, false, ESHORT_USERNAME}, {1091, 40, false, ESHORT_USERCOMPANY}, {1044, 40, false, 87},
    {1092, 40, false, 89},             {1093, 40, false, 88},                 {1106, 60, true, 45},
    {1107, 60, true, 46},              {1056, 60, false, ESHORT_USERCITY},    {1057, 40, false, 93},
    {1058, 40, false, 94},             {1059, 60, false, 95},                 {1060, 0, false, 90},
};
}  // namespace

CUserInfoPage::CUserInfoPage() : CSetupPage(IDD_USERINFO, HID_USERINFO) {}

BOOL CUserInfoPage::OnInitDialog() {
  if (!CSetupPage::OnInitDialog()) return FALSE;
  for (const UserField& f : kUserFields) {
    std::string v = f.isLong ? Long(f.item) : Short(f.item);
    SetText(f.control, v.c_str(), f.limit ? f.limit : -1);
  }
  return TRUE;
}

void CUserInfoPage::OnOK() {
  for (const UserField& f : kUserFields) {
    std::string v = Text(f.control, 80);
    if (f.isLong) SetLong(f.item, v);
    else SetShort(f.item, v);
  }
}

BOOL CUserInfoPage::OnSetActive() {
  BOOL r = CSetupPage::OnSetActive();
  if (CSetupSheet* s = Sheet()) s->EnableDefault(FALSE);
  return r;
}

BOOL CUserInfoPage::OnKillActive() {
  if (CSetupSheet* s = Sheet()) s->EnableDefault(TRUE);
  return TRUE;
}

// ---- Sheet ---------------------------------------------------------------------------------
CPrefSetupSheet::CPrefSetupSheet(CWnd* pParent) : CSetupSheet(IDS_PREFSETUP, pParent, 0, CheckAllThenSave, TRUE) {
  AddOwnedPage(new CAnswerPage);
  AddOwnedPage(new CDialPage);
  AddOwnedPage(new CUserInfoPage);
}
