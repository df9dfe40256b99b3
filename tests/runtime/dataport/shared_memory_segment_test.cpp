// The shared-memory segment of a shared_memory connection, without ports:
// both of its sides live in this process, mapped twice as two processes
// would map it.
#include "dataport/SharedMemorySegment.h"
#include "SmallDevShm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using RTC::dataport::SharedMemorySegment;
using RTC::dataport::SharedRecordNotice;

namespace {

using Staged = SharedMemorySegment::Staged;
constexpr std::size_t kSlots = SharedMemorySegment::kSlotCount;

std::vector<unsigned char> pattern(std::size_t length, unsigned seed)
{
    std::vector<unsigned char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(i * 131u + seed);
    return bytes;
}

Staged stageBytes(SharedMemorySegment& writer, const std::vector<unsigned char>& bytes,
                  SharedRecordNotice* notice)
{
    return writer.stage(
        bytes.size(), [&](unsigned char* to) { std::memcpy(to, bytes.data(), bytes.size()); },
        notice);
}

// The bytes the reader holds for a notice, released again after the copy;
// false, taking nothing, for a notice that is not the slot's current record.
bool readBytes(SharedMemorySegment& reader, const SharedRecordNotice& notice,
               std::vector<unsigned char>* got)
{
    const unsigned char* data = nullptr;
    if (!reader.hold(notice, &data))
        return false;
    got->assign(data, data + notice.length);
    reader.release(notice.slot);
    return true;
}

// The segment names of this process that /dev/shm lists.
std::vector<std::string> ourNamesInDevShm()
{
    const std::string prefix = "rtm-shm-" + std::to_string(getpid()) + "-";
    std::vector<std::string> names;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

struct Pair {
    std::unique_ptr<SharedMemorySegment> reader;
    std::unique_ptr<SharedMemorySegment> writer;
};

Pair makePair()
{
    Pair pair;
    std::string error;
    pair.reader = SharedMemorySegment::create(&error);
    EXPECT_TRUE(pair.reader) << error;
    if (pair.reader) {
        pair.writer = SharedMemorySegment::open(pair.reader->name(), &error);
        EXPECT_TRUE(pair.writer) << error;
    }
    return pair;
}

} // namespace

TEST(SharedMemorySegment, RecordsCrossBitExactInTurn)
{
    Pair pair = makePair();
    ASSERT_TRUE(pair.writer);
    // Empty, small, unaligned, spanning pages, and a whole slot.
    const std::size_t lengths[] = {0, 1, 4099, 3u << 20, SharedMemorySegment::kSlotCapacity};
    unsigned seed = 0;
    for (std::size_t length : lengths) {
        const std::vector<unsigned char> bytes = pattern(length, ++seed);
        SharedRecordNotice notice;
        ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, bytes, &notice)) << length;
        EXPECT_EQ(length, notice.length);
        EXPECT_LT(notice.slot, kSlots);
        std::vector<unsigned char> got;
        EXPECT_TRUE(readBytes(*pair.reader, notice, &got)) << length;
        EXPECT_TRUE(got == bytes) << length;
    }
    EXPECT_FALSE(pair.reader->holdsAny());
}

TEST(SharedMemorySegment, ARecordLargerThanASlotIsNotStaged)
{
    Pair pair = makePair();
    ASSERT_TRUE(pair.writer);
    bool filled = false;
    SharedRecordNotice notice;
    EXPECT_EQ(Staged::TooLarge,
              pair.writer->stage(
                  SharedMemorySegment::kSlotCapacity + 1, [&](unsigned char*) { filled = true; },
                  &notice));
    EXPECT_FALSE(filled);
}

TEST(SharedMemorySegment, NoticesOfAnotherRecordAreRefusedWithoutTakingAnything)
{
    Pair pair = makePair();
    ASSERT_TRUE(pair.writer);
    // One more record than there are slots, none read: the writer takes back
    // the slot of the first, whose notice it gave up on.
    std::vector<SharedRecordNotice> notices(kSlots + 1);
    for (std::size_t i = 0; i < notices.size(); ++i)
        ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, pattern(100, unsigned(i)), &notices[i]));
    const SharedRecordNotice& first = notices.front();
    const SharedRecordNotice& last = notices.back();
    ASSERT_EQ(first.slot, last.slot);

    struct Case {
        const char* what;
        SharedRecordNotice notice;
    };
    const Case cases[] = {
        {"a record written over", first},
        {"newer generation", {last.slot, last.generation + 1, last.length}},
        {"other length", {last.slot, last.generation, last.length + 1}},
        {"no such slot", {std::uint32_t(kSlots), last.generation, last.length}},
        {"length beyond a slot",
         {last.slot, last.generation, SharedMemorySegment::kSlotCapacity + 1}},
    };
    for (const Case& c : cases) {
        const unsigned char* data = nullptr;
        EXPECT_FALSE(pair.reader->hold(c.notice, &data)) << c.what;
        EXPECT_EQ(nullptr, data) << c.what;
    }
    EXPECT_FALSE(pair.reader->holdsAny());
    // The refusals leave the current records readable.
    std::vector<unsigned char> got;
    EXPECT_TRUE(readBytes(*pair.reader, last, &got));
    EXPECT_TRUE(got == pattern(100, unsigned(kSlots)));
    EXPECT_TRUE(readBytes(*pair.reader, notices[1], &got));
    EXPECT_TRUE(got == pattern(100, 1));
}

