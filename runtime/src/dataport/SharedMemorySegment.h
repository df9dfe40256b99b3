// The shared-memory interface of a data-port connection between two
// processes on one host. The InPort makes a POSIX shared-memory segment for
// the connection and names it in the connector profile; the OutPort maps it,
// copies each record into it and tells the InPort with a small CORBA call
// (put_shared on the connection's InPortCdr object) carrying the record's
// generation and length. The record's bytes thus cross once, as a plain
// copy, instead of through the ORB's socket.
//
// The segment's state word keeps the two sides apart without either one
// waiting: the writer only writes while no read is under way, and a reader
// only reads the generation it was told of. A record that finds the segment
// busy (its reader still reading a record the writer gave up on) is put
// whole instead, as under corba_cdr.
#ifndef RTM_DATAPORT_SHAREDMEMORYSEGMENT_H
#define RTM_DATAPORT_SHAREDMEMORYSEGMENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace RTC {
namespace dataport {

// What a put_shared call carries: which record of the segment to read.
struct SharedRecordNotice
{
  std::uint64_t generation = 0;
  std::uint64_t length = 0;
};

class SharedMemorySegment
{
public:
  // The room a segment offers for one record; larger records are put whole.
  static constexpr std::size_t kCapacity = std::size_t(64) << 20;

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
  // Writer: copies a record of `length` bytes in with `fill` (which writes
  // exactly that many bytes at the pointer it gets) and says what to put.
  Staged stage(std::size_t length, const std::function<void(unsigned char*)>& fill,
               SharedRecordNotice* notice);

  enum class Read { Done, Stale };
  // Reader: hands the record the notice names to `take` and returns its
  // result through `taken`; Stale, without calling it, when the writer has
  // moved on to another record or is writing one.
  Read read(const SharedRecordNotice& notice,
            const std::function<void(const unsigned char*, std::size_t)>& take);

  // The reason of the last NoSpace, for the writer's line.
  const std::string& lastError() const { return m_lastError; }

private:
  struct Header;
  SharedMemorySegment(std::string name, int fd, void* base, std::size_t size, bool owner);

  Header& header() const;
  unsigned char* data() const;

  const std::string m_name;
  const int m_fd;
  void* const m_base;
  const std::size_t m_size;
  const bool m_owner;            // unlinks the name when destroyed
  std::size_t m_allocated = 0;   // writer: bytes of the file known to be backed
  std::string m_lastError;
};

// The OS error text of errno, for one-line messages.
std::string systemErrorText(int error);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_SHAREDMEMORYSEGMENT_H
