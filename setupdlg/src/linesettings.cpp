// Line Settings Setup: the serial line of a connection chosen from the
// list of all connections, each shown with its icon.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "kxcmmn1.h"
#include "kxtset1.h"
#include "screens.h"

namespace {

// Edits the speed, data bits, parity, stop bits and flow control of one connection picked from an
// owner-drawn list. Opening the page reads the connections into m_items, sorts them and gives the
// list their positions as item data. Choosing one makes Take load it again into m_conn, and Fill
// shows m_conn in the controls. OnOK writes the controls back into m_conn and saves it, so only
// the connection chosen last is stored.
constexpr int kConnections = 1128, kSpeed = 1021, kDataBits = 1022, kParity = 1023, kStopBits = 1024, kFlow = 1025;
const char* const kSpeeds[] = {"110",  "150",  "300",   "600",   "1200",  "2400",  "4800",
                               "7200", "9600", "12000", "19200", "38400", "57600", "115200"};

class CLinePortPage : public CSetupPage {
 public:
  CLinePortPage() : CSetupPage(552, 20513) {}

  BOOL OnInitDialog() override {
    if (!CSetupPage::OnInitDialog()) return FALSE;
    for (const char* s : kSpeeds) SendDlgItemMessage(kSpeed, CB_ADDSTRING, 0, (LPARAM)s);
    for (const char* s : {"4", "5", "6", "7", "8"}) SendDlgItemMessage(kDataBits, CB_ADDSTRING, 0, (LPARAM)s);
    for (const char* s : {"None", "Odd", "Even", "Mark"}) SendDlgItemMessage(kParity, CB_ADDSTRING, 0, (LPARAM)s);
    // Stop bits are only these; flow control has a list of its own.
    for (const char* s : {"1", "1.5", "2"}) SendDlgItemMessage(kStopBits, CB_ADDSTRING, 0, (LPARAM)s);
    for (const char* s : {"None", "Hard (RTS/CTS)", "Soft (XON/XOFF)"}) SendDlgItemMessage(kFlow, CB_ADDSTRING, 0, (LPARAM)s);
    CQTERMSETTINGS lister;
    char name[260];
    // Asks for entry 0, 1, 2 and so on until GETSETTINGS returns false, with 1000 entries as the
    // upper bound.
    for (int n = 0; n < 1000 && lister.GETSETTINGS(n, name); ++n) {
      auto item = std::make_unique<CQTERMSETTINGS>(name);
      item->LOAD(1);
      m_items.push_back(std::move(item));
    }
    // Sorting has to come before the positions are handed out below, or the item data would name
    // other connections. Equal names keep the order in which they were listed.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
    // Item data are 32 bits wide: each item is its place in m_items.
    for (size_t i = 0; i < m_items.size(); ++i) SendDlgItemMessage(kConnections, CB_ADDSTRING, 0, (LPARAM)i);
    // Only what STRIPFILEPATH leaves of each path is compared, ignoring case. With an empty or
    // unmatched default no connection is chosen and m_conn stays null.
    std::string current = Short(ESHORT_DEFCONNECTION);
    for (size_t i = 0; i < m_items.size(); ++i)
      if (!current.empty() && strcasecmp(STRIPFILEPATH(m_items[i]->Path().c_str()), STRIPFILEPATH(current.c_str())) == 0) {
        // Relies on the list keeping the order of insertion, so that position i holds item data i.
        Select(kConnections, (int)i);
        Take(m_items[i].get());
        break;
      }
    Fill();
    return TRUE;
  }

  // Loads a separate object from the same path, so edits do not reach the one the list draws from.
  // Control values not yet stored are dropped with the former m_conn.
  void Take(const CQTERMSETTINGS* item) {
    m_conn = std::make_unique<CQTERMSETTINGS>(item->Path().c_str());
    m_conn->LOAD(1);
  }

