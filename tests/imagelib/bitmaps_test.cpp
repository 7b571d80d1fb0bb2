// The bitmap-handle table: room for two at first, the first empty entry,
// growth by one.
#include <gtest/gtest.h>

#include "imagelib/faxfile.h"

namespace {

imaging::Image Tiny(int width) {
  imaging::Image img;
  img.desc.width = width;
  img.desc.height = 1;
  img.desc.palette = imaging::MonoPalette();
  img.stride = 4;
  img.bits.assign(4, 0xFF);
  return img;
}

TEST(BitmapTable, HandlesAndGrowth) {
  imagelib::BitmapTable t;
  EXPECT_EQ(t.Capacity(), 0u);
  EXPECT_EQ(t.Add(Tiny(1)), 0);
  EXPECT_EQ(t.Capacity(), 2u);
  EXPECT_EQ(t.Add(Tiny(2)), 1);
  EXPECT_EQ(t.Capacity(), 2u);
  EXPECT_EQ(t.Add(Tiny(3)), 2);
  EXPECT_EQ(t.Capacity(), 3u);
  EXPECT_NE(t.Remove(0), nullptr);
  EXPECT_EQ(t.Remove(0), nullptr);
  EXPECT_EQ(t.Get(0), nullptr);
  EXPECT_EQ(t.Add(Tiny(4)), 0);  // the first empty entry
  EXPECT_EQ(t.Get(0)->image.desc.width, 4);
  EXPECT_EQ(t.Get(2)->image.desc.width, 3);
  EXPECT_EQ(t.Capacity(), 3u);
  EXPECT_EQ(t.Used(), 3u);
  EXPECT_EQ(t.Get(-1), nullptr);
  EXPECT_EQ(t.Get(3), nullptr);
  EXPECT_EQ(t.Remove(3), nullptr);
}

}  // namespace
