// The image records' own CDR paths against the stubs' marshalling: the same
// bytes on the wire, the same record read back, and nothing read past the
// end of a record that lies about its lengths.
#include <rtm/DataPortRecord.h>

#include "ImageChecks.h"
#include "OrbEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

template <class T>
std::vector<unsigned char> stubBytes(const T& value, bool little_endian)
{
    cdrMemoryStream out(0, true);
    out.setByteSwapFlag(little_endian);
    value >>= out;
    const unsigned char* begin = static_cast<const unsigned char*>(out.bufPtr());
    return std::vector<unsigned char>(begin, begin + out.bufSize());
}

template <class T>
std::vector<unsigned char> ownBytes(const T& value, bool little_endian)
{
    RTC::MarshalledRecord record(little_endian);
    RTC::marshalRecord(value, record);
    std::vector<unsigned char> bytes(record.size());
    record.copyTo(bytes.data());
    return bytes;
}

// `pixel_count` octets, so lengths around the referring threshold and not a
// multiple of 8 can be chosen.
RTC::CameraImage image(CORBA::ULong pixel_count, const char* format, unsigned char seed)
{
    RTC::CameraImage img;
    img.tm.sec = 1700000000u + seed;
    img.tm.nsec = 123456789u;
    img.width = static_cast<CORBA::UShort>(pixel_count / 3);
    img.height = 1;
    img.bpp = 24;
    img.format = format;
    img.fDiv = 0.5 + seed;
    img.pixels.length(pixel_count);
    for (CORBA::ULong i = 0; i < pixel_count; ++i)
        img.pixels[i] = static_cast<CORBA::Octet>(i * 7u + seed);
    return img;
}

const CORBA::ULong kReferred = RTC::MarshalledRecord::kReferredOctets;

struct ImageCase {
    const char* what;
    CORBA::ULong pixels;
    const char* format;
};
// Formats of different lengths move the double and the pixels to every
// alignment; pixel counts sit on both sides of the referring threshold.
const ImageCase kImages[] = {
    {"no pixels", 0, ""},
    {"few pixels, copied", 7, "bgr"},
    {"just below the threshold", kReferred - 1, "a"},
    {"at the threshold, referred", kReferred, ""},
    {"referred, length odd", kReferred * 3 + 5, "abcdefg"},
    {"referred, length 4 past a multiple of 8", kReferred * 2 + 4, "xy"},
};

RTC::MultiCameraImages mixedRecord()
{
    RTC::MultiCameraImages record;
    record.tm.sec = 5;
    record.tm.nsec = 6;
    record.images.length(sizeof(kImages) / sizeof(kImages[0]) * 2);
    CORBA::ULong slot = 0;
    // Each case after each other one, so every piece follows every alignment.
    for (CORBA::ULong round = 0; round < 2; ++round) {
        for (const ImageCase& c : kImages) {
            record.images[slot] =
                image(c.pixels + round, c.format, static_cast<unsigned char>(slot));
            ++slot;
        }
    }
    return record;
}

} // namespace

TEST(RecordCdr, ImagesMarshalToTheStubsBytesInBothByteOrders)
{
    for (bool little : {true, false}) {
        for (const ImageCase& c : kImages) {
            RTC::CameraImage value = image(c.pixels, c.format, 3);
            std::vector<unsigned char> expected = stubBytes(value, little),
                                       got = ownBytes(value, little);
            EXPECT_EQ(expected.size(), got.size()) << c.what << " little " << little;
            EXPECT_TRUE(expected == got) << c.what << " little " << little;
        }
        RTC::MultiCameraImages record = mixedRecord();
        EXPECT_TRUE(stubBytes(record, little) == ownBytes(record, little))
            << "multi, little " << little;
    }
}

TEST(RecordCdr, PiecesWrittenToAStreamAreTheRecordAsOctets)
{
    RTC::MultiCameraImages record = mixedRecord();
    RTC::MarshalledRecord marshalled(true);
    RTC::marshalRecord(record, marshalled);
    cdrMemoryStream out(0, true);
    marshalled.writeTo(out);
    const unsigned char* begin = static_cast<const unsigned char*>(out.bufPtr());
    EXPECT_TRUE(stubBytes(record, true) ==
                std::vector<unsigned char>(begin, begin + out.bufSize()));

    // Marshalling again after clear gives the new record only (its padding
    // may hold old bytes, so it is compared decoded).
    RTC::CameraImage single = image(kReferred + 1, "q", 9);
    marshalled.clear();
    RTC::marshalRecord(single, marshalled);
    ASSERT_EQ(stubBytes(single, true).size(), marshalled.size());
    std::vector<unsigned char> again(marshalled.size());
    marshalled.copyTo(again.data());
    RTC::CameraImage got;
    RTC::MemoryCdrSource in(again.data(), again.size(), true);
    RTC::decodeRecord(got, in);
    expectSameImage(single, got);
}

