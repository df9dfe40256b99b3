// An InPort's receive side under large records: a record above the port's
// limit is refused before anything is made for it, and the pool lets go of
// storage a large record left behind.
#include "dataport/RecordBuffer.h"

#include <rtm/DataPortRecord.h>

#include "OrbEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace RTC::dataport;

namespace {

int recordsMade = 0;

struct ImageRecord : RTC::InPortRecord {
    RTC::CameraImage value;
    void decode(RTC::CdrSource& in) override { RTC::decodeRecord(value, in); }
    std::size_t storageBytes() const override { return RTC::recordStorageBytes(value); }
};

std::unique_ptr<RTC::InPortRecord> makeImageRecord()
{
    ++recordsMade;
    return std::unique_ptr<RTC::InPortRecord>(new ImageRecord);
}

std::vector<unsigned char> imageCdr(unsigned short width, unsigned short height)
{
    RTC::CameraImage image;
    image.width = width;
    image.height = height;
    image.format = "";
    image.pixels.length(width * height * 3u);
    RTC::MarshalledRecord out(true);
    RTC::marshalRecord(image, out);
    std::vector<unsigned char> bytes(out.size());
    out.copyTo(bytes.data());
    return bytes;
}

OpenRTM::PortStatus receive(RecordBuffer& buffer, const std::vector<unsigned char>& cdr)
{
    return buffer.receive(cdr.data(), cdr.size(), ByteOrder::Little);
}

// What InPort::read does: the record's storage goes to the component's
// variable, the variable's to the record, and the record back to the pool.
std::size_t readInto(RecordBuffer& buffer, RTC::CameraImage& variable)
{
    std::unique_ptr<RTC::InPortRecord> record = buffer.takeOldest();
    EXPECT_TRUE(record);
    if (!record)
        return 0;
    const std::size_t decodedInto = record->storageBytes();
    RTC::takeRecordContents(static_cast<ImageRecord&>(*record).value, variable);
    buffer.recycle(std::move(record));
    return decodedInto;
}

TEST(RecordLimits, ARecordAboveTheLimitIsRefusedBeforeAnythingIsMade)
{
    RecordBuffer buffer("in", makeImageRecord, 8);
    EXPECT_EQ(buffer.maxRecordSize(), omniORB::giopMaxMsgSize());
    const std::vector<unsigned char> small = imageCdr(10, 10);
    buffer.setMaxRecordSize(small.size());
    recordsMade = 0;
    EXPECT_EQ(receive(buffer, imageCdr(11, 10)), OpenRTM::PORT_ERROR);
    EXPECT_EQ(recordsMade, 0);
    EXPECT_EQ(buffer.waiting(), 0u);
    EXPECT_EQ(receive(buffer, small), OpenRTM::PORT_OK); // the limit itself is taken
    EXPECT_EQ(buffer.waiting(), 1u);
}

TEST(RecordLimits, StorageOfALargeRecordIsLetGoOnceItHasBeenRead)
{
    RecordBuffer buffer("in", makeImageRecord, 8);
    buffer.setMaxRecordSize(64u << 20); // this test's ORB keeps the 2 MB default
    const std::vector<unsigned char> large = imageCdr(2000, 1000); // 6 MB
    const std::vector<unsigned char> usual = imageCdr(320, 240);
    const std::size_t bound = 2 * usual.size() + RecordBuffer::kPoolSlack;
    RTC::CameraImage variable;

    ASSERT_EQ(receive(buffer, large), OpenRTM::PORT_OK);
    readInto(buffer, variable);
    EXPECT_EQ(variable.pixels.length(), 6000000u); // the component holds it while it is the latest
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(receive(buffer, usual), OpenRTM::PORT_OK);
        EXPECT_LE(readInto(buffer, variable), bound) << "record " << i;
    }
    EXPECT_LE(variable.pixels.maximum(), bound);

    // Large records overwritten in the ring, never read, leave no large spares either.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(receive(buffer, large), OpenRTM::PORT_OK);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(receive(buffer, usual), OpenRTM::PORT_OK);
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(readInto(buffer, variable), bound) << "record " << i;
}

} // namespace
