// The class library's parts that need no window: run-time classes,
// strings, files, geometry, collections and exceptions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "afx_test_ids.h"
#include "afxwin.h"
#include "testenv.h"

namespace {

// Has run-time type information only: IsKindOf works on it, but CreateObject has no way to make
// one.
class CAnimal : public CObject {
  DECLARE_DYNAMIC(CAnimal)
};
class CDog : public CAnimal {
  DECLARE_DYNCREATE(CDog)
 public:
  // The nonzero start value lets the test see that CreateObject ran the constructor and did not
  // just hand out memory.
  int legs = 4;
};
class CRock : public CObject {
  DECLARE_SERIAL(CRock)
};

// These define what the DECLARE macros declared. The second argument links each class to its base,
// and IsKindOf depends on that link. The 3 for CRock is the schema number checked below.
IMPLEMENT_DYNAMIC(CAnimal, CObject)
IMPLEMENT_DYNCREATE(CDog, CAnimal)
IMPLEMENT_SERIAL(CRock, CObject, 3)

TEST(RuntimeClass, KindsNamesAndDynamicCreation) {
  CDog dog;
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CDog)));
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CAnimal)));
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CRock)));
  EXPECT_STREQ(dog.GetRuntimeClass()->m_lpszClassName, "CDog");
  EXPECT_EQ(dog.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CAnimal));

  // The caller owns the object. It is deleted through a CObject pointer, which relies on the
  // virtual destructor of the base.
  CObject* made = RUNTIME_CLASS(CDog)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDog)));
  EXPECT_EQ(static_cast<CDog*>(made)->legs, 4);
  delete made;
  // Only DECLARE_DYNCREATE classes can be made.
  EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CDog"), RUNTIME_CLASS(CDog));
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);

  CRock rock;
  EXPECT_TRUE(rock.IsSerializable());
  // Dynamic creation does not imply serialization: CDog can be made by its run-time class but
  // still answers FALSE here.
  EXPECT_FALSE(dog.IsSerializable());
  EXPECT_EQ(RUNTIME_CLASS(CRock)->m_wSchema, 3u);
  // The library's own classes have run-time classes too.
  CFrameWnd* frame = (CFrameWnd*)RUNTIME_CLASS(CFrameWnd)->CreateObject();
  // Only the C++ object is made. Create is not called, so there is no window to destroy before the
  // delete.
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  delete frame;
}

TEST(String, ConstructionAndAccess) {
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ((LPCSTR)empty, "");
  CString stars('*', 3);
  EXPECT_STREQ(stars, "***");
  // A repeat count of zero gives an empty string, not one character.
  EXPECT_TRUE(CString('x', 0).IsEmpty());
  CString part("abcdef", 3);
  EXPECT_STREQ(part, "abc");
  // The cast selects the constructor that takes a string pointer. A null pointer there means empty
  // text.
  CString fromNull((LPCSTR)nullptr);
  EXPECT_TRUE(fromNull.IsEmpty());

  CString s("hello");
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetAt(1), 'e');
  EXPECT_EQ(s[4], 'o');
  EXPECT_EQ(s.GetAt(5), '\0');  // out of range reads nothing
  EXPECT_EQ(s.GetAt(-1), '\0');
  s.SetAt(0, 'j');
  s.SetAt(99, 'x');  // out of range writes nothing
  EXPECT_STREQ(s, "jello");
  s.Empty();
  EXPECT_EQ(s.GetLength(), 0);

  CString a = "one";
  a = a;  // assignment to itself keeps the text
  EXPECT_STREQ(a, "one");
  // The source lies inside the string's own text, so the assignment must not free or overwrite
  // that text before copying it. Starting from "one", the pointer is at the 'n'.
  a = (LPCSTR)a + 1;  // from a pointer into its own text
  EXPECT_STREQ(a, "ne");
  a = 'z';
  EXPECT_STREQ(a, "z");
}

