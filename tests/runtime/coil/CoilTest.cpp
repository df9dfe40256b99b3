#include <coil/Async.h>
#include <coil/Time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

TEST(TimeValue, ArithmeticKeepsMicrosecondsNormalized)
{
    struct Case {
        coil::TimeValue value;
        long sec;
        long usec;
    } cases[] = {
        {coil::TimeValue(1, 500000) - coil::TimeValue(0, 700000), 0, 800000},
        {coil::TimeValue(0, 700000) - coil::TimeValue(1, 500000), -1, 200000},
        {coil::TimeValue(0, 600000) + coil::TimeValue(0, 600000), 1, 200000},
        {coil::TimeValue(2.25), 2, 250000},
        {coil::TimeValue(-0.5), -1, 500000},
        {coil::TimeValue(3), 3, 0},
        {coil::TimeValue(0, 2500000), 2, 500000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.sec(), c.sec);
        EXPECT_EQ(c.value.usec(), c.usec);
    }
    EXPECT_DOUBLE_EQ(double(coil::TimeValue(1, 500000) - coil::TimeValue(0, 700000)), 0.8);
    EXPECT_TRUE(coil::TimeValue(0, 1) < coil::TimeValue(0, 2));
    EXPECT_GT(double(coil::gettimeofday()), 1e9);
}

struct Counter {
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
};

struct Bump {
    int by;
    void operator()(Counter* counter) const
    {
        std::lock_guard<std::mutex> lock(counter->mutex);
        counter->calls += by;
        counter->done.notify_all();
    }
};

TEST(Async, CallsTheFunctionObjectOnceWithTheObject)
{
    Counter counter;
    auto* task = coil::AsyncInvoker(&counter, Bump{2});
    task->invoke();
    task->invoke(); // a second start does nothing
    task->wait();
    EXPECT_TRUE(task->finished());
    EXPECT_EQ(counter.calls, 2);
    delete task;
}

TEST(Async, AutoDeleteTaskCleansUpAfterItself)
{
    Counter counter;
    coil::AsyncInvoker(&counter, Bump{1}, true)->invoke();
    std::unique_lock<std::mutex> lock(counter.mutex);
    counter.done.wait(lock, [&] { return counter.calls == 1; });
    EXPECT_EQ(counter.calls, 1);
}

} // namespace
