// Connection Setup (the data terminal's stored connections, one *.pqc file
// each) and the icon picker it uses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connres.h"
#include "kxtset1.h"
#include "screens.h"

// ---- Icons ----
// Icon n of a file (a program or library of the suite, an .ico file, an
// old-style Windows executable, a PNG or XPM picture), or for n = -1 how
// many it holds; 0 when there is none or the file cannot be read.
HICON ExtractIconFromFile(const char* file, int n);
// A stored icon file name: a bare name lies in the suite folder.
std::string IconFilePath(const std::string& stored);

// A small child window that shows one icon at its top-left corner; it does
// not own the icon.
class CIconPreview : public CWnd {
 public:
  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
  void SetIcon(HICON icon);
  HICON GetIcon() const { return m_hIcon; }
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

 protected:
  HICON m_hIcon = nullptr;
  DECLARE_MESSAGE_MAP()
};

// The horizontally scrolling strip of icons (window class "CIconSelView").
class CIconSelView : public CWnd {
 public:
  static const char* const kClassName;
  static void RegisterWndClass();
  static LRESULT CALLBACK FirstMsgOnlyWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static CIconSelView* FromWindow(HWND hwnd);

  int AddIcon(HICON icon);  // the strip owns it from now on
  int GetCount() const { return (int)m_icons.size(); }
  void Reset();
  // Takes icon k out of the strip: it passes to the caller.
  HICON TakeIcon(int k);
  void Select(int k);
  void ScrollTo(int f);
  int Visible() const { return m_nVisible; }

  int m_nSelected = -1;
  int m_nFirst = 0;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnDestroy();
  void PostNcDestroy() override;

 protected:
  void DrawCell(HDC dc, int k);
  void RedrawCell(int k);
  int Last() const { return (int)m_icons.size() - 1; }

  std::vector<HICON> m_icons;
  int m_nVisible = 1, m_nWidth = 0, m_nHeight = 0, m_nCellWidth = 48, m_nOffsetX = 0, m_nOffsetY = 0;
  HBRUSH m_hNormal = nullptr, m_hHighlight = nullptr;
  HWND m_hScroll = nullptr;
  BOOL m_bScrollReady = FALSE, m_bHit = FALSE, m_bSelfDelete = FALSE;
  DECLARE_MESSAGE_MAP()
};

class CSelectIconDialog : public CLookFeelDialog {
 public:
  explicit CSelectIconDialog(CWnd* pParent);
  ~CSelectIconDialog() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ReadIcons();

  // In and out: the file name and the selected icon; out: the icon chosen
  // (0 for none), which passes to the caller.
  std::string m_strFileName;
  int m_nSelected = 0;
  HICON m_hChosen = nullptr;

 protected:
  BOOL NameChanged();
  CIconSelView* Strip();
  BOOL m_bCancelled = FALSE, m_bReloadPending = FALSE;
};

// ---- Connection Setup ----
class CConnectSetupSheet;

// The pages of the sheet work on its current connection.
class CConnectPage : public CSetupPage {
 public:
  CConnectPage(UINT nIDTemplate, UINT nHelpID) : CSetupPage(nIDTemplate, nHelpID) {}
  CConnectSetupSheet* ConnectSheet() const;
  CQTERMSETTINGS* Current() const;
  BOOL IsDefaultConnection() const;
};

class CConnectGeneralPage : public CConnectPage {
 public:
  CConnectGeneralPage();
  ~CConnectGeneralPage() override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnDestroy();
  void ShowCurrent();
  // Into the current connection; `leaving` when another entry was just
  // chosen in the combo.
  void SavePage(BOOL leaving = FALSE);
  void SelectConnection();
  void FillTerminals();
  void OnNew();
  void OnDelete();
  void OnIcon();
  void OnBar();
  void OnTerminal();
  // The page's position of the current connection (the sheet's index).
  int m_nPosition = -1;

 protected:
  CIconPreview* m_pPreview = nullptr;
  HICON m_hIcon = nullptr;  // the preview's icon, owned by the page
  std::string m_strDescription;  // the current connection's, as typed
  void SetPreview(HICON icon);
  DECLARE_MESSAGE_MAP()
};

class CConnectLogonPage : public CConnectPage {
 public:
  CConnectLogonPage();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Load();
  void Save();
  void ShowStep(int i, int action);
  void DigitsOnly(int id);

 protected:
  BOOL m_bLoading = FALSE;
};

class CConnectLinePage : public CConnectPage {
 public:
  CConnectLinePage();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnDefault() override;
  void Load();
  void Save();
};

class CConnectModemPage : public CConnectPage {
 public:
  CConnectModemPage();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDefault() override;
  void Load();
  void Save();
  void ApplyEnabling();

 protected:
  int m_nProtocol = 0, m_nV42bis = 0;
};

class CNewConnectionDialog : public CLookFeelDialog {
 public:
  explicit CNewConnectionDialog(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string m_strDescription;
};

class CConnectSetupSheet : public CSetupSheet {
 public:
  // `file`: the caller's connection file name (null or "" for none).
  CConnectSetupSheet(CWnd* pParent, UINT iSelectPage, const char* file);
  ~CConnectSetupSheet() override;
  int OnCreate(LPCREATESTRUCT lpcs);
  void OnSheetOK() override;

  // The connections, sorted by description (case ignored), and the
  // current one (-1 when there is none).
  std::vector<std::unique_ptr<CQTERMSETTINGS>> m_connections;
  int m_nCurrent = -1;
  std::string m_strSelectedFile;
  UINT m_nOpeningPage;
  CQCOMMANDKEY m_keys[10];
  BOOL m_bKeysChanged = FALSE;

  CQTERMSETTINGS* Current() const;
  // Where a connection of this description goes in the sorted list.
  int InsertPosition(const std::string& description) const;
  // The position of the connection whose file name equals `file` (case
  // ignored); -1 when none does.
  int FindFile(const std::string& file) const;
  // The connection to start on: the named file, else the one of
  // short-string item 51, else DEFAULT.PQC, else the first.
  int StartPosition(const std::string& named) const;
  void SetConnectCaption();
  void EnableDefaultFor(BOOL bEnable);
  int PageCount() const { return (int)m_owned.size(); }

  CConnectGeneralPage* m_pGeneral = nullptr;
  DECLARE_MESSAGE_MAP()
};

// True when the path's file-name part is "DEFAULT.PQC" (case ignored).
BOOL IsDefaultConnectionFile(const std::string& path);
