// The documents list of an item: item heights by kind and preview setting,
// each kind's own bitmap, program and zip icons, the red cross over a file
// that is gone, the horizontal extent; a second opening while the first
// viewer runs, and commands given during a zip call.
#include "logfixture.h"

#include "attachlist.h"
#include "infoview.h"
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "logtables.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

#include <filesystem>
#include <sys/stat.h>

using namespace logtest;
namespace fs = std::filesystem;

namespace {

int R(COLORREF c) { return GetRValue(c); }
bool IsRed(COLORREF c) { return c != CLR_INVALID && R(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60; }
bool IsDark(COLORREF c) { return c != CLR_INVALID && R(c) + GetGValue(c) + GetBValue(c) < 3 * 100; }

class AttachListTest : public LogApp {
 protected:
  void SetUp() override {
    LogApp::SetUp();
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPNUMITEMS)55, 0);
    ASSERT_TRUE(Start("/fInBox"));
    dir = testenv::MakeTempDir("attach");
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "documents", WS_POPUP | WS_VISIBLE, 0, 0, 520, 720,
                                nullptr, nullptr));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE,
                            CRect(0, 0, 500, 700), &parent, IDC_INFO_DOCUMENTS));
  }
  void TearDown() override {
    if (list.m_hWnd) list.DestroyWindow();
    if (parent.m_hWnd) parent.DestroyWindow();
    LogApp::TearDown();
  }
  static void Previews(bool on) {
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPNUMITEMS)55, on ? 1 : 0, 1);
  }
  RECT Item(int i) {
    RECT r{};
    list.GetItemRect(i, &r);
    return r;
  }
  COLORREF At(int x, int y) {
    ::UpdateWindow(list.m_hWnd);
    HDC dc = ::GetDC(list.m_hWnd);
    COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(list.m_hWnd, dc);
    return c;
  }
  // Every pixel of the bitmap that is not white is on the list at (x, y).
  bool BitmapAt(const char* name, int x, int y) {
    HBITMAP bm = ::LoadBitmap(AfxGetResourceHandle(), name);
    if (!bm) return false;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, bm);
    ::UpdateWindow(list.m_hWnd);
    HDC dc = ::GetDC(list.m_hWnd);
    int inked = 0, wrong = 0;
    for (int by = 0; by < 32; ++by)
      for (int bx = 0; bx < 32; ++bx) {
        COLORREF want = ::GetPixel(mem, bx, by);
        if (want == RGB(255, 255, 255) || want == CLR_INVALID) continue;
        ++inked;
        if (::GetPixel(dc, x + bx, y + by) != want) ++wrong;
      }
    ::ReleaseDC(list.m_hWnd, dc);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(bm);
    return inked > 20 && wrong == 0;
  }
  // A one-page TIFF: white with a black stripe down its middle.
  std::string Page(const std::string& name) {
    std::string path = dir + "/" + name;
    EXPECT_EQ(0, testenv::Run({"convert", "-size", "200x280", "xc:white", "-fill", "black", "-draw",
                               "rectangle 80,0 120,279", "-monochrome", "-compress", "Group4", "TIFF:" + path}));
    return path;
  }
  std::string dir;
  CWnd parent;
  CAttachList list;
};

