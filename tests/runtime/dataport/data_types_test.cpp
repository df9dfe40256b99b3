// The data types of the standard IDL set on data ports: each basic type (one
// value and sequence), and a sample of the geometric and device records,
// travels from an OutPort to an InPort of this process through the ORB
// unchanged, with its repository id as the port's data type and the plain
// CDR layout other middleware installations read.
#include "ServingOrb.h"

#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/idl/ExtendedDataTypesSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include "dataport/ProfileProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Distinct values in every field, so a field lost or moved shows.
template <class Seq, class Value>
void fillSeq(Seq& seq, std::initializer_list<Value> values)
{
    seq.length(static_cast<CORBA::ULong>(values.size()));
    CORBA::ULong i = 0;
    for (const Value& value : values)
        seq[i++] = value;
}
void fill(RTC::TimedState& v)
{
    v.data = 3;
}
void fill(RTC::TimedShort& v)
{
    v.data = -1234;
}
void fill(RTC::TimedLong& v)
{
    v.data = -123456789;
}
void fill(RTC::TimedUShort& v)
{
    v.data = 65000;
}
void fill(RTC::TimedULong& v)
{
    v.data = 4000000000u;
}
void fill(RTC::TimedFloat& v)
{
    v.data = 1.5f;
}
void fill(RTC::TimedDouble& v)
{
    v.data = -2.25e100;
}
void fill(RTC::TimedChar& v)
{
    v.data = 'q';
}
void fill(RTC::TimedWChar& v)
{
    v.data = L'\u00e9';
}
void fill(RTC::TimedBoolean& v)
{
    v.data = true;
}
void fill(RTC::TimedOctet& v)
{
    v.data = 0xa5;
}
void fill(RTC::TimedString& v)
{
    v.data = CORBA::string_dup("hello, ports");
}
void fill(RTC::TimedWString& v)
{
    v.data = CORBA::wstring_dup(L"gr\u00fc\u00dfe");
}
void fill(RTC::TimedShortSeq& v)
{
    fillSeq(v.data, {CORBA::Short(-1), CORBA::Short(2)});
}
void fill(RTC::TimedLongSeq& v)
{
    fillSeq(v.data, {CORBA::Long(-7), CORBA::Long(1 << 30)});
}
void fill(RTC::TimedUShortSeq& v)
{
    fillSeq(v.data, {CORBA::UShort(9), CORBA::UShort(60000)});
}
void fill(RTC::TimedULongSeq& v)
{
    fillSeq(v.data, {CORBA::ULong(5), CORBA::ULong(4000000000u)});
}
void fill(RTC::TimedFloatSeq& v)
{
    fillSeq(v.data, {1.5f, -0.25f, 3e8f});
}
void fill(RTC::TimedDoubleSeq& v)
{
    fillSeq(v.data, {0.1, -1e-300});
}
void fill(RTC::TimedCharSeq& v)
{
    fillSeq(v.data, {CORBA::Char('a'), CORBA::Char('z')});
}
void fill(RTC::TimedWCharSeq& v)
{
    fillSeq(v.data, {CORBA::WChar(L'x'), CORBA::WChar(L'\u20ac')});
}
void fill(RTC::TimedBooleanSeq& v)
{
    fillSeq(v.data, {CORBA::Boolean(true), CORBA::Boolean(false), CORBA::Boolean(true)});
}
void fill(RTC::TimedOctetSeq& v)
{
    fillSeq(v.data, {CORBA::Octet(0), CORBA::Octet(255)});
}
void fill(RTC::TimedStringSeq& v)
{
    v.data.length(2);
    v.data[0] = CORBA::string_dup("one");
    v.data[1] = CORBA::string_dup("");
}
void fill(RTC::TimedWStringSeq& v)
{
    v.data.length(1);
    v.data[0] = CORBA::wstring_dup(L"\u00bfs\u00ed?");
}
void fill(RTC::TimedPose2D& v)
{
    v.data.position.x = 1.0;
    v.data.position.y = -2.0;
    v.data.heading = 0.5;
}
void fill(RTC::TimedPose3D& v)
{
    v.data.position.z = 4.0;
    v.data.orientation.y = -0.75;
}
void fill(RTC::TimedVelocity2D& v)
{
    v.data.va = 0.125;
}
void fill(RTC::TimedCovariance3D& v)
{
    v.data.aa = 9.0;
}
void fill(RTC::RangeData& v)
{
    fillSeq(v.ranges, {1.0, 2.5});
    v.geometry.elementGeometries.length(1);
    v.geometry.elementGeometries[0].size.h = 0.1;
    v.config.frequency = 40.0;
}
void fill(RTC::GPSData& v)
{
    v.latitude = 35.6;
    v.numSatellites = 7;
    v.fixType = RTC::GPS_FIX_DIFF;
}
void fill(RTC::ActArrayMultiActuatorPos& v)
{
    fillSeq(v.positions, {0.1, 0.2, 0.3});
}

// A record's plain CDR in the given byte order.
template <class T>
std::vector<unsigned char> cdrOf(const T& value, bool little_endian)
{
    RTC::MarshalledRecord record(little_endian);
    RTC::marshalRecord(value, record);
    std::vector<unsigned char> bytes(record.size());
    record.copyTo(bytes.data());
    return bytes;
}

