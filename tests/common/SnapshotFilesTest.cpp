#include "SnapshotFiles.h"
#include "SnapshotSet.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using skyplan::SnapshotStamp;

namespace {

std::tm localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    std::mktime(&t); // fills weekday and day of year, as localtime does
    return t;
}

void removeTree(const std::string& path)
{
    std::system(("rm -rf '" + path + "'").c_str());
}

} // namespace

TEST(SnapshotStamp, SequenceCountsWithinASecondAndRestartsInTheNext)
{
    std::vector<std::tm> clockTimes = {
        localTime(2024, 1, 2, 3, 4, 5), localTime(2024, 1, 2, 3, 4, 5),
        localTime(2024, 1, 2, 3, 4, 5), localTime(2024, 1, 2, 3, 4, 6)};
    std::size_t next = 0;
    SnapshotStamp stamp([&] { return clockTimes[next++]; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < clockTimes.size(); ++i) {
        stamp.stamp();
        names.push_back(skyplan::skyplanSnapshotFileName(stamp));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"SkyplanOutPut/Skyplan_20240102030405_0.jpg",
                                        "SkyplanOutPut/Skyplan_20240102030405_1.jpg",
                                        "SkyplanOutPut/Skyplan_20240102030405_2.jpg",
                                        "SkyplanOutPut/Skyplan_20240102030406_0.jpg"}));
}

TEST(SnapshotStamp, ClearMakesTheNextSnapshotOfTheSameSecondNumberZero)
{
    const std::tm t = localTime(2024, 3, 5, 14, 7, 9);
    SnapshotStamp stamp([&] { return t; });
    stamp.stamp();
    stamp.stamp();
    EXPECT_EQ(stamp.sequence(), 1);
    stamp.clear();
    stamp.stamp();
    EXPECT_EQ(stamp.sequence(), 0);
}

TEST(SnapshotStamp, AllNineFieldsDecideWhetherTheSecondIsTheSame)
{
    const std::tm base = localTime(2024, 3, 5, 14, 7, 9);
    int std::tm::*fields[] = {&std::tm::tm_sec,  &std::tm::tm_min,  &std::tm::tm_hour,
                              &std::tm::tm_mday, &std::tm::tm_mon,  &std::tm::tm_year,
                              &std::tm::tm_wday, &std::tm::tm_yday, &std::tm::tm_isdst};
    for (auto field : fields) {
        SnapshotStamp stamp;
        stamp.advance(base);
        std::tm other = base;
        other.*field += 1;
        stamp.advance(other);
        EXPECT_EQ(stamp.sequence(), 0);
        stamp.advance(other);
        EXPECT_EQ(stamp.sequence(), 1);
    }
}

TEST(SnapshotFileNames, BothPatternsWithPaddedFieldsAndSlotLetters)
{
    struct Case {
        std::tm time;
        int sequence;
        int slot;
        const char* skyplan;
        const char* capture;
    };
    const Case cases[] = {
        {localTime(2024, 3, 5, 14, 7, 9), 1, 2, "SkyplanOutPut/Skyplan_20240305140709_1.jpg",
         "CaptureOutPut/CaptureC_20240305140709_1.jpg"},
        {localTime(2025, 1, 1, 0, 0, 0), 0, 0, "SkyplanOutPut/Skyplan_20250101000000_0.jpg",
         "CaptureOutPut/CaptureA_20250101000000_0.jpg"},
        {localTime(1999, 12, 31, 23, 59, 59), 12, 7, "SkyplanOutPut/Skyplan_19991231235959_12.jpg",
         "CaptureOutPut/CaptureH_19991231235959_12.jpg"},
    };
    for (const Case& c : cases) {
        SnapshotStamp stamp;
        for (int i = 0; i <= c.sequence; ++i)
            stamp.advance(c.time);
        EXPECT_EQ(skyplan::skyplanSnapshotFileName(stamp), c.skyplan);
        EXPECT_EQ(skyplan::captureSnapshotFileName(c.slot, stamp), c.capture);
    }
    SnapshotStamp stamp;
    EXPECT_EQ(skyplan::captureSnapshotFileName(8, stamp), "");
    EXPECT_EQ(skyplan::captureSnapshotFileName(-1, stamp), "");
}

