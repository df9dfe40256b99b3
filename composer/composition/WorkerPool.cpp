#include "WorkerPool.h"

#include <chrono>

#include <pthread.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skyplan {

namespace {

constexpr auto kSpinTime = std::chrono::microseconds(20);

void relax()
{
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

WorkerPool::WorkerPool(int threads)
    : shares_(std::size_t(threads < 1 ? 1 : threads))
{
    for (int i = 1; i < threads; ++i) {
        workers_.emplace_back([this, i] { workLoop(i); });
        clockid_t clock;
        if (pthread_getcpuclockid(workers_.back().native_handle(), &clock) == 0)
            workerClocks_.push_back(clock);
    }
}

double WorkerPool::workerCpuSeconds() const
{
    double seconds = 0;
    for (clockid_t clock : workerClocks_) {
        timespec t{};
        if (clock_gettime(clock, &t) == 0)
            seconds += double(t.tv_sec) + t.tv_nsec * 1e-9;
    }
    return seconds;
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void WorkerPool::takeItems(int participant)
{
    const int n = int(shares_.size());
    for (int k = 0; k < n; ++k) {
        Share& share = shares_[std::size_t((participant + k) % n)];
        // A cheap look first, so finished shares are not hammered with increments.
        if (share.next.load(std::memory_order_relaxed) >= share.end)
            continue;
        for (int item = share.next.fetch_add(1); item < share.end; item = share.next.fetch_add(1)) {
            task_(context_, item);
        }
    }
}

// True when a batch newer than seen has started, false when stopping.
bool WorkerPool::waitForBatch(std::uint64_t seen)
{
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    while (generationOf(batch_.load()) == seen && !stopping_.load()) {
        for (int i = 0; i < 64; ++i)
            relax();
        if (!resting_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
            continue;
        // Registered as sleeper before the last look at the generation: run()
        // then either sees the sleeper and notifies, or this look sees the batch.
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] { return generationOf(batch_.load()) != seen || stopping_.load(); });
        sleepers_.fetch_sub(1);
    }
    return !stopping_.load();
}

// Counts this worker in while the batch of that generation is still open.
bool WorkerPool::joinBatch(std::uint64_t generation)
{
    std::uint64_t batch = batch_.load();
    while (generationOf(batch) == generation && !(batch & kClosed)) {
        if (batch_.compare_exchange_weak(batch, batch + 1))
            return true;
    }
    return false;
}

void WorkerPool::workLoop(int participant)
{
    std::uint64_t seen = 0;
    while (waitForBatch(seen)) {
        seen = generationOf(batch_.load());
        if (!joinBatch(seen))
            continue; // came too late: the caller did its items
        takeItems(participant);
        batch_.fetch_sub(1);
    }
}

void WorkerPool::run(int count, Task task, void* context)
{
    if (workers_.empty() || count <= 1) {
        for (int item = 0; item < count; ++item)
            task(context, item);
        return;
    }
    task_ = task;
    context_ = context;
    const int n = int(shares_.size());
    for (int t = 0; t < n; ++t) {
        shares_[std::size_t(t)].end = int(std::int64_t(t + 1) * count / n);
        shares_[std::size_t(t)].next.store(int(std::int64_t(t) * count / n),
                                           std::memory_order_relaxed);
    }
    resting_.store(false, std::memory_order_relaxed);
    // Opens the next generation with nobody joined; the shares and the task
    // are published with it.
    batch_.store((generationOf(batch_.load()) + 1) << 32);
    if (sleepers_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
    takeItems(0);
    // Every item is taken; only the workers that joined may still be on their
    // last one, and items are short.
    batch_.fetch_or(kClosed);
    while ((batch_.load() & kJoinedMask) != 0)
        relax();
}

void WorkerPool::rest()
{
    resting_.store(true, std::memory_order_relaxed);
}

} // namespace skyplan