TEST(String, ConcatenationAndComparison) {
  CString a("abc"), b("abd");
  EXPECT_STREQ(a + b, "abcabd");
  EXPECT_STREQ(a + "!", "abc!");
  EXPECT_STREQ("<" + a, "<abc");
  EXPECT_STREQ(a + 'x', "abcx");
  EXPECT_STREQ('x' + a, "xabc");
  // The copy is changed in three steps, and then the original is checked, so any sharing of text
  // has to end at the first change.
  CString c = a;
  c += b;
  c += "-";
  c += '#';
  EXPECT_STREQ(c, "abcabd-#");
  EXPECT_STREQ(a, "abc");  // copies do not share a changed text

  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= "abc");
  EXPECT_TRUE("abd" >= a);
  EXPECT_LT(a.Compare("abd"), 0);
  EXPECT_EQ(a.Compare("abc"), 0);
  // When one text is the start of the other, the longer one is greater.
  EXPECT_GT(a.Compare("ab"), 0);
  EXPECT_EQ(CString("HeLLo").CompareNoCase("hello"), 0);
  // By character code 'a' (97) comes after 'B' (66), so this holds only if case is dropped before
  // ordering and not just for equality.
  EXPECT_LT(CString("apple").CompareNoCase("BANANA"), 0);
}

// One call per row: op picks the method, a is its first argument and b the count for Mid. The
// other operations ignore b, and their rows hold 0 there.
struct SliceCase {
  const char* op;
  const char* in;
  int a;
  int b;
  const char* out;
};

// A start below zero moves to 0 with the count unchanged, so Mid(-3, 2) gives "ab". A count past
// the end is cut to what remains: Mid(4, 10) on six characters gives the last two.
TEST(String, SlicesAreClampedToTheText) {
  const SliceCase cases[] = {
      {"Mid", "abcdef", 2, 3, "cde"},   {"Mid", "abcdef", 4, 10, "ef"}, {"Mid", "abcdef", 6, 1, ""},
      {"Mid", "abcdef", -3, 2, "ab"},   {"Mid", "abcdef", 1, 0, ""},    {"Mid1", "abcdef", 3, 0, "def"},
      {"Mid1", "abcdef", 9, 0, ""},     {"Left", "abcdef", 2, 0, "ab"}, {"Left", "abcdef", 99, 0, "abcdef"},
      {"Left", "abcdef", -1, 0, ""},    {"Right", "abcdef", 2, 0, "ef"}, {"Right", "abcdef", 99, 0, "abcdef"},
      {"Right", "abcdef", 0, 0, ""},
  };
  for (const auto& c : cases) {
    CString s(c.in);
    CString r;
    // Any op that matches none of the three names runs Right, so a misspelt name in a new row
    // tests the wrong method.
    if (!std::strcmp(c.op, "Mid")) r = s.Mid(c.a, c.b);
    else if (!std::strcmp(c.op, "Mid1")) r = s.Mid(c.a);
    else if (!std::strcmp(c.op, "Left")) r = s.Left(c.a);
    else r = s.Right(c.a);
    EXPECT_STREQ(r, c.out) << c.op << "(" << c.in << ", " << c.a << ", " << c.b << ")";
  }
}

TEST(String, SearchingSpansAndCase) {
  CString s("path/to/file.txt");
  EXPECT_EQ(s.Find('/'), 4);
  EXPECT_EQ(s.Find("to"), 5);
  EXPECT_EQ(s.Find("nothing"), -1);
  EXPECT_EQ(s.Find('#'), -1);
  EXPECT_EQ(s.ReverseFind('/'), 7);
  EXPECT_EQ(s.ReverseFind('#'), -1);
  // The answer is the earliest place in the text, not the first character of the set that occurs:
  // the slash at 4 wins over the dot at 12.
  EXPECT_EQ(s.FindOneOf("./"), 4);
  EXPECT_EQ(s.FindOneOf("#!"), -1);
  EXPECT_EQ(s.FindOneOf(""), -1);

  // A span starts at the first character and ends at the first one that breaks the rule. So
  // "abc123" gives nothing for digits, and a text without the separator comes back whole.
  EXPECT_STREQ(CString("123abc").SpanIncluding("0123456789"), "123");
  EXPECT_STREQ(CString("abc123").SpanIncluding("0123456789"), "");
  EXPECT_STREQ(CString("key=value").SpanExcluding("=;"), "key");
  EXPECT_STREQ(CString("novalue").SpanExcluding("="), "novalue");

  // The space, the digit and the mark have no case and must come through both conversions
  // unchanged.
  CString m("MiXeD 1!");
  m.MakeUpper();
  EXPECT_STREQ(m, "MIXED 1!");
  m.MakeLower();
  EXPECT_STREQ(m, "mixed 1!");
  m.MakeReverse();
  EXPECT_STREQ(m, "!1 dexim");

  CString t(" \t padded \r\n");
  t.TrimLeft();
  EXPECT_STREQ(t, "padded \r\n");
  t.TrimRight();
  EXPECT_STREQ(t, "padded");
  // Text of nothing but blanks makes the trim run all the way back to the start, where it has to
  // stop.
  CString blank("   ");
  blank.TrimRight();
  EXPECT_TRUE(blank.IsEmpty());
}

