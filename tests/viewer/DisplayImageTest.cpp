#include "DisplayImage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace skyplan {
namespace {

std::vector<unsigned char> countingBytes(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    std::iota(bytes.begin(), bytes.end(), 1);
    return bytes;
}

std::vector<unsigned char> bytesOf(const cv::Mat& image)
{
    return std::vector<unsigned char>(image.datastart, image.dataend);
}

TEST(MakeDisplayImage, FillsRowsTopFirstInBlueGreenRedOrder)
{
    const std::vector<unsigned char> bytes = countingBytes(3 * 2 * 3);
    const cv::Mat image = makeDisplayImage(3, 2, bytes.data(), bytes.size());
    ASSERT_EQ(image.type(), CV_8UC3);
    ASSERT_EQ(image.cols, 3);
    ASSERT_EQ(image.rows, 2);
    EXPECT_EQ(image.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(image.at<cv::Vec3b>(0, 2), cv::Vec3b(7, 8, 9));
    EXPECT_EQ(image.at<cv::Vec3b>(1, 0), cv::Vec3b(10, 11, 12));
    EXPECT_EQ(bytesOf(image), bytes);
    EXPECT_EQ(image.data, bytes.data()) << "a full pixel sequence is shown where it lies";
}

TEST(MakeDisplayImage, CutsLongSequencesAndFillsShortOnesBlack)
{
    struct Case {
        std::size_t count; // bytes offered for a 2 x 2 image (12 bytes)
        std::vector<unsigned char> expected;
    };
    const Case cases[] = {
        {20, countingBytes(12)},
        {12, countingBytes(12)},
        {5, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}},
        {1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, std::vector<unsigned char>(12, 0)},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = countingBytes(c.count);
        EXPECT_EQ(bytesOf(makeDisplayImage(2, 2, bytes.data(), bytes.size())), c.expected)
            << c.count;
    }
}

TEST(MakeDisplayImage, NoBytesOrNoSizeGivesBlackOrEmpty)
{
    EXPECT_EQ(bytesOf(makeDisplayImage(2, 1, nullptr, 100)), std::vector<unsigned char>(6, 0));
    const unsigned char byte = 7;
    EXPECT_TRUE(makeDisplayImage(0, 5, &byte, 1).empty());
    EXPECT_TRUE(makeDisplayImage(5, -1, &byte, 1).empty());
}

} // namespace
} // namespace skyplan
