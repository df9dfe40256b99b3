// The distinct cache lines a traced composite records, and that tracing
// leaves the composite as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "FrameSet.h"
#include "LineTrace.h"

namespace skyplan {
namespace {

TEST(LineTrace, CountsEachLineOnceWhateverTheTouchesSpan)
{
    alignas(64) static std::uint8_t buffer[256];
    struct Case {
        std::size_t offset, bytes;
        std::size_t lines;
    } cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 64, 1}, {60, 8, 2}, {63, 130, 4}, {0, 256, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " bytes " + std::to_string(c.bytes));
        LineTrace trace;
        trace.touch(TracedData::Frames, buffer + c.offset, c.bytes);
        trace.touch(TracedData::Frames, buffer + c.offset, c.bytes);
        EXPECT_EQ(trace.lines(TracedData::Frames), c.lines);
        EXPECT_EQ(trace.lines(TracedData::Tables), 0u);
        EXPECT_EQ(trace.lines(), c.lines);
    }
}

TEST(LineTrace, TracedCompositeIsTheSameAndCoversItsOutput)
{
    test::FrameSet set;
    set.randomise(7);
    // Patches of an empty colour, so that some pixels take a later slot.
    for (int y = 40; y < 120; ++y)
        for (int x = 100; x < 200; ++x)
            set.pixel(1, x, y)[0] = set.pixel(1, x, y)[1] = set.pixel(1, x, y)[2] = 0;
    const CompositionSettings settings = defaultCompositionSettings();
    FastComposition fast(1);
    auto expected = test::composite();
    auto traced = test::composite();
    std::string error;
    ASSERT_TRUE(fast.compose(set.frames(), settings, expected.data(), &error)) << error;
    LineTrace trace;
    ASSERT_TRUE(fast.composeTraced(set.frames(), settings, traced.data(), trace, &error)) << error;
    EXPECT_EQ(traced, expected);

    // Every output byte is written once: its lines, give or take the ends.
    const std::size_t outputLines = kCompositeBytes / kTracedLineBytes;
    EXPECT_GE(trace.lines(TracedData::Output), outputLines);
    EXPECT_LE(trace.lines(TracedData::Output), outputLines + 2);
    for (TracedData kind : {TracedData::Tables, TracedData::Frames, TracedData::Scratch})
        EXPECT_GT(trace.lines(kind), 0u) << int(kind);
    // No more frame lines than the eight frames have.
    const std::size_t frameLines =
        std::size_t(kSlotCount) * (std::size_t(kFrameWidth) * kFrameHeight * 3 / 64 + 2);
    EXPECT_LE(trace.lines(TracedData::Frames), frameLines);

    // The same composite again touches the same lines.
    const std::size_t once = trace.lines();
    ASSERT_TRUE(fast.composeTraced(set.frames(), settings, traced.data(), trace, &error)) << error;
    EXPECT_EQ(trace.lines(), once);
}

TEST(LineTrace, RefusedOnSeveralThreadsWithoutWriting)
{
    test::FrameSet set;
    FastComposition fast(2);
    auto out = test::composite();
    LineTrace trace;
    std::string error;
    EXPECT_FALSE(
        fast.composeTraced(set.frames(), defaultCompositionSettings(), out.data(), trace, &error));
    EXPECT_EQ(error, "a traced composite runs on one thread");
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5a), std::ptrdiff_t(out.size()));
    EXPECT_EQ(trace.lines(), 0u);
}

} // namespace
} // namespace skyplan
