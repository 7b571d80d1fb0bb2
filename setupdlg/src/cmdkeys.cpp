// Command Key Setup: the terminal's twenty command keys, the Alt bank kept
// in the profile and the Alt-Shift bank in the connection.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kxcmmn1.h"
#include "kxtset1.h"
#include "screens.h"

namespace {

// A dialog edits two banks of ten keys, each key a label, a kind, a command number and a text.
// OnInitDialog fills m_banks from the profile and the connection, and ShowBank puts one bank into
// the single set of rows, so StoreBank has to run before the bank changes or the dialog closes.
// Picking a kind goes through OnKind, which resets the key's content and lets LayOut show the
// fitting control. OnOK clears unassigned keys and writes both banks if m_bWrite is set; either
// way the second RunCommandKeySetup can read the results with Key.
constexpr int kKeys = 10;
enum : int { K_NONE = 0, K_MENU = 1, K_TEXT = 2, K_SCRIPT = 3, K_PROGRAM = 4, K_CONNECTION = 5 };

// "label,kind,parameter,text": the text is the rest of the line.
CQCOMMANDKEY ParseKey(const std::string& s) {
  CQCOMMANDKEY k;
  // Finds the first three commas; once one is missing, the later searches are skipped and c ends
  // as npos. "Dial,2,0,ATDT1,2" gives commas at 4, 6 and 8: label "Dial", kind 2, command 0, and a
  // text "ATDT1,2" that keeps its own comma.
  size_t a = s.find(','), b = a == std::string::npos ? a : s.find(',', a + 1),
         c = b == std::string::npos ? b : s.find(',', b + 1);
  if (c == std::string::npos) return k;
  k.label = s.substr(0, std::min<size_t>(a, 10));
  // Clamped because both numbers later serve as list indexes: six kinds, ten menu commands.
  k.kind = std::clamp((int)ReadDecimal(s.substr(a + 1, b - a - 1).c_str()), 0, 5);
  k.command = std::clamp((int)ReadDecimal(s.substr(b + 1, c - b - 1).c_str()), 0, 9);
  k.text = s.substr(c + 1, 127);
  return k;
}

class CCommandKeyDialog : public CSetupDialog {
 public:
  CCommandKeyDialog(CWnd* parent, const char* file, BOOL write)
      : CSetupDialog(600, parent, 20519), m_conn(file), m_bWrite(write) {
    m_conn.LOAD(1);
  }
  // On a connection being edited (Connection Setup's): its keys as they
  // stand, unsaved changes included.
  CCommandKeyDialog(CWnd* parent, const CQTERMSETTINGS& conn, BOOL write)
      : CSetupDialog(600, parent, 20519), m_conn(conn), m_bWrite(write) {}
  const CQCOMMANDKEY& Key(int bank, int i) const { return m_banks[bank][i]; }
  BOOL OnInitDialog() override {
    CSetupDialog::OnInitDialog();
    std::string shift = "Alt-&Shift (" + m_conn.Name().substr(0, 24) + ")";
    SetDlgItemText(691, shift.c_str());
    for (int i = 0; i < kKeys; ++i) {
      m_banks[0][i] = ParseKey(Long(ELONG_COMMANDKEY1 + i, 300));
      m_banks[1][i] = m_conn.keys[i];
    }
    // Copied before any edit, so that OnKind can bring back a key's loaded content when its kind
    // is changed and then changed back.
    m_loaded[0] = std::vector<CQCOMMANDKEY>(m_banks[0], m_banks[0] + kKeys);
    m_loaded[1] = std::vector<CQCOMMANDKEY>(m_banks[1], m_banks[1] + kKeys);
    CQTERMSETTINGS lister;
    char name[260];
    for (int n = 0; n < 1000 && lister.GETSETTINGS(n, name); ++n) {
      CQTERMSETTINGS c(name);
      c.LOAD(1);
      std::string file = STRIPFILEPATH(c.Path().c_str());
      // File and name are joined by a blank, the form a K_CONNECTION key keeps in its text, so
      // OnCommand can store an entry as it stands.
      m_connections.push_back(file + " " + c.Name());
      std::string lower = file;
      for (char& ch : lower) ch = (char)std::tolower((unsigned char)ch);
      if (lower.find("default.pqc") != std::string::npos) m_defaultName = c.Name();
    }
    for (int i = 0; i < kKeys; ++i) {
      // The strings are added in the order of the K_ values, and the menu names in the order of
      // the command numbers, since the selected index is stored as the kind or command.
      for (UINT id = 100; id <= 105; ++id) SendDlgItemMessage(620 + i, CB_ADDSTRING, 0, (LPARAM)LoadLibString(id).c_str());
      for (UINT id = 130; id <= 139; ++id) SendDlgItemMessage(640 + i, CB_ADDSTRING, 0, (LPARAM)LoadLibString(id).c_str());
      // OnCommand uses the selected index to look in m_connections, so the box must keep the order
      // of that vector.
      for (const std::string& c : m_connections)
        SendDlgItemMessage(650 + i, CB_ADDSTRING, 0, (LPARAM)c.substr(c.find(' ') + 1).c_str());
      // The same limits as in ParseKey: ten characters of label, 127 of text.
      SendDlgItemMessage(610 + i, EM_LIMITTEXT, 10, 0);
      SendDlgItemMessage(680 + i, EM_LIMITTEXT, 127, 0);
    }
    CheckDlgButton(690, 1);
    ShowBank(0);
    return TRUE;
  }
  void ShowBank(int bank) {
    // Set before the rows are filled, because LayOut takes its key from the bank named here.
    m_bank = bank;
    // Filling the label boxes can raise EN_CHANGE; the flag keeps OnCommand from taking that for
    // the user's typing.
    m_bLoading = TRUE;
    for (int i = 0; i < kKeys; ++i) {
      char name[32];
      // Rows read 1 to 9, then 0, as the keys lie on the keyboard.
      std::snprintf(name, sizeof name, "%s-&%d", LoadLibString(bank ? 141 : 140).c_str(), (i + 1) % 10);
      SetDlgItemText(630 + i, name);
      SendDlgItemMessage(620 + i, CB_SETCURSEL, (WPARAM)m_banks[bank][i].kind, 0);
      SetDlgItemText(610 + i, m_banks[bank][i].label.c_str());
      LayOut(i);
    }
    m_bLoading = FALSE;
  }
  void Show(int id, BOOL on) { ::ShowWindow(::GetDlgItem(m_hWnd, id), on ? SW_SHOW : SW_HIDE); }
  void LayOut(int i) {
    CQCOMMANDKEY& k = m_banks[m_bank][i];
    // The five controls share a row's place, so they are hidden first and the switch shows the one
    // for the key's kind.
    for (int id : {640, 680, 660, 650, 670}) Show(id + i, FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, 610 + i), k.kind != K_NONE);
    switch (k.kind) {
      case K_NONE: Show(670 + i, TRUE); break;
      case K_MENU:
        Show(640 + i, TRUE);
        SendDlgItemMessage(640 + i, CB_SETCURSEL, (WPARAM)k.command, 0);
        break;
      case K_TEXT:
        Show(680 + i, TRUE);
        SetDlgItemText(680 + i, k.text.c_str());
        break;
      case K_SCRIPT:
      case K_PROGRAM: {
        Show(660 + i, TRUE);
        // Shows the file name without its folder, and without the arguments that follow a
        // program's first blank.
        std::string path = k.text.substr(0, k.text.find(' '));
        SetDlgItemText(660 + i, STRIPFILEPATH(path.c_str()));
        break;
      }
      case K_CONNECTION: {
        Show(650 + i, TRUE);
        // The name is what follows the first blank: "work.pqc Work Host" selects "Work Host". A
        // text without a blank, such as the empty one OnKind leaves, shows the default
        // connection's name.
        size_t blank = k.text.find(' ');
        std::string name = blank == std::string::npos ? m_defaultName : k.text.substr(blank + 1);
        SendDlgItemMessage(650 + i, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)name.c_str());
        break;
      }
    }
  }
  // Takes over just what lives in the edit boxes of the shown bank. Kinds, commands, files and
  // connections are already in m_banks, put there as they were chosen.
  void StoreBank() {
    for (int i = 0; i < kKeys; ++i) {
      CQCOMMANDKEY& k = m_banks[m_bank][i];
      k.label = Text(610 + i, 10);
      if (k.kind == K_TEXT) k.text = Text(680 + i, 127);
    }
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    int id = LOWORD(wParam);
    // The notification code is in the high word of lParam and the control's id in wParam, the
    // packing the window tool's Notify uses too.
    WORD code = HIWORD(lParam);
    if ((id == 690 || id == 691) && code == BN_CLICKED) {
      // The rows still hold the bank being left; ShowBank would overwrite its labels and texts if
      // they were not stored first.
      StoreBank();
      ShowBank(id == 691 ? 1 : 0);
      return TRUE;
    }
    if (!m_bLoading && id >= 620 && id < 620 + kKeys && code == CBN_SELCHANGE) OnKind(id - 620);
    if (!m_bLoading && id >= 640 && id < 640 + kKeys && code == CBN_SELCHANGE) {
      int i = id - 640, sel = (int)SendDlgItemMessage(id, CB_GETCURSEL, 0, 0);
      if (sel >= 0) {
        m_banks[m_bank][i].command = sel;
        // Just the label box is changed here; StoreBank later copies it into the key.
        SetDlgItemText(610 + i, LoadLibString(130 + sel).substr(0, 10).c_str());
      }
    }
    if (!m_bLoading && id >= 650 && id < 650 + kKeys && code == CBN_SELCHANGE) {
      int i = id - 650, sel = (int)SendDlgItemMessage(id, CB_GETCURSEL, 0, 0);
      if (sel >= 0 && sel < (int)m_connections.size()) {
        const std::string& c = m_connections[(size_t)sel];
        std::string label = c.substr(c.find(' ') + 1).substr(0, 10);
        // Commas become blanks here, so the EN_CHANGE branch below finds none to beep at and
        // remove.
        for (char& ch : label)
          if (ch == ',') ch = ' ';
        SetDlgItemText(610 + i, label.c_str());
        m_banks[m_bank][i].text = c;
      }
    }
    if (!m_bLoading && id >= 610 && id < 610 + kKeys && code == EN_CHANGE) {
      std::string label = Text(id, 10);
      // A comma in a label would shift the fields when ParseKey reads the profile line again.
      // Setting the text may raise EN_CHANGE once more, but that pass finds no comma and stops.
      if (label.find(',') != std::string::npos) {
        ::MessageBeep(64);
        label.erase(std::remove(label.begin(), label.end(), ','), label.end());
        SetDlgItemText(id, label.c_str());
      }
    }
    if (id >= 660 && id < 660 + kKeys && code == BN_CLICKED) OnFile(id - 660);
    return CSetupDialog::OnCommand(wParam, lParam);
  }
  void OnKind(int i) {
    CQCOMMANDKEY& k = m_banks[m_bank][i];
    int kind = (int)SendDlgItemMessage(620 + i, CB_GETCURSEL, 0, 0);
    // Choosing the same kind again must not wipe the key's content.
    if (kind < 0 || kind == k.kind) return;
    k.kind = kind;
    const CQCOMMANDKEY& was = m_loaded[m_bank][(size_t)i];
    // Back on the kind it was loaded with, the key gets its loaded content again: a text key
    // switched to a menu command and back shows the text it had when the dialog opened.
    if (was.kind == kind) {
      k.command = was.command;
      k.text = was.text;
    } else if (kind == K_SCRIPT || kind == K_PROGRAM) {
      // String 156 marks a file not chosen yet: OnFile starts with an empty path for it, and OnOK
      // treats the key as unassigned.
      k.text = LoadLibString(156);
    } else {
      k.text.clear();
      if (kind == K_CONNECTION) SetDlgItemText(610 + i, m_defaultName.substr(0, 10).c_str());
    }
    LayOut(i);
  }
  void OnFile(int i) {
    CQCOMMANDKEY& k = m_banks[m_bank][i];
    bool script = k.kind == K_SCRIPT;
    std::string filter = script ? "Script Files (*.srp)|*.srp|All Files (*.*)|*.*|"
                                : "Programs|*.exe;*.pif;*.bat|All Files (*.*)|*.*|";
    std::string current = k.text == LoadLibString(156) ? std::string() : k.text;
    // A script's text is all path. A program's is split at the first blank: "C:\RUN.EXE /x" gives
    // the path "C:\RUN.EXE" and the arguments "/x".
    size_t blank = script ? std::string::npos : current.find(' ');
    std::string path = current.substr(0, blank), args = blank == std::string::npos ? "" : current.substr(blank + 1);
    CLookFeelFileDialog dlg(TRUE, script ? "SRP" : "EXE", path.empty() ? nullptr : path.c_str(),
                            OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), this);
    std::string title = LoadLibString(script ? 103 : 104);
    dlg.SetTitle(title.c_str());
    if (dlg.DoModal() != IDOK) return;
    std::string chosen = (const char*)dlg.GetPathName();
    // A program keeps the arguments it had.
    k.text = args.empty() ? chosen : chosen + " " + args;
    k.text = k.text.substr(0, 127);
    SetDlgItemText(660 + i, STRIPFILEPATH(chosen.c_str()));
    SetDlgItemText(610 + i, std::string((const char*)dlg.GetFileTitle()).substr(0, 10).c_str());
  }
  void OnOK() override {
    StoreBank();
    const std::string unmapped = LoadLibString(156), none = LoadLibString(157);
    // Both banks are tidied even when nothing will be written, since the caller may read them. A
    // menu key is exempt from the empty-text test because its meaning lies in the command number.
    for (auto& bank : m_banks)
      for (CQCOMMANDKEY& k : bank)
        if (k.kind == K_NONE || k.text == unmapped || (k.kind >= K_TEXT && k.text.empty())) k = {none, 0, 0, ""};
    if (m_bWrite) {
      for (int i = 0; i < kKeys; ++i) {
        m_conn.keys[i] = m_banks[1][i];
        const CQCOMMANDKEY& k = m_banks[0][i];
        char line[300];
        // Builds the line in the field order ParseKey expects, with the text last because it may
        // hold commas.
        std::snprintf(line, sizeof line, "%s,%d,%d,%s", k.label.c_str(), k.kind, k.command, k.text.c_str());
        m_profile.SETPROFILE((ESETUPLONGSTRITEMS)(ELONG_COMMANDKEY1 + i), line);
      }
      // When the save fails the dialog stays open with its entries, so OK can be tried again.
      if (!m_conn.SAVE(0)) {
        PageMessageText(this, "The connection file could not be written.");
        return;
      }
    }
    CSetupDialog::OnOK();
  }

 private:
  // The dialog's own copy; a caller's settings object does not change while the dialog is open.
  CQTERMSETTINGS m_conn;
  BOOL m_bWrite;
  // First index 0 is the Alt bank from the profile, 1 the Alt-Shift bank from the connection.
  CQCOMMANDKEY m_banks[2][kKeys];
  std::vector<CQCOMMANDKEY> m_loaded[2];
  int m_bank = 0;
  BOOL m_bLoading = FALSE;
  std::vector<std::string> m_connections;
  std::string m_defaultName;
};

}  // namespace

