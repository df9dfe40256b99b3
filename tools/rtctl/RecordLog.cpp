#include "RecordLog.h"

#include <unistd.h>

#include <cstring>

namespace rtctl {

namespace {

const char kMagic[8] = {'R', 'T', 'C', 'T', 'L', 'L', 'O', 'G'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint8_t kStreamChunk = 1;
constexpr std::uint8_t kRecordChunk = 2;
constexpr std::size_t kHeaderSize = 16;

void put16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put64(std::vector<unsigned char>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
std::uint64_t get(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void putText(std::vector<unsigned char>& out, const std::string& text)
{
    const std::size_t size = text.size() > 0xffff ? 0xffff : text.size();
    put16(out, static_cast<std::uint16_t>(size));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(size));
}

bool getText(const std::vector<unsigned char>& in, std::size_t& at, std::string& text)
{
    if (at + 2 > in.size())
        return false;
    std::size_t size = get(&in[at], 2);
    at += 2;
    if (at + size > in.size())
        return false;
    text.assign(reinterpret_cast<const char*>(&in[at]), size);
    at += size;
    return true;
}

bool parseStream(const std::vector<unsigned char>& payload, LogStream& stream)
{
    if (payload.size() < 5)
        return false;
    stream.id = static_cast<std::uint32_t>(get(&payload[0], 4));
    stream.littleEndian = payload[4] != 0;
    std::size_t at = 5;
    return getText(payload, at, stream.label) && getText(payload, at, stream.dataType) &&
        at == payload.size();
}

// One chunk at the file's position: its kind and payload; false with the
// reason, leaving the position undefined, when it is not whole.
bool readChunk(std::FILE* file, std::uint8_t& kind, std::vector<unsigned char>& payload,
               std::string& problem)
{
    unsigned char head[8];
    std::size_t got = std::fread(head, 1, sizeof head, file);
    if (got == 0 && std::feof(file)) {
        problem.clear();
        return false;
    }
    if (got != sizeof head) {
        problem = "a chunk's header is cut short";
        return false;
    }
    kind = head[0];
    const std::uint64_t size = get(head + 4, 4);
    if (size > kMaxLogChunk) {
        problem = "a chunk claims " + std::to_string(size) + " bytes";
        return false;
    }
    payload.resize(size);
    unsigned char crc_bytes[4];
    if (std::fread(payload.data(), 1, size, file) != size ||
        std::fread(crc_bytes, 1, 4, file) != 4) {
        problem = "a chunk is cut short";
        return false;
    }
    std::uint32_t crc = crc32(head, sizeof head);
    crc = crc32(payload.data(), payload.size(), crc);
    if (crc != get(crc_bytes, 4)) {
        problem = "a chunk fails its CRC";
        return false;
    }
    if (kind != kStreamChunk && kind != kRecordChunk) {
        problem = "a chunk of unknown kind " + std::to_string(kind);
        return false;
    }
    return true;
}

bool readHeader(std::FILE* file, std::string& problem)
{
    unsigned char header[kHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        problem = "not an rtctl record log";
        return false;
    }
    const std::uint64_t version = get(header + 8, 4);
    if (version != kVersion) {
        problem = "an rtctl record log of version " + std::to_string(version) +
            "; this rtctl reads version 1";
        return false;
    }
    return true;
}

} // namespace

std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc)
{
    static std::uint32_t table[256];
    static const bool ready = [] {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)ready;
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

RecordLogWriter::~RecordLogWriter()
{
    close();
}

bool RecordLogWriter::open(const std::string& path, std::string& problem)
{
    std::FILE* existing = std::fopen(path.c_str(), "rb");
    std::uint64_t keep = 0;
    if (existing != nullptr) {
        std::fseek(existing, 0, SEEK_END);
        const long size = std::ftell(existing);
        std::fclose(existing);
        if (size > 0) {
            RecordLogReader reader;
            if (!reader.open(path, problem))
                return false;
            LogRecord record;
            while (reader.next(record)) { }
            keep = reader.wholeBytes();
            m_streams = reader.streams();
        }
    }
    m_file = std::fopen(path.c_str(), keep > 0 ? "r+b" : "wb");
    if (m_file == nullptr) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (keep > 0) {
        // A torn tail from a crash goes; appending starts after the last whole chunk.
        if (ftruncate(fileno(m_file), static_cast<off_t>(keep)) != 0 ||
            std::fseek(m_file, static_cast<long>(keep), SEEK_SET) != 0) {
            problem = "cannot append to " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::vector<unsigned char> header(kMagic, kMagic + sizeof kMagic);
    put32(header, kVersion);
    put32(header, 0);
    m_failed = std::fwrite(header.data(), 1, header.size(), m_file) != header.size();
    if (m_failed)
        problem = "cannot write " + path;
    return !m_failed;
}

void RecordLogWriter::writeChunk(std::uint8_t kind, const std::vector<unsigned char>& head,
                                 const unsigned char* tail, std::size_t tail_size)
{
    std::vector<unsigned char> chunk_head = {kind, 0, 0, 0};
    put32(chunk_head, static_cast<std::uint32_t>(head.size() + tail_size));
    std::uint32_t crc = crc32(chunk_head.data(), chunk_head.size());
    crc = crc32(head.data(), head.size(), crc);
    crc = crc32(tail, tail_size, crc);
    std::vector<unsigned char> crc_bytes;
    put32(crc_bytes, crc);
    bool ok = std::fwrite(chunk_head.data(), 1, chunk_head.size(), m_file) == chunk_head.size() &&
        std::fwrite(head.data(), 1, head.size(), m_file) == head.size() &&
        (tail_size == 0 || std::fwrite(tail, 1, tail_size, m_file) == tail_size) &&
        std::fwrite(crc_bytes.data(), 1, 4, m_file) == 4;
    m_failed = m_failed || !ok;
}

std::uint32_t RecordLogWriter::addStream(const std::string& label, const std::string& data_type,
                                         bool little_endian)
{
    LogStream stream;
    for (const LogStream& s : m_streams)
        stream.id = s.id >= stream.id ? s.id + 1 : stream.id;
    stream.label = label;
    stream.dataType = data_type;
    stream.littleEndian = little_endian;
    std::vector<unsigned char> payload;
    put32(payload, stream.id);
    payload.push_back(little_endian ? 1 : 0);
    putText(payload, label);
    putText(payload, data_type);
    writeChunk(kStreamChunk, payload, nullptr, 0);
    m_streams.push_back(stream);
    return stream.id;
}

void RecordLogWriter::addRecord(std::uint32_t stream, std::uint64_t arrival_ns,
                                const unsigned char* cdr, std::size_t size)
{
    std::vector<unsigned char> head;
    put32(head, stream);
    put64(head, arrival_ns);
    writeChunk(kRecordChunk, head, cdr, size);
}

bool RecordLogWriter::flush()
{
    if (m_file != nullptr && std::fflush(m_file) != 0)
        m_failed = true;
    return !m_failed;
}

bool RecordLogWriter::close()
{
    if (m_file == nullptr)
        return !m_failed;
    flush();
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

RecordLogReader::~RecordLogReader()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool RecordLogReader::open(const std::string& path, std::string& problem)
{
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!readHeader(m_file, problem)) {
        problem = path + " is " + problem;
        return false;
    }
    m_whole = kHeaderSize;
    return true;
}

bool RecordLogReader::next(LogRecord& record)
{
    std::uint8_t kind = 0;
    std::vector<unsigned char> payload;
    while (m_file != nullptr && m_stopped.empty()) {
        if (!readChunk(m_file, kind, payload, m_stopped)) {
            if (!m_stopped.empty())
                m_stopped += " at byte " + std::to_string(m_whole);
            return false;
        }
        if (kind == kStreamChunk) {
            LogStream stream;
            if (!parseStream(payload, stream)) {
                m_stopped = "a stream declaration does not read at byte " + std::to_string(m_whole);
                return false;
            }
            m_streams.push_back(stream);
            m_whole += 12 + payload.size();
            continue;
        }
        if (payload.size() < 12) {
            m_stopped = "a record chunk is too short at byte " + std::to_string(m_whole);
            return false;
        }
        record.stream = static_cast<std::uint32_t>(get(&payload[0], 4));
        record.arrivalNs = get(&payload[4], 8);
        bool known = false;
        for (const LogStream& s : m_streams)
            known = known || s.id == record.stream;
        if (!known) {
            m_stopped = "a record of undeclared stream " + std::to_string(record.stream) +
                " at byte " + std::to_string(m_whole);
            return false;
        }
        record.cdr.assign(payload.begin() + 12, payload.end());
        m_whole += 12 + payload.size();
        return true;
    }
    return false;
}

} // namespace rtctl
