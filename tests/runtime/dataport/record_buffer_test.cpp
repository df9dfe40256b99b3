#include "dataport/RecordBuffer.h"

#include <rtm/DataPortRecord.h>

#include "ImageChecks.h"
#include "OrbEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace RTC::dataport;

namespace {

template <class T>
struct TypedRecord : RTC::InPortRecord {
    T value;
    void decode(RTC::CdrSource& in) override { RTC::decodeRecord(value, in); }
};

template <class T>
std::unique_ptr<RTC::InPortRecord> makeRecord()
{
    return std::unique_ptr<RTC::InPortRecord>(new TypedRecord<T>);
}

template <class T>
std::vector<unsigned char> cdrOf(const T& value, ByteOrder order)
{
    cdrMemoryStream out(0, true);
    out.setByteSwapFlag(order == ByteOrder::Little);
    value >>= out;
    const unsigned char* begin = static_cast<const unsigned char*>(out.bufPtr());
    return std::vector<unsigned char>(begin, begin + out.bufSize());
}

template <class T>
T take(RecordBuffer& buffer)
{
    std::unique_ptr<RTC::InPortRecord> record = buffer.takeOldest();
    EXPECT_TRUE(record);
    return record ? static_cast<TypedRecord<T>&>(*record).value : T();
}

RTC::CameraImage image(unsigned short width, unsigned short height, unsigned char seed)
{
    RTC::CameraImage img;
    img.tm.sec = 1700000000u + seed;
    img.tm.nsec = 999999999u;
    img.width = width;
    img.height = height;
    img.bpp = 24;
    img.format = "bgr";
    img.fDiv = 0.25;
    img.pixels.length(width * height * 3u);
    for (CORBA::ULong i = 0; i < img.pixels.length(); ++i)
        img.pixels[i] = static_cast<CORBA::Octet>(i * 31u + seed);
    return img;
}

RTC::TimedLong timedLong(CORBA::Long data)
{
    RTC::TimedLong value;
    value.tm.sec = 0;
    value.tm.nsec = 0;
    value.data = data;
    return value;
}

} // namespace

TEST(RecordBuffer, DecodesRecordsOfEitherByteOrderBitExact)
{
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        RTC::MultiCameraImages sent;
        sent.tm.sec = 12;
        sent.tm.nsec = 34;
        sent.images.length(8);
        for (CORBA::ULong slot = 0; slot < 8; ++slot)
            sent.images[slot] = slot == 3 ? image(0, 0, 0) : image(5 + slot, 3, slot);

        RecordBuffer buffer("in", &makeRecord<RTC::MultiCameraImages>, 8);
        std::vector<unsigned char> bytes = cdrOf(sent, order);
        ASSERT_EQ(OpenRTM::PORT_OK, buffer.receive(bytes.data(), bytes.size(), order));
        EXPECT_TRUE(buffer.isNew());

        RTC::MultiCameraImages got = take<RTC::MultiCameraImages>(buffer);
        EXPECT_FALSE(buffer.isNew());
        EXPECT_EQ(12u, got.tm.sec);
        ASSERT_EQ(8u, got.images.length());
        for (CORBA::ULong slot = 0; slot < 8; ++slot)
            expectSameImage(sent.images[slot], got.images[slot]);
    }
}

TEST(RecordBuffer, FullBufferOverwritesTheOldestAndEmptyGivesNothing)
{
    RecordBuffer buffer("in", &makeRecord<RTC::TimedLong>, 8);
    EXPECT_EQ(nullptr, buffer.takeOldest());
    for (CORBA::Long i = 0; i < 11; ++i) {
        std::vector<unsigned char> bytes = cdrOf(timedLong(i), ByteOrder::Little);
        ASSERT_EQ(OpenRTM::PORT_OK, buffer.receive(bytes.data(), bytes.size(), ByteOrder::Little));
    }
    EXPECT_EQ(8u, buffer.waiting());
    for (CORBA::Long expected = 3; expected < 11; ++expected) {
        std::unique_ptr<RTC::InPortRecord> record = buffer.takeOldest();
        ASSERT_TRUE(record);
        EXPECT_EQ(expected, static_cast<TypedRecord<RTC::TimedLong>&>(*record).value.data);
        buffer.recycle(std::move(record));
    }
    EXPECT_FALSE(buffer.isNew());
    EXPECT_EQ(nullptr, buffer.takeOldest());
}

TEST(RecordBuffer, RefusesBytesThatDoNotDecodeAndKeepsWhatWaits)
{
    RTC::CameraImage good = image(4, 2, 9);
    std::vector<unsigned char> bytes = cdrOf(good, ByteOrder::Little);
    std::vector<unsigned char> huge_length = bytes;
    // The pixel count sits in the last four bytes before the pixels.
    std::size_t count_at = bytes.size() - good.pixels.length() - 4;
    huge_length[count_at + 3] = 0x7f;

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        ByteOrder order;
    };
    const Case cases[] = {
        {"nothing", {}, ByteOrder::Little},
        {"cut in the pixels", std::vector<unsigned char>(bytes.begin(), bytes.end() - 5),
         ByteOrder::Little},
        {"cut in the header", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 10),
         ByteOrder::Little},
        {"pixel count past the end", huge_length, ByteOrder::Little},
        {"read in the other byte order", bytes, ByteOrder::Big},
    };

    RecordBuffer buffer("in", &makeRecord<RTC::CameraImage>, 8);
    ASSERT_EQ(OpenRTM::PORT_OK, buffer.receive(bytes.data(), bytes.size(), ByteOrder::Little));
    for (const Case& c : cases)
        EXPECT_EQ(OpenRTM::PORT_ERROR, buffer.receive(c.bytes.data(), c.bytes.size(), c.order))
            << c.what;
    EXPECT_EQ(1u, buffer.waiting());
    expectSameImage(good, take<RTC::CameraImage>(buffer));
}

