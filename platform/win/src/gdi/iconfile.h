// Icons read from files on disk, for ExtractIcon: .ico files (each image
// one icon), the suite's own programs and libraries (the icon groups of the
// resource table pqrc writes into their ".pqrc" section, read from the file,
// never loaded), old-style Windows executables (the icon groups of their
// resource table) and single PNG or XPM pictures.  Every offset and size
// read from a file is checked against the file and the resource it lies in.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelquin::gdi {

enum class IconFileKind { Unknown, Broken, Ico, Module, OldExe, Picture };

// Bytes of a file or of memory, read by range.
class IconSource {
 public:
  virtual ~IconSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly n bytes at `at`, or false.
  virtual bool Read(uint64_t at, size_t n, void* out) const = 0;
  bool Read(uint64_t at, size_t n, std::vector<uint8_t>* out) const;
};

class MemoryIconSource : public IconSource {
 public:
  MemoryIconSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t at, size_t n, void* out) const override;
  using IconSource::Read;

 private:
  const uint8_t* data_;
  size_t size_;
};

// The kind of the source and how many icons it holds (0 for a broken or
// truncated file; Unknown when it is none of the kinds read here).
int CountIcons(const IconSource& src, IconFileKind* kind);
// Icon `index` (from 0); false when there is none.
bool ReadIconImage(const IconSource& src, int index, QImage* out, IconFileKind* kind);

// The image of an .ico file's data nearest 32x32 (index -1) or the
// index-th one, decoded with the checks above.
bool IcoDataImage(const uint8_t* data, size_t size, int index, QImage* out);

// The image of a group directory's entries the display would show: an
// entry with the display's colour count at once, else the one with most
// colours not above it (displayColours <= 0: no limit); ties go to the
// size nearest 32.  -1 when there are no entries.
struct IconDirEntry {
  int width, height, colours, bitCount;
};
int ChooseIconEntry(const std::vector<IconDirEntry>& entries, long displayColours);

}  // namespace pelquin::gdi
