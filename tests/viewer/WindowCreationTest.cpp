#include "WindowCreation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>

#include "RecordingWindowSystem.h"

namespace skyplan {
namespace {

const std::string kImage = "画像";
const std::string kComposed = "俯瞰合成画像";

WindowSettings defaultSettings()
{
    WindowSettings settings;
    settings.showMode.fill(1);
    settings.showSize.fill(0);
    settings.showSize[kComposedWindowIndex] = 2;
    return settings;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Creation {
    std::vector<std::string> lines;
    RecordingWindowSystem windows;
};

Creation create(const WindowSettings& settings)
{
    Creation result;
    std::ostringstream out;
    createWindows(settings, result.windows, out);
    result.lines = linesOf(out.str());
    return result;
}

bool mentions(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

TEST(CreateWindows, DefaultsOpenNineWindowsWithTheirLinesInOrder)
{
    const Creation c = create(defaultSettings());
    std::vector<std::string> expected{"create window sequence bigin"};
    for (char slot = 'A'; slot <= 'H'; ++slot)
        expected.push_back("create window [" + kImage + slot + "]/size:0");
    expected.push_back("create window [" + kComposed + "]/size:2");
    expected.push_back("create window sequence end");
    EXPECT_EQ(c.lines, expected);

    // Each window is opened, then sized, then placed, in table order.
    ASSERT_EQ(c.windows.calls.size(), 27u);
    EXPECT_EQ(c.windows.calls[0], "named " + kImage + "A");
    EXPECT_EQ(c.windows.calls[1], "resize " + kImage + "A 160x120");
    EXPECT_EQ(c.windows.calls[2], "move " + kImage + "A 660,50");
    EXPECT_EQ(c.windows.calls[24], "named " + kComposed);
    EXPECT_EQ(c.windows.calls[25], "resize " + kComposed + " 240x180");
    EXPECT_EQ(c.windows.calls[26], "move " + kComposed + " 620,220");
}

TEST(CreateWindows, AShowModeOtherThanOneSaysSoAndOpensNothing)
{
    for (int mode : {0, 2, -1}) {
        WindowSettings settings = defaultSettings();
        settings.showMode[1] = mode; // slot B
        const Creation c = create(settings);
        ASSERT_EQ(c.lines.size(), 11u) << mode;
        EXPECT_EQ(c.lines[2], "not create window [" + kImage + "B]") << mode;
        EXPECT_FALSE(mentions(c.windows.calls, kImage + "B")) << mode;
        EXPECT_EQ(c.windows.calls.size(), 24u) << mode;
    }
}

TEST(CreateWindows, AnUnknownShowSizeLeavesTheWindowUnmentionedAndClosed)
{
    for (int size : {4, -1, 1000}) {
        WindowSettings settings = defaultSettings();
        settings.showSize[2] = size; // slot C
        const Creation c = create(settings);
        EXPECT_EQ(c.lines.size(), 10u) << size;
        EXPECT_FALSE(mentions(c.lines, kImage + "C")) << size;
        EXPECT_FALSE(mentions(c.windows.calls, kImage + "C")) << size;
    }
}

TEST(CreateWindows, LargestWindowsSpanTheGridFrom400x50To1240x690)
{
    WindowSettings settings = defaultSettings();
    settings.showSize.fill(3);
    const Creation c = create(settings);
    // Replay the recorded calls into rectangles and take their union.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int width = 0, height = 0;
    for (const std::string& call : c.windows.calls) {
        const std::string args = call.substr(call.rfind(' ') + 1);
        if (call.rfind("resize ", 0) == 0) {
            std::sscanf(args.c_str(), "%dx%d", &width, &height);
        } else if (call.rfind("move ", 0) == 0) {
            int x = 0, y = 0;
            std::sscanf(args.c_str(), "%d,%d", &x, &y);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + width);
            bottom = std::max(bottom, y + height);
        }
    }
    EXPECT_EQ(left, 400);
    EXPECT_EQ(top, 50);
    EXPECT_EQ(right, 1240);
    EXPECT_EQ(bottom, 690);
}

} // namespace
} // namespace skyplan
