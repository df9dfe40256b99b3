#include "SharedMemorySegment.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RTC {
namespace dataport {

namespace {

const char kNamePrefix[] = "/rtm-shm-";
constexpr std::uint64_t kMagic = 0x314d48534d545289ull;  // "\x89RTMSHM1", little-endian
constexpr std::uint32_t kIdle = 0, kWriting = 1, kReading = 2;

bool isOurName(const std::string& name)
{
  if (name.compare(0, sizeof kNamePrefix - 1, kNamePrefix) != 0 || name.size() > 100)
    return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
      return false;
  }
  return true;
}

std::string newName()
{
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  char text[80];
  std::snprintf(text, sizeof text, "%s%ld-%u-%08x%08x", kNamePrefix, static_cast<long>(getpid()),
                counter.fetch_add(1), random(), random());
  return text;
}

} // namespace

// At the start of the segment; the record follows at kDataOffset, so its
// bytes keep the 8-byte alignment plain CDR assumes.
struct SharedMemorySegment::Header
{
  std::uint64_t magic;
  std::atomic<std::uint32_t> state;
  std::uint32_t reserved;
  std::atomic<std::uint64_t> generation;
  std::uint64_t length;
};

namespace {
constexpr std::size_t kDataOffset = 64;
constexpr std::size_t kSegmentSize = kDataOffset + SharedMemorySegment::kCapacity;
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free,
              "the state is shared between processes");
} // namespace

std::string systemErrorText(int error)
{
  char buffer[256];
  // The GNU strerror_r returns its text, which may not be the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

SharedMemorySegment::SharedMemorySegment(std::string name, int fd, void* base, std::size_t size, bool owner)
  : m_name(std::move(name)), m_fd(fd), m_base(base), m_size(size), m_owner(owner)
{
}

SharedMemorySegment::~SharedMemorySegment()
{
  munmap(m_base, m_size);
  close(m_fd);
  if (m_owner)
    shm_unlink(m_name.c_str());  // gone already once the writer mapped it
}

std::unique_ptr<SharedMemorySegment> SharedMemorySegment::create(std::string* error)
{
  const std::string name = newName();
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot create shared memory " + name + " (" + systemErrorText(errno) + ")";
    return nullptr;
  }
  // Sparse: the writer backs the pages a record needs before it writes them.
  // posix_fallocate returns its error and leaves errno alone.
  int sized = ftruncate(fd, static_cast<off_t>(kSegmentSize)) == 0 ? 0 : errno;
  if (sized == 0)
    sized = posix_fallocate(fd, 0, kDataOffset);
  if (sized != 0) {
    *error = "cannot size shared memory " + name + " (" + systemErrorText(sized) + ")";
    close(fd);
    shm_unlink(name.c_str());
    return nullptr;
  }
  void* base = mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    *error = "cannot map shared memory " + name + " (" + systemErrorText(errno) + ")";
    close(fd);
    shm_unlink(name.c_str());
    return nullptr;
  }
  std::unique_ptr<SharedMemorySegment> segment(new SharedMemorySegment(name, fd, base, kSegmentSize, true));
  Header& h = segment->header();
  h.state.store(kIdle);
  h.generation.store(0);
  h.length = 0;
  h.magic = kMagic;
  return segment;
}

std::unique_ptr<SharedMemorySegment> SharedMemorySegment::open(const std::string& name, std::string* error)
{
  if (!isOurName(name)) {
    *error = "\"" + name + "\" does not name a data port's shared memory";
    return nullptr;
  }
  const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) {
    *error = "cannot open shared memory " + name + " (" + systemErrorText(errno) +
             "); shared_memory needs both ports on one host";
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
      status.st_size != static_cast<off_t>(kSegmentSize)) {
    *error = "shared memory " + name + " is not a data port's segment of this user";
    close(fd);
    return nullptr;
  }
  void* base = mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    *error = "cannot map shared memory " + name + " (" + systemErrorText(errno) + ")";
    close(fd);
    return nullptr;
  }
  std::unique_ptr<SharedMemorySegment> segment(new SharedMemorySegment(name, fd, base, kSegmentSize, false));
  if (segment->header().magic != kMagic) {
    *error = "shared memory " + name + " is not a data port's segment";
    return nullptr;
  }
  // Both sides hold it now: nothing is left behind whichever process ends first.
  shm_unlink(name.c_str());
  segment->m_allocated = kDataOffset;
  return segment;
}

SharedMemorySegment::Header& SharedMemorySegment::header() const
{
  return *static_cast<Header*>(m_base);
}

unsigned char* SharedMemorySegment::data() const
{
  return static_cast<unsigned char*>(m_base) + kDataOffset;
}

SharedMemorySegment::Staged SharedMemorySegment::stage(std::size_t length,
                                                       const std::function<void(unsigned char*)>& fill,
                                                       SharedRecordNotice* notice)
{
  if (length > kCapacity)
    return Staged::TooLarge;
  // Pages are backed before they are written, so a full file system is an
  // error here and never a fault on the copy.
  if (kDataOffset + length > m_allocated) {
    const int result = posix_fallocate(m_fd, 0, static_cast<off_t>(kDataOffset + length));
    if (result != 0) {
      m_lastError = systemErrorText(result);
      return Staged::NoSpace;
    }
    m_allocated = kDataOffset + length;
  }
  Header& h = header();
  std::uint32_t idle = kIdle;
  if (!h.state.compare_exchange_strong(idle, kWriting, std::memory_order_acquire))
    return Staged::Busy;
  fill(data());
  h.length = length;
  const std::uint64_t generation = h.generation.load(std::memory_order_relaxed) + 1;
  h.generation.store(generation, std::memory_order_relaxed);
  h.state.store(kIdle, std::memory_order_release);
  notice->generation = generation;
  notice->length = length;
  return Staged::Ready;
}

SharedMemorySegment::Read SharedMemorySegment::read(
    const SharedRecordNotice& notice, const std::function<void(const unsigned char*, std::size_t)>& take)
{
  Header& h = header();
  std::uint32_t idle = kIdle;
  if (!h.state.compare_exchange_strong(idle, kReading, std::memory_order_acquire))
    return Read::Stale;
  const bool current = h.generation.load(std::memory_order_relaxed) == notice.generation &&
                       h.length == notice.length && notice.length <= kCapacity;
  if (current)
    take(data(), static_cast<std::size_t>(notice.length));
  h.state.store(kIdle, std::memory_order_release);
  return current ? Read::Done : Read::Stale;
}

} // namespace dataport
} // namespace RTC
