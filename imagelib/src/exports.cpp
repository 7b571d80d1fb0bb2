// The library's exported operations.
#include "kximg1.h"

#include "imagelib/faxfile.h"
#include "imaging/print.h"

#include <cstring>

using imagelib::LibraryBitmaps;
using imagelib::LibraryExtraInfo;

namespace {

// Clearing the pointer makes the next IMG_BITMAP_INFO pack a new block and keeps this one from
// being freed twice.
void FreeDib(imagelib::BitmapRecord& r) {
  if (r.dib) GlobalFree(static_cast<HGLOBAL>(r.dib));
  r.dib = nullptr;
}

}  // namespace

extern "C" {

// The image becomes a handle only after the whole decode has succeeded, so a failed call leaves
// nothing to delete. The extra information is shared by the library and can change even when the
// decode fails.
int IMG_DECOMPRESS_BITMAP_FD(HFILE file, LONG offset, int page) {
  if (offset < 0) return imaging::IMG_ERR_READ;
  imaging::ImageBuilder builder;
  const int rc = imagelib::DecodePage(file, uint64_t(offset), page, builder, LibraryExtraInfo());
  if (rc < 0) return rc;
  if (builder.image().bits.empty()) return imaging::IMG_ERR_READ;
  return LibraryBitmaps().Add(builder.Take());
}

// The sizes are written before the block is made, so they are set even when the answer is a memory
// error. The block is made on the first call and returned again by later ones.
int IMG_BITMAP_INFO(int bitmap, int* width, int* height, int* bitsPerPixel) {
  imagelib::BitmapRecord* r = LibraryBitmaps().Get(bitmap);
  if (!r) return imaging::IMG_ERR_BAD_HANDLE;
  const imaging::ImageDesc& d = r->image.desc;
  if (width) *width = d.width;
  if (height) *height = d.height;
  if (bitsPerPixel) *bitsPerPixel = d.bitsPerPixel;
  if (!r->dib) {
    const std::vector<uint8_t> dib = imaging::PackDib(r->image);
    HGLOBAL mem = GlobalAlloc(GHND | GMEM_SHARE, DWORD(dib.size()));
    if (!mem) return imaging::IMG_ERR_MEMORY;
    void* p = GlobalLock(mem);
    if (!p) {
      GlobalFree(mem);
      return imaging::IMG_ERR_MEMORY;
    }
    std::memcpy(p, dib.data(), dib.size());
    GlobalUnlock(mem);
    r->dib = mem;
  }
  return int(HandleValue(r->dib));
}

int IMG_DELETE_BITMAP(int bitmap) {
  // The emptied entry can be given to the next bitmap, so a handle kept after this call may come
  // to name a different one.
  std::unique_ptr<imagelib::BitmapRecord> r = LibraryBitmaps().Remove(bitmap);
  if (!r) return imaging::IMG_ERR_BAD_HANDLE;
  // The record holds the block as a plain pointer and would not free it when it is destroyed.
  FreeDib(*r);
  return 0;
}

int IMG_DIFFUSION_MONO(int bitmap) {
  imagelib::BitmapRecord* r = LibraryBitmaps().Get(bitmap);
  if (!r) return imaging::IMG_ERR_BAD_HANDLE;
  const int rc = imaging::DiffuseMono(r->image);
  // A block value obtained earlier from IMG_BITMAP_INFO is no longer valid after this.
  if (rc == 0) FreeDib(*r);  // the next IMG_BITMAP_INFO packs the new bits
  return rc;
}

int IMG_PRINT_BITMAP(int bitmap, HDC dc, int x, int y, int width, int height) {
  imagelib::BitmapRecord* r = LibraryBitmaps().Get(bitmap);
  if (!r) return imaging::IMG_ERR_BAD_HANDLE;
  return imaging::PrintImage(r->image, dc, x, y, width, height, true);
}

int IMG_PRINT_BITMAP_FAST(int bitmap, HDC dc, int x, int y, int width, int height) {
  imagelib::BitmapRecord* r = LibraryBitmaps().Get(bitmap);
  if (!r) return imaging::IMG_ERR_BAD_HANDLE;
  return imaging::PrintImage(r->image, dc, x, y, width, height, false);
}

WORD* IMG_GET_EXTRA_INFO() {
  imaging::ExtraInfo& extra = LibraryExtraInfo();
  // When the decode left the resolution before row doubling at 0, it is given as equal to the one
  // after. The result points into the library's own data, which the next decode overwrites.
  if (extra.word[3] == 0) extra.word[3] = extra.word[2];
  return extra.word;
}

int IMG_DCX_PAGE_COUNT(HFILE file) { return imagelib::DcxPages(file, nullptr); }

int IMG_TIFF_PAGE_COUNT(HFILE file) { return imagelib::TiffPageCount(file); }

int IMG_GET_FILETYPE_FD(HFILE file) { return imagelib::GetFileType(file); }

}  // extern "C"
