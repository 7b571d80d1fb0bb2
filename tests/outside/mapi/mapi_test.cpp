// The mail library as its callers bind it: the entries by name from
// "MAPI.DLL", messages handed to a recording transport and read back with
// Python's email parser, the send dialog, and the failures.
#include "mapi.h"

#include "message.h"
#include "modalstep.h"
#include "testenv.h"
#include "winpump.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads the library by name for each fixture test and calls it through the pointers GetProcAddress
// returns. The profile's transport command points at a recorder that leaves its arguments and the
// message in a folder of the test. After a send, the message goes through this Python script,
// which prints headers, texts and attachment hashes as single lines, and the tests look for whole
// expected lines in that output. Newlines in a text part are printed as "|", so a multi-line note
// still fits one line. The last test calls the message helpers directly and needs neither library
// nor transport.
const char kParse[] = R"(
import email, sys, hashlib
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
for k in ('To', 'Cc', 'Bcc', 'Subject'):
    print(k + '=' + str(m.get(k, '<none>')))
print('headers=' + ','.join(m.keys()))
for part in m.walk():
    if part.get_content_maintype() == 'multipart':
        continue
    data = part.get_payload(decode=True)
    name = part.get_filename()
    if name:
        print('file=' + name + ' ' + hashlib.sha256(data).hexdigest())
    else:
        print('text=' + data.decode('latin-1').replace('\n', '|'))
)";

// Hashes with the sha256sum tool, so the expected value comes from outside both the library and
// the Python script. The tool prints 64 hex digits and then the file name; the cut keeps the
// digits, the same form hexdigest() prints.
std::string Sha(const std::string& data) {
  std::string path = testenv::WriteFile(testenv::MakeTempDir("sha") + "/d", data);
  std::string out;
  testenv::Run({"sha256sum", path}, &out);
  return out.substr(0, 64);
}

class Mapi : public ::testing::Test {
 protected:
  // The folder has to exist before Transport(), which writes its path into the command. A failed
  // assertion here skips the test body but not TearDown, which is why TearDown checks lib.
  void SetUp() override {
    lib = LoadLibrary("MAPI.DLL");
    ASSERT_NE(lib, nullptr);
    logon = (LPMAPILOGON)GetProcAddress(lib, "MAPILogon");
    logoff = (LPMAPILOGOFF)GetProcAddress(lib, "MAPILogoff");
    send = (LPMAPISENDMAIL)GetProcAddress(lib, "MAPISendMail");
    ASSERT_TRUE(logon && logoff && send);
    out = testenv::MakeTempDir("mail");
    Transport("");
  }
  void TearDown() override {
    if (lib) FreeLibrary(lib);
  }
  // The extra text is appended as it stands, so it must bring its own leading space: " --exit 1"
  // ends the command in "-t -i --exit 1". Tests call this again between sends and expect the next
  // send to use the new command.
  void Transport(const std::string& extra) {
    std::string words = testenv::BinDir() + "/mapi_recorder " + out + " -t -i" + extra;
    WriteProfileString("Mail", "Transport", words.c_str());
  }
  // The script's exit status is not looked at; if it cannot read a message, the expected lines are
  // missing from the text and the caller's checks fail.
  std::string Parsed() {
    std::string text;
    testenv::Run({"python3", "-c", kParse, out + "/message"}, &text);
    return text;
  }
  HINSTANCE lib = nullptr;
  LPMAPILOGON logon = nullptr;
  LPMAPILOGOFF logoff = nullptr;
  LPMAPISENDMAIL send = nullptr;
  std::string out;
};

