// The Mail command through the mail library and a recording transport: the
// dialog's recipient, the item's subject, the text's lines, every document
// and the fax file, read back with Python's email parser; a failed send is
// said so.
#include "logfixture.h"

#include "kxcmmn1.h"
#include "modalstep.h"
#include "resource.h"
#include "testenv.h"
#include "winpump.h"

using namespace logtest;

namespace {

const char kParse[] = R"(
import email, sys, hashlib
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
print('To=' + str(m.get('To')))
print('Subject=' + str(m.get('Subject')))
for part in m.walk():
    if part.get_content_maintype() == 'multipart':
        continue
    data = part.get_payload(decode=True)
    if part.get_filename():
        print('file=' + part.get_filename() + ' ' + hashlib.sha256(data).hexdigest())
    else:
        for line in data.decode('latin-1').split('\n'):
            print('line=' + line)
)";

std::string Sha(const std::string& path) {
  std::string out;
  testenv::Run({"sha256sum", path}, &out);
  return out.substr(0, 64);
}

// In the mail library's dialog: a recipient, then Send.
void AddressAndSend() {
  HWND dlg = FindWindow(nullptr, "Send Mail");
  SetDlgItemText(dlg, 101, "ann@example.org");
  SendMessage(dlg, WM_COMMAND, IDOK, 0);
}

class Mail : public LogApp {
 protected:
  void SetUp() override {
    LogApp::SetUp();
    out = testenv::MakeTempDir("mailout" + std::to_string(++n));
    WriteProfileString("Mail", "Mapi", "1");
  }
  void Transport(const std::string& extra) {
    std::string words = testenv::BinDir() + "/mapi_recorder " + out + extra;
    WriteProfileString("Mail", "Transport", words.c_str());
  }
  std::string out;
  static int n;
};
int Mail::n = 0;

TEST_F(Mail, TheItemGoesOutWithItsDocumentsAndData) {
  std::string dir = testenv::MakeTempDir("maildocs");
  std::string doc = testenv::WriteFile(dir + "/letter.txt", std::string("Dear Ann,\n") + std::string(5000, 'x'));
  std::string fax = testenv::WriteFile(dir + "/00000042.fax", std::string(3000, '\x5a'));
  char list[256];
  ASSERT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  CQPQA pqa(list);
  ASSERT_EQ(1, pqa.ADDATTACHMENT(0, doc.c_str(), ATTACH_DOCUMENT, 1));
  AddRecord("Sent", [&](LOGRECORDFRAME& r) {
    r.SetSubject("Quarterly figures");
    r.SetName("Ann Example");
    r.SetCompany("Example Ltd");
    r.SetNumber("5551234");
    r.SetAttachmentList(list);
    r.SetFaxFile(fax.c_str());
    FORMATDATEFORLOGRECORD(&r, 1798000000L);
    FORMATTIMEFORLOGRECORD(&r, 1798000000L);
  });
  Transport("");
  ASSERT_TRUE(Start("/fSent"));
  Grid()->SetSelStart(0, 0);
  testenv::ModalStep step(AddressAndSend);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_MAIL, 0);
  ASSERT_TRUE(step.ran());
  std::string parsed;
  testenv::Run({"python3", "-c", kParse, out + "/message"}, &parsed);
  EXPECT_NE(parsed.find("To=ann@example.org\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("Subject=Quarterly figures\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("line=Name:    Ann Example\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("line=Company: Example Ltd\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("line=Number:  5551234\n"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("line=Date:    "), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("file=letter.txt " + Sha(doc)), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("file=00000042.fax " + Sha(fax)), std::string::npos) << parsed;
}

TEST_F(Mail, AFailedSendIsShownACancelIsNot) {
  AddRecord("Sent", [](LOGRECORDFRAME& r) { r.SetSubject("s"); });
  Transport(" --exit 1");
  ASSERT_TRUE(Start("/fSent"));
  Grid()->SetSelStart(0, 0);
  PelquinSetMessageBoxAnswer(IDOK);
  testenv::ModalStep step(AddressAndSend);
  Frame()->SendMessage(WM_COMMAND, ID_LOG_MAIL, 0);
  EXPECT_TRUE(step.ran());
  std::string text, caption;
  UINT type = 0;
  PelquinLastMessageBox(&text, &caption, &type);
  EXPECT_EQ(text, "The mail could not be sent.");
  EXPECT_EQ(caption, "Pelquin Log Manager");
  // A box of the test's own marks where the next one would be seen.
  PelquinSetMessageBoxAnswer(IDOK);
  MessageBox(nullptr, "sentinel", "test", MB_OK);
  testenv::ModalStep cancel([] { SendMessage(FindWindow(nullptr, "Send Mail"), WM_COMMAND, IDCANCEL, 0); });
  Frame()->SendMessage(WM_COMMAND, ID_LOG_MAIL, 0);
  EXPECT_TRUE(cancel.ran());
  std::string after;
  PelquinLastMessageBox(&after, nullptr, nullptr);
  EXPECT_EQ(after, "sentinel") << "a cancelled send shows nothing";
  PelquinSetMessageBoxAnswer(0);
}

}  // namespace
