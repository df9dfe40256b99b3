// The desktop size the viewer reads from the X display named by $DISPLAY.

#include <gtest/gtest.h>

#include <cstdlib>

#include "X11Desktop.h"
#include "XvfbServer.h"

namespace skyplan {
namespace {

TEST(QueryDesktopSize, ReadsTheScreenOfTheDisplayNamedByDISPLAY)
{
    const WindowSize sizes[] = {{1280, 1024}, {1366, 768}};
    for (const WindowSize& size : sizes) {
        test::XvfbServer server(size.width, size.height);
        ASSERT_TRUE(server.running());
        setenv("DISPLAY", server.display().c_str(), 1);
        const std::optional<WindowSize> desktop = queryDesktopSize();
        ASSERT_TRUE(desktop.has_value()) << server.display();
        EXPECT_EQ(desktop->width, size.width);
        EXPECT_EQ(desktop->height, size.height);
    }
}

TEST(QueryDesktopSize, GivesNothingWithoutAReachableDisplay)
{
    unsetenv("DISPLAY");
    EXPECT_FALSE(queryDesktopSize().has_value());
    setenv("DISPLAY", ":4242", 1); // no server there
    EXPECT_FALSE(queryDesktopSize().has_value());
}

} // namespace
} // namespace skyplan