TEST(String, BufferAccess) {
  CString s("abc");
  // The size leaves out the terminator, so 11 gives room for eleven characters and the closing
  // zero. The text already there is kept.
  char* p = s.GetBuffer(11);
  EXPECT_STREQ(p, "abc");
  std::strcpy(p, "longer text");  // eleven characters and the end
  // Without an argument the length is found by looking for the terminator, so the buffer must hold
  // one. Until this call the string does not know its new length.
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "longer text");
  EXPECT_EQ(s.GetLength(), 11);

  p = s.GetBuffer(0);  // the text as it is
  // The early zero shortens the text: "longer text" is measured again as "lo".
  p[2] = 0;
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "lo");

  p = s.GetBuffer(8);
  // Eight characters fill the requested room and no terminator is copied, so the release has to be
  // told the length.
  std::memcpy(p, "12345678", 8);
  s.ReleaseBuffer(4);  // an explicit length
  EXPECT_STREQ(s, "1234");
  EXPECT_EQ(s.GetLength(), 4);

  // This sets the length at once, so the string is already right before any release. The pointer
  // is fetched again because an earlier one may not survive a change of buffer.
  p = s.GetBufferSetLength(6);
  std::memcpy(p, "ABCDEF", 6);
  EXPECT_EQ(s.GetLength(), 6);
  EXPECT_STREQ(s, "ABCDEF");
  s.ReleaseBuffer(100);  // beyond the buffer: the whole buffer
  EXPECT_STREQ(s, "ABCDEF");
}

TEST(String, FormatAndResources) {
  CString s;
  // %05.1f rounds 3.14159 to "3.1" and fills it with zeros to a width of five, giving "003.1". 255
  // prints as ff in hexadecimal.
  s.Format("%d-%05.1f-%s-%c-%x-%%", 42, 3.14159, "txt", 'q', 255);
  EXPECT_STREQ(s, "42-003.1-txt-q-ff-%");
  std::string big(5000, 'x');
  s.Format("[%s]", big.c_str());
  // The 5000 characters plus two brackets. The result must not be cut to some fixed buffer size.
  EXPECT_EQ(s.GetLength(), 5002);
  s.Format(IDS_FORMAT, 3, "letter");
  EXPECT_STREQ(s, "3 pages of letter");

  CString g;
  EXPECT_TRUE(g.LoadString(IDS_GREETING));
  EXPECT_STREQ(g, "Hello, world");
  // The string held the greeting before this call, so a failed load is seen to clear the old text.
  EXPECT_FALSE(g.LoadString(9999));
  EXPECT_TRUE(g.IsEmpty());
  // The constructor is given a resource number in the form of a pointer. It must recognise this
  // and load the string instead of reading from that address.
  CString byId(MAKEINTRESOURCE(IDS_GREETING));
  EXPECT_STREQ(byId, "Hello, world");
  CString longText;
  ASSERT_TRUE(longText.LoadString(IDS_LONG));
  // Being longer than 255 characters and still having its last word shows that the load does not
  // stop at a small buffer.
  EXPECT_GT(longText.GetLength(), 255);
  EXPECT_STREQ((LPCSTR)longText + longText.GetLength() - 3, "end");

  CString f;
  AfxFormatString1(f, IDS_ONE_ARG, "report.txt");
  EXPECT_STREQ(f, "Cannot open report.txt.");
  // %3 has no argument and stays as it is; %% is not special.
  AfxFormatString2(f, IDS_TWO_ARGS, "A", "B");
  EXPECT_STREQ(f, "B before A, A again, 100%% and %3");
  // A null argument is put in as empty text, so only the placeholder disappears.
  AfxFormatString1(f, IDS_ONE_ARG, nullptr);
  EXPECT_STREQ(f, "Cannot open .");
}

