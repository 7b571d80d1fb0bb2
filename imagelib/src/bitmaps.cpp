// The library's data: the bitmap-handle table and the extra information of
// the last decode.  Each program that loads the library has its own.
#include "imagelib/faxfile.h"

#include <new>

namespace imagelib {

imaging::ExtraInfo& LibraryExtraInfo() {
  static imaging::ExtraInfo extra;
  return extra;
}

BitmapTable& LibraryBitmaps() {
  static BitmapTable table;
  return table;
}

int BitmapTable::Add(imaging::Image&& image) {
  try {
    auto record = std::make_unique<BitmapRecord>();
    record->image = std::move(image);
    if (slots_.empty()) slots_.resize(2);
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) {
        slots_[i] = std::move(record);
        return int(i);
      }
    }
    if (slots_.size() >= size_t(INT16_MAX)) return imaging::IMG_ERR_MEMORY;  // handles are 16-bit
    slots_.resize(slots_.size() + 1);
    slots_.back() = std::move(record);
    return int(slots_.size() - 1);
  } catch (const std::bad_alloc&) {
    return imaging::IMG_ERR_MEMORY;
  }
}

BitmapRecord* BitmapTable::Get(int handle) {
  if (handle < 0 || size_t(handle) >= slots_.size()) return nullptr;
  return slots_[size_t(handle)].get();
}

std::unique_ptr<BitmapRecord> BitmapTable::Remove(int handle) {
  if (handle < 0 || size_t(handle) >= slots_.size()) return nullptr;
  return std::move(slots_[size_t(handle)]);
}

size_t BitmapTable::Used() const {
  size_t n = 0;
  for (const auto& s : slots_) n += s ? 1 : 0;
  return n;
}

}  // namespace imagelib
