// Documents started with the program their extension is associated with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "testenv.h"
#include "windows.h"

namespace {

// When the start fails, result holds the error code and argv stays empty.
struct Started {
  UINT result = 0;
  std::vector<std::string> argv;  // the show code, then the arguments after the output file
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::MakeTempDir("shell");
    out_ = dir_ + "/argv.bin";
  }
  // A command line that starts the child, which writes down what it got.
  std::string Child(const std::string& rest) { return "\"" + kt::ChildProgram() + "\" args " + out_ + " " + rest; }
  // Stores the command as the key's own text value. The length passed includes the closing zero.
  void Associate(const std::string& key, const std::string& command) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, command.c_str(), DWORD(command.size() + 1)),
              ERROR_SUCCESS);
  }
  std::string Doc(const std::string& name) { return testenv::WriteFile(dir_ + "/" + name, "x"); }
  Started Run(const char* operation, const std::string& file, const char* parameters = nullptr,
              const char* directory = nullptr) {
    // The output of an earlier run is removed, so it cannot pass for the output of this one.
    std::remove(out_.c_str());
    Started s;
    s.result = HandleValue(ShellExecute(nullptr, operation, file.c_str(), parameters, directory, SW_SHOW));
    // The file is read after the child has ended, so it is complete. The extra zero closes the
    // list for ZeroList, which expects an empty string at the end.
    if (s.result > 32 && kt::WaitEnded(HandleFromValue<HINSTANCE>(s.result)))
      s.argv = kt::ZeroList(testenv::ReadFile(out_).append(1, '\0').c_str());
    return s;
  }
  std::string dir_, out_;
};

TEST_F(ShellTest, TheAssociatedProgramGetsTheDocumentAsOneArgument) {
  // The %1 has no quotes around it, yet "my fax.pqx" must arrive as one argument in spite of its
  // blank.
  Associate(".pqx\\shell\\open\\command", Child("%1"));                      // as the suite writes it
  // The value of the extension key names a class, and the command is looked up under that class.
  // The document is called sheet.ABC, so the case of the extension must not matter.
  Associate(".abc", "AbcFile");                                               // through a class
  Associate("AbcFile\\shell\\print\\command", Child("--print \"%1\""));
  Associate(".noarg\\shell\\open\\command", Child(""));
  // In WIN.INI the "^" stands for the document's path without its extension, so "^.txt" becomes
  // the full path of notes.txt.
  WriteProfileString("extensions", "txt", Child("^.txt").c_str());           // WIN.INI
  // These parameters go to the child when it is opened as a program itself. The child takes "args"
  // and the output path for its own use and writes down the "a".
  const std::string childArgs = "args " + out_ + " a";
  std::string fax = Doc("my fax.pqx"), abc = Doc("sheet.ABC"), noarg = Doc("plain.noarg"), txt = Doc("notes.txt");
  struct Case {
    const char* what;
    const char* operation;
    std::string file;
    const char* parameters;
    const char* directory;
    std::vector<std::string> argv;
  } cases[] = {
      {"open by extension", "open", fax, nullptr, nullptr, {"5", fax}},
      {"the default action is open", nullptr, fax, nullptr, nullptr, {"5", fax}},
      {"a verb through the class", "print", abc, nullptr, nullptr, {"5", "--print", abc}},
      {"no %1: the file is appended", "open", noarg, nullptr, nullptr, {"5", noarg}},
      {"WIN.INI extensions", nullptr, txt, nullptr, nullptr, {"5", txt}},
      {"parameters follow", "open", fax, "-x \"y z\"", nullptr, {"5", fax, "-x", "y z"}},
      {"a name in a folder", "open", "my fax.pqx", nullptr, dir_.c_str(), {"5", fax}},
      {"a program is started itself", "open", kt::ChildProgram(), childArgs.c_str(), nullptr,
       {"5", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Started s = Run(c.operation, c.file, c.parameters, c.directory);
    EXPECT_GT(s.result, 32u);
    // The leading "5" in each expected list is SW_SHOW, the show code that Run passes.
    EXPECT_EQ(s.argv, c.argv);
  }
}

TEST_F(ShellTest, FailuresAreTheShellsErrorCodes) {
  Associate(".gone\\shell\\open\\command", dir_ + "/no-such-program %1");
  Associate(".pqx\\shell\\open\\command", Child("%1"));
  std::string unknown = Doc("thing.qqq"), bare = Doc("README"), gone = Doc("a.gone"), fax = Doc("f.pqx");
  // The extension .pqx has a program, but the document is missing. The result is 2, for the
  // missing file, and nothing is started.
  EXPECT_EQ(Run("open", dir_ + "/missing.pqx").result, 2u) << "no such file";
  EXPECT_EQ(Run("open", "").result, 2u);
  EXPECT_EQ(Run("open", unknown).result, UINT(SE_ERR_NOASSOC));
  EXPECT_EQ(Run(nullptr, bare).result, UINT(SE_ERR_NOASSOC)) << "no extension";
  // The extension is known but has a command for open alone, and print does not fall back to it.
  EXPECT_EQ(Run("print", fax).result, UINT(SE_ERR_NOASSOC)) << "no such verb";
  EXPECT_EQ(Run("open", gone).result, 2u) << "the associated program is missing";

  char program[MAX_PATH] = "x";
  EXPECT_GT(HandleValue(FindExecutable(fax.c_str(), nullptr, program)), 32u);
  // The command's quotes and arguments are left out, and the path of the program remains.
  EXPECT_EQ(std::string(program), kt::ChildProgram());
  EXPECT_EQ(HandleValue(FindExecutable(unknown.c_str(), nullptr, program)), UINT(SE_ERR_NOASSOC));
  // A failed search empties the buffer, so the program found by the call before does not stay in
  // it.
  EXPECT_STREQ(program, "");
  EXPECT_EQ(HandleValue(FindExecutable((dir_ + "/missing.pqx").c_str(), nullptr, program)), 2u);
}

}  // namespace
