// Plain CDR of records without copying image pixels more than the transport
// needs: the writer refers to them, the reader fills them in place.
#include <rtm/DataPortRecord.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace RTC {

// ---- MarshalledRecord --------------------------------------------------------

MarshalledRecord::MarshalledRecord(bool little_endian)
    : m_littleEndian(little_endian)
    , m_small(0, true)
{
    m_small.setByteSwapFlag(little_endian);
}

void MarshalledRecord::clear()
{
    m_small.rewindPtrs();
    m_pieces.clear();
    m_smallStart = 0;
    m_size = 0;
}

void MarshalledRecord::closeSmallPiece()
{
    std::size_t end = m_small.bufSize();
    if (end > m_smallStart) {
        m_pieces.push_back(Piece{nullptr, m_smallStart, end - m_smallStart});
        m_size += end - m_smallStart;
    }
    m_smallStart = end;
}

void MarshalledRecord::putOctets(const CORBA::Octet* data, std::size_t length)
{
    if (length < kReferredOctets) {
        if (length > 0)
            m_small.put_octet_array(data, static_cast<int>(length));
        return;
    }
    closeSmallPiece();
    m_pieces.push_back(Piece{data, 0, length});
    m_size += length;
    // The small buffer stands in for the whole record when later parts are
    // aligned, so it advances by the referred length modulo 8; those filler
    // bytes are never sent.
    static const CORBA::Octet filler[8] = {};
    std::size_t skipped = length % 8;
    if (skipped > 0)
        m_small.put_octet_array(filler, static_cast<int>(skipped));
    m_smallStart = m_small.bufSize();
}

void MarshalledRecord::finish()
{
    closeSmallPiece();
}

const unsigned char* MarshalledRecord::pieceData(const Piece& piece) const
{
    if (piece.referred)
        return piece.referred;
    return static_cast<const unsigned char*>(m_small.bufPtr()) + piece.begin;
}

void MarshalledRecord::writeTo(cdrStream& out) const
{
    for (const Piece& piece : m_pieces)
        out.put_octet_array(pieceData(piece), static_cast<int>(piece.length));
}

void MarshalledRecord::copyTo(unsigned char* destination) const
{
    for (const Piece& piece : m_pieces) {
        std::memcpy(destination, pieceData(piece), piece.length);
        destination += piece.length;
    }
}

// ---- CdrSource -----------------------------------------------------------------

void CdrSource::read(void* to, std::size_t length)
{
    if (length > m_remaining)
        throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
    if (length == 0)
        return;
    fetch(static_cast<unsigned char*>(to), length);
    m_remaining -= length;
}

void CdrSource::skipRest()
{
    if (m_remaining > 0)
        skip(m_remaining);
    m_remaining = 0;
}

const unsigned char* CdrSource::lend(std::size_t length)
{
    if (length > m_remaining)
        throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
    const unsigned char* bytes = lendBytes(length);
    if (bytes)
        m_remaining -= length;
    return bytes;
}

void MemoryCdrSource::fetch(unsigned char* to, std::size_t length)
{
    std::memcpy(to, take(length), length);
}

// ---- image records -------------------------------------------------------------

namespace {

const bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Reads CDR primitives aligned from the start of the record, in the
// record's byte order.
class CdrReader {
public:
    explicit CdrReader(CdrSource& in)
        : m_in(in)
        , m_swap(in.littleEndian() != kHostLittleEndian)
    { }

    template <class T>
    T get()
    {
        align(sizeof(T));
        unsigned char bytes[sizeof(T)];
        m_in.read(bytes, sizeof(T));
        if (m_swap)
            std::reverse(bytes, bytes + sizeof(T));
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // A CDR string: its length with the terminating null, the characters,
    // the null.
    void getString(CORBA::String_member& to)
    {
        CORBA::ULong length = get<CORBA::ULong>();
        if (length == 0 || length > m_in.remaining())
            throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
        CORBA::String_var text = CORBA::string_alloc(length - 1);
        m_in.read(text.inout(), length);
        if (text[length - 1] != '\0')
            throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
        to = text._retn();
    }

    // A sequence of octets, read into the sequence's own storage, or, when
    // long and the source lends its memory, referring to the bytes there.
    template <class OctetSequence>
    void getOctets(OctetSequence& to)
    {
        CORBA::ULong length = get<CORBA::ULong>();
        if (length > m_in.remaining())
            throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
        if (length >= MarshalledRecord::kReferredOctets) {
            if (const unsigned char* lent = m_in.lend(length)) {
                to.replace(length, length, const_cast<CORBA::Octet*>(lent), false);
                return;
            }
        }
        to.length(length);
        if (length > 0)
            m_in.read(to.get_buffer(), length);
    }

    CdrSource& source() { return m_in; }

private:
    void align(std::size_t alignment)
    {
        std::size_t padding = (alignment - m_in.offset() % alignment) % alignment;
        unsigned char pad[8];
        m_in.read(pad, padding);
    }

    CdrSource& m_in;
    const bool m_swap;
};

void decodeTime(Time& tm, CdrReader& in)
{
    tm.sec = in.get<CORBA::ULong>();
    tm.nsec = in.get<CORBA::ULong>();
}

void decodeImage(CameraImage& value, CdrReader& in)
{
    decodeTime(value.tm, in);
    value.width = in.get<CORBA::UShort>();
    value.height = in.get<CORBA::UShort>();
    value.bpp = in.get<CORBA::UShort>();
    in.getString(value.format);
    value.fDiv = in.get<CORBA::Double>();
    in.getOctets(value.pixels);
}

void marshalImage(const CameraImage& value, MarshalledRecord& out)
{
    cdrStream& stream = out.stream();
    value.tm >>= stream;
    value.width >>= stream;
    value.height >>= stream;
    value.bpp >>= stream;
    stream.marshalString(value.format, 0);
    value.fDiv >>= stream;
    CORBA::ULong length = value.pixels.length();
    length >>= stream;
    out.putOctets(value.pixels.get_buffer(), length);
}

} // namespace

void marshalRecord(const CameraImage& value, MarshalledRecord& out)
{
    marshalImage(value, out);
    out.finish();
}

void marshalRecord(const MultiCameraImages& value, MarshalledRecord& out)
{
    cdrStream& stream = out.stream();
    value.tm >>= stream;
    CORBA::ULong count = value.images.length();
    count >>= stream;
    for (CORBA::ULong i = 0; i < count; ++i)
        marshalImage(value.images[i], out);
    out.finish();
}

void decodeRecord(CameraImage& value, CdrSource& in)
{
    CdrReader reader(in);
    decodeImage(value, reader);
}

void decodeRecord(MultiCameraImages& value, CdrSource& in)
{
    CdrReader reader(in);
    decodeTime(value.tm, reader);
    CORBA::ULong count = reader.get<CORBA::ULong>();
    // Every image takes more than 36 bytes: a count beyond that is a lie, and
    // must not allocate.
    if (count > in.remaining() / 36)
        throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
    value.images.length(count);
    for (CORBA::ULong i = 0; i < count; ++i)
        decodeImage(value.images[i], reader);
}

} // namespace RTC
