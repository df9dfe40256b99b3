#include "DisplayResolution.h"

#include <gtest/gtest.h>

#include <sstream>

namespace skyplan {
namespace {

TEST(CheckDisplayResolution, WarnsWhenEitherSideIsShortOfTheLayout)
{
    const std::string warning = "Display resolution is not enough.\nsome Images may not display.\n";
    struct Case {
        WindowSize desktop;
        bool warns;
    };
    const Case cases[] = {
        {{1366, 768}, false}, {{1920, 1080}, false}, {{1280, 1024}, true},
        {{1365, 768}, true},  {{1366, 767}, true},   {{0, 0}, true},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        checkDisplayResolution(c.desktop, kRequiredDesktop, out);
        EXPECT_EQ(out.str(), c.warns ? warning : "") << c.desktop.width << "x" << c.desktop.height;
    }
}

} // namespace
} // namespace skyplan
