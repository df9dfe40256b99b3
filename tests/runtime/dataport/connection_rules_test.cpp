#include <rtm/ConnectionRules.h>

#include <gtest/gtest.h>

using namespace RTC::dataport;

namespace {
const char* const kImage = "IDL:RTC/CameraImage:1.0";
}

TEST(ConnectorPolicy, DataTypeNamesCompareWithoutPrefixAndVersion)
{
    EXPECT_TRUE(sameDataType("IDL:RTC/CameraImage:1.0", "RTC/CameraImage"));
    EXPECT_TRUE(sameDataType(" IDL:RTC/CameraImage:1.0 ", "IDL:RTC/CameraImage:1.0"));
    EXPECT_FALSE(sameDataType("IDL:RTC/CameraImage:1.0", "IDL:RTC/MultiCameraImages:1.0"));
    EXPECT_TRUE(sameDataType("CameraImage", "IDL:RTC/CameraImage:1.0"));
    EXPECT_FALSE(sameDataType("MultiCameraImages", "IDL:RTC/CameraImage:1.0"));
    EXPECT_FALSE(sameDataType("IDL:Other/CameraImage:1.0", "IDL:RTC/CameraImage:1.0"));
}

TEST(ConnectorPolicy, RefusesWhatThePortCannotServe)
{
    struct Case {
        PropertyMap properties;
        bool accepted;
        const char* mentions;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{{"dataport.interface_type", "corba_cdr"},
          {"dataport.dataflow_type", "Push"},
          {"dataport.subscription_type", "flush"},
          {"dataport.data_type", "RTC/CameraImage"},
          {"dataport.serializer.cdr.endian", "little,big"}},
         true,
         ""},
        {{{"dataport.data_type", "IDL:RTC/MultiCameraImages:1.0"}}, false, "MultiCameraImages"},
        {{{"dataport.interface_type", "shared_memory"}}, true, ""},
        {{{"dataport.interface_type", "direct"}}, false, "direct"},
        {{{"dataport.dataflow_type", "pull"}}, false, "pull"},
        {{{"dataport.serializer.cdr.endian", "middle"}}, false, "middle"},
    };
    for (const Case& c : cases) {
        std::string refusal = connectionRefusal(c.properties, kImage);
        EXPECT_EQ(c.accepted, refusal.empty()) << refusal;
        EXPECT_NE(std::string::npos, refusal.find(c.mentions)) << refusal;
    }
}

TEST(ConnectorPolicy, ByteOrderIsTheFirstKnownEntry)
{
    struct Case {
        const char* offer;
        bool known;
        ByteOrder order;
    };
    const Case cases[] = {
        {"", true, ByteOrder::Little},        {"little,big", true, ByteOrder::Little},
        {"big,little", true, ByteOrder::Big}, {" BIG ", true, ByteOrder::Big},
        {"pdp, big", true, ByteOrder::Big},   {"pdp", false, ByteOrder::Little},
    };
    for (const Case& c : cases) {
        ByteOrder order = ByteOrder::Little;
        EXPECT_EQ(c.known, chooseByteOrder(c.offer, order)) << c.offer;
        if (c.known) {
            EXPECT_EQ(c.order, order) << c.offer;
        }
    }
}
