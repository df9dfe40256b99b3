// The rules of a connection's policy, its OutPort buffer and its health,
// with no ORB and no waiting.
#include "dataport/ConnectionHealth.h"
#include <rtm/ConnectionPolicy.h>
#include "dataport/PushQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RTC::dataport;

TEST(ConnectionPolicy, ReadsEveryKeyWithItsDefaultsAndSideSpecificForms)
{
    PolicyReading defaults = readConnectionPolicy({}, Side::OutPort);
    EXPECT_TRUE(defaults.refusal.empty());
    EXPECT_TRUE(defaults.warnings.empty());
    EXPECT_EQ(Subscription::Flush, defaults.policy.subscription);
    EXPECT_EQ(PushPolicy::New, defaults.policy.push);
    EXPECT_EQ(8u, defaults.policy.buffer.length);
    EXPECT_EQ(FullPolicy::Overwrite, defaults.policy.buffer.full);
    EXPECT_EQ(EmptyPolicy::DoNothing, defaults.policy.buffer.empty); // OutPort: no repeats
    EXPECT_EQ(EmptyPolicy::Readback, readConnectionPolicy({}, Side::InPort).policy.buffer.empty);
    EXPECT_DOUBLE_EQ(0.1, defaults.policy.stallTimeout);
    EXPECT_DOUBLE_EQ(30.0, defaults.policy.giveUpTime);

    PropertyMap properties = {{"dataport.subscription_type", "Periodic"},
                              {"dataport.publisher.push_rate", "12.5"},
                              {"dataport.publisher.push_policy", "SKIP"},
                              {"dataport.publisher.skip_count", "2"},
                              {"dataport.buffer.length", "3"},
                              {"dataport.inport.buffer.length", "5"},
                              {"dataport.buffer.write.full_policy", "do_nothing"},
                              {"dataport.outport.buffer.read.empty_policy", "readback"},
                              {"dataport.allow_dup_connection", "YES"}};
    PolicyReading out = readConnectionPolicy(properties, Side::OutPort);
    PolicyReading in = readConnectionPolicy(properties, Side::InPort);
    ASSERT_TRUE(out.refusal.empty()) << out.refusal;
    EXPECT_EQ(Subscription::Periodic, out.policy.subscription);
    EXPECT_DOUBLE_EQ(12.5, out.policy.pushRate);
    EXPECT_EQ(PushPolicy::Skip, out.policy.push);
    EXPECT_EQ(2u, out.policy.skipCount);
    EXPECT_EQ(3u, out.policy.buffer.length);
    EXPECT_EQ(5u, in.policy.buffer.length);
    EXPECT_EQ(FullPolicy::DoNothing, in.policy.buffer.full);
    EXPECT_EQ(EmptyPolicy::Readback, out.policy.buffer.empty);
    EXPECT_TRUE(out.policy.allowDuplicates);
}

TEST(ConnectionPolicy, RefusesValuesItDoesNotUnderstandNamingKeyAndValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"dataport.subscription_type", "sometimes"},
        {"dataport.publisher.push_policy", "most"},
        {"dataport.publisher.push_rate", "0"},
        {"dataport.publisher.push_rate", "fast"},
        {"dataport.publisher.skip_count", "-1"},
        {"dataport.publisher.skip_count", "1.5"},
        {"dataport.buffer.length", "0"},
        {"dataport.buffer.length", "100000"},
        {"dataport.inport.buffer.write.full_policy", "wait"},
        {"dataport.buffer.write.timeout", "-2"},
        {"dataport.buffer.read.empty_policy", "never"},
        {"dataport.stall_timeout", "0"},
        {"dataport.give_up_time", "soon"},
    };
    for (const auto& c : cases) {
        PolicyReading reading = readConnectionPolicy({{c.first, c.second}}, Side::InPort);
        EXPECT_NE(std::string::npos, reading.refusal.find(c.first))
            << c.first << " " << reading.refusal;
        EXPECT_NE(std::string::npos, reading.refusal.find(std::string("\"") + c.second + "\""))
            << reading.refusal;
    }
}

