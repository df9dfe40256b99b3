// The vendor-library backend, against a stand-in library built beside the test.
#include <gtest/gtest.h>

#include "camerasdk/CameraSdk.h"
#include "camerasdk/VendorLibrary.h"

using skyplan::VendorLibrary;
using skyplan::VendorSymbols;

namespace {

TEST(VendorLibrary, BindsTheFiveOperationsByName)
{
    std::string error;
    auto sdk = VendorLibrary::load(FAKE_VENDOR_SDK, VendorSymbols{}, &error);
    ASSERT_TRUE(sdk) << error;
    EXPECT_EQ(sdk->open(), 1);
    EXPECT_EQ(sdk->close(), 0);
    EXPECT_EQ(sdk->nm30_get_number(), 4);
    EXPECT_STREQ(sdk->nm30_get_id(2), "NM33-VENDOR");
    EXPECT_EQ(sdk->nm30_get_id(3), nullptr);
    EXPECT_EQ(sdk->nm30_set_panorama_mode(1, 11), 0);
    EXPECT_EQ(sdk->nm30_set_panorama_mode(1, 0), 5);
}

TEST(VendorLibrary, SymbolNamesCanBeChanged)
{
    VendorSymbols symbols;
    symbols.open = "renamed_open";
    auto sdk = VendorLibrary::load(FAKE_VENDOR_SDK, symbols, nullptr);
    ASSERT_TRUE(sdk);
    EXPECT_EQ(sdk->open(), 0);
}

TEST(VendorLibrary, FailuresNameTheCause)
{
    std::string error;
    VendorSymbols symbols;
    symbols.close = "no_such_close";
    EXPECT_FALSE(VendorLibrary::load(FAKE_VENDOR_SDK, symbols, &error));
    EXPECT_EQ(error, "camera SDK library has no symbol \"no_such_close\"");
    EXPECT_FALSE(VendorLibrary::load("no-such-library.so", VendorSymbols{}, &error));
    EXPECT_EQ(error.rfind("camera SDK library \"no-such-library.so\" does not load: ", 0), 0u)
        << error;
}

TEST(VendorLibrary, ChosenOverTheRigWhenNamed)
{
    skyplan::CameraSdk sdk;
    skyplan::SdkSettings settings;
    settings.library = FAKE_VENDOR_SDK;
    settings.rigFile = "ignored-rig.txt";
    ASSERT_TRUE(sdk.load(settings, nullptr));
    EXPECT_EQ(sdk.rig(), nullptr);
    EXPECT_EQ(sdk.nm30_get_number(), 4);
}

} // namespace
