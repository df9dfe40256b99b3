#include "dataport/RingBuffer.h"

#include <gtest/gtest.h>

#include <memory>

using RTC::dataport::RingBuffer;

TEST(RingBuffer, KeepsOrderAndOverwritesTheOldestWhenFull)
{
    RingBuffer<int> ring(3);
    EXPECT_FALSE(ring.pop().has_value());
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(ring.push(i).has_value());
    EXPECT_TRUE(ring.full());

    // 4 and 5 overwrite 1 and 2, which come back to the caller.
    EXPECT_EQ(1, ring.push(4).value());
    EXPECT_EQ(2, ring.push(5).value());
    EXPECT_EQ(3u, ring.size());

    for (int expected : {3, 4, 5})
        EXPECT_EQ(expected, ring.pop().value());
    EXPECT_TRUE(ring.empty());
    EXPECT_FALSE(ring.pop().has_value());
}

TEST(RingBuffer, WrapsAroundManyTimesWithMoveOnlyItems)
{
    RingBuffer<std::unique_ptr<int>> ring(8);
    int last_popped = -1;
    for (int i = 0; i < 100; ++i) {
        ring.push(std::make_unique<int>(i));
        if (i % 3 == 0) {
            std::unique_ptr<int> oldest = std::move(ring.pop().value());
            EXPECT_GT(*oldest, last_popped);
            last_popped = *oldest;
        }
    }
    // The newest survive, in order, the last of them being the last pushed.
    std::size_t left = ring.size();
    EXPECT_EQ(7u, left);
    for (int expected = 100 - static_cast<int>(left); expected < 100; ++expected)
        EXPECT_EQ(expected, *ring.pop().value());
}

TEST(RingBuffer, LengthZeroStillHoldsOneRecord)
{
    RingBuffer<int> ring(0);
    EXPECT_EQ(1u, ring.length());
    ring.push(7);
    EXPECT_EQ(7, ring.push(8).value());
    EXPECT_EQ(8, ring.pop().value());
}
