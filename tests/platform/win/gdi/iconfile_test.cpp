// ExtractIcon over the kinds of icon files: .ico files, the suite's own
// programs and libraries, old-style Windows executables, PNG/XPM pictures;
// and damaged or cut-short files of each kind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "testenv.h"
#include "windows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value low byte first. A field that ends past the end of the vector grows it with
// zeros, so one helper both patches a field in place and, called with at equal to b.size(),
// appends one.
void Put16(Bytes& b, size_t at, unsigned v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  // The low half goes first: when appending, it extends the vector by two bytes and the high half
  // then lands right behind it.
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append16(Bytes& b, unsigned v) { Put16(b, b.size(), v); }
void Append32(Bytes& b, uint32_t v) { Put32(b, b.size(), v); }

// An icon image: header, colour table, colour image of one colour, an
// empty mask.  `rgb` is the colour (its index 1 in a palette).
Bytes Dib(int size, int bits, uint32_t rgb) {
  Bytes d(40, 0);
  Put32(d, 0, 40);
  Put32(d, 4, uint32_t(size));
  // The height field counts the colour image and the mask stacked on each other, so a 32-pixel
  // icon stores 64. The odd-height case below breaks this rule.
  Put32(d, 8, uint32_t(size * 2));
  Put16(d, 12, 1);
  Put16(d, 14, unsigned(bits));
  // Up to 8 bits the image carries a full table of 2^bits four-byte entries, 1024 bytes at 8 bits.
  // Entry 1 alone has the colour and the rest are black, so a wrong index shows up as a wrong
  // pixel.
  const size_t colours = bits <= 8 ? size_t(1) << bits : 0;
  for (size_t i = 0; i < colours; ++i) Append32(d, i == 1 ? rgb : 0);
  // Rows are padded to four bytes: 32 pixels at 24 bits take (768 + 31) / 32 * 4 = 96 bytes, and a
  // 16-pixel mask row takes 4 rather than 2.
  const size_t xorRow = (size_t(size) * bits + 31) / 32 * 4, andRow = (size_t(size) + 31) / 32 * 4;
  for (int y = 0; y < size; ++y) {
    Bytes row(xorRow, 0);
    for (int x = 0; x < size; ++x) {
      if (bits <= 8) {
        const size_t bit = size_t(x) * size_t(bits);
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 sets 1 << 4 and pixel 1
        // sets 1 << 0, which makes the byte 0x11.
        row[bit / 8] |= uint8_t(1u << (8 - bits - bit % 8));  // index 1
      } else {
        const size_t at = size_t(x) * size_t(bits / 8);
        row[at] = uint8_t(rgb), row[at + 1] = uint8_t(rgb >> 8);
        // A 16-bit pixel has only the two bytes already written. A third would spill into the next
        // pixel and, for the last one, past the end of the row.
        if (bits >= 24) row[at + 2] = uint8_t(rgb >> 16);
        if (bits == 32) row[at + 3] = 0xFF;
      }
    }
    d.insert(d.end(), row.begin(), row.end());
  }
  // A zero bit in the mask means the pixel is drawn, so the whole icon is opaque.
  d.insert(d.end(), andRow * size_t(size), 0);
  return d;
}

// An .ico file of the images.
Bytes Ico(const std::vector<Bytes>& images, const std::vector<int>& sizes) {
  Bytes f;
  Append16(f, 0), Append16(f, 1), Append16(f, unsigned(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image, at 22 for a single
  // image. The damage cases below compute their patch positions from this layout.
  size_t at = 6 + 16 * images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    f.push_back(uint8_t(sizes[i])), f.push_back(uint8_t(sizes[i])), f.push_back(0), f.push_back(0);
    // Each entry claims 32 bits whatever depth the image's own header gives. The image's size and
    // file offset follow, at bytes 8 and 12 of the entry.
    Append16(f, 1), Append16(f, 32), Append32(f, uint32_t(images[i].size())), Append32(f, uint32_t(at));
    at += images[i].size();
  }
  for (const Bytes& i : images) f.insert(f.end(), i.begin(), i.end());
  return f;
}

// An old-style Windows executable whose resource table holds two icon
// groups and three icons, the icons listed in the order 3, 1, 2: group 1
// offers icon 1 (2 colours, white) and icon 2 (16 colours, blue); group 2
// icon 3 (24-bit, green).
struct OldExe {
  Bytes file;
  // Zero in firstName means not yet set; MakeOldExe fills it in when it writes the first record.
  // The tests use both positions to aim their cuts and damage.
  size_t tableAt = 128, firstName = 0;  // the resource table; its first name record
};
// The table is written before the data it points to, so the offsets are worked out in advance.
// They hold only because the data is later appended in the same order and with the same rounding
// to 16 bytes.
OldExe MakeOldExe() {
  const uint32_t white = 0xFFFFFF, blue = 0x0000FF, green = 0x00FF00;
  std::vector<std::pair<unsigned, Bytes>> icons = {{3, Dib(32, 24, green)}, {1, Dib(32, 1, white)},
                                                   {2, Dib(32, 4, blue)}};
  // A group is laid out like an .ico directory, except that each entry ends in a 16-bit icon id
  // instead of a 32-bit file offset, making it 14 bytes long. The image size is left at 0.
  auto group = [](const std::vector<std::tuple<int, int, unsigned>>& entries) {  // colours, bits, id
    Bytes g;
    Append16(g, 0), Append16(g, 1), Append16(g, unsigned(entries.size()));
    for (auto [colours, bits, id] : entries) {
      g.push_back(32), g.push_back(32), g.push_back(uint8_t(colours)), g.push_back(0);
      Append16(g, 1), Append16(g, unsigned(bits)), Append32(g, 0), Append16(g, id);
    }
    return g;
  };
  std::vector<std::pair<unsigned, Bytes>> groups = {{1, group({{2, 1, 1}, {16, 4, 2}})}, {2, group({{0, 24, 3}})}};
  OldExe e;
  Bytes& f = e.file;
  f.assign(128, 0);
  f[0] = 'M', f[1] = 'Z';
  // A value of 0x40 or more here marks a file with a newer header, whose position is stored at
  // byte 60. One of the damage cases lowers it to 0x1C.
  Put16(f, 24, 0x40);
  Put32(f, 60, 64);
  f[64] = 'N', f[65] = 'E';
  const unsigned shift = 4;
  // The shift, an 8-byte head for each of the two types, 12 bytes per record and the closing zero:
  // 2 + 8 + 24 + 8 + 36 + 2 = 80. The data therefore starts at 209 rounded up, which is 224.
  const size_t tableSize = 2 + 8 + 12 * groups.size() + 8 + 12 * icons.size() + 2;
  Put16(f, 64 + 36, 64);                       // resource table at 128
  Put16(f, 64 + 38, unsigned(64 + tableSize));  // resident names right after it
  // Data from the first 16-byte unit after the table and the names.
  size_t data = (e.tableAt + tableSize + 1 + 15) / 16 * 16;
  Bytes table;
  Append16(table, shift);
  // Writes the block of one resource type. It advances the shared data position, so the second
  // call continues where the first stopped.
  auto names = [&](unsigned type, const std::vector<std::pair<unsigned, Bytes>>& list) {
    Append16(table, type), Append16(table, unsigned(list.size())), Append32(table, 0);
    for (const auto& [id, bytes] : list) {
      // Taken before the record is appended: 128 + 2 + 8 = 138 for the first group.
      if (!e.firstName) e.firstName = e.tableAt + table.size();
      const size_t units = (bytes.size() + 15) / 16;
      // Offset and length are in units of 16 bytes: group 1, 34 bytes long at 224, is stored as
      // offset 14 and length 3. The high bit of the id marks a number rather than the position of
      // a name.
      Append16(table, unsigned(data / 16)), Append16(table, unsigned(units)), Append16(table, 0x1C30),
          Append16(table, 0x8000 | id), Append32(table, 0);
      data += units * 16;
    }
  };
  // With the high bit marking a number, these are types 14 and 3, the ones wrestool is expected to
  // list. Groups must come first, as in the loop that appends the data.
  names(0x800E, groups);
  names(0x8003, icons);
  // A type of zero ends the table.
  Append16(table, 0);
  f.insert(f.end(), table.begin(), table.end());
  f.push_back(0);  // no resident names
  for (const auto* list : {&groups, &icons})
    for (const auto& [id, bytes] : *list) {
      // Repeats the rounding used for the offsets; without it every resource after the first would
      // lie before its recorded position.
      f.resize((f.size() + 15) / 16 * 16, 0);
      f.insert(f.end(), bytes.begin(), bytes.end());
    }
  // The last record's length is rounded up too, so the file must be padded to contain it.
  f.resize((f.size() + 15) / 16 * 16, 0);
  return e;
}

std::string Save(const std::string& dir, const std::string& name, const Bytes& b) {
  return testenv::WriteFile(dir + "/" + name, std::string(b.begin(), b.end()));
}

// Index -1 asks for the number of icons instead of a handle, so the returned handle is read as a
// count.
uintptr_t Count(const std::string& file) { return (uintptr_t)ExtractIcon(nullptr, file.c_str(), (UINT)-1); }

// Icon n's image, null when there is none (a handle of 1 is not an icon).
QImage Image(const std::string& file, int n) {
  HICON h = ExtractIcon(nullptr, file.c_str(), (UINT)n);
  QImage img;
  if ((uintptr_t)h > 1 && PelquinIconImage(h, &img)) DestroyIcon(h);
  return img;
}

class IconFiles : public ::testing::Test {
 protected:
  std::string dir = testenv::MakeTempDir("iconfiles");
};

TEST_F(IconFiles, AnIcoOfThreeSizesMadeByImageMagickHoldsThreeIcons) {
  if (!testenv::HaveTool("convert") || !testenv::HaveTool("icotool")) GTEST_SKIP() << "imagemagick, icoutils";
  const std::string ico = dir + "/three.ico";
  ASSERT_EQ(testenv::Run({"convert", "-size", "48x48", "xc:#FF0000", "-define", "icon:auto-resize=16,32,48", ico}), 0);
  std::string listing;
  ASSERT_EQ(testenv::Run({"icotool", "-l", ico}, &listing), 0);
  std::vector<int> widths;
  // Collects the widths in the order icotool lists them, skipping the 8 characters of the option
  // name. The test then needs no assumption about the order in which the sizes were stored.
  for (size_t at = listing.find("--width="); at != std::string::npos; at = listing.find("--width=", at + 1))
    widths.push_back(std::atoi(listing.c_str() + at + 8));
  ASSERT_EQ(widths.size(), 3u) << listing;
  EXPECT_EQ(Count(ico), 3u);
  for (int i = 0; i < 3; ++i) {
    QImage img = Image(ico, i);
    ASSERT_FALSE(img.isNull()) << i;
    EXPECT_EQ(img.width(), widths[size_t(i)]) << "the image icotool lists as " << i;
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0xFF0000u);
  }
  EXPECT_TRUE(Image(ico, 3).isNull());
}

TEST_F(IconFiles, IcoImagesOfEveryBitCountAndTheDamagedOnes) {
  const uint32_t red = 0xFF0000;
  // The count and the image are expected separately, because a file with a sound directory still
  // counts an icon whose image cannot be used.
  struct Case {
    const char* what;
    Bytes file;
    uintptr_t count;
    bool image0;
  };
  auto bits = [&](int b) { return Ico({Dib(32, b, red)}, {32}); };
  std::vector<Case> cases = {
      {"1 bit", bits(1), 1, true},
      {"4 bits", bits(4), 1, true},
      {"8 bits", bits(8), 1, true},
      {"24 bits", bits(24), 1, true},
      {"32 bits", bits(32), 1, true},
      {"2 bits", bits(2), 1, false},
      {"16 bits", bits(16), 1, false},
  };
  {
    Bytes f = bits(8);
    // The missing byte belongs to the empty mask, yet the image now runs past the end of the file,
    // so nothing is counted.
    f.resize(f.size() - 1);
    cases.push_back({"cut short by one byte", f, 0, false});
  }
  {
    Bytes f = bits(8);
    // Keeps the 22 bytes of header and directory and 18 of the 40 bytes of the image header.
    f.resize(40);
    cases.push_back({"cut inside the image header", f, 0, false});
  }
  {
    Bytes f = bits(8);
    Put32(f, 6 + 12, 6);  // the image starts inside the directory
    cases.push_back({"image inside the directory", f, 0, false});
  }
  {
    Bytes f = Ico({Dib(16, 8, red), Dib(16, 8, red)}, {16, 16});
    // The first image starts at 38, so 78 is where its colour table begins. The second image would
    // still end within the file, which leaves the overlap as the only fault.
    Put32(f, 6 + 16 + 12, 6 + 32 + 40);  // the second starts inside the first
    cases.push_back({"one image inside another", f, 0, false});
  }
  {
    Bytes f = bits(8);
    // The image needs 40 + 1024 + 1024 + 128 = 2216 bytes, but the entry and the file are both cut
    // to 1064. They agree with each other, so the icon is counted and only reading its image
    // fails.
    Put32(f, 6 + 8, 40 + 1024);  // the resource holds less than the image needs
    f.resize(6 + 16 + 40 + 1024);
    cases.push_back({"image larger than its resource", f, 1, false});
  }
  {
    Bytes f = bits(8);
    Put32(f, 22 + 8, 33);  // an odd height (both images)
    cases.push_back({"odd height", f, 1, false});
  }
  {
    Bytes f = bits(8);
    Put32(f, 22 + 4, 100000);
    cases.push_back({"width past any icon", f, 1, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Save(dir, "case.ico", c.file);
    EXPECT_EQ(Count(file), c.count);
    QImage img = Image(file, 0);
    EXPECT_EQ(!img.isNull(), c.image0);
    if (!img.isNull()) {
      // The comparison includes alpha: depths without an alpha channel must come out opaque
      // through the zero mask.
      EXPECT_EQ(img.pixel(5, 5), 0xFFFF0000u);
    }
  }
}

TEST_F(IconFiles, TheSuitesOwnProgramIsReadFromItsFileWithoutLoadingIt) {
  const std::string kxmain = testenv::BinDir() + "/kxmain";
  ASSERT_GE(Count(kxmain), 1u) << "kxmain's icons";
  QImage img = Image(kxmain, 0);
  ASSERT_FALSE(img.isNull());
  EXPECT_LE(img.width(), 48);
  // A library with resources but no icon has none; it is never loaded.
  const std::string lib = testenv::BinDir() + "/libkxdetm1.so";
  EXPECT_EQ(Count(lib), 0u);
  EXPECT_EQ(ExtractIcon(nullptr, lib.c_str(), 0), nullptr);
  // The process's memory map names each mapped file, so a library that had been loaded to look for
  // icons would appear here.
  EXPECT_EQ(testenv::ReadFile("/proc/self/maps").find("libkxdetm1"), std::string::npos);
  // Cut short, the program's section table is gone: nothing.
  const std::string whole = testenv::ReadFile(kxmain);
  // The lengths run from a bare start of the file to all but its last byte; even that one lost
  // byte must leave no icons.
  for (size_t keep : {size_t(16), size_t(64), whole.size() / 2, whole.size() - 1}) {
    const std::string cut = testenv::WriteFile(dir + "/cut", whole.substr(0, keep));
    EXPECT_EQ(Count(cut), 0u) << keep;
    EXPECT_EQ(ExtractIcon(nullptr, cut.c_str(), 0), nullptr) << keep;
  }
}

TEST_F(IconFiles, AnOldWindowsExecutableGivesEachGroupTheImageWithItsId) {
  OldExe e = MakeOldExe();
  const std::string exe = Save(dir, "old.exe", e.file);
  if (testenv::HaveTool("wrestool")) {
    std::string listing;
    ASSERT_EQ(testenv::Run({"wrestool", "-l", exe}, &listing), 0);
    for (const char* want : {"--type=14 --name=1 ", "--type=14 --name=2 ", "--type=3 --name=1 ", "--type=3 --name=2 ",
                             "--type=3 --name=3 "})
      EXPECT_NE(listing.find(want), std::string::npos) << want << " in\n" << listing;
  }
  EXPECT_EQ(Count(exe), 2u);
  // The index selects a group, and its icon is found by id, not by position. Taking id 3 as the
  // third record would yield the blue icon 2 instead of the green one.
  QImage first = Image(exe, 0), second = Image(exe, 1);
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(first.pixel(10, 10), 0xFF0000FFu) << "the 16-colour image of group 1 (icon 2)";
  EXPECT_EQ(second.pixel(10, 10), 0xFF00FF00u) << "icon 3, listed first";
  EXPECT_TRUE(Image(exe, 2).isNull());

  // Keeping 63 bytes cuts the field that locates the new header, and 100 ends just before the
  // field that locates the table. The last cut removes 8 bytes of padding and 12 of icon 2; the
  // groups are whole, yet the count must be 0.
  struct Cut {
    const char* what;
    size_t keep;
  } cuts[] = {{"MZ only", 2}, {"old header", 63}, {"new header", 100}, {"inside the table", e.tableAt + 12},
              {"last image", e.file.size() - 20}};
  for (const Cut& c : cuts) {
    const std::string cut = Save(dir, "cut.exe", Bytes(e.file.begin(), e.file.begin() + long(c.keep)));
    EXPECT_EQ(Count(cut), 0u) << c.what;
    EXPECT_TRUE(Image(cut, 0).isNull()) << c.what;
  }

  // Each case overwrites one 16-bit field. An offset of 0xFFFF units is byte 1048560, far past the
  // end, and copying the first record's offset into the second, 12 bytes on, puts group 2 on top
  // of group 1.
  struct Damage {
    const char* what;
    size_t at;
    unsigned value;
    uintptr_t count;
  } damages[] = {
      {"alignment shift past 16", e.tableAt, 17, 0},
      {"a group at offset 0, inside the headers", e.firstName, 0, 0},
      {"a group past the end", e.firstName, 0xFFFF, 0},
      {"a group inside another resource", e.firstName + 12, unsigned(e.file[e.firstName] | e.file[e.firstName + 1] << 8), 0},
      {"a DOS program's header", 24, 0x1C, 0},
  };
  for (const Damage& d : damages) {
    // Starts from the undamaged file each time, so the cases do not add up.
    Bytes f = e.file;
    Put16(f, d.at, d.value);
    const std::string bad = Save(dir, "bad.exe", f);
    EXPECT_EQ(Count(bad), d.count) << d.what;
    EXPECT_TRUE(Image(bad, 0).isNull()) << d.what;
  }
}

TEST_F(IconFiles, PicturesAreOneIconAndOtherFilesNone) {
  QImage big(300, 200, QImage::Format_ARGB32);
  big.fill(QColor(0, 0, 255));
  ASSERT_TRUE(big.save(QString::fromStdString(dir + "/big.png"), "PNG"));
  QImage small(16, 16, QImage::Format_ARGB32);
  small.fill(QColor(0, 255, 0));
  ASSERT_TRUE(small.save(QString::fromStdString(dir + "/small.xpm"), "XPM"));
  EXPECT_EQ(Count(dir + "/big.png"), 1u);
  QImage img = Image(dir + "/big.png", 0);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 32) << "scaled to an icon";
  EXPECT_TRUE(Image(dir + "/big.png", 1).isNull());
  EXPECT_EQ(Count(dir + "/small.xpm"), 1u);
  img = Image(dir + "/small.xpm", 0);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.pixel(3, 3), 0xFF00FF00u);
  // Only the width exceeds the limit, so one long side is enough to refuse the picture.
  QImage wide(2000, 8, QImage::Format_ARGB32);
  wide.fill(QColor(0, 0, 255));
  ASSERT_TRUE(wide.save(QString::fromStdString(dir + "/wide.png"), "PNG"));
  EXPECT_EQ(Count(dir + "/wide.png"), 0u) << "past 1024 pixels a side: no icon";
  const std::string png = testenv::ReadFile(dir + "/big.png");
  // The PNG signature and header chunk take 33 bytes, so the cut file still announces its format
  // and size but has no picture data.
  const std::string cut = testenv::WriteFile(dir + "/cut.png", png.substr(0, 40));
  EXPECT_EQ(Count(cut), 0u);

  const std::string text = testenv::WriteFile(dir + "/notes.txt", "no icon here");
  EXPECT_EQ(Count(text), 0u);
  // A handle of 1 says the file exists but is of no icon kind, unlike the null expected below for
  // the FIFO.
  EXPECT_EQ((uintptr_t)ExtractIcon(nullptr, text.c_str(), 0), 1u) << "not a file of icons";
  EXPECT_EQ(Count(dir + "/missing.ico"), 0u);
  EXPECT_EQ(Count(dir), 0u) << "a folder";
  const std::string fifo = dir + "/fifo.ico";
  // An ordinary open of a FIFO for reading waits for a writer, and none ever comes, so opening it
  // would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Count(fifo), 0u) << "a FIFO is not opened";
  EXPECT_EQ(ExtractIcon(nullptr, fifo.c_str(), 0), nullptr);
}

}  // namespace