TEST_F(AttachListTest, KindsHeightsAndPreviews) {
  const std::string tif = Page("page.TIF"), pqx = Page("fax.PQX"), lower = Page("low.tif");
  struct Case {
    std::string path;
    int kind;
    const char* bitmap;
    bool image;
  };
  const std::vector<Case> cases = {
      {testenv::WriteFile(dir + "/a.zzq", "a"), 1, "IDB_ATTACHMENT", false},
      {testenv::WriteFile(dir + "/b.zzq", "b"), 2, "IDB_UPLOAD", false},
      {testenv::WriteFile(dir + "/c.zzq", "c"), 3, "IDB_DOWNLOAD", false},
      {tif, 4, "IDB_IMAGE", true},
      {testenv::WriteFile(dir + "/v.zzq", "v"), 7, "IDB_VOICE", false},
      {testenv::WriteFile(dir + "/x.zzq", "x"), 9, "IDB_UNKNOWN", false},
      {lower, 4, "IDB_IMAGE", false},  // the test of the name keeps its case
      {pqx, 5, "IDB_UNKNOWN", true},
  };
  for (bool previews : {false, true}) {
    SCOPED_TRACE(previews ? "previews on" : "previews off");
    Previews(previews);
    list.Clear();
    for (const Case& c : cases) list.AddItem(c.path.c_str(), c.kind, 0, nullptr);
    ASSERT_EQ(list.ItemCount(), (int)cases.size());
    EXPECT_EQ(list.GetCurSel(), (int)cases.size() - 1) << "the last added is selected";
    list.SetCurSel(-1);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.path);
      ASSERT_NE(list.ItemAt((int)i), nullptr);
      EXPECT_EQ(list.ItemAt((int)i)->image, c.image);
      bool preview = previews && c.image;
      EXPECT_EQ(list.SendMessage(LB_GETITEMHEIGHT, i, 0), preview ? 96 : 36);
      RECT r = Item((int)i);
      EXPECT_EQ(r.bottom - r.top, preview ? 96 : 36);
      EXPECT_EQ(BitmapAt(c.bitmap, r.left + 1, r.top + 1), !preview);
      if (preview) {
        // The page's stripe in the middle of the item, white at its sides.
        int mid = (r.top + r.bottom) / 2;
        int width = 96 * 200 / 280, left = r.left + (r.right - r.left - width) / 2;
        EXPECT_TRUE(IsDark(At(left + width / 2, mid)));
        EXPECT_FALSE(IsDark(At(left + 5, mid)));
        EXPECT_FALSE(IsDark(At(r.right - 5, mid)));
      }
    }
  }
  EXPECT_EQ(list.SendMessage(LB_GETHORIZONTALEXTENT, 0, 0), list.Widest()) << "an image was not the last added";
  list.AddItem(tif.c_str(), 4, 0, nullptr);
  EXPECT_EQ(list.SendMessage(LB_GETHORIZONTALEXTENT, 0, 0), 0) << "a preview forgets the widest path";
  EXPECT_EQ(list.Widest(), 0);
}

