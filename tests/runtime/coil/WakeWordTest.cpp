#include "coil/WakeWord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono;
using RTC::WakeWord;

TEST(WakeWord, TimedWaitEndsAtItsDeadlineOrAtOnceWhenAlreadyChanged)
{
    WakeWord word;
    const auto start = steady_clock::now();
    EXPECT_TRUE(word.waitUntil(word.current(), start + milliseconds(20)));
    EXPECT_GE(steady_clock::now() - start, milliseconds(20));

    // A change between reading the word and sleeping ends the wait at once.
    const std::uint32_t seen = word.current();
    word.wakeAll();
    EXPECT_FALSE(word.waitUntil(seen, steady_clock::now() + seconds(30)));
    // A deadline already past does not sleep.
    EXPECT_TRUE(word.waitUntil(word.current(), steady_clock::now() - milliseconds(1)));
}

TEST(WakeWord, AWakeFromAnotherThreadEndsTimedAndUntimedWaits)
{
    for (bool timed : {true, false}) {
        WakeWord word;
        const std::uint32_t seen = word.current();
        std::thread waker([&] {
            std::this_thread::sleep_for(milliseconds(20));
            word.wakeAll();
        });
        const auto start = steady_clock::now();
        // Early returns are allowed: wait until the word has changed.
        while (word.current() == seen) {
            if (timed)
                EXPECT_FALSE(word.waitUntil(seen, start + seconds(30)));
            else
                word.wait(seen);
        }
        EXPECT_LT(steady_clock::now() - start, seconds(20)) << (timed ? "timed" : "untimed");
        waker.join();
    }
}
