// Reads a fuzz input from the front as a sequence of small fields, so seed
// files can be written by hand. Past the end every field reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace skyplan {
namespace fuzz {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    std::uint8_t byte() { return m_next < m_size ? m_data[m_next++] : 0; }

    std::uint16_t u16()
    {
        std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }

    std::uint32_t u32()
    {
        std::uint32_t low = u16();
        return low | (std::uint32_t(u16()) << 16);
    }

    // A length byte, then up to that many characters (fewer at the end).
    std::string text()
    {
        std::size_t length = byte();
        std::string value;
        while (length-- > 0 && m_next < m_size)
            value += static_cast<char>(m_data[m_next++]);
        return value;
    }

    // What has not been read yet.
    const std::uint8_t* rest() const { return m_data + m_next; }
    std::size_t remaining() const { return m_size - m_next; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next = 0;
};

} // namespace fuzz
} // namespace skyplan