TEST_F(AttachListTest, IconsAndTheRedCrossOverAFileThatIsGone) {
  const std::string here = testenv::WriteFile(dir + "/here.zzq", "h");
  const std::string gone = dir + "/gone.zzq";
  const std::string tool = dir + "/TOOL.EXE";
  ASSERT_EQ(0, testenv::Run({"convert", "-size", "32x32", "xc:#00c000", "ICO:" + tool}));
  list.AddItem(here.c_str(), 1, 0, nullptr);
  list.AddItem(gone.c_str(), 1, 0, nullptr);
  list.AddItem(gone.c_str(), 1, 1, (dir + "/docs.ZIP").c_str());
  list.AddItem(tool.c_str(), 2, 0, nullptr);
  list.SetCurSel(-1);
  if (const char* keep = getenv("PELQUIN_KEEP_ATTACH_PNG")) PelquinSaveWindowImage(parent.m_hWnd, keep);
  struct Case {
    int index;
    bool cross;
    COLORREF clamp;  // the icon's pixel at (15, 10): white page, or the zip's clamp
  } cases[] = {{0, false, RGB(255, 255, 255)}, {1, true, RGB(255, 255, 255)}, {2, true, RGB(0xc0, 0x80, 0x00)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    RECT r = Item(c.index);
    int x = r.left + 36;
    EXPECT_EQ(IsRed(At(x + 16, r.top + 17)), c.cross);
    EXPECT_EQ(IsRed(At(x + 4, r.top + 5)), c.cross) << "from the top left corner";
    EXPECT_EQ(IsRed(At(x + 28, r.top + 5)), c.cross) << "from the bottom left corner";
    EXPECT_EQ(At(x + 15, r.top + 11), c.clamp);
    EXPECT_FALSE(IsRed(At(x + 16, r.top + 6))) << "nothing red off the cross";
  }
  // A program gives its own icon.
  RECT r = Item(3);
  EXPECT_EQ(At(r.left + 36 + 15, r.top + 11), RGB(0, 0xc0, 0));
  // The path starts after bitmap and icon.
  bool inked = false;
  for (int x = r.left + 72; x < r.left + 140 && !inked; ++x)
    for (int y = r.top + 10; y < r.top + 26 && !inked; ++y) inked = IsDark(At(x, y));
  EXPECT_TRUE(inked);
  for (int x = r.left + 1; x < r.left + 33; ++x) EXPECT_FALSE(IsDark(At(x, r.top + 34))) << "below the bitmap";
}

TEST_F(AttachListTest, TheExtentFollowsTheWidestPath) {
  const std::string shortPath = "/a.zzq", longPath = dir + "/a rather long document name for the list.zzq";
  HDC dc = ::GetDC(list.m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
  SIZE wide{};
  ::GetTextExtentPoint(dc, longPath.c_str(), (int)longPath.size(), &wide);
  ::SelectObject(dc, old);
  ::ReleaseDC(list.m_hWnd, dc);
  list.AddItem(shortPath.c_str(), 1, 0, nullptr);
  list.AddItem(longPath.c_str(), 1, 0, nullptr);
  list.AddItem(shortPath.c_str(), 1, 0, nullptr);
  EXPECT_EQ(list.SendMessage(LB_GETHORIZONTALEXTENT, 0, 0), wide.cx + 68);
  EXPECT_EQ(list.Widest(), wide.cx + 68);
}

// ---- Opening from the details pane ----------------------------------------------------------
class AttachOpen : public LogApp {
 protected:
  void SetUp() override {
    LogApp::SetUp();
    ShowDetailsWithoutPreviews();
    dir = testenv::MakeTempDir("attachopen");
    // The viewer notes the file it shows and runs until the test lets it go.
    viewer = testenv::WriteFile(dir + "/viewer",
                                "#!/usr/bin/python3\n"
                                "import os, sys, time, shutil\n"
                                "d = os.path.dirname(sys.argv[0])\n"
                                "shutil.copy(sys.argv[1], sys.argv[1] + '.seen')\n"
                                "while not os.path.exists(os.path.join(d, 'release')):\n"
                                "    time.sleep(0.05)\n");
    ::chmod(viewer.c_str(), 0755);
    WriteProfileString("extensions", "doc", (viewer + " ^.doc").c_str());
  }
  CInfoView* Pane() { return dynamic_cast<CInfoView*>(Frame()->GetDetailsPane()); }
  void Open(int index) {
    Pane()->Attachments().SetCurSel(index);
    Pane()->SendMessage(WM_COMMAND, IDC_INFO_OPEN,
                        MAKELPARAM(HandleValue(::GetDlgItem(Pane()->m_hWnd, IDC_INFO_OPEN)), BN_CLICKED));
  }
  std::string dir, viewer;
};

TEST_F(AttachOpen, ASecondOpeningWaitsForTheFirstViewer) {
  ASSERT_TRUE(AddZippedFolder());
  const std::string first = testenv::WriteFile(dir + "/first.doc", "one\n");
  const std::string second = testenv::WriteFile(dir + "/second.doc", "two\n");
  char name[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(name, sizeof name));
  CQPQA pqa(name);
  ASSERT_EQ(1, pqa.ADDATTACHMENT(0, first.c_str(), ATTACH_DOCUMENT, 1));
  ASSERT_EQ(1, pqa.ADDATTACHMENT(0, second.c_str(), ATTACH_DOCUMENT, 1));
  AddRecord("Zipped", [&](LOGRECORDFRAME& r) { r.SetType(3), r.SetAttachmentList(name); });
  ASSERT_TRUE(Start("/fZipped"));
  Grid()->SetSelStart(0, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COMPRESS, 0);
  ASSERT_FALSE(fs::exists(first));
  ASSERT_FALSE(fs::exists(second));
  Grid()->SetSelStart(0, 0);
  Items()->OnSelChange();
  ASSERT_EQ(Pane()->Documents(), (std::vector<std::string>{first, second}));
  ASSERT_TRUE(Pane()->Attachments().ItemAt(0)->inZip);

  Open(0);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(first + ".seen"); }));
  EXPECT_TRUE(AttachmentProgramRunning());
  Open(1);  // the first viewer still runs: nothing happens
  WaitFor([] { return false; }, 1);
  EXPECT_FALSE(fs::exists(second)) << "not taken out";
  EXPECT_FALSE(fs::exists(second + ".seen"));
  EXPECT_TRUE(fs::exists(first)) << "still out while it is shown";

  testenv::WriteFile(dir + "/release", "");
  EXPECT_TRUE(WaitFor([&] { return !AttachmentProgramRunning() && !fs::exists(first); })) << "first back in the zip";
  fs::remove(dir + "/release");
  Open(1);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(second + ".seen"); }));
  testenv::WriteFile(dir + "/release", "");
  EXPECT_TRUE(WaitFor([&] { return !AttachmentProgramRunning() && !fs::exists(second); }));
  std::string names;
  testenv::Run({"zipinfo", "-1", CQPQA(name).GETZIP()}, &names);
  EXPECT_EQ(names, "first.doc\nsecond.doc\n");
}