WORD RunCommandKeySetup(CWnd* owner, const char* file, BOOL write) {
  CCommandKeyDialog dlg(owner, file, write);
  return dlg.DoModal() == IDOK ? 1 : 2;
}

// The caller's conn changes only after OK; a null conn returns 2 without showing the dialog. If
// altKeys is given it must have room for ten keys, as the Alt bank is copied there whatever write
// says.
WORD RunCommandKeySetup(CWnd* owner, CQTERMSETTINGS* conn, BOOL write, CQCOMMANDKEY* altKeys) {
  if (!conn) return 2;
  CCommandKeyDialog dlg(owner, *conn, write);
  if (dlg.DoModal() != IDOK) return 2;
  for (int i = 0; i < kKeys; ++i) {
    if (altKeys) altKeys[i] = dlg.Key(0, i);
    const CQCOMMANDKEY& k = dlg.Key(1, i);
    conn->keys[i] = k;
    // The record's own short copy of the key.
    const size_t at = termset::KeysAt + termset::KeySize * (size_t)i;
    // Each record entry has the label in its first 16 bytes, the kind in byte 16 and the command
    // in the 16 bits from byte 17. The text goes only into keys[i].
    conn->SetText(at, 16, k.label.c_str());
    conn->RECORD()[at + 16] = (unsigned char)k.kind;
    conn->Set16(at + 17, k.command);
  }
  return 1;
}
