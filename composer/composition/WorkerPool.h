// A fixed set of threads that work through numbered items together with the
// calling thread. Threads are started once; running a batch allocates nothing.
// Each thread first takes the items of its own share (the same share in every
// batch of the same size, so a thread meets the data it touched in the batch
// before still in its cache), then helps with the others' shares.
// Batches of one composite follow each other within microseconds, so idle
// workers spin briefly for the next batch before they sleep; after the last
// batch of a composite rest() sends them to sleep at once.
// The caller never waits for a worker that has not started on a batch: a
// worker joins a batch only while it is open, the caller closes it once it
// has taken every item left, then waits only for the workers that joined.
// A worker that wakes late (another thread on its CPU, a slow wake-up) so
// costs nothing but its wake-up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <ctime>
#include <vector>

namespace skyplan {

class WorkerPool {
public:
    using Task = void (*)(void* context, int item);

    // threads counts the caller too; 1 runs everything on the caller.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return int(workers_.size()) + 1; }

    // CPU time the worker threads (not the caller) have used so far, spinning
    // and waking included.
    double workerCpuSeconds() const;

    // Calls task(context, item) once for every item in [0, count) and returns
    // when all calls have returned. Thread t's share is the items
    // [t * count / threads, (t + 1) * count / threads), the caller being 0.
    void run(int count, Task task, void* context);

    // No batch follows soon: idle workers sleep instead of spinning. The next
    // run() wakes them.
    void rest();

private:
    void workLoop(int participant);
    bool waitForBatch(std::uint64_t seen);
    bool joinBatch(std::uint64_t generation);
    void takeItems(int participant);

    // The batch word: generation in the high 32 bits, the closed flag, and the
    // number of workers working on the batch in the low bits.
    static constexpr std::uint64_t kClosed = 1ull << 31;
    static constexpr std::uint64_t kJoinedMask = kClosed - 1;
    static std::uint64_t generationOf(std::uint64_t batch) { return batch >> 32; }

    // Items of one participant's share not yet taken; a line each, as every
    // participant counts its own.
    struct alignas(64) Share {
        std::atomic<int> next{0};
        int end = 0;
    };
    std::vector<Share> shares_;

    std::vector<std::thread> workers_;
    std::vector<clockid_t> workerClocks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<std::uint64_t> batch_{kClosed};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> resting_{false};

    Task task_ = nullptr;
    void* context_ = nullptr;
};

} // namespace skyplan
