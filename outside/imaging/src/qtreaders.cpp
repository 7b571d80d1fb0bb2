// BMP, GIF and JPEG through Qt's image readers.
#include "imaging/bytes.h"
#include "imaging/kit.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <cstring>

namespace imaging {
namespace {

// Turns a BMP, GIF or JPEG held in memory into one image description and a run of top-down rows
// for the sink. The format name picks the source code stored in extra, Qt decodes the picture
// whole, and the result is reduced to 1, 8 or 24 bits per pixel. The sink gets Info first and then
// a Row for each line, and a negative answer from either ends the work and is returned.
// Resolutions go from dots per metre to rounded dpi, so 3780 gives 96.012 and then 96, while an
// unset or negative one gives 0.
uint16_t DpiOfDotsPerMetre(int dpm) {
  if (dpm <= 0) return 0;
  const double dpi = double(dpm) * 0.0254;
  return dpi > 65535 ? 65535 : uint16_t(std::lround(dpi));
}

}  // namespace

int DecodeWithQt(std::span<const uint8_t> file, const char* format, PageSink& sink, ExtraInfo& extra) {
  const QByteArray fmt(format);
  if (fmt == "bmp") {
    // BITMAPFILEHEADER (14) then the info header; compression at 14 + 16.
    const uint32_t compression = file.size() >= 34 ? GetLE32(file.data() + 30) : 0;
    extra.word[0] = (compression == 1 || compression == 2) ? SRC_BMP_RLE : SRC_BMP;
  } else if (fmt == "gif") {
    extra.word[0] = SRC_GIF;
  } else if (fmt == "jpeg") {
    extra.word[0] = SRC_JPEG;
  } else {
    return IMG_ERR_UNSUPPORTED;
  }
  if (file.size() > size_t(INT32_MAX)) return IMG_ERR_MEMORY;
  // fromRawData does not copy, so the caller's bytes must stay in place until the reader is done.
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return IMG_ERR_READ;
  QImageReader reader(&buffer, fmt);
  reader.setDecideFormatFromContent(false);
  // Where Qt can tell the size from the header, an oversized picture is refused before its pixels
  // are decoded.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxDimension || size.height() > kMaxDimension)) return IMG_ERR_READ;
  QImage img;
  if (!reader.read(&img) || img.isNull()) return IMG_ERR_READ;

  ImageDesc desc;
  desc.width = img.width();
  desc.height = img.height();
  desc.xdpi = DpiOfDotsPerMetre(img.dotsPerMeterX());
  desc.ydpi = DpiOfDotsPerMetre(img.dotsPerMeterY());
  extra.word[1] = uint16_t(desc.xdpi);
  extra.word[2] = uint16_t(desc.ydpi);

  const bool mono = (img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB) &&
                    img.colorTable().size() == 2;
  const bool indexed = img.format() == QImage::Format_Indexed8 && img.colorTable().size() <= 256;
  if (mono) {
    // MonoLSB keeps the leftmost pixel in the low bit; converting puts it in the high bit for both
    // mono formats.
    img = img.convertToFormat(QImage::Format_Mono);
    desc.bitsPerPixel = 1;
    for (QRgb c : img.colorTable()) desc.palette.push_back(uint32_t(c) & 0xFFFFFFu);
  } else if (indexed) {
    desc.bitsPerPixel = 8;
    for (QRgb c : img.colorTable()) desc.palette.push_back(uint32_t(c) & 0xFFFFFFu);
    // Pads a short colour table with black so that every 8-bit index has an entry.
    desc.palette.resize(256, 0);
  } else {
    img = img.convertToFormat(QImage::Format_RGB888);
    desc.bitsPerPixel = 24;
  }
  // A failed conversion leaves a null image, caught here before the sink is told of a picture.
  if (img.isNull()) return IMG_ERR_MEMORY;
  if (int rc = sink.Info(desc); rc < 0) return rc;
  std::vector<uint8_t> row(RowBytes(desc.width, desc.bitsPerPixel));
  for (int y = 0; y < desc.height; ++y) {
    const uchar* src = img.constScanLine(y);
    if (desc.bitsPerPixel == 24) {
      for (int x = 0; x < desc.width; ++x) {  // RGB to the bitmap's BGR
        row[size_t(x) * 3 + 0] = src[x * 3 + 2];
        row[size_t(x) * 3 + 1] = src[x * 3 + 1];
        row[size_t(x) * 3 + 2] = src[x * 3 + 0];
      }
    } else {
      // Qt aligns scan lines to 32 bits, so src can be longer than the row being filled.
      std::memcpy(row.data(), src, row.size());
    }
    if (int rc = sink.Row(y, row.data()); rc < 0) return rc;
  }
  return 0;
}

}  // namespace imaging