TEST(ConnectionPolicy, WarnsOfUnknownKeysAndCapsABlockWaitAtTheStallBound)
{
    PolicyReading reading =
        readConnectionPolicy({{"dataport.buffer.colour", "blue"},
                              {"dataport.serializer.cdr.endian", "big"},
                              {"dataport.shared_memory.address", "/rtm-shm-1-2-3"},
                              {"something.else", "x"},
                              {"dataport.buffer.write.full_policy", "block"},
                              {"dataport.buffer.write.timeout", "2"},
                              {"dataport.stall_timeout", "0.25"}},
                             Side::OutPort);
    EXPECT_TRUE(reading.refusal.empty()) << reading.refusal;
    ASSERT_EQ(2u, reading.warnings.size());
    EXPECT_NE(std::string::npos, reading.warnings[0].find("dataport.buffer.colour"));
    EXPECT_NE(std::string::npos, reading.warnings[1].find("capped at 0.25 s"));
    EXPECT_DOUBLE_EQ(0.25, reading.policy.buffer.writeTimeout);

    std::vector<std::string> warnings;
    PortSettings settings = readPortSettings(
        {{"dataport.give_up_time", "5"}, {"dataport.stall_timeout", "never"}}, warnings);
    EXPECT_DOUBLE_EQ(5.0, settings.giveUpTime);
    EXPECT_DOUBLE_EQ(0.1, settings.stallTimeout);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("dataport.stall_timeout"));
}

TEST(PushQueue, EachPushPolicyTakesWhatTheMiddlewareSends)
{
    struct Case {
        PushPolicy push;
        unsigned long skip;
        std::vector<int> sent; // of records 1..6 in one wake
        std::size_t passedOver;
    };
    const Case cases[] = {
        {PushPolicy::All, 0, {1, 2, 3, 4, 5, 6}, 0},
        {PushPolicy::Fifo, 0, {1}, 0},
        {PushPolicy::Skip, 2, {1, 4}, 4},
        {PushPolicy::New, 0, {6}, 5},
    };
    BufferPolicy buffer;
    for (const Case& c : cases) {
        PushQueue<int> queue(buffer, c.push, c.skip);
        for (int i = 1; i <= 6; ++i)
            queue.offer(i);
        std::size_t passed_over = 99;
        EXPECT_EQ(c.sent, queue.take(passed_over)) << int(c.push);
        EXPECT_EQ(c.passedOver, passed_over) << int(c.push);
    }
    // Skip counts across wakes: one sent, then two passed over.
    PushQueue<int> queue(buffer, PushPolicy::Skip, 2);
    std::size_t passed_over = 0;
    std::vector<int> sent;
    for (int i = 1; i <= 7; ++i) {
        queue.offer(i);
        for (int record : queue.take(passed_over))
            sent.push_back(record);
    }
    EXPECT_EQ((std::vector<int>{1, 4, 7}), sent);
}

TEST(PushQueue, FullPolicies)
{
    for (FullPolicy full : {FullPolicy::Overwrite, FullPolicy::DoNothing, FullPolicy::Block}) {
        BufferPolicy buffer;
        buffer.length = 2;
        buffer.full = full;
        PushQueue<int> queue(buffer, PushPolicy::All, 0);
        EXPECT_EQ(PushQueue<int>::Offer::Stored, queue.offer(1));
        EXPECT_EQ(PushQueue<int>::Offer::Stored, queue.offer(2));
        auto third = queue.offer(3);
        std::size_t passed_over = 0;
        std::vector<int> kept = queue.take(passed_over);
        if (full == FullPolicy::Overwrite) {
            EXPECT_EQ(PushQueue<int>::Offer::StoredOverOldest, third);
            EXPECT_EQ((std::vector<int>{2, 3}), kept);
        } else {
            EXPECT_EQ(PushQueue<int>::Offer::Full, third);
            EXPECT_EQ((std::vector<int>{1, 2}), kept);
        }
    }
}

TEST(ConnectionHealth, StallsOnAFailureResumesOnAnAnswerAndGivesUpOnlyWithoutABreak)
{
    using Clock = ConnectionHealth::Clock;
    using Change = ConnectionHealth::Change;
    const Clock::time_point t0 = Clock::now();
    auto at = [&](double s) {
        return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };

    ConnectionHealth health(30.0);
    EXPECT_EQ(Change::None, health.answered());
    EXPECT_EQ(Change::Stalled, health.failed(at(0)));
    EXPECT_EQ(Change::None, health.failed(at(29.9)));
    EXPECT_EQ(Change::Resumed, health.answered()); // a break: the give-up time starts again
    EXPECT_EQ(Change::Stalled, health.failed(at(31)));
    EXPECT_EQ(Change::None, health.failed(at(60.9)));
    EXPECT_EQ(Change::GiveUp, health.failed(at(61)));
}
