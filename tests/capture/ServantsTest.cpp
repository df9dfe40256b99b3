// The control servants: initial values, stored ranges and fallbacks.
#include <gtest/gtest.h>

#include <functional>

#include "NM33ControlSVC_impl.h"

namespace {

struct ServantCase {
    const char* name;
    CORBA::Long initial;
    std::vector<std::pair<CORBA::Long, CORBA::Long>> setAndExpect; // in order, on one servant
};

template <typename Servant>
void checkServant(const ServantCase& c, void (Servant::*set)(CORBA::Long),
                  CORBA::Long (Servant::*get)())
{
    Servant servant;
    EXPECT_EQ((servant.*get)(), c.initial) << c.name;
    for (const auto& [value, expected] : c.setAndExpect) {
        (servant.*set)(value);
        EXPECT_EQ((servant.*get)(), expected) << c.name << " after setting " << value;
    }
}

TEST(Servants, KeepValuesInRangeAndFallBackOtherwise)
{
    checkServant<NM33ChangeModeSVC_impl>(
        {"change mode", 0, {{2, 2}, {3, 0}, {1, 1}, {-1, 0}, {2, 2}, {2147483647, 0}}},
        &NM33ChangeModeSVC_impl::SetNM33ChangeMode, &NM33ChangeModeSVC_impl::GetNM33ChangeMode);
    checkServant<NM33CaptureModeSVC_impl>(
        {"capture mode", 1, {{0, 0}, {2, 1}, {0, 0}, {-1, 1}, {0, 0}}},
        &NM33CaptureModeSVC_impl::SetNM33CaptureMode, &NM33CaptureModeSVC_impl::GetNM33CaptureMode);
    checkServant<NM33CaptureTriggerSVC_impl>({"trigger", 0, {{1, 1}, {2, 0}, {1, 1}, {-5, 0}}},
                                             &NM33CaptureTriggerSVC_impl::ReqNM33CaptureTrigger,
                                             &NM33CaptureTriggerSVC_impl::GetNM33CaptureTrigger);
    checkServant<NM33CameraResetSVC_impl>(
        {"reset", 0, {{1, 1}, {2, 0}, {1, 1}, {-2147483647 - 1, 0}}},
        &NM33CameraResetSVC_impl::ReqNM33CaptureReset,
        &NM33CameraResetSVC_impl::GetNM33CaptureReset);
}

TEST(Servants, RepositoryIdsAreTheInterfaces)
{
    NM33ChangeModeSVC_impl change;
    NM33CaptureModeSVC_impl mode;
    NM33CaptureTriggerSVC_impl trigger;
    NM33CameraResetSVC_impl reset;
    EXPECT_TRUE(change._is_a("IDL:NM33CameraControlServ/NM33ChangeMode:1.0"));
    EXPECT_TRUE(mode._is_a("IDL:NM33CameraControlServ/NM33CaptureMode:1.0"));
    EXPECT_TRUE(trigger._is_a("IDL:NM33CameraControlServ/NM33CaptureTrigger:1.0"));
    EXPECT_TRUE(reset._is_a("IDL:NM33CameraSystemContServ/NM33CameraReset:1.0"));
    EXPECT_FALSE(reset._is_a("IDL:NM33CameraControlServ/NM33CameraReset:1.0"));
}

} // namespace