TEST(SharedMemorySegment, AHeldSlotIsNeverWrittenUntilItIsReleased)
{
    Pair pair = makePair();
    ASSERT_TRUE(pair.writer);
    std::vector<SharedRecordNotice> notices(kSlots);
    const unsigned char* held[kSlots] = {};
    for (std::size_t i = 0; i < kSlots; ++i) {
        ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, pattern(5000, unsigned(i)), &notices[i]));
        ASSERT_TRUE(pair.reader->hold(notices[i], &held[i]));
    }
    EXPECT_TRUE(pair.reader->holdsAny());
    EXPECT_EQ(int(notices[2].slot), pair.reader->slotAt(held[2] + 4999));
    EXPECT_EQ(-1, pair.reader->slotAt(&notices));

    bool filled = false;
    SharedRecordNotice ignored;
    EXPECT_EQ(Staged::Busy,
              pair.writer->stage(
                  10, [&](unsigned char*) { filled = true; }, &ignored));
    EXPECT_FALSE(filled);
    for (std::size_t i = 0; i < kSlots; ++i)
        EXPECT_TRUE(std::vector<unsigned char>(held[i], held[i] + 5000) ==
                    pattern(5000, unsigned(i)))
            << i;

    pair.reader->release(notices[1].slot);
    SharedRecordNotice after;
    EXPECT_EQ(Staged::Ready, stageBytes(*pair.writer, pattern(10, 9), &after));
    EXPECT_EQ(notices[1].slot, after.slot);
    EXPECT_GT(after.generation, notices[1].generation);
}

TEST(SharedMemorySegment, OpenRefusesNamesThatAreNotASegmentOfOurs)
{
    const char* names[] = {"/etc",
                           "../x",
                           "/rtm-shm-../x",
                           "rtm-shm-1-2-3",
                           "/rtm-shm-1/../../etc/passwd",
                           "",
                           "/rtm-shm-no-such-segment"};
    for (const char* name : names) {
        std::string error;
        EXPECT_FALSE(SharedMemorySegment::open(name, &error)) << name;
        EXPECT_NE(std::string::npos, error.find(name)) << error;
    }
    std::string error;
    EXPECT_FALSE(SharedMemorySegment::open("/rtm-shm-no-such-segment", &error));
    EXPECT_NE(std::string::npos, error.find("shared_memory needs both ports on one host")) << error;
}

TEST(SharedMemorySegment, TheNameGoesOnceTheWriterHoldsItAndNothingStays)
{
    ASSERT_TRUE(ourNamesInDevShm().empty());
    {
        std::string error;
        std::unique_ptr<SharedMemorySegment> reader = SharedMemorySegment::create(&error);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(1u, ourNamesInDevShm().size());
        std::unique_ptr<SharedMemorySegment> writer =
            SharedMemorySegment::open(reader->name(), &error);
        ASSERT_TRUE(writer) << error;
        EXPECT_TRUE(ourNamesInDevShm().empty());
        // A second writer cannot take the connection over.
        EXPECT_FALSE(SharedMemorySegment::open(reader->name(), &error));
    }
    {
        // A segment no writer ever opened goes with its reader.
        std::string error;
        std::unique_ptr<SharedMemorySegment> reader = SharedMemorySegment::create(&error);
        ASSERT_TRUE(reader) << error;
    }
    EXPECT_TRUE(ourNamesInDevShm().empty());
}

namespace {

int failed(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

// In a child with 4 MiB of /dev/shm.
int stageIntoSmallDevShm()
{
    std::string error;
    std::unique_ptr<SharedMemorySegment> reader = SharedMemorySegment::create(&error);
    if (!reader)
        return failed("create: " + error);
    std::unique_ptr<SharedMemorySegment> writer = SharedMemorySegment::open(reader->name(), &error);
    if (!writer)
        return failed("open: " + error);
    SharedRecordNotice notice;
    bool filled = false;
    if (writer->stage(
            8u << 20, [&](unsigned char*) { filled = true; }, &notice) != Staged::NoSpace ||
        filled)
        return failed("an 8 MiB record in 4 MiB was not refused as NoSpace before its copy");
    if (writer->lastError().empty())
        return failed("NoSpace without a reason");
    // The failed record leaves room: a smaller one fits and reads back.
    const std::vector<unsigned char> bytes = pattern(3u << 20, 5);
    if (stageBytes(*writer, bytes, &notice) != Staged::Ready)
        return failed("a 3 MiB record after NoSpace: " + writer->lastError());
    std::vector<unsigned char> got;
    if (!readBytes(*reader, notice, &got) || got != bytes)
        return failed("the 3 MiB record did not read back");

    // With no room at all a reader cannot make its segment, and says why.
    const int filler = open("/dev/shm/filler", O_RDWR | O_CREAT, 0600);
    if (filler < 0)
        return failed("cannot make a file in the small /dev/shm");
    off_t filled_to = 0;
    while (posix_fallocate(filler, filled_to, 4096) == 0)
        filled_to += 4096;
    errno = 0;
    if (SharedMemorySegment::create(&error) ||
        error.find(RTC::dataport::systemErrorText(ENOSPC)) == std::string::npos)
        return failed("a full /dev/shm: \"" + error + "\"");
    return 0;
}

} // namespace

TEST(SharedMemorySegment, AFullFileSystemIsNoSpaceNotAFault)
{
    const SmallDevShmRun run = runWithSmallDevShm("4m", stageIntoSmallDevShm);
    if (!run.namespaceMade)
        GTEST_SKIP() << "cannot mount a small tmpfs on /dev/shm in a mount namespace of its own";
    ASSERT_EQ(0, run.signal) << run.output;
    EXPECT_EQ(0, run.exitCode) << run.output;
}
