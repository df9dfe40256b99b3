// What the typed data ports need to know about a record type: its type name
// on the wire, how it is marshalled and decoded, and how a read record
// reaches the component's variable.
#ifndef RTM_DATAPORTRECORD_H
#define RTM_DATAPORTRECORD_H

#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RTC {

// A record's plain CDR from offset 0, marshalled once per write. Small parts
// sit in its own buffer; large octet sequences (image pixels) are referred to
// where they lie, so they reach the connection without being copied first.
class MarshalledRecord {
public:
    // Octet sequences from this length on are referred to, not copied.
    static constexpr std::size_t kReferredOctets = 8192;

    explicit MarshalledRecord(bool little_endian);

    bool littleEndian() const { return m_littleEndian; }
    // Starts a new record; what was referred to is forgotten.
    void clear();
    // Where the small parts of the record are marshalled.
    cdrStream& stream() { return m_small; }
    // Adds octets to the record: referred to when long, copied otherwise. The
    // referred storage must stay unchanged until the record is delivered.
    void putOctets(const CORBA::Octet* data, std::size_t length);
    // Ends the record; call once after the last part.
    void finish();

    std::size_t size() const { return m_size; }
    // The record's bytes, in order, as octets of `out`.
    void writeTo(cdrStream& out) const;
    // The record's bytes, in order, at `destination` (size() bytes).
    void copyTo(unsigned char* destination) const;

private:
    struct Piece {
        const CORBA::Octet* referred; // null: bytes of m_small from `begin`
        std::size_t begin;
        std::size_t length;
    };
    void closeSmallPiece();
    const unsigned char* pieceData(const Piece& piece) const;

    bool m_littleEndian;
    cdrMemoryStream m_small;
    std::vector<Piece> m_pieces;
    std::size_t m_smallStart = 0; // where m_small's current piece begins
    std::size_t m_size = 0;
};

// Where an InPort reads one record's plain CDR from, in order: the request
// of a put, or bytes in memory.
class CdrSource {
public:
    CdrSource(std::size_t size, bool little_endian)
        : m_size(size)
        , m_remaining(size)
        , m_littleEndian(little_endian)
    { }
    virtual ~CdrSource() = default;

    bool littleEndian() const { return m_littleEndian; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_remaining; }
    // Offset of the next byte from the start of the record.
    std::size_t offset() const { return m_size - m_remaining; }

    // Copies the next `length` bytes to `to`; throws CORBA::MARSHAL, reading
    // nothing, when the record has fewer left.
    void read(void* to, std::size_t length);
    // Passes over the bytes not read yet.
    void skipRest();
    // Where the next `length` bytes lie, moving past them, when the source
    // lends its memory for a record's large parts (a shared-memory slot);
    // null, reading nothing, when the bytes are to be read. Throws
    // CORBA::MARSHAL when the record has fewer left.
    const unsigned char* lend(std::size_t length);

protected:
    virtual void fetch(unsigned char* to, std::size_t length) = 0;
    virtual void skip(std::size_t length) = 0;
    virtual const unsigned char* lendBytes(std::size_t) { return nullptr; }

private:
    const std::size_t m_size;
    std::size_t m_remaining;
    const bool m_littleEndian;
};

// A record's plain CDR held in memory.
class MemoryCdrSource : public CdrSource {
public:
    MemoryCdrSource(const unsigned char* data, std::size_t size, bool little_endian)
        : CdrSource(size, little_endian)
        , m_next(data)
    { }

protected:
    void fetch(unsigned char* to, std::size_t length) override;
    void skip(std::size_t length) override { take(length); }
    // The next `length` bytes, moving past them.
    const unsigned char* take(std::size_t length)
    {
        const unsigned char* bytes = m_next;
        m_next += length;
        return bytes;
    }

private:
    const unsigned char* m_next;
};

// Marshals a record into `out` and finishes it. Images refer to their
// pixels; other types are marshalled by their stubs.
template <class DataType>
void marshalRecord(const DataType& value, MarshalledRecord& out)
{
    value >>= out.stream();
    out.finish();
}
void marshalRecord(const CameraImage& value, MarshalledRecord& out);
void marshalRecord(const MultiCameraImages& value, MarshalledRecord& out);

// Decodes one record from `in` into `value`, reusing its storage. Images
// read their pixels straight into their sequences. Throws CORBA::MARSHAL
// when the bytes are not a record of the type.
template <class DataType>
void decodeRecord(DataType& value, CdrSource& in)
{
    std::vector<unsigned char> bytes(in.remaining());
    if (!bytes.empty())
        in.read(bytes.data(), bytes.size());
    cdrMemoryStream stream(bytes.data(), static_cast<CORBA::ULong>(bytes.size()));
    stream.setByteSwapFlag(in.littleEndian());
    value <<= stream;
}
void decodeRecord(CameraImage& value, CdrSource& in);
void decodeRecord(MultiCameraImages& value, CdrSource& in);

