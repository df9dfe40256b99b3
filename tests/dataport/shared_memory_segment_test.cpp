// The shared-memory segment of a shared_memory connection, without ports:
// both of its sides live in this process, mapped twice as two processes
// would map it.
#include "SharedMemorySegment.h"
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
using Read = SharedMemorySegment::Read;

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
  return writer.stage(bytes.size(), [&](unsigned char* to) { std::memcpy(to, bytes.data(), bytes.size()); },
                      notice);
}

// The bytes the reader gets for a notice; `read` says whether it got any.
std::vector<unsigned char> readBytes(SharedMemorySegment& reader, const SharedRecordNotice& notice, Read* read)
{
  std::vector<unsigned char> got;
  *read = reader.read(notice, [&](const unsigned char* data, std::size_t size) { got.assign(data, data + size); });
  return got;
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

struct Pair
{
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
  // Empty, small, unaligned, spanning pages, and the whole room.
  const std::size_t lengths[] = {0, 1, 4099, 3u << 20, SharedMemorySegment::kCapacity};
  std::uint64_t last_generation = 0;
  unsigned seed = 0;
  for (std::size_t length : lengths) {
    const std::vector<unsigned char> bytes = pattern(length, ++seed);
    SharedRecordNotice notice;
    ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, bytes, &notice)) << length;
    EXPECT_EQ(length, notice.length);
    EXPECT_GT(notice.generation, last_generation);
    last_generation = notice.generation;
    Read read;
    EXPECT_TRUE(readBytes(*pair.reader, notice, &read) == bytes) << length;
    EXPECT_EQ(Read::Done, read) << length;
  }
}

TEST(SharedMemorySegment, ARecordLargerThanTheRoomIsNotStaged)
{
  Pair pair = makePair();
  ASSERT_TRUE(pair.writer);
  bool filled = false;
  SharedRecordNotice notice;
  EXPECT_EQ(Staged::TooLarge, pair.writer->stage(SharedMemorySegment::kCapacity + 1,
                                                 [&](unsigned char*) { filled = true; }, &notice));
  EXPECT_FALSE(filled);
}

TEST(SharedMemorySegment, NoticesOfAnotherRecordAreRefusedWithoutTakingAnything)
{
  Pair pair = makePair();
  ASSERT_TRUE(pair.writer);
  SharedRecordNotice first, second;
  ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, pattern(100, 1), &first));
  ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, pattern(100, 2), &second));

  struct Case
  {
    const char* what;
    SharedRecordNotice notice;
  };
  const Case cases[] = {
      {"older generation", first},
      {"newer generation", {second.generation + 1, second.length}},
      {"other length", {second.generation, second.length + 1}},
      {"length beyond the room", {second.generation, SharedMemorySegment::kCapacity + 1}},
  };
  for (const Case& c : cases) {
    bool taken = false;
    EXPECT_EQ(Read::Stale, pair.reader->read(c.notice, [&](const unsigned char*, std::size_t) { taken = true; }))
        << c.what;
    EXPECT_FALSE(taken) << c.what;
  }
  // The refusals leave the current record readable.
  Read read;
  EXPECT_TRUE(readBytes(*pair.reader, second, &read) == pattern(100, 2));
  EXPECT_EQ(Read::Done, read);
}

TEST(SharedMemorySegment, TheWriterIsKeptOutWhileARecordIsRead)
{
  Pair pair = makePair();
  ASSERT_TRUE(pair.writer);
  const std::vector<unsigned char> bytes = pattern(5000, 3);
  SharedRecordNotice notice;
  ASSERT_EQ(Staged::Ready, stageBytes(*pair.writer, bytes, &notice));

  Staged during = Staged::Ready;
  bool filled_during = false;
  std::vector<unsigned char> got;
  SharedRecordNotice ignored;
  EXPECT_EQ(Read::Done, pair.reader->read(notice, [&](const unsigned char* data, std::size_t size) {
    during = pair.writer->stage(10, [&](unsigned char*) { filled_during = true; }, &ignored);
    got.assign(data, data + size);
  }));
  EXPECT_EQ(Staged::Busy, during);
  EXPECT_FALSE(filled_during);
  EXPECT_TRUE(got == bytes);  // the busy writer wrote nothing over it

  SharedRecordNotice after;
  EXPECT_EQ(Staged::Ready, stageBytes(*pair.writer, pattern(10, 4), &after));
  EXPECT_GT(after.generation, notice.generation);
}

TEST(SharedMemorySegment, OpenRefusesNamesThatAreNotASegmentOfOurs)
{
  const char* names[] = {"/etc", "../x", "/rtm-shm-../x", "rtm-shm-1-2-3", "/rtm-shm-1/../../etc/passwd", "",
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
    std::unique_ptr<SharedMemorySegment> writer = SharedMemorySegment::open(reader->name(), &error);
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
  std::string error;  std::unique_ptr<SharedMemorySegment> reader = SharedMemorySegment::create(&error);
  if (!reader)
    return failed("create: " + error);
  std::unique_ptr<SharedMemorySegment> writer = SharedMemorySegment::open(reader->name(), &error);
  if (!writer)
    return failed("open: " + error);
  SharedRecordNotice notice;
  bool filled = false;
  if (writer->stage(8u << 20, [&](unsigned char*) { filled = true; }, &notice) != Staged::NoSpace || filled)
    return failed("an 8 MiB record in 4 MiB was not refused as NoSpace before its copy");
  if (writer->lastError().empty())
    return failed("NoSpace without a reason");
  // The failed record leaves room: a smaller one fits and reads back.
  const std::vector<unsigned char> bytes = pattern(3u << 20, 5);
  if (stageBytes(*writer, bytes, &notice) != Staged::Ready)
    return failed("a 3 MiB record after NoSpace: " + writer->lastError());
  Read read;
  if (readBytes(*reader, notice, &read) != bytes || read != Read::Done)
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
