// Drawing a decoded page into a printer device context of the Windows layer.
#pragma once

#include "imaging/kit.h"
#include "windows.h"

namespace imaging {

// Source rows per band of banded printing.
constexpr int kPrintBandRows = 256;

// Stretches the image into (x, y, width, height) of the device context.
// Banded: in bands of kPrintBandRows rows, and on a device of few colours an
// image of more than one bit per pixel is first mapped to grey and reduced
// by error diffusion.  Otherwise the image goes in one stretch.  0, or
// IMG_ERR_READ when the device does not take the image, IMG_ERR_MEMORY.
int PrintImage(const Image& image, HDC dc, int x, int y, int width, int height, bool banded);

}  // namespace imaging
