// The width of a window's frame by its style, as the system draws it.
#pragma once

#include "windows.h"

namespace controls_detail {

struct FrameSize {
  int cx, cy;
};

inline FrameSize FrameOf(DWORD style) {
  if (style & WS_THICKFRAME) return {::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME)};
  if (style & DS_MODALFRAME)
    return {::GetSystemMetrics(SM_CXBORDER) + ::GetSystemMetrics(SM_CXDLGFRAME),
            ::GetSystemMetrics(SM_CYBORDER) + ::GetSystemMetrics(SM_CYDLGFRAME)};
  if (style & WS_BORDER) return {::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER)};
  return {0, 0};
}

}  // namespace controls_detail