TEST(ResourceHandle, LibrariesSwitchWhereResourcesComeFrom) {
  HINSTANCE self = AfxGetInstanceHandle();
  EXPECT_EQ(AfxGetResourceHandle(), self);
  // The handle applies to the whole program, so it must be put back before another test loads a
  // resource. The check in between is an EXPECT, which lets the test go on to restore it even if
  // it fails.
  AfxSetResourceHandle((HINSTANCE)(uintptr_t)0x7777);  // a module with no resources
  CString s;
  EXPECT_FALSE(s.LoadString(IDS_GREETING));
  AfxSetResourceHandle(self);
  EXPECT_TRUE(s.LoadString(IDS_GREETING));
}

// ---- Files -----------------------------------------------------------------------------
class FileTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture object for each test, so this runs once per test.
  std::string dir = testenv::MakeTempDir("cfile");
  std::string Path(const char* name) { return dir + "/" + name; }
};

TEST_F(FileTest, WriteSeekReadAndLength) {
  std::string path = Path("data.bin");
  CFile f;
  CFileException e;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite, &e));
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetLength(), 10u);
  EXPECT_EQ(f.GetPosition(), 10u);
  // Seek answers the new position counted from the start of the file, whichever origin was used.
  // Below, three bytes read from 2 lead to 5, and going back 2 gives 3.
  EXPECT_EQ(f.Seek(2, CFile::begin), 2);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_STREQ(buf, "234");
  EXPECT_EQ(f.Seek(-2, CFile::current), 3);
  EXPECT_EQ(f.Seek(-1, CFile::end), 9);
  EXPECT_EQ(f.Read(buf, 16), 1u);  // a short read at the end
  EXPECT_EQ(f.Read(buf, 16), 0u);
  // The position was at 10, beyond the new end, so the test goes back to the start before it
  // reads.
  f.SetLength(4);
  EXPECT_EQ(f.GetLength(), 4u);
  f.SeekToBegin();
  // Read adds no terminator. The cleared buffer supplies the zero that the string comparison
  // needs.
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(f.Read(buf, 16), 4u);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(f.SeekToEnd(), 4u);
  f.Flush();
  CFileStatus st;
  ASSERT_TRUE(f.GetStatus(st));
  EXPECT_EQ(st.m_size, 4);
  f.Close();
  EXPECT_EQ(f.m_hFile, (UINT)CFile::hFileNull);
  f.Close();  // closing twice does nothing

  ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
  EXPECT_EQ(st.m_size, 4);
  EXPECT_FALSE(st.m_attribute & CFile::directory);
  ASSERT_TRUE(CFile::GetStatus(dir.c_str(), st));
  EXPECT_TRUE(st.m_attribute & CFile::directory);
  EXPECT_FALSE(CFile::GetStatus(Path("missing").c_str(), st));
  // A size past what the status holds reads as the largest it holds, never
  // as a small or negative one.
  const struct {
    // The status size is a signed 32-bit value. Cut to 32 bits, 0x80000000 would turn negative and
    // 0x100000004 would read as 4, so both must stop at 0x7FFFFFFF.
    off_t size;
    LONG want;
  } sizes[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {off_t(0x80000000), 0x7FFFFFFF}, {off_t(0x100000004), 0x7FFFFFFF}};
  for (const auto& c : sizes) {
    ASSERT_EQ(truncate(path.c_str(), c.size), 0);  // sparse: no space taken
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
    EXPECT_EQ(st.m_size, c.want) << c.size;
  }
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
}

