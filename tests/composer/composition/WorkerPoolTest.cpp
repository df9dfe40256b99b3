// The worker pool runs every item exactly once per batch, batch after batch,
// whether its workers spin or sleep between batches.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "WorkerPool.h"

namespace skyplan {
namespace {

TEST(WorkerPool, RunsEveryItemExactlyOnce)
{
    for (int threads : {1, 2, 5}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int count : {0, 1, 7, 100}) {
            for (int batch = 0; batch < 20; ++batch) {
                std::vector<std::atomic<int>> hits(count);
                pool.run(
                    count,
                    [](void* c, int i) { (*static_cast<std::vector<std::atomic<int>>*>(c))[i]++; },
                    &hits);
                if (batch % 3 == 0)
                    pool.rest(); // the next batch finds the workers asleep
                int wrong = 0;
                for (auto& h : hits)
                    wrong += h.load() != 1;
                EXPECT_EQ(wrong, 0) << threads << " threads, " << count << " items";
            }
        }
    }
}

// Tiny batches back to back, half of them after rest(): workers wake while
// the caller has already closed the batch, or join the next one late. No item
// may be lost or run twice, and no late worker may touch a later batch's items.
TEST(WorkerPool, LateWorkersNeitherLoseNorRepeatItems)
{
    WorkerPool pool(3);
    std::vector<std::atomic<int>> hits(3);
    for (int batch = 0; batch < 5000; ++batch) {
        for (auto& h : hits)
            h.store(0);
        pool.run(
            3, [](void* c, int i) { (*static_cast<std::vector<std::atomic<int>>*>(c))[i]++; },
            &hits);
        if (batch % 2)
            pool.rest();
        ASSERT_TRUE(hits[0] == 1 && hits[1] == 1 && hits[2] == 1) << "batch " << batch;
    }
}

} // namespace
} // namespace skyplan
