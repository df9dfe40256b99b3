// UTF-8 text to code points and back, and what is not UTF-8.
#include "Utf8.h"

#include <gtest/gtest.h>

namespace rtctl {
namespace {

TEST(Utf8, WellFormedTextRoundTrips)
{
    const std::u32string cases[] = {
        U"",
        U"plain",
        U"gr\u00fc\u00dfe",
        U"\u20ac\uffff",
        U"\U0001F600\U0010FFFF",
        std::u32string(1, U'\0'),
    };
    for (const std::u32string& points : cases) {
        std::u32string back;
        EXPECT_TRUE(utf8CodePoints(utf8Text(points), back));
        EXPECT_EQ(back, points);
    }
}

TEST(Utf8, WhatIsNotUtf8IsRefused)
{
    const char* cases[] = {
        "\xff", // no lead byte
        "\xc3", // cut short
        "\xc3(", // not a continuation
        "\xc0\x80", // overlong U+0000
        "\xe0\x80\xaf", // overlong '/'
        "\xed\xa0\x80", // a surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
    };
    for (const char* text : cases) {
        std::u32string points;
        EXPECT_FALSE(utf8CodePoints(text, points)) << testing::PrintToString(text);
    }
}

TEST(Utf8, LoneSurrogatesFromTheWireShowAsReplacements)
{
    EXPECT_EQ(utf8Text(std::u32string{U'a', char32_t(0xD800)}), "a\xef\xbf\xbd");
}

} // namespace
} // namespace rtctl