TEST_F(FileTest, OpenFlags) {
  std::string path = Path("flags.txt");
  CFileException e;
  CFile f;
  // Without modeCreate the file must exist.
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead, &e));
  // Asking for write access does not create a file either; only modeCreate does.
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);

  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &e));
  f.Write("abcdef", 6);
  f.Close();
  // modeNoTruncate keeps what is there; modeCreate alone empties it.
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, &e));
  EXPECT_EQ(f.GetLength(), 6u);
  f.Close();
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(f.GetLength(), 0u);
  f.Write("xyz", 3);
  f.Close();

  // A read-only open refuses writes, a write-only open refuses reads.
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead, &e));
  EXPECT_THROW(f.Write("q", 1), CFileException*);
  f.Close();
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeWrite, &e));
  char c;
  EXPECT_THROW(f.Read(&c, 1), CFileException*);
  f.Close();
  EXPECT_FALSE(f.Open(path.c_str(), 3, &e));  // no such access mode

  // An exclusive open keeps every other open out until it closes; a
  // refused modeCreate does not empty the file.
  CFile first;
  // The file holds "xyz" at this point, which is where the length of 3 checked after the refused
  // opens comes from.
  ASSERT_TRUE(first.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive, &e));
  CFile second;
  EXPECT_FALSE(second.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  EXPECT_FALSE(second.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(first.GetLength(), 3u);
  first.Close();
  ASSERT_TRUE(second.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &e));
  CFile third;
  // Two readers that each deny only writing do not conflict. Both stay open, which is why the
  // exclusive open that follows is refused.
  EXPECT_TRUE(third.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &e));
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive, &e));

  // A folder is not a file.
  EXPECT_FALSE(f.Open(dir.c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  EXPECT_FALSE(f.Open(Path("nofolder/x").c_str(), CFile::modeCreate | CFile::modeWrite, &e));
  // modeCreate makes the file but not the folders above it, so a missing folder is reported like a
  // missing file.
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
}

TEST_F(FileTest, ErrorsThrowFileExceptions) {
  // The constructor throws where Open answers FALSE.
  int cause = -1;
  TRY {
    CFile f(Path("absent").c_str(), CFile::modeRead);
  }
  // The exception arrives as a pointer named e. The macros manage its life, so the block copies
  // the cause out, and e must not be used after END_CATCH.
  CATCH(CFileException, e) {
    cause = e->m_cause;
    EXPECT_EQ(e->m_strFileName, Path("absent"));
  }
  END_CATCH
  EXPECT_EQ(cause, CFileException::fileNotFound);

  CFile f;
  ASSERT_TRUE(f.Open(Path("s.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite));
  cause = -1;
  TRY { f.Seek(-5, CFile::begin); }
  CATCH(CFileException, e) { cause = e->m_cause; }
  END_CATCH
  EXPECT_EQ(cause, CFileException::badSeek);
  EXPECT_EQ(f.GetPosition(), 0u);  // a refused seek leaves the position
  f.Close();

  CFile closed;
  // The file was never opened, so cause serves only as a valid place to read into.
  EXPECT_THROW(closed.Read(&cause, 1), CFileException*);
  EXPECT_THROW(closed.GetLength(), CFileException*);
}

TEST_F(FileTest, RenameAndRemove) {
  std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt");
  testenv::WriteFile(a, "A");
  testenv::WriteFile(c, "C");
  // The file functions here are static and take paths. They report failure by throwing, so a plain
  // call like this one would end the test on an error.
  CFile::Rename(a.c_str(), b.c_str());
  CFileStatus st;
  EXPECT_FALSE(CFile::GetStatus(a.c_str(), st));
  EXPECT_TRUE(CFile::GetStatus(b.c_str(), st));
  // Renaming onto an existing file is refused and destroys nothing.
  int cause = -1;
  TRY { CFile::Rename(b.c_str(), c.c_str()); }
  CATCH(CFileException, e) { cause = e->m_cause; }
  END_CATCH
  EXPECT_EQ(cause, CFileException::accessDenied);
  // Both files are read again to show that the refusal came before either was touched.
  EXPECT_EQ(testenv::ReadFile(c), "C");
  EXPECT_EQ(testenv::ReadFile(b), "A");

  CFile::Remove(b.c_str());
  EXPECT_FALSE(CFile::GetStatus(b.c_str(), st));
  cause = -1;
  TRY { CFile::Remove(b.c_str()); }
  CATCH(CFileException, e) { cause = e->m_cause; }
  END_CATCH
  EXPECT_EQ(cause, CFileException::fileNotFound);
  EXPECT_THROW(CFile::Rename(Path("none").c_str(), Path("other").c_str()), CFileException*);
}

TEST(Exceptions, CatchByKindAndPassOn) {
  const char* caught = "";
  // The handlers are tried in order by run-time class. A memory exception is not a file exception,
  // so the first is passed over.
  TRY { AfxThrowMemoryException(); }
  CATCH(CFileException, e) { caught = "file"; }
  AND_CATCH(CMemoryException, e) { caught = "memory"; }
  END_CATCH
  EXPECT_STREQ(caught, "memory");

  caught = "";
  TRY { AfxThrowFileException(CFileException::diskFull); }
  // This catches every kind of library exception, so the handler has to ask the object which kind
  // it is.
  CATCH_ALL(e) {
    caught = e->IsKindOf(RUNTIME_CLASS(CFileException)) ? "file" : "other";
  }
  END_CATCH_ALL
  EXPECT_STREQ(caught, "file");

  // THROW_LAST passes the same object on, and the outer block deletes it.
  int cause = -1;
  TRY {
    TRY { AfxThrowFileException(CFileException::hardIO); }
    CATCH(CFileException, e) { THROW_LAST(); }
    END_CATCH
  }
  CATCH(CFileException, e) { cause = e->m_cause; }
  END_CATCH
  EXPECT_EQ(cause, CFileException::hardIO);
}

TEST(Archive, ValuesRoundTripLittleEndian) {
  std::string path = testenv::MakeTempDir("archive") + "/doc.bin";
  {
    // The archive is declared after the file and so is destroyed first, which lets it write out
    // what it has buffered while the file is still open. The scope must end before the raw bytes
    // are read.
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    EXPECT_TRUE(ar.IsStoring());
    // The casts fix how many bytes each value takes: 1 + 2 + 4 + 4 makes 11 before the strings.
    // The 300-character string is longer than a single length byte can count.
    ar << (BYTE)7 << (WORD)0x1234 << (DWORD)0xA1B2C3D4 << (LONG)-2 << CString("text") << CString(std::string(300, 'z'));
  }
  std::string raw = testenv::ReadFile(path);
  ASSERT_GE(raw.size(), 11u);
  // Byte 0 holds the BYTE, bytes 1 and 2 the WORD, and the DWORD starts at byte 3. Hence the low
  // bytes 0x34 and 0xD4 at these two places.
  EXPECT_EQ((BYTE)raw[1], 0x34);  // low byte first
  EXPECT_EQ((BYTE)raw[3], 0xD4);
  CFile f(path.c_str(), CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  BYTE b;
  WORD w;
  DWORD d;
  LONG l;
  CString s, t;
  // Values must be loaded in the order and with the types they were stored in, since each read
  // takes its bytes from where the last one ended.
  ar >> b >> w >> d >> l >> s >> t;
  EXPECT_EQ(b, 7);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(d, 0xA1B2C3D4u);
  EXPECT_EQ(l, -2);
  EXPECT_STREQ(s, "text");
  EXPECT_EQ(t.GetLength(), 300);
  // Reading past the end is an archive error, not garbage.
  EXPECT_THROW(ar >> b, CArchiveException*);
}

// ---- Geometry ---------------------------------------------------------------------------
TEST(Geometry, PointsSizesAndRectangles) {
  CPoint p(3, 4);
  p.Offset(1, -1);
  EXPECT_EQ(p, CPoint(4, 3));
  EXPECT_EQ(p + CSize(1, 1), CPoint(5, 4));
  EXPECT_EQ(CPoint(10, 10) - CPoint(4, 3), CSize(6, 7));
  EXPECT_EQ(-p, CPoint(-4, -3));
  // Each half is a signed 16-bit value. Without sign extension the low half, 0xFFFB, would come
  // out as 65531 and not -5.
  CPoint fromDword(MAKELONG(-5, 7));
  EXPECT_EQ(fromDword, CPoint(-5, 7));
  CSize s(2, 3);
  s += CSize(1, 1);
  EXPECT_EQ(s, CSize(3, 4));
  EXPECT_NE(s, CSize(4, 3));

  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), CSize(100, 50));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
  // The middle of each pair of edges: (10 + 110) / 2 is 60 and (20 + 70) / 2 is 45.
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  r.TopLeft() = CPoint(0, 0);  // the corners are the rectangle's own fields
  EXPECT_EQ(r, CRect(0, 0, 110, 70));
  EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 10)));  // right and bottom are outside
  r.InflateRect(5, 5);
  EXPECT_EQ(r, CRect(-5, -5, 115, 75));
  // This undoes the inflation and returns to (0, 0, 110, 70). The offset then moves all four edges
  // by 10.
  r.DeflateRect(5, 5);
  r.OffsetRect(10, 10);
  EXPECT_EQ(r, CRect(10, 10, 120, 80));
  EXPECT_EQ(r + CPoint(1, 2), CRect(11, 12, 121, 82));
  EXPECT_EQ(r - CPoint(10, 10), CRect(0, 0, 110, 70));
  // Zero width is enough to be empty, even with a height of 4. A null rectangle needs all four
  // edges at zero.
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
  EXPECT_TRUE(CRect().IsRectNull());
  CRect n(10, 10, 0, 0);
  n.NormalizeRect();
  EXPECT_EQ(n, CRect(0, 0, 10, 10));
  // The size is added to the point to get the far corner: 1 + 3 is 4 and 2 + 4 is 6.
  CRect fromPtSize(CPoint(1, 2), CSize(3, 4));
  EXPECT_EQ(fromPtSize, CRect(1, 2, 4, 6));
}