TEST(SnapshotFolder, CreatedWhenMissingAndAFileCountsAsPresent)
{
    const std::string folder = "folder-test";
    removeTree(folder);
    EXPECT_TRUE(skyplan::ensureFolder(folder.c_str()));
    struct stat info { };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(skyplan::ensureFolder(folder.c_str()));
    removeTree(folder);

    std::ofstream(folder) << "not a folder";
    EXPECT_TRUE(skyplan::ensureFolder(folder.c_str()));
    std::remove(folder.c_str());

    EXPECT_FALSE(skyplan::ensureFolder("no-such-parent/child"));
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SnapshotSet, FilesAppearOnlyWhenTheWholeSetIsCommitted)
{
    const unsigned width = 8, height = 4;
    std::vector<unsigned char> pixels(width * height * 3, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        pixels[i + 2] = 200; // red in BGR order
    removeTree("jpeg-test");
    ASSERT_TRUE(skyplan::ensureFolder("jpeg-test"));
    {
        skyplan::SnapshotSet set;
        ASSERT_TRUE(set.addBgrJpeg("jpeg-test/a.jpg", width, height, pixels.data(), pixels.size()));
        ASSERT_TRUE(set.addBgrJpeg("jpeg-test/b.jpg", width, height, pixels.data(), pixels.size()));
        // Written, but only under hidden temporary names.
        const auto pending = namesIn("jpeg-test");
        ASSERT_EQ(pending.size(), 2u);
        EXPECT_EQ(pending[0].rfind(".a.jpg.", 0), 0u);
        ASSERT_TRUE(set.commit());
    }
    EXPECT_EQ(namesIn("jpeg-test"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    const cv::Mat back = cv::imread("jpeg-test/b.jpg");
    ASSERT_EQ(back.cols, 8);
    ASSERT_EQ(back.rows, 4);
    const cv::Vec3b centre = back.at<cv::Vec3b>(2, 4);
    EXPECT_LT(centre[0], 30);
    EXPECT_GT(centre[2], 170);

    // A set given up, or dropped without commit, leaves nothing of its own.
    {
        skyplan::SnapshotSet set;
        ASSERT_TRUE(set.addBgrJpeg("jpeg-test/c.jpg", width, height, pixels.data(), pixels.size()));
    }
    {
        skyplan::SnapshotSet set;
        ASSERT_TRUE(set.addBgrJpeg("jpeg-test/d.jpg", width, height, pixels.data(), pixels.size()));
        set.abandon();
        EXPECT_TRUE(set.commit());
    }
    EXPECT_EQ(namesIn("jpeg-test"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    removeTree("jpeg-test");
}

TEST(SnapshotSet, RefusesMismatchedBytesAndAMissingFolder)
{
    const unsigned width = 8, height = 4;
    std::vector<unsigned char> pixels(width * height * 3, 0);
    removeTree("jpeg-test");
    ASSERT_TRUE(skyplan::ensureFolder("jpeg-test"));
    skyplan::SnapshotSet set;
    EXPECT_FALSE(
        set.addBgrJpeg("jpeg-test/short.jpg", width, height, pixels.data(), pixels.size() - 1));
    EXPECT_FALSE(set.addBgrJpeg("jpeg-test/empty.jpg", 0, height, pixels.data(), 0));
    // A plain file where the folder should be: the write itself fails.
    std::ofstream("jpeg-file") << "x";
    EXPECT_FALSE(
        set.addBgrJpeg("jpeg-file/blocked.jpg", width, height, pixels.data(), pixels.size()));
    std::remove("jpeg-file");
    EXPECT_EQ(set.size(), 0u);
    EXPECT_TRUE(namesIn("jpeg-test").empty());
    removeTree("jpeg-test");
}
