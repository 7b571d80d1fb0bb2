// The deliverable libkximg1.so: its export table (names in capitals, found
// ignoring case, and the ordinals), and the operations called through it.
#include <gtest/gtest.h>

#include "helpers.h"
#include "kximg1.h"
#include "testenv.h"

#include <dlfcn.h>
#include <strings.h>

namespace {

// The library is loaded once for the suite and its export table is shared by the tests. The table
// lies in the library's own memory, so neither it nor a function taken from it may be used after
// `dlclose`. An entry with a null name ends the table.
class Library : public ::testing::Test {
 protected:
  // RTLD_LOCAL keeps the library's symbols out of the lookup for other modules, so the tests reach
  // its functions through the table rather than by linking.
  static void SetUpTestSuite() {
    const std::string path = testenv::BinDir() + "/libkximg1.so";
    handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    table_ = static_cast<const PELQUIN_EXPORT_ENTRY*>(dlsym(handle_, "PelquinExportTable"));
    ASSERT_NE(table_, nullptr);
  }
  // The handle is null when loading failed, and `dlclose` must not be called then.
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
  }
  // A linear search that ignores case; the first match wins and an unknown name gives null.
  static void* ByName(const char* name) {
    for (const PELQUIN_EXPORT_ENTRY* e = table_; e->name; ++e)
      if (strcasecmp(e->name, name) == 0) return e->proc;
    return nullptr;
  }
  static void* ByOrdinal(WORD ordinal) {
    for (const PELQUIN_EXPORT_ENTRY* e = table_; e->name; ++e)
      if (e->ordinal == ordinal) return e->proc;
    return nullptr;
  }
  // The cast is unchecked: `F` must be the exact function type of the export, and an unknown name
  // gives a null pointer that must not be called.
  template <class F>
  static F Fn(const char* name) {
    return reinterpret_cast<F>(ByName(name));
  }
  static void* handle_;
  static const PELQUIN_EXPORT_ENTRY* table_;
};
void* Library::handle_;
const PELQUIN_EXPORT_ENTRY* Library::table_;

// A name and its ordinal must lead to the same address, which catches an entry whose number was
// swapped with another's.
TEST_F(Library, ExportsByNameAndOrdinal) {
  // As the callers spell them; the table holds the capitals.
  const struct {
    const char* callerName;
    const char* exported;
    WORD ordinal;
  } kExports[] = {
      {"IMG_delete_bitmap", "IMG_DELETE_BITMAP", 4},      {"IMG_bitmap_info", "IMG_BITMAP_INFO", 6},
      {"IMG_decompress_bitmap_fd", "IMG_DECOMPRESS_BITMAP_FD", 12},
      {"IMG_diffusion_mono", "IMG_DIFFUSION_MONO", 30},   {"IMG_get_extra_info", "IMG_GET_EXTRA_INFO", 46},
      {"IMG_dcx_page_count", "IMG_DCX_PAGE_COUNT", 47},   {"IMG_tiff_page_count", "IMG_TIFF_PAGE_COUNT", 48},
      {"IMG_get_filetype_fd", "IMG_GET_FILETYPE_FD", 49},
  };
  for (const auto& x : kExports) {
    void* p = ByName(x.callerName);
    ASSERT_NE(p, nullptr) << x.callerName;
    EXPECT_EQ(p, ByOrdinal(x.ordinal)) << x.callerName;
    // `ByName` ignores case and so cannot tell how the table spells a name. This second pass
    // compares exactly.
    bool capitals = false;
    for (const PELQUIN_EXPORT_ENTRY* e = table_; e->name; ++e) capitals |= std::string(e->name) == x.exported;
    EXPECT_TRUE(capitals) << x.exported;
  }
}

