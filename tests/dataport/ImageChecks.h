// Field-by-field comparison of image records in the data-port tests.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include <rtm/idl/InterfaceDataTypesSkel.h>

inline void expectSameImage(const RTC::CameraImage& a, const RTC::CameraImage& b)
{
  EXPECT_EQ(a.tm.sec, b.tm.sec);
  EXPECT_EQ(a.tm.nsec, b.tm.nsec);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.bpp, b.bpp);
  EXPECT_STREQ(a.format, b.format);
  EXPECT_EQ(a.fDiv, b.fDiv);
  ASSERT_EQ(a.pixels.length(), b.pixels.length());
  // An empty sequence may have no buffer, and memcmp must not see null.
  if (a.pixels.length() > 0) {
    EXPECT_EQ(0, std::memcmp(a.pixels.get_buffer(), b.pixels.get_buffer(), a.pixels.length()));
  }
}
