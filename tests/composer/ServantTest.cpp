#include "SkyplanControlSVC_impl.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct ServantCase {
    const char* name;
    std::function<void(CORBA::Long)> set;
    std::function<CORBA::Long()> get;
    CORBA::Long initial;
    CORBA::Long fallback;
};

} // namespace

TEST(ComposerServants, InitialValuesRangesAndFallbacks)
{
    SkyplanComposeModeSVC_impl composeMode;
    SkyplanCaptureModeSVC_impl captureMode;
    SkyplanCaptureTriggerSVC_impl trigger;
    SkyplanProgressSVC_impl progress;
    SkyplanResetSVC_impl reset;
    const std::vector<ServantCase> servants = {
        {"compose mode", [&](CORBA::Long v) { composeMode.SetSkyplanComposeMode(v); },
         [&] { return composeMode.GetSkyplanComposeMode(); }, 0, 0},
        {"capture mode", [&](CORBA::Long v) { captureMode.SetSkyplanCaptureMode(v); },
         [&] { return captureMode.GetSkyplanCaptureMode(); }, 1, 1},
        {"trigger", [&](CORBA::Long v) { trigger.ReqSkyplanCaptureTrigger(v); },
         [&] { return trigger.GetSkyplanCaptureTrigger(); }, 0, 0},
        {"progress", [&](CORBA::Long v) { progress.SetSkyplanProgressSts(v); },
         [&] { return progress.GetSkyplanProgressSts(); }, 0, 0},
        {"reset", [&](CORBA::Long v) { reset.ReqSkyplanReset(v); },
         [&] { return reset.GetSkyplanReset(); }, 0, 0},
    };
    for (const ServantCase& s : servants) {
        EXPECT_EQ(s.get(), s.initial) << s.name;
        for (CORBA::Long stored : {0, 1}) {
            s.set(stored);
            EXPECT_EQ(s.get(), stored) << s.name;
            // Out-of-range values replace whatever was stored before.
            for (CORBA::Long bad : {2, 7, -1, 2147483647}) {
                s.set(stored);
                s.set(bad);
                EXPECT_EQ(s.get(), s.fallback) << s.name << " set " << bad << " after " << stored;
            }
        }
    }
}

TEST(ComposerServants, ProgressChangesNothingElse)
{
    SkyplanComposeModeSVC_impl composeMode;
    SkyplanCaptureTriggerSVC_impl trigger;
    SkyplanProgressSVC_impl progress;
    progress.SetSkyplanProgressSts(1);
    EXPECT_EQ(progress.GetSkyplanProgressSts(), 1);
    EXPECT_EQ(composeMode.GetSkyplanComposeMode(), 0);
    EXPECT_EQ(trigger.GetSkyplanCaptureTrigger(), 0);
}
