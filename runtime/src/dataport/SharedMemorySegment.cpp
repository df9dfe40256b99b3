#include "dataport/SharedMemorySegment.h"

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
constexpr std::uint64_t kMagic = 0x314d48534d545289ull; // "\x89RTMSHM1", little-endian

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

// The segment: the magic number, one header per slot on a line of its own,
// then the slots' bytes from a page boundary, so a record keeps the 8-byte
// alignment plain CDR assumes.
struct SharedMemorySegment::SlotHeader {
    std::atomic<std::uint32_t> state;
    std::uint32_t reserved;
    std::atomic<std::uint64_t> generation;
    std::uint64_t length;
};

namespace {
constexpr std::size_t kLine = 64;
constexpr std::size_t kDataOffset = 4096;
constexpr std::size_t kSegmentSize =
    kDataOffset + SharedMemorySegment::kSlotCount * SharedMemorySegment::kSlotCapacity;
static_assert(kLine * (1 + SharedMemorySegment::kSlotCount) <= kDataOffset, "headers fit");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the state is shared between processes");
// idle: free for the writer; writing; ready: written and announced; held:
// the reader's until its record's storage comes back.
constexpr std::uint32_t kIdle = 0, kWriting = 1, kReady = 2, kHeld = 3;
} // namespace

std::string systemErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which may not be the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

SharedMemorySegment::SharedMemorySegment(std::string name, int fd, void* base, bool owner)
    : m_name(std::move(name))
    , m_fd(fd)
    , m_base(base)
    , m_owner(owner)
{ }

SharedMemorySegment::~SharedMemorySegment()
{
    munmap(m_base, kSegmentSize);
    close(m_fd);
    if (m_owner)
        shm_unlink(m_name.c_str()); // gone already once the writer mapped it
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
    std::unique_ptr<SharedMemorySegment> segment(new SharedMemorySegment(name, fd, base, true));
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        SlotHeader& h = segment->slotHeader(slot);
        h.state.store(kIdle);
        h.generation.store(0);
        h.length = 0;
    }
    std::memcpy(base, &kMagic, sizeof kMagic);
    return segment;
}

std::unique_ptr<SharedMemorySegment> SharedMemorySegment::open(const std::string& name,
                                                               std::string* error)
{
    if (!isOurName(name)) {
        *error = name.empty()
            ? std::string(
                  "the connector profile names no shared memory (dataport.shared_memory.address)")
            : "\"" + name + "\" does not name a data port's shared memory";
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
    std::unique_ptr<SharedMemorySegment> segment(new SharedMemorySegment(name, fd, base, false));
    if (std::memcmp(base, &kMagic, sizeof kMagic) != 0) {
        *error = "shared memory " + name + " is not a data port's segment";
        return nullptr;
    }
    // Both sides hold it now: nothing is left behind whichever process ends first.
    shm_unlink(name.c_str());
    return segment;
}

SharedMemorySegment::SlotHeader& SharedMemorySegment::slotHeader(std::size_t slot) const
{
    return *reinterpret_cast<SlotHeader*>(static_cast<unsigned char*>(m_base) + kLine * (1 + slot));
}

unsigned char* SharedMemorySegment::slotData(std::size_t slot) const
{
    return static_cast<unsigned char*>(m_base) + kDataOffset + slot * kSlotCapacity;
}

SharedMemorySegment::Staged
SharedMemorySegment::stage(std::size_t length, const std::function<void(unsigned char*)>& fill,
                           SharedRecordNotice* notice)
{
    if (length > kSlotCapacity)
        return Staged::TooLarge;
    // An idle slot first; else a ready one, whose notice this writer gave up
    // on (a notice it saw answered left the slot held).
    std::size_t slot = kSlotCount;
    for (std::uint32_t wanted : {kIdle, kReady}) {
        for (std::size_t k = 0; k < kSlotCount && slot == kSlotCount; ++k) {
            const std::size_t candidate = (m_nextSlot + k) % kSlotCount;
            std::uint32_t expected = wanted;
            if (slotHeader(candidate).state.compare_exchange_strong(expected, kWriting,
                                                                    std::memory_order_acquire))
                slot = candidate;
        }
        if (slot != kSlotCount)
            break;
    }
    if (slot == kSlotCount)
        return Staged::Busy;
    SlotHeader& h = slotHeader(slot);
    // Pages are backed before they are written, so a full file system is an
    // error here and never a fault on the copy.
    if (length > m_backed[slot]) {
        const off_t offset = static_cast<off_t>(kDataOffset + slot * kSlotCapacity);
        const int result = posix_fallocate(m_fd, offset, static_cast<off_t>(length));
        if (result != 0) {
            h.state.store(kIdle, std::memory_order_release);
            m_lastError = systemErrorText(result);
            return Staged::NoSpace;
        }
        m_backed[slot] = length;
    }
    fill(slotData(slot));
    h.length = length;
    const std::uint64_t generation = h.generation.load(std::memory_order_relaxed) + 1;
    h.generation.store(generation, std::memory_order_relaxed);
    h.state.store(kReady, std::memory_order_release);
    m_nextSlot = (slot + 1) % kSlotCount;
    notice->slot = static_cast<std::uint32_t>(slot);
    notice->generation = generation;
    notice->length = length;
    return Staged::Ready;
}

bool SharedMemorySegment::hold(const SharedRecordNotice& notice, const unsigned char** data)
{
    if (notice.slot >= kSlotCount || notice.length > kSlotCapacity)
        return false;
    SlotHeader& h = slotHeader(notice.slot);
    std::uint32_t ready = kReady;
    if (!h.state.compare_exchange_strong(ready, kHeld, std::memory_order_acquire))
        return false;
    if (h.generation.load(std::memory_order_relaxed) != notice.generation ||
        h.length != notice.length) {
        // A newer record than the notice's: its own notice comes.
        h.state.store(kReady, std::memory_order_release);
        return false;
    }
    *data = slotData(notice.slot);
    return true;
}

void SharedMemorySegment::release(std::uint32_t slot)
{
    if (slot < kSlotCount)
        slotHeader(slot).state.store(kIdle, std::memory_order_release);
}

int SharedMemorySegment::slotAt(const void* address) const
{
    const auto* p = static_cast<const unsigned char*>(address);
    const unsigned char* first = slotData(0);
    if (p < first || p >= first + kSlotCount * kSlotCapacity)
        return -1;
    return static_cast<int>(static_cast<std::size_t>(p - first) / kSlotCapacity);
}

bool SharedMemorySegment::holdsAny() const
{
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
        if (slotHeader(slot).state.load(std::memory_order_acquire) == kHeld)
            return true;
    return false;
}

} // namespace dataport
} // namespace RTC