TEST(RecordCdr, DecodesTheStubsBytesIntoReusedStorage)
{
    for (bool little : {true, false}) {
        RTC::MultiCameraImages sent = mixedRecord();
        std::vector<unsigned char> bytes = stubBytes(sent, little);
        RTC::MultiCameraImages got;
        RTC::MemoryCdrSource in(bytes.data(), bytes.size(), little);
        RTC::decodeRecord(got, in);
        EXPECT_EQ(0u, in.remaining());
        EXPECT_EQ(sent.tm.sec, got.tm.sec);
        EXPECT_EQ(sent.tm.nsec, got.tm.nsec);
        ASSERT_EQ(sent.images.length(), got.images.length());
        for (CORBA::ULong i = 0; i < sent.images.length(); ++i)
            expectSameImage(sent.images[i], got.images[i]);

        // A second record of the same sizes lands in the same pixel storage.
        const CORBA::Octet* storage = got.images[4].pixels.get_buffer();
        RTC::MemoryCdrSource again(bytes.data(), bytes.size(), little);
        RTC::decodeRecord(got, again);
        EXPECT_EQ(storage, got.images[4].pixels.get_buffer());
    }
}

TEST(RecordCdr, RefusesRecordsThatLieAndReadsNothingPastTheirEnd)
{
    RTC::CameraImage good = image(6, "bgr", 1);
    std::vector<unsigned char> bytes = stubBytes(good, true);
    // Offsets in this record: format length at 16, its text at 20..23, the
    // pixel count at 32.
    auto with = [&](std::size_t at, std::vector<unsigned char> patch) {
        std::vector<unsigned char> changed = bytes;
        std::copy(patch.begin(), patch.end(), changed.begin() + static_cast<long>(at));
        return changed;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"string of length 0", with(16, {0, 0, 0, 0})},
        {"string without its null", with(23, {'x'})},
        {"string longer than the record", with(16, {0xff, 0xff, 0, 0})},
        {"pixel count past the end", with(32, {7, 0, 0, 0})},
        {"pixel count huge", with(32, {0xff, 0xff, 0xff, 0x7f})},
    };
    for (const Case& c : cases) {
        RTC::CameraImage got;
        RTC::MemoryCdrSource in(c.bytes.data(), c.bytes.size(), true);
        EXPECT_THROW(RTC::decodeRecord(got, in), CORBA::MARSHAL) << c.what;
    }

    // Every cut of a many-image record is refused.
    std::vector<unsigned char> multi = stubBytes(mixedRecord(), false);
    for (std::size_t cut = 0; cut < multi.size(); cut += (cut < 200 ? 1 : 997)) {
        std::vector<unsigned char> prefix(multi.begin(), multi.begin() + static_cast<long>(cut));
        RTC::MultiCameraImages got;
        RTC::MemoryCdrSource in(prefix.data(), prefix.size(), false);
        EXPECT_THROW(RTC::decodeRecord(got, in), CORBA::MARSHAL) << "cut at " << cut;
    }

    // An image count no record of this size can hold allocates nothing.
    std::vector<unsigned char> many = {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x0f};
    RTC::MultiCameraImages got;
    RTC::MemoryCdrSource in(many.data(), many.size(), true);
    EXPECT_THROW(RTC::decodeRecord(got, in), CORBA::MARSHAL);
    EXPECT_EQ(0u, got.images.length());
}

TEST(RecordCdr, OtherTypesGoThroughTheirStubsBothWays)
{
    RTC::TimedLong sent;
    sent.tm.sec = 7;
    sent.tm.nsec = 8;
    sent.data = -123456;
    for (bool little : {true, false}) {
        std::vector<unsigned char> bytes = stubBytes(sent, little);
        EXPECT_TRUE(bytes == ownBytes(sent, little)) << "little " << little;

        RTC::TimedLong got;
        RTC::MemoryCdrSource in(bytes.data(), bytes.size(), little);
        RTC::decodeRecord(got, in);
        EXPECT_EQ(sent.data, got.data);
        EXPECT_EQ(sent.tm.nsec, got.tm.nsec);

        for (std::size_t cut : {std::size_t(0), bytes.size() - 1}) {
            RTC::MemoryCdrSource short_in(bytes.data(), cut, little);
            EXPECT_THROW(RTC::decodeRecord(got, short_in), CORBA::MARSHAL) << "cut at " << cut;
        }
    }
}