// One record held by an InPort; the typed port decodes into its own subclass.
class InPortRecord {
public:
    virtual ~InPortRecord() = default;
    // Throws CORBA::MARSHAL when the bytes are not a record of the type.
    virtual void decode(CdrSource& in) = 0;
    // The bytes the record's storage holds on to (0 when not known), so that
    // the pool can let go of a record grown by one large record.
    virtual std::size_t storageBytes() const { return 0; }
    // The storage the record refers to without owning it (pixels lent by a
    // shared-memory slot), by address; forgetLent() drops those references,
    // so the record's next decode gets storage of its own.
    virtual void forEachLent(const std::function<void(const void*)>&) const { }
    virtual void forgetLent() { }
    // Marshals the record in this host's byte order (for connector listeners).
    virtual void marshalTo(cdrStream&) const { }
};

// The lent storage of a record's large parts, for the typed ports.
template <class DataType>
void forEachLentStorage(const DataType&, const std::function<void(const void*)>&)
{ }
template <class DataType>
void forgetLentStorage(DataType&)
{ }
inline void forEachLentStorage(const CameraImage& value,
                               const std::function<void(const void*)>& visit)
{
    if (!value.pixels.release() && value.pixels.maximum() > 0)
        visit(value.pixels.get_buffer());
}
inline void forgetLentStorage(CameraImage& value)
{
    if (!value.pixels.release())
        value.pixels.replace(0, 0, nullptr, true);
}
inline void forEachLentStorage(const MultiCameraImages& value,
                               const std::function<void(const void*)>& visit)
{
    for (CORBA::ULong i = 0; i < value.images.maximum(); ++i)
        forEachLentStorage(value.images.get_buffer()[i], visit);
}
inline void forgetLentStorage(MultiCameraImages& value)
{
    CameraImage* images = value.images.get_buffer();
    for (CORBA::ULong i = 0; images != nullptr && i < value.images.maximum(); ++i)
        forgetLentStorage(images[i]);
}

// The storage of a record's large parts: image pixels, kept up to their
// sequences' capacity (entries past the length included).
template <class DataType>
std::size_t recordStorageBytes(const DataType&)
{
    return 0;
}
inline std::size_t recordStorageBytes(const CameraImage& value)
{
    return value.pixels.maximum();
}
inline std::size_t recordStorageBytes(const MultiCameraImages& value)
{
    std::size_t bytes = 0;
    const CameraImage* images = value.images.get_buffer();
    for (CORBA::ULong i = 0; images != nullptr && i < value.images.maximum(); ++i)
        bytes += recordStorageBytes(images[i]);
    return bytes;
}

using RecordFactory = std::unique_ptr<InPortRecord> (*)();

// The repository id of the record type, e.g. "IDL:RTC/CameraImage:1.0".
template <class DataType>
std::string dataTypeName()
{
    CORBA::Any any;
    any <<= DataType();
    CORBA::TypeCode_var type = any.type();
    return type->id();
}

// Exchanges the storage of two sequences, owned or lent, so a large image
// moves without being copied.
template <class Sequence>
void exchangeSequences(Sequence& a, Sequence& b)
{
    CORBA::ULong a_max = a.maximum(), a_length = a.length();
    CORBA::ULong b_max = b.maximum(), b_length = b.length();
    const bool a_owns = a.release(), b_owns = b.release();
    // An owned buffer is orphaned first, so that replace() frees nothing.
    auto* a_buffer = a_owns ? a.get_buffer(true) : a.get_buffer();
    auto* b_buffer = b_owns ? b.get_buffer(true) : b.get_buffer();
    a.replace(b_max, b_length, b_buffer, b_owns);
    b.replace(a_max, a_length, a_buffer, a_owns);
}

// Gives `to` the contents of `from`; `from` is left with unspecified
// contents, to be overwritten by the next record decoded into it.
template <class DataType>
void takeRecordContents(DataType& from, DataType& to)
{
    to = from;
}

inline void takeRecordContents(CameraImage& from, CameraImage& to)
{
    to.tm = from.tm;
    to.width = from.width;
    to.height = from.height;
    to.bpp = from.bpp;
    to.format = from.format;
    to.fDiv = from.fDiv;
    exchangeSequences(from.pixels, to.pixels);
}

inline void takeRecordContents(MultiCameraImages& from, MultiCameraImages& to)
{
    to.tm = from.tm;
    exchangeSequences(from.images, to.images);
}

} // namespace RTC

#endif // RTM_DATAPORTRECORD_H
