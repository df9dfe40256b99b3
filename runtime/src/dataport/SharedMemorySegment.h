// The shared-memory interface of a data-port connection between two
// processes on one host. The InPort makes a POSIX shared-memory segment for
// the connection and names it in the connector profile; the OutPort maps it,
// copies each record into one of its slots and tells the InPort with a small
// CORBA call (put_shared on the connection's InPortCdr object) carrying the
// slot, the record's generation and its length. The InPort decodes the
// record where it lies: image pixels stay in the slot, which the InPort
// holds until the record's storage comes back to its pool.
//
// Each slot's state word keeps the two sides apart without either waiting:
// the writer writes only idle slots (or ready ones whose notice it gave up
// on), the reader takes only the ready slot and generation it was told of.
// A record that finds no slot free (its reader holds them all, or still
// reads an older one after a stall) is put whole instead, as under corba_cdr.
#ifndef RTM_DATAPORT_SHAREDMEMORYSEGMENT_H
#define RTM_DATAPORT_SHAREDMEMORYSEGMENT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace RTC {
namespace dataport {

// What a put_shared call carries: which record of the segment to read.
struct SharedRecordNotice {
    std::uint32_t slot = 0;
    std::uint64_t generation = 0;
    std::uint64_t length = 0;
};

class SharedMemorySegment {
public:
    // Records a connection can have in flight: one being written, the one
    // the reading component holds, and some waiting in its buffer.
    static constexpr std::size_t kSlotCount = 4;
    // The room of a slot; larger records are put whole. The file is sparse:
    // only the pages records used are backed.
    static constexpr std::size_t kSlotCapacity = std::size_t(64) << 20;

    // The InPort's side: a new segment of its own, unlinked when destroyed.
    // Null, with the reason in `error`, when the host refuses one.
    static std::unique_ptr<SharedMemorySegment> create(std::string* error);
    // The OutPort's side: the segment the InPort named, mapped for writing;
    // its name is unlinked at once, as both sides now hold it. Null, with the
    // reason, when there is none of that name here (another host) or it is
    // not one of ours.
    static std::unique_ptr<SharedMemorySegment> open(const std::string& name, std::string* error);

    ~SharedMemorySegment();
    SharedMemorySegment(const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;

    const std::string& name() const { return m_name; }

    enum class Staged { Ready, TooLarge, Busy, NoSpace };
    // Writer: copies a record of `length` bytes into a free slot with `fill`
    // (which writes exactly that many bytes at the pointer it gets) and says
    // what to put. Busy when no slot is free.
    Staged stage(std::size_t length, const std::function<void(unsigned char*)>& fill,
                 SharedRecordNotice* notice);
    // The reason of the last NoSpace, for the writer's line.
    const std::string& lastError() const { return m_lastError; }

    // Reader: takes the slot the notice names and gives its record's bytes;
    // false when the writer has moved on (the notice is stale). The slot
    // stays the reader's until release().
    bool hold(const SharedRecordNotice& notice, const unsigned char** data);
    void release(std::uint32_t slot);
    // The slot whose bytes `address` lies in, or -1.
    int slotAt(const void* address) const;
    bool holdsAny() const;

private:
    struct SlotHeader;
    SharedMemorySegment(std::string name, int fd, void* base, bool owner);

    SlotHeader& slotHeader(std::size_t slot) const;
    unsigned char* slotData(std::size_t slot) const;

    const std::string m_name;
    const int m_fd;
    void* const m_base;
    const bool m_owner; // unlinks the name when destroyed
    // Writer: bytes of each slot known to be backed, and where to look first.
    std::array<std::size_t, kSlotCount> m_backed{};
    std::size_t m_nextSlot = 0;
    std::string m_lastError;
};

// The OS error text of an errno value, for one-line messages.
std::string systemErrorText(int error);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_SHAREDMEMORYSEGMENT_H
