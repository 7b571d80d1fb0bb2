// Sync, Retrieve Item and Hangup through the remote-host library of short
// item 34: the suite's own library (no host: never connected), a stand-in
// recording its calls, and none at all.
#include "logfixture.h"

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

#include <cstdlib>

using namespace logtest;

namespace {

class Remote : public LogApp {
 protected:
  void SetUp() override {
    LogApp::SetUp();
    log = testenv::MakeTempDir("rhost") + "/calls";
    setenv("PQ_RHOST_LOG", log.c_str(), 1);
    setenv("PQ_RHOST_CONNECTED", "0", 1);
  }
  void TearDown() override {
    LogApp::TearDown();
    unsetenv("PQ_RHOST_LOG");
    unsetenv("PQ_RHOST_CONNECTED");
  }
  static void Library(const char* name) {
    CQSETUPPROFILE profile;
    profile.SETPROFILE((ESETUPSHORTSTRITEMS)34, name);
  }
  void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }
  bool HangupEnabled() {
    CToolTipBar& bar = Frame()->toolBar;
    int index = bar.CommandToIndex(ID_LOG_HANGUP);
    return index >= 0 && !(bar.GetButtonStyle(index) & TBBS_DISABLED);
  }
  std::string Calls() { return testenv::ReadFile(log); }
  std::string log;
};

TEST_F(Remote, SyncConnectsAndHangupEnds) {
  Library(RHOST_STANDIN);
  setenv("PQ_RHOST_CONNECTED", "1", 1);
  ASSERT_TRUE(Start("/fInBox"));
  Command(ID_LOG_SYNC);
  EXPECT_EQ(Frame()->remoteConnected, 1);
  EXPECT_TRUE(HangupEnabled());
  Command(ID_LOG_HANGUP);
  EXPECT_EQ(Frame()->remoteConnected, 0);
  EXPECT_EQ(Calls(), "sync\nhangup\n");
}

TEST_F(Remote, ASyncThatDoesNotConnectLeavesHangupOff) {
  struct Case {
    const char* library;
    std::string calls;
    bool bound;
  };
  const Case cases[] = {
      {RHOST_STANDIN, "sync\n", true},
      {"KXRHOST1.DLL", "", true},  // the suite's own: no host named, never connected
      {"/nonexistent/KXNONE.DLL", "", false},  // no library: nothing happens
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    Library(c.library);
    ASSERT_TRUE(Start("/fInBox"));
    Command(ID_LOG_SYNC);
    EXPECT_EQ(Frame()->remoteConnected, 0);
    if (c.bound) {
      EXPECT_FALSE(HangupEnabled());
    }
    Command(ID_LOG_RETRIEVE);
    Command(ID_LOG_HANGUP);  // disabled while not connected
    EXPECT_EQ(Calls(), c.calls);
    LogApp::TearDown();
    std::remove(log.c_str());
  }
}

TEST_F(Remote, RetrieveAsksForTheRemoteItemsDocuments) {
  Library(RHOST_STANDIN);
  const std::string dir = testenv::MakeTempDir("remote");
  const std::string a = testenv::WriteFile(dir + "/a.doc", "a"), b = testenv::WriteFile(dir + "/b.doc", "b");
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  ASSERT_EQ(1, CQPQA(list).ADDATTACHMENT(0, a.c_str(), ATTACH_DOCUMENT, 1));
  ASSERT_EQ(1, CQPQA(list).ADDATTACHMENT(0, b.c_str(), ATTACH_DOCUMENT, 1));
  AddRecord("InBox", [&](LOGRECORDFRAME& r) { r.SetRemote(1), r.SetAttachmentList(list), r.SetFaxFile("/x/l.PQX"); });
  AddRecord("InBox", [&](LOGRECORDFRAME& r) { r.SetRemote(1), r.SetFaxFile("/remote/f.PQX"); });
  AddRecord("InBox", [&](LOGRECORDFRAME& r) { r.SetFaxFile("/local/g.PQX"); });  // not remote
  ASSERT_TRUE(Start("/fInBox"));
  Command(ID_LOG_RETRIEVE);  // no rows selected: every row
  // Records in the folder's order; each list's entries in theirs.
  std::string calls = Calls();
  EXPECT_NE(calls.find("retrieve " + a + "\nretrieve " + b + "\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("retrieve /remote/f.PQX\n"), std::string::npos) << calls;
  EXPECT_EQ(calls.size(), ("retrieve " + a + "\nretrieve " + b + "\nretrieve /remote/f.PQX\n").size())
      << "nothing for a local item nor for the fax file of an item with a list";
  ATTACHMENTFRAME entry;
  ASSERT_TRUE(CQPQA(list).GETATTACHMENT(1, &entry, 0));
  EXPECT_EQ(entry.Name(), b) << "the entries stay as they were";
}

}  // namespace
