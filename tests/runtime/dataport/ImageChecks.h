// Image records of the data-port tests: a patterned one, and a
// field-by-field comparison.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include <rtm/idl/InterfaceDataTypesSkel.h>

// width x height RGB pixels whose bytes follow from `seed`.
inline RTC::CameraImage patternImage(unsigned short width, unsigned short height,
                                     unsigned char seed)
{
    RTC::CameraImage img;
    img.tm.sec = seed;
    img.tm.nsec = 0;
    img.width = width;
    img.height = height;
    img.bpp = 24;
    img.format = "";
    img.fDiv = 0;
    img.pixels.length(width * height * 3u);
    for (CORBA::ULong i = 0; i < img.pixels.length(); ++i)
        img.pixels[i] = static_cast<CORBA::Octet>(i * 7u + seed);
    return img;
}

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