// The expected results of combining a with b. The subtraction is a minus b, so the order of the
// two matters there.
struct RectOpCase {
  RECT a;
  RECT b;
  RECT intersect;
  BOOL intersects;
  RECT unite;
  RECT subtract;
};

// A difference must itself be a rectangle, so a is cut only where b spans its full width or
// height. Overlapping corners would leave an L shape, so a stays whole. When b covers x from 5 to
// 20 over the full height, (0, 0, 5, 10) is left.
TEST(Geometry, IntersectUnionAndSubtract) {
  const RectOpCase cases[] = {
      // overlapping corners
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}, {0, 0, 10, 10}},
      // apart: an empty intersection is all zeros
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, FALSE, {0, 0, 30, 30}, {0, 0, 10, 10}},
      // b covers a's right half over the whole height
      {{0, 0, 10, 10}, {5, -5, 20, 20}, {5, 0, 10, 10}, TRUE, {0, -5, 20, 20}, {0, 0, 5, 10}},
      // b covers a's top strip over the whole width
      {{0, 0, 10, 10}, {0, 0, 10, 3}, {0, 0, 10, 3}, TRUE, {0, 0, 10, 10}, {0, 3, 10, 10}},
      // an empty b changes nothing in a union
      {{0, 0, 10, 10}, {3, 3, 3, 3}, {0, 0, 0, 0}, FALSE, {0, 0, 10, 10}, {0, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    // The same rectangle takes all three results in turn, so each operation must set all the
    // edges, even when its answer is empty.
    CRect r;
    EXPECT_EQ(r.IntersectRect(&c.a, &c.b), c.intersects);
    EXPECT_EQ(r, CRect(c.intersect));
    EXPECT_EQ(CRect(c.a) & c.b, CRect(c.intersect));
    r.UnionRect(&c.a, &c.b);
    EXPECT_EQ(r, CRect(c.unite));
    EXPECT_EQ(CRect(c.a) | c.b, CRect(c.unite));
    r.SubtractRect(&c.a, &c.b);
    EXPECT_EQ(r, CRect(c.subtract));
  }
  CRect whole;
  // Here b covers all of a, so nothing is left: the call answers FALSE and the result is the null
  // rectangle.
  EXPECT_FALSE(whole.SubtractRect(CRect(0, 0, 5, 5), CRect(-1, -1, 9, 9)));
  EXPECT_TRUE(whole.IsRectNull());
}