// Walks through the life of handles: three decodes, a removal, reuse of the freed entry, then the
// error answers for handles and pages that do not exist.
TEST_F(Library, DecodeThroughTheLibrary) {
  auto decompress = Fn<PFN_IMG_DECOMPRESS_BITMAP_FD>("IMG_decompress_bitmap_fd");
  auto extraInfo = Fn<PFN_IMG_GET_EXTRA_INFO>("IMG_get_extra_info");
  auto remove = Fn<PFN_IMG_DELETE_BITMAP>("IMG_delete_bitmap");
  auto diffuse = Fn<PFN_IMG_DIFFUSION_MONO>("IMG_diffusion_mono");
  auto tiffCount = Fn<PFN_IMG_TIFF_PAGE_COUNT>("IMG_tiff_page_count");
  auto fileType = Fn<PFN_IMG_GET_FILETYPE_FD>("IMG_get_filetype_fd");
  auto dcxCount = Fn<PFN_IMG_DCX_PAGE_COUNT>("IMG_dcx_page_count");

  const samples::Page page = samples::MakePage(1728, 30, 4);
  const auto data = samples::FaxPageData(samples::CodeRowsT4(page));
  // With the fine flag false the page has half the vertical resolution, which is why the last word
  // read below is 98 beside 196.
  const std::string path = samples::Write(testenv::MakeTempDir("lib") + "/two.fax", samples::FaxFile({data, data}, false));
  helpers::File f(path);
  EXPECT_EQ(fileType(f.fd()), 0);
  EXPECT_EQ(tiffCount(f.fd()), 2);
  // The DCX count refuses a file of another type with -3 instead of answering zero pages.
  EXPECT_EQ(dcxCount(f.fd()), -3);

  // Handles take the first free entry of the table.
  const int a = decompress(f.fd(), 0, 0), b = decompress(f.fd(), 0, 1), c = decompress(f.fd(), 0, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  // The call takes no handle, so the words belong to the library and not to one bitmap. Read them
  // after the decode they are wanted for.
  const WORD* extra = extraInfo();
  EXPECT_EQ(extra[0], 8);
  EXPECT_EQ(extra[1], 204);
  EXPECT_EQ(extra[2], 196);
  EXPECT_EQ(extra[3], 98);
  // The second removal finds the entry empty and answers -7. The next decode then gets 1 again,
  // because that is the lowest free entry while 0 and 2 are still in use.
  EXPECT_EQ(remove(b), 0);
  EXPECT_EQ(remove(b), -7);
  EXPECT_EQ(decompress(f.fd(), 0, 1), 1);
  // Pages count from 0, so page 2 of a two-page file is past the end.
  EXPECT_EQ(decompress(f.fd(), 0, 2), -9);
  EXPECT_EQ(diffuse(a), -6);  // one bit per pixel already
  EXPECT_EQ(diffuse(77), -7);
  // Entry 1 is the one decoded again after the removal, so all three are in use here and each must
  // be released once.
  for (int h : {0, 1, 2}) EXPECT_EQ(remove(h), 0);
  EXPECT_EQ(remove(-1), -7);
  EXPECT_EQ(remove(40000), -7);
}

// The file has one density for both directions, and the test checks that the fourth word is filled
// from the third when the reader leaves it unset.
TEST_F(Library, ExtraInfoFillsTheUndoubledResolution) {
  if (!testenv::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string dir = testenv::MakeTempDir("lib-extra");
  const std::string pbm = samples::WritePbm(samples::MakePage(64, 16, 1), dir + "/p.pbm");
  // The PCX: prefix fixes the output format, so ImageMagick does not have to choose it from the
  // file name.
  ASSERT_TRUE(samples::Tool({"convert", pbm, "-density", "150", "-units", "PixelsPerInch", "PCX:" + dir + "/p.pcx"}));
  helpers::File f(dir + "/p.pcx");
  const int h = Fn<PFN_IMG_DECOMPRESS_BITMAP_FD>("IMG_DECOMPRESS_BITMAP_FD")(f.fd(), 0, 0);
  ASSERT_GE(h, 0);
  const WORD* extra = Fn<PFN_IMG_GET_EXTRA_INFO>("IMG_GET_EXTRA_INFO")();
  EXPECT_EQ(extra[0], 2);
  EXPECT_EQ(extra[2], 150);
  EXPECT_EQ(extra[3], 150);  // not set by the reader: taken from word 2
  EXPECT_EQ(Fn<PFN_IMG_DELETE_BITMAP>("IMG_DELETE_BITMAP")(h), 0);
}

}  // namespace

namespace {

// As the main program takes the library: LoadLibrary by its DOS name, the
// entries by mixed-case name or by ordinal.
TEST(LoadLibrary, ByNameIgnoringCaseAndByOrdinal) {
  HINSTANCE lib = LoadLibrary("KXIMG1.DLL");
  // In 16-bit Windows a LoadLibrary result below 32 is an error code and not a handle, so a test
  // for null would not be enough.
  ASSERT_GE(uintptr_t(lib), 32u);
  auto byName = reinterpret_cast<PFN_IMG_GET_EXTRA_INFO>(GetProcAddress(lib, "IMG_get_extra_info"));
  ASSERT_NE(byName, nullptr);
  // MAKEINTRESOURCE puts the number in the low word of a pointer whose high part is zero, which is
  // how GetProcAddress tells an ordinal from a name.
  EXPECT_EQ(reinterpret_cast<void*>(byName), reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCE(46))));
  const struct {
    const char* name;
    WORD ordinal;
  } kEntries[] = {{"IMG_dcx_page_count", 47}, {"IMG_tiff_page_count", 48}, {"IMG_get_filetype_fd", 49},
                  {"IMG_decompress_bitmap_fd", 12}, {"IMG_bitmap_info", 6}, {"IMG_delete_bitmap", 4},
                  {"IMG_print_bitmap", 3}, {"IMG_print_bitmap_fast", 39}, {"IMG_diffusion_mono", 30}};
  for (const auto& e : kEntries) {
    FARPROC p = GetProcAddress(lib, e.name);
    EXPECT_NE(p, nullptr) << e.name;
    EXPECT_EQ(p, GetProcAddress(lib, MAKEINTRESOURCE(e.ordinal))) << e.name;
  }

  // A page decoded and its packed bitmap taken through the loaded library.
  const samples::Page page = samples::MakePage(1728, 12, 6);
  const std::string path =
      samples::Write(testenv::MakeTempDir("loaded") + "/one.fax", samples::FaxFile({samples::FaxPageData(samples::CodeRowsT4(page))}, true));
  helpers::File f(path);
  auto decompress = reinterpret_cast<PFN_IMG_DECOMPRESS_BITMAP_FD>(GetProcAddress(lib, "IMG_decompress_bitmap_fd"));
  auto info = reinterpret_cast<PFN_IMG_BITMAP_INFO>(GetProcAddress(lib, "IMG_bitmap_info"));
  auto remove = reinterpret_cast<PFN_IMG_DELETE_BITMAP>(GetProcAddress(lib, "IMG_delete_bitmap"));
  const int h = decompress(f.fd(), 0, 0);
  ASSERT_GE(h, 0);
  int width = 0, height = 0, bits = 0;
  // The packed bitmap comes back as a global memory handle in an int. It has to be turned into an
  // HGLOBAL again before it can be locked.
  const int mem = info(h, &width, &height, &bits);
  ASSERT_GT(mem, 0);
  EXPECT_EQ(width, 1728);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(bits, 1);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(HandleFromValue<HGLOBAL>(UINT(mem))));
  ASSERT_NE(p, nullptr);
  // The block starts with a BITMAPINFOHEADER, whose first field is its own size, 40, stored low
  // byte first.
  EXPECT_EQ(p[0], 40);
  // Unlock before `remove`, since the block is released together with the bitmap, and release the
  // bitmap before the library that owns it is unloaded.
  GlobalUnlock(HandleFromValue<HGLOBAL>(UINT(mem)));
  EXPECT_EQ(remove(h), 0);
  FreeLibrary(lib);
}

}  // namespace