TEST(RecordContents, ImagesMoveTheirPixelStorageInsteadOfCopying)
{
    RTC::CameraImage from = image(6, 4, 1);
    RTC::CameraImage expected = from;
    const CORBA::Octet* storage = from.pixels.get_buffer();
    RTC::CameraImage to = image(2, 2, 7);
    RTC::takeRecordContents(from, to);
    expectSameImage(expected, to);
    EXPECT_EQ(storage, to.pixels.get_buffer());

    RTC::MultiCameraImages many_from;
    many_from.images.length(2);
    many_from.images[1] = image(3, 3, 2);
    const CORBA::Octet* slot_storage = many_from.images[1].pixels.get_buffer();
    RTC::MultiCameraImages many_to;
    RTC::takeRecordContents(many_from, many_to);
    ASSERT_EQ(2u, many_to.images.length());
    EXPECT_EQ(slot_storage, many_to.images[1].pixels.get_buffer());

    // Lent storage (a shared-memory slot's) moves as a reference, still not
    // owned, and the variable's own storage goes back with the record.
    CORBA::Octet outside[3] = {1, 2, 3};
    RTC::CameraImage lent = image(0, 0, 0);
    lent.pixels.replace(3, 3, outside, false);
    RTC::CameraImage owner = image(2, 1, 5);
    const CORBA::Octet* owned = owner.pixels.get_buffer();
    RTC::takeRecordContents(lent, owner);
    ASSERT_EQ(3u, owner.pixels.length());
    EXPECT_EQ(outside, owner.pixels.get_buffer());
    EXPECT_FALSE(owner.pixels.release());
    EXPECT_EQ(owned, lent.pixels.get_buffer());
    EXPECT_TRUE(lent.pixels.release());
    RTC::forgetLentStorage(owner);
    EXPECT_EQ(0u, owner.pixels.length());
    EXPECT_TRUE(owner.pixels.release());
}

TEST(RecordContents, TypeNamesAreTheRepositoryIds)
{
    EXPECT_EQ("IDL:RTC/CameraImage:1.0", RTC::dataTypeName<RTC::CameraImage>());
    EXPECT_EQ("IDL:RTC/MultiCameraImages:1.0", RTC::dataTypeName<RTC::MultiCameraImages>());
    EXPECT_EQ("IDL:RTC/TimedLong:1.0", RTC::dataTypeName<RTC::TimedLong>());
}

TEST(RecordBuffer, AFirstRecordInTheOtherByteOrderIsReadInThatOrder)
{
    RTC::CameraImage sent = image(4, 2, 7);
    for (ByteOrder negotiated : {ByteOrder::Little, ByteOrder::Big}) {
        for (ByteOrder actual : {ByteOrder::Little, ByteOrder::Big}) {
            RecordBuffer buffer("in", &makeRecord<RTC::CameraImage>, 8);
            std::vector<unsigned char> bytes = cdrOf(sent, actual);
            ByteOrder order = negotiated;
            ASSERT_EQ(OpenRTM::PORT_OK,
                      buffer.receiveInEitherOrder(bytes.data(), bytes.size(), order));
            EXPECT_EQ(actual, order);
            expectSameImage(sent, take<RTC::CameraImage>(buffer));
        }
    }
}

TEST(RecordBuffer, InPortFullPoliciesAndLength)
{
    struct Case {
        FullPolicy full;
        OpenRTM::PortStatus thirdPut;
        std::vector<CORBA::Long> kept;
    };
    const Case cases[] = {
        {FullPolicy::Overwrite, OpenRTM::PORT_OK, {2, 3}},
        {FullPolicy::DoNothing, OpenRTM::BUFFER_FULL, {1, 2}},
        {FullPolicy::Block, OpenRTM::BUFFER_TIMEOUT, {1, 2}},
    };
    for (const Case& c : cases) {
        RecordBuffer buffer("in", &makeRecord<RTC::TimedLong>, 8);
        BufferPolicy policy;
        policy.length = 2;
        policy.full = c.full;
        buffer.setPolicy(policy, std::chrono::milliseconds(10));
        for (CORBA::Long i = 1; i <= 3; ++i) {
            std::vector<unsigned char> bytes = cdrOf(timedLong(i), ByteOrder::Little);
            EXPECT_EQ(i < 3 ? OpenRTM::PORT_OK : c.thirdPut,
                      buffer.receive(bytes.data(), bytes.size(), ByteOrder::Little));
        }
        std::vector<CORBA::Long> kept;
        while (buffer.isNew())
            kept.push_back(take<RTC::TimedLong>(buffer).data);
        EXPECT_EQ(c.kept, kept) << int(c.full);
    }

    // A shorter buffer keeps the newest records it already holds.
    RecordBuffer buffer("in", &makeRecord<RTC::TimedLong>, 8);
    for (CORBA::Long i = 1; i <= 5; ++i) {
        std::vector<unsigned char> bytes = cdrOf(timedLong(i), ByteOrder::Little);
        buffer.receive(bytes.data(), bytes.size(), ByteOrder::Little);
    }
    BufferPolicy one;
    one.length = 1;
    buffer.setPolicy(one, std::chrono::milliseconds(10));
    EXPECT_EQ(1u, buffer.waiting());
    EXPECT_EQ(5, take<RTC::TimedLong>(buffer).data);
}