// ---- Collections -------------------------------------------------------------------------
TEST(Collections, ArraysGrowInsertAndRemove) {
  CWordArray a;
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetUpperBound(), -1);
  a.Add(1);
  a.Add(2);
  a.Add(3);
  // The last argument is a repeat count: 1, 2, 3 becomes 1, 9, 9, 2, 3. The RemoveAt below takes
  // out both nines again.
  a.InsertAt(1, 9, 2);
  ASSERT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a[1], 9);
  EXPECT_EQ(a[3], 2);
  a.RemoveAt(1, 2);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.GetAt(1), 2);
  a.RemoveAt(2, 100);  // a count past the end stops at the end
  EXPECT_EQ(a.GetSize(), 2);
  a.RemoveAt(7);  // out of range: nothing
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(a.GetAt(50), 0);
  a.SetAt(50, 4);  // SetAt does not grow
  EXPECT_EQ(a.GetSize(), 2);
  // Growing from two elements to reach index 4 gives a size of 5, and the skipped places are
  // filled with zeros.
  a.SetAtGrow(4, 7);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a[3], 0);
  EXPECT_EQ(a[4], 7);
  a.SetSize(1);
  EXPECT_EQ(a.GetSize(), 1);

  CStringArray names;
  names.Add("b");
  names.InsertAt(0, CString("a"));
  // ElementAt gives a reference, so the append changes the stored string and not a copy.
  names.ElementAt(1) += "!";
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(names[1], "b!");
  CStringArray copy;
  copy.Copy(names);
  // Copy replaces what the target held and Append adds behind it, so two names and two more make
  // four.
  copy.Append(names);
  EXPECT_EQ(copy.GetSize(), 4);

  CDWordArray d;
  d.Add(0xFFFFFFFF);
  EXPECT_EQ(d[0], 0xFFFFFFFFu);
  CPtrArray p;
  int x;
  p.Add(&x);
  EXPECT_EQ(p[0], &x);
  // The array holds bare pointers and does not own the objects. dog is on the stack and is
  // destroyed before the array, which therefore must not touch its elements when it goes.
  CObArray o;
  CDog dog;
  o.Add(&dog);
  EXPECT_TRUE(o[0]->IsKindOf(RUNTIME_CLASS(CDog)));
}