template <class T>
class DataTypeOnPorts : public ::testing::Test { };

using AllTypes =
    ::testing::Types<RTC::TimedState, RTC::TimedShort, RTC::TimedLong, RTC::TimedUShort,
                     RTC::TimedULong, RTC::TimedFloat, RTC::TimedDouble, RTC::TimedChar,
                     RTC::TimedWChar, RTC::TimedBoolean, RTC::TimedOctet, RTC::TimedString,
                     RTC::TimedWString, RTC::TimedShortSeq, RTC::TimedLongSeq, RTC::TimedUShortSeq,
                     RTC::TimedULongSeq, RTC::TimedFloatSeq, RTC::TimedDoubleSeq, RTC::TimedCharSeq,
                     RTC::TimedWCharSeq, RTC::TimedBooleanSeq, RTC::TimedOctetSeq,
                     RTC::TimedStringSeq, RTC::TimedWStringSeq, RTC::TimedPose2D, RTC::TimedPose3D,
                     RTC::TimedVelocity2D, RTC::TimedCovariance3D, RTC::RangeData, RTC::GPSData,
                     RTC::ActArrayMultiActuatorPos>;
TYPED_TEST_SUITE(DataTypeOnPorts, AllTypes);

TYPED_TEST(DataTypeOnPorts, ArrivesUnchangedInBothByteOrders)
{
    for (const char* endian : {"little", "big"}) {
        TypeParam sent{};
        fill(sent);
        sent.tm.sec = 1700000000;
        sent.tm.nsec = 123456789;
        TypeParam received{};
        RTC::OutPort<TypeParam> out("out", sent);
        RTC::InPort<TypeParam> in("in", received);
        out.activatePort(g_poa);
        in.activatePort(g_poa);

        RTC::ConnectorProfile profile;
        profile.name = CORBA::string_dup("types");
        profile.connector_id = CORBA::string_dup("");
        profile.ports.length(2);
        profile.ports[0] = RTC::PortService::_duplicate(out.getPortRef());
        profile.ports[1] = RTC::PortService::_duplicate(in.getPortRef());
        RTC::dataport::setStringProperty(profile.properties, "dataport.serializer.cdr.endian",
                                         endian);
        ASSERT_EQ(RTC::RTC_OK, out.getPortRef()->connect(profile)) << endian;

        EXPECT_TRUE(out.write()) << endian;
        ASSERT_TRUE(in.read()) << endian;
        EXPECT_EQ(cdrOf(sent, true), cdrOf(received, true)) << endian;

        out.getPortRef()->disconnect(profile.connector_id);
        in.deactivatePort();
        out.deactivatePort();
    }
}

TYPED_TEST(DataTypeOnPorts, PortsNameTheRepositoryIdOfTheType)
{
    const std::string id = RTC::dataTypeName<TypeParam>();
    EXPECT_EQ(0u, id.find("IDL:RTC/")) << id;
    EXPECT_EQ(id.size() - 4, id.find(":1.0")) << id;
}

std::vector<unsigned char> bytes(std::initializer_list<int> values)
{
    return std::vector<unsigned char>(values.begin(), values.end());
}

// Byte layouts as a reader of other middleware decodes them: time stamp
// first, values aligned to their own size from the record's start.
TEST(DataTypeCdr, LayoutsFollowTheStandardAlignment)
{
    RTC::TimedShort short_value{};
    short_value.tm.sec = 1;
    short_value.tm.nsec = 2;
    short_value.data = -2;
    EXPECT_EQ(bytes({1, 0, 0, 0, 2, 0, 0, 0, 0xfe, 0xff}), cdrOf(short_value, true));
    EXPECT_EQ(bytes({0, 0, 0, 1, 0, 0, 0, 2, 0xff, 0xfe}), cdrOf(short_value, false));

    RTC::TimedDoubleSeq doubles{};
    fillSeq(doubles.data, {1.0});
    // Length at 8, padding to 16 for the double.
    EXPECT_EQ(bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}),
              cdrOf(doubles, true));

    RTC::TimedString text{};
    text.data = CORBA::string_dup("ab");
    EXPECT_EQ(bytes({0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0}), cdrOf(text, true));

    RTC::TimedBooleanSeq flags{};
    fillSeq(flags.data, {CORBA::Boolean(true), CORBA::Boolean(false)});
    EXPECT_EQ(bytes({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0}), cdrOf(flags, true));

    RTC::TimedPoint2D point{};
    point.data.x = 1.0;
    EXPECT_EQ(bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0}),
              cdrOf(point, true));
}

TEST(DataTypeCdr, RepositoryIdsAreThoseOfTheStandardSet)
{
    EXPECT_EQ("IDL:RTC/TimedShortSeq:1.0", RTC::dataTypeName<RTC::TimedShortSeq>());
    EXPECT_EQ("IDL:RTC/TimedWString:1.0", RTC::dataTypeName<RTC::TimedWString>());
    EXPECT_EQ("IDL:RTC/TimedPose2D:1.0", RTC::dataTypeName<RTC::TimedPose2D>());
    EXPECT_EQ("IDL:RTC/RangeData:1.0", RTC::dataTypeName<RTC::RangeData>());
    EXPECT_EQ("IDL:RTC/CameraImage:1.0", RTC::dataTypeName<RTC::CameraImage>());
}

} // namespace