TEST_F(Mapi, EveryEntryIsThereAndTheUnusedOnesSayNotSupported) {
  for (const char* name : {"MAPILogon", "MAPILogoff", "MAPISendMail", "MAPISendDocuments", "MAPIFindNext",
                           "MAPIReadMail", "MAPISaveMail", "MAPIDeleteMail", "MAPIFreeBuffer", "MAPIAddress",
                           "MAPIDetails", "MAPIResolveName"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  auto find = (LPMAPIFINDNEXT)GetProcAddress(lib, "MAPIFindNext");
  char id[512];
  EXPECT_EQ(find(0, 0, nullptr, nullptr, 0, 0, id), (ULONG)MAPI_E_NOT_SUPPORTED);
  auto resolve = (LPMAPIRESOLVENAME)GetProcAddress(lib, "MAPIResolveName");
  EXPECT_EQ(resolve(0, 0, (LPSTR) "x", 0, 0, nullptr), (ULONG)MAPI_E_NOT_SUPPORTED);
  LHANDLE session = 0;
  ASSERT_EQ(logon(0, (LPSTR) "Anyone", (LPSTR) "", 0x41, 0, &session), (ULONG)SUCCESS_SUCCESS);
  EXPECT_NE(session, 0u);
  EXPECT_EQ(logoff(session, 0, 0, 0), (ULONG)SUCCESS_SUCCESS);
  // The first logoff ended the session, so the same handle must now be unknown.
  EXPECT_EQ(logoff(session, 0, 0, 0), (ULONG)MAPI_E_INVALID_SESSION);
}

TEST_F(Mapi, AMessageGoesToTheTransportWhole) {
  std::string doc = std::string("%PDF-1.4\n") + std::string(3000, '\x7f') + "\0\x01\x02 end";
  std::string fax(5000, '\0');
  // 31 is odd, so the products modulo 256 run through all 256 byte values before repeating (0, 31,
  // 62, ...). The attachment therefore holds zeros, line ends and high bytes, and any text
  // conversion on the way would change its hash.
  for (size_t i = 0; i < fax.size(); ++i) fax[i] = char(i * 31);
  std::string dir = testenv::MakeTempDir("docs");
  std::string docPath = testenv::WriteFile(dir + "/report.pdf", doc);
  std::string faxPath = testenv::WriteFile(dir + "/00000001.fax", fax);
  // Two ways to name a recipient: a display name with a prefixed address, where only the part
  // after "SMTP:" may reach the header, and a name alone that has to serve as the address.
  MapiRecipDesc to[2] = {{0, MAPI_TO, (LPSTR) "Ann", (LPSTR) "SMTP:ann@example.org", 0, nullptr},
                         {0, MAPI_CC, (LPSTR) "bob@example.org", nullptr, 0, nullptr}};
  // The first file carries its own display name and the second has none, so its name must come
  // from the last part of the path.
  MapiFileDesc files[2] = {{0, 0, (ULONG)-1, (LPSTR)docPath.c_str(), (LPSTR) "Quarterly report.pdf", nullptr},
                           {0, 0, (ULONG)-1, (LPSTR)faxPath.c_str(), nullptr, nullptr}};
  MapiMessage m{};
  // The line break would start a Bcc header if it were copied through. Both characters must become
  // spaces, which gives the two spaces expected in the parsed subject below.
  m.lpszSubject = (LPSTR) "Invoice\r\nBcc: x@y";
  m.lpszNoteText = (LPSTR) "Name: Ann\nCompany: Example\n";
  m.nRecipCount = 2;
  m.lpRecips = to;
  m.nFileCount = 2;
  m.lpFiles = files;
  ASSERT_EQ(send(0, 0, &m, 0, 0), (ULONG)SUCCESS_SUCCESS);
  std::string argv = testenv::ReadFile(out + "/argv");
  // The recorder lists its own program name first. The exact comparison also shows that no
  // recipient is added to the command line; with -t they are taken from the headers.
  EXPECT_EQ(argv, testenv::BinDir() + "/mapi_recorder\n" + out + "\n-t\n-i\n");
  std::string parsed = Parsed();
  EXPECT_NE(parsed.find("To=ann@example.org\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("Cc=bob@example.org\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("Bcc=<none>\n"), std::string::npos) << "no header from the subject";
  EXPECT_NE(parsed.find("Subject=Invoice  Bcc: x@y\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("text=Name: Ann|Company: Example|"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("file=Quarterly report.pdf " + Sha(doc)), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("file=00000001.fax " + Sha(fax)), std::string::npos) << parsed;
}

TEST_F(Mapi, FailuresAreReported) {
  MapiRecipDesc to = {0, MAPI_TO, nullptr, (LPSTR) "ann@example.org", 0, nullptr};
  MapiMessage m{};
  m.lpszSubject = (LPSTR) "s";
  m.nRecipCount = 1;
  m.lpRecips = &to;
  Transport(" --exit 1");
  // The recorder still reads and stores the whole message, so it is its exit code alone that makes
  // this send fail.
  EXPECT_EQ(send(0, 0, &m, 0, 0), (ULONG)MAPI_E_FAILURE);
  Transport("");
  MapiMessage none{};
  // No recipients and no MAPI_DIALOG flag, so there is nobody to send to and no way to ask.
  EXPECT_EQ(send(0, 0, &none, 0, 0), (ULONG)MAPI_E_UNKNOWN_RECIPIENT);
  MapiFileDesc missing = {0, 0, (ULONG)-1, (LPSTR) "/nonexistent/file", nullptr, nullptr};
  m.nFileCount = 1;
  m.lpFiles = &missing;
  EXPECT_EQ(send(0, 0, &m, 0, 0), (ULONG)MAPI_E_ATTACHMENT_NOT_FOUND);
  // The missing attachment is still in the message, so the session has to be checked before the
  // files for this result to come out.
  EXPECT_EQ(send(12345, 0, &m, 0, 0), (ULONG)MAPI_E_INVALID_SESSION);
  WriteProfileString("Mail", "Transport", "/nonexistent/sendmail -t");
  // Without this the missing file would be reported before the transport is tried.
  m.nFileCount = 0;
  EXPECT_EQ(send(0, 0, &m, 0, 0), (ULONG)MAPI_E_FAILURE);
}

TEST_F(Mapi, TheSendDialogAddressesTheMessage) {
  MapiMessage m{};
  m.lpszSubject = (LPSTR) "From the log";
  m.lpszNoteText = (LPSTR) "line one\nline two";
  // The step is set up before the send because the send does not return until the dialog is
  // closed; the lambda runs while it is open. The message itself has no recipients, so they can
  // come only from the dialog.
  testenv::ModalStep step([] {
    HWND dlg = FindWindow(nullptr, "Send Mail");
    SetDlgItemText(dlg, 101, "carol@example.org; dan@example.org");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(send(0, 0, &m, MAPI_DIALOG, 0), (ULONG)SUCCESS_SUCCESS);
  EXPECT_TRUE(step.ran());
  std::string parsed = Parsed();
  // The semicolon typed in the dialog becomes the comma that a To header uses between addresses.
  EXPECT_NE(parsed.find("To=carol@example.org, dan@example.org\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("Subject=From the log\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("text=line one|line two"), std::string::npos) << parsed;
  testenv::ModalStep cancel([] { SendMessage(FindWindow(nullptr, "Send Mail"), WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(send(0, 0, &m, MAPI_DIALOG, 0), (ULONG)MAPI_USER_ABORT);
}

TEST(MapiMessage, HeaderTextsCannotStartALine) {
  // One space replaces each of the two characters, so the length stays the same.
  EXPECT_EQ(mapimsg::HeaderSafe("a\r\nBcc: b"), "a  Bcc: b");
  EXPECT_EQ(mapimsg::Address("Name", "SMTP:x@y"), "x@y");
  EXPECT_EQ(mapimsg::Address("x@y", nullptr), "x@y");
  // An empty setting falls back to a default command of three words.
  EXPECT_EQ(mapimsg::TransportWords("").size(), 3u);
  // Runs of blanks count as one separator and those at the ends add no empty words: the result is
  // "/bin/prog", "a", "b".
  EXPECT_EQ(mapimsg::TransportWords("  /bin/prog  a   b ")[2], "b");
}

}  // namespace