TEST(Collections, ListsWalkFindAndRemove) {
  CStringList l;
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.GetHeadPosition(), nullptr);
  l.AddTail("b");
  l.AddTail("c");
  l.AddHead("a");
  ASSERT_EQ(l.GetCount(), 3);
  EXPECT_STREQ(l.GetHead(), "a");
  EXPECT_STREQ(l.GetTail(), "c");
  std::string walked;
  // GetNext answers the element at pos and then moves pos on. After the last element pos is null,
  // which ends the loop; GetPrev does the same toward the head.
  for (POSITION pos = l.GetHeadPosition(); pos;) walked += (LPCSTR)l.GetNext(pos);
  EXPECT_EQ(walked, "abc");
  walked.clear();
  for (POSITION pos = l.GetTailPosition(); pos;) walked += (LPCSTR)l.GetPrev(pos);
  EXPECT_EQ(walked, "cba");

  POSITION b = l.Find("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(l.Find("zz"), nullptr);
  // The position b belongs to its element, so it stays valid while neighbours are added and its
  // value is replaced. The list becomes a, b0, B, b2, c.
  l.InsertAfter(b, "b2");
  l.InsertBefore(b, "b0");
  l.SetAt(b, "B");
  walked.clear();
  for (POSITION pos = l.GetHeadPosition(); pos;) walked += (LPCSTR)l.GetNext(pos);
  EXPECT_EQ(walked, "ab0Bb2c");
  EXPECT_STREQ(l.GetAt(l.FindIndex(3)), "b2");
  EXPECT_EQ(l.FindIndex(10), nullptr);
  // From here on b refers to a removed element and must not be used. With both ends taken off as
  // well, b0 and b2 remain.
  l.RemoveAt(b);
  EXPECT_STREQ(l.RemoveHead(), "a");
  EXPECT_STREQ(l.RemoveTail(), "c");
  EXPECT_EQ(l.GetCount(), 2);
  l.RemoveAll();
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_TRUE(l.RemoveHead().IsEmpty());  // an empty list answers an empty element

  CPtrList p;
  int x, y;
  p.AddTail(&x);
  p.AddTail(&y);
  p.AddTail(&x);
  POSITION first = p.Find(&x);
  // The second search begins after the given position, not at it, so it finds the other entry for
  // x at the tail instead of the same one again.
  POSITION second = p.Find(&x, first);
  EXPECT_NE(first, second);
  EXPECT_EQ(p.GetAt(second), &x);
  CObList o;
  CDog dog;
  o.AddHead(&dog);
  EXPECT_EQ(o.Find(&dog), o.GetHeadPosition());
}

}  // namespace