TEST_F(AttachOpen, AVoiceDocumentIsNeitherTakenOutNorOpened) {
  ASSERT_TRUE(AddZippedFolder());
  const std::string voice = testenv::WriteFile(dir + "/message.doc", "RIFF");
  char name[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(name, sizeof name));
  ASSERT_EQ(1, CQPQA(name).ADDATTACHMENT(0, voice.c_str(), 7, 1));
  AddRecord("Zipped", [&](LOGRECORDFRAME& r) { r.SetType(6), r.SetAttachmentList(name); });
  ASSERT_TRUE(Start("/fZipped"));
  Grid()->SetSelStart(0, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COMPRESS, 0);
  ASSERT_FALSE(fs::exists(voice));
  Grid()->SetSelStart(0, 0);
  Items()->OnSelChange();
  ASSERT_EQ(Pane()->Documents(), (std::vector<std::string>{voice}));
  Open(0);
  WaitFor([] { return false; }, 1);
  EXPECT_FALSE(fs::exists(voice));
  EXPECT_FALSE(fs::exists(voice + ".seen"));
  EXPECT_FALSE(AttachmentProgramRunning());
}

TEST_F(AttachOpen, ACommandGivenDuringAZipCallRunsAfterIt) {
  ASSERT_TRUE(AddZippedFolder());
  const std::string doc = testenv::WriteFile(dir + "/held.doc", "held\n");
  char name[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(name, sizeof name));
  ASSERT_EQ(1, CQPQA(name).ADDATTACHMENT(0, doc.c_str(), ATTACH_DOCUMENT, 1));
  int32_t n = AddRecord("Zipped", [&](LOGRECORDFRAME& r) {
    r.SetType(2), r.SetSchedule(0), r.SetAttachmentList(name);
  });
  ASSERT_TRUE(Start("/fZipped"));
  Grid()->SetSelStart(0, 0);
  // Hold arrives while Compress is at work (its progress runs the messages):
  // run then, it would be lost when Compress stores the record it read.
  Frame()->PostMessage(WM_COMMAND, ID_LOG_HOLD, 0);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_COMPRESS, 0);
  EXPECT_FALSE(fs::exists(doc));
  EXPECT_EQ(ReadRecord(n).Schedule(), 0) << "not run during the zip call";
  // The folder was opened again; Hold, still waiting, takes the new selection.
  Grid()->SetSelStart(0, 0);
  EXPECT_TRUE(WaitFor([&] { return ReadRecord(n).Schedule() == LOGSCHED_HOLD; }));
  LOGRECORDFRAME r = ReadRecord(n);
  EXPECT_TRUE(r.Flags() & LOGFLAG_COMPRESSED);
  EXPECT_EQ(r.Schedule(), LOGSCHED_HOLD);
}

}  // namespace