  void Fill() {
    if (!m_conn) return;
    char text[32];
    // "1200" also begins "12000" and "1" also begins "1.5"; both lists put the shorter entry
    // first, which matters to a search by prefix.
    auto pick = [&](int id, const char* t) {
      int i = FindPrefix(id, t);
      Select(id, i);
    };
    std::snprintf(text, sizeof text, "%ld", m_conn->Get32(termset::SpeedAt));
    pick(kSpeed, text);
    std::snprintf(text, sizeof text, "%d", m_conn->RECORD()[termset::DataBitsAt]);
    pick(kDataBits, text);
    int stop = m_conn->RECORD()[termset::StopBitsAt];
    // Stop bits are stored as codes: 3 stands for 1.5 and 2 for 2, while any other value shows as
    // 1. OnOK applies the reverse.
    pick(kStopBits, stop == 3 ? "1.5" : stop == 2 ? "2" : "1");
    pick(kParity, m_conn->Text(termset::ParityAt, termset::ParitySize).c_str());
    // Flow control is stored as the list position. A stored 7 is clamped to 2, shows as the last
    // entry, and is written back as 2 on OK.
    Select(kFlow, std::clamp(m_conn->Get16(termset::FlowAt), 0, 2));
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // The id comes from wParam and the notification code from the high word of lParam, the layout
    // of 16-bit Windows.
    if (LOWORD(wParam) == kConnections && HIWORD(lParam) == CBN_SELCHANGE) {
      if (const CQTERMSETTINGS* item = ItemOf(SelectedData(kConnections))) {
        Take(item);
        Fill();
      }
      return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
  }

  void OnOK() override {
    // Without a connection there is nothing to store.
    if (!m_conn) return;
    std::string speed = SelectedText(kSpeed), bits = SelectedText(kDataBits), parity = SelectedText(kParity),
                stop = SelectedText(kStopBits);
    // A control without a selection leaves its field as it was loaded, here and in the lines that
    // follow.
    if (!speed.empty()) m_conn->Set32(termset::SpeedAt, std::strtol(speed.c_str(), nullptr, 10));
    if (!bits.empty()) m_conn->RECORD()[termset::DataBitsAt] = (unsigned char)ReadDecimal(bits.c_str());
    if (!parity.empty()) m_conn->SetText(termset::ParityAt, termset::ParitySize, parity.c_str());
    if (!stop.empty()) m_conn->RECORD()[termset::StopBitsAt] = strcasecmp(stop.c_str(), "1.5") == 0 ? 3 : (unsigned char)ReadDecimal(stop.c_str());
    int flow = Selected(kFlow);
    if (flow >= 0) m_conn->Set16(termset::FlowAt, flow);
    // OnOK has no result to hand back, so a failed write is reported to the user from here.
    if (!m_conn->SAVE(0)) PageMessageText(GetParent(), "The connection file could not be written.");
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Windows may ask for the height before the dialog is initialised, so the answer must not
    // depend on m_items.
    if (message == WM_MEASUREITEM) {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m && m->CtlID == (UINT)kConnections) {
        m->itemHeight = 36;
        return TRUE;
      }
    }
    if (message == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (d && d->CtlID == (UINT)kConnections) {
        DrawConnection(*d);
        return TRUE;
      }
    }
    return CSetupPage::WindowProc(message, wParam, lParam);
  }

  void DrawConnection(const DRAWITEMSTRUCT& d) {
    // Windows passes itemID -1 to draw an empty list; then only the background and the focus
    // rectangle are painted.
    bool selected = (d.itemState & ODS_SELECTED) && (int)d.itemID >= 0;
    HBRUSH brush = ::CreateSolidBrush(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::FillRect(d.hDC, &d.rcItem, brush);
    ::DeleteObject(brush);
    const CQTERMSETTINGS* item = ItemOf((LPARAM)d.itemData);
    if (item && (int)d.itemID >= 0) {
      const CQTERMSETTINGS& c = *item;
      std::string icon = c.Text(termset::IconAt, termset::IconSize);
      // A bare file name is looked for in the home directory; a name with a slash or backslash is
      // used as it stands.
      if (!icon.empty() && icon.find('\\') == std::string::npos && icon.find('/') == std::string::npos)
        icon = JOINPATH(Long(ELONG_HOMEDIR).c_str(), icon.c_str());
      if (!icon.empty())
        if (HICON h = ::ExtractIcon(AfxGetResourceHandle(), icon.c_str(), (UINT)c.Get16(termset::IconIndexAt))) {
          // ExtractIcon returns 1 for a file that is no program, library or icon file, so only
          // larger values are handles to draw and destroy.
          if ((UINT_PTR)h > 1) {
            ::DrawIcon(d.hDC, d.rcItem.left + 1, d.rcItem.top + 1, h);
            ::DestroyIcon(h);
          }
        }
      ::SetBkMode(d.hDC, TRANSPARENT);
      ::SetTextColor(d.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT text = d.rcItem;
      // The indent applies even when no icon was drawn, so the names line up.
      text.left += 36;
      std::string name = c.Name();
      ::DrawText(d.hDC, name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (d.itemState & ODS_FOCUS) ::DrawFocusRect(d.hDC, &d.rcItem);
  }

  // Gives null for negative data such as CB_ERR and for positions past the end; m_items keeps
  // ownership of what is returned.
  const CQTERMSETTINGS* ItemOf(LPARAM data) const {
    return data >= 0 && data < (LPARAM)m_items.size() ? m_items[(size_t)data].get() : nullptr;
  }

 private:
  // The list's objects live as long as the page, after the list itself.
  std::vector<std::unique_ptr<CQTERMSETTINGS>> m_items;
  // The connection being edited, null until one is chosen.
  std::unique_ptr<CQTERMSETTINGS> m_conn;
};

class CLineSettingsSheet : public CSetupSheet {
 public:
  explicit CLineSettingsSheet(CWnd* pParent) : CSetupSheet(608, pParent, 0, CheckAllThenSave, FALSE) {
    AddOwnedPage(new CLinePortPage);
  }
};

}  // namespace

WORD RunLineSettingsSetup(CWnd* parent) {
  CLineSettingsSheet sheet(parent);
  return sheet.DoModal() == IDOK ? 1 : 2;
}
