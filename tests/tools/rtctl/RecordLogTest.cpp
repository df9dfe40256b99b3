// rtctl's record log: what is written reads back in order, an appended file
// keeps its streams, and a file cut or damaged by a crash reads up to its
// last whole record and is appended to from there.
#include "RecordLog.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rtctl {
namespace {

std::vector<unsigned char> bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

std::vector<LogRecord> readAll(const std::string& path, std::string& stopped,
                               std::vector<LogStream>* streams = nullptr)
{
    RecordLogReader reader;
    std::string problem;
    EXPECT_TRUE(reader.open(path, problem)) << problem;
    std::vector<LogRecord> records;
    LogRecord record;
    while (reader.next(record))
        records.push_back(record);
    stopped = reader.stopped();
    if (streams)
        *streams = reader.streams();
    return records;
}

TEST(RecordLog, RecordsReadBackInOrderAndAppendingKeepsTheStreams)
{
    skyplan::test::TempDir dir("record-log");
    const std::string path = dir.file("a.log");
    const auto big = std::vector<unsigned char>(100000, 0xab);
    {
        RecordLogWriter writer;
        std::string problem;
        ASSERT_TRUE(writer.open(path, problem)) << problem;
        std::uint32_t a = writer.addStream("C0:a", "IDL:RTC/TimedLong:1.0", true);
        std::uint32_t b = writer.addStream("C0:b", "IDL:RTC/CameraImage:1.0", false);
        writer.addRecord(a, 10, bytes({1, 2, 3}).data(), 3);
        writer.addRecord(b, 20, big.data(), big.size());
        writer.addRecord(a, 30, nullptr, 0);
        ASSERT_TRUE(writer.close());
    }
    {
        RecordLogWriter writer;
        std::string problem;
        ASSERT_TRUE(writer.open(path, problem)) << problem;
        ASSERT_EQ(writer.streams().size(), 2u);
        std::uint32_t c = writer.addStream("C1:c", "IDL:RTC/TimedLong:1.0", true);
        EXPECT_EQ(c, 2u);
        writer.addRecord(c, 40, bytes({9}).data(), 1);
        ASSERT_TRUE(writer.close());
    }
    std::string stopped;
    std::vector<LogStream> streams;
    std::vector<LogRecord> records = readAll(path, stopped, &streams);
    EXPECT_EQ(stopped, "");
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[1].label, "C0:b");
    EXPECT_FALSE(streams[1].littleEndian);
    EXPECT_EQ(streams[1].dataType, "IDL:RTC/CameraImage:1.0");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].cdr, bytes({1, 2, 3}));
    EXPECT_EQ(records[1].cdr, big);
    EXPECT_EQ(records[2].cdr.size(), 0u);
    EXPECT_EQ(records[3].stream, 2u);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].arrivalNs, 10 * (i + 1));
}

TEST(RecordLog, AFileCutOrDamagedReadsToItsLastWholeRecord)
{
    skyplan::test::TempDir dir("record-log-crash");
    const std::string path = dir.file("a.log");
    {
        RecordLogWriter writer;
        std::string problem;
        ASSERT_TRUE(writer.open(path, problem)) << problem;
        std::uint32_t a = writer.addStream("C0:a", "IDL:RTC/TimedLong:1.0", true);
        for (int i = 0; i < 3; ++i)
            writer.addRecord(a, i, bytes({i, i}).data(), 2);
        ASSERT_TRUE(writer.close());
    }
    const auto whole = std::filesystem::file_size(path);
    const auto record_size = 8 + 12 + 2 + 4;
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::size_t records;
        const char* stopped;
    } cases[] = {
        {"cut in the last record", [&] { std::filesystem::resize_file(path, whole - 3); }, 2,
         "a chunk is cut short"},
        {"cut in a header", [&] { std::filesystem::resize_file(path, whole - record_size + 4); }, 2,
         "a chunk's header is cut short"},
        {"a flipped byte",
         [&] {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<long>(whole) - 6);
             f.put('\x7f');
         },
         2, "a chunk fails its CRC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start again from the whole file each time.
        {
            RecordLogWriter writer;
            std::string problem;
            std::filesystem::remove(path);
            ASSERT_TRUE(writer.open(path, problem)) << problem;
            std::uint32_t a = writer.addStream("C0:a", "IDL:RTC/TimedLong:1.0", true);
            for (int i = 0; i < 3; ++i)
                writer.addRecord(a, i, bytes({i, i}).data(), 2);
            ASSERT_TRUE(writer.close());
        }
        c.damage();
        std::string stopped;
        EXPECT_EQ(readAll(path, stopped).size(), c.records);
        EXPECT_NE(stopped.find(c.stopped), std::string::npos) << stopped;
        // Appending cuts the damage away and goes on.
        RecordLogWriter writer;
        std::string problem;
        ASSERT_TRUE(writer.open(path, problem)) << problem;
        writer.addRecord(0, 99, bytes({7}).data(), 1);
        ASSERT_TRUE(writer.close());
        std::vector<LogRecord> after = readAll(path, stopped);
        EXPECT_EQ(stopped, "");
        ASSERT_EQ(after.size(), c.records + 1);
        EXPECT_EQ(after.back().arrivalNs, 99u);
    }

    std::ofstream(dir.file("other.log")) << "not a log at all";
    RecordLogReader reader;
    std::string problem;
    EXPECT_FALSE(reader.open(dir.file("other.log"), problem));
    EXPECT_NE(problem.find("is not an rtctl record log"), std::string::npos) << problem;
    RecordLogWriter writer;
    EXPECT_FALSE(writer.open(dir.file("other.log"), problem));
}

} // namespace
} // namespace rtctl
