// rtctl's record log: the records of one or more data ports with their
// arrival times, as `rtctl log` writes and `rtctl replay` reads them. No ORB.
//
// Format, version 1 (all integers little-endian):
//   header   8 bytes "RTCTLLOG", u32 version (1), u32 0
//   chunks   u8 kind, u8 0, u16 0, u32 payload length, payload, u32 CRC-32
//            (IEEE, of the 8 bytes before the payload and the payload)
//   kind 1   stream: u32 id, u8 byte order of its records (1 little, 0 big),
//            u16 length + port label, u16 length + data type (repository id)
//   kind 2   record: u32 stream id, u64 arrival (ns since the epoch, wall
//            clock), the record's plain CDR (the rest of the payload)
// A file is appended to by opening it again: its streams keep their ids and
// new ones get the next. After a crash a reader takes every whole chunk up to
// the first that is cut short or fails its CRC, and a writer that appends
// cuts the file back to that point first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rtctl {

struct LogStream {
    std::uint32_t id = 0;
    bool littleEndian = true;
    std::string label; // "Comp0:port"
    std::string dataType; // "IDL:RTC/TimedLong:1.0"
};

struct LogRecord {
    std::uint32_t stream = 0;
    std::uint64_t arrivalNs = 0;
    std::vector<unsigned char> cdr;
};

// The largest chunk a reader accepts: more than any record a port carries
// (the ORB's limit is 64 MB here), less than a corrupt length could claim.
constexpr std::uint32_t kMaxLogChunk = 256u << 20;

class RecordLogWriter {
public:
    RecordLogWriter() = default;
    ~RecordLogWriter();
    RecordLogWriter(const RecordLogWriter&) = delete;
    RecordLogWriter& operator=(const RecordLogWriter&) = delete;

    // Creates the file, or opens it to append (after its last whole chunk);
    // false with the reason when it cannot, or it is not a log of version 1.
    bool open(const std::string& path, std::string& problem);
    // The streams already in an appended file.
    const std::vector<LogStream>& streams() const { return m_streams; }
    // A new stream; its id.
    std::uint32_t addStream(const std::string& label, const std::string& data_type,
                            bool little_endian);
    void addRecord(std::uint32_t stream, std::uint64_t arrival_ns, const unsigned char* cdr,
                   std::size_t size);
    // Pushes what is buffered to the file; false when writing failed.
    bool flush();
    bool close();

private:
    void writeChunk(std::uint8_t kind, const std::vector<unsigned char>& head,
                    const unsigned char* tail, std::size_t tail_size);

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    std::vector<LogStream> m_streams;
};

class RecordLogReader {
public:
    ~RecordLogReader();
    bool open(const std::string& path, std::string& problem);
    const std::vector<LogStream>& streams() const { return m_streams; }
    // The next record (stream declarations are taken in passing); false at
    // the end, or where the file is cut short or damaged (see stopped()).
    bool next(LogRecord& record);
    // Why reading stopped before the end of the file; "" at a clean end.
    const std::string& stopped() const { return m_stopped; }
    // Where the last whole chunk ends.
    std::uint64_t wholeBytes() const { return m_whole; }

private:
    std::FILE* m_file = nullptr;
    std::vector<LogStream> m_streams;
    std::string m_stopped;
    std::uint64_t m_whole = 0;
};

std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);

} // namespace rtctl
