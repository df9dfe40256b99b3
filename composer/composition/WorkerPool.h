// A fixed set of threads that work through numbered items together with the
// calling thread. Threads are started once; running a batch allocates nothing.
// Batches of one composite follow each other within microseconds, so idle
// workers spin briefly for the next batch before they sleep; after the last
// batch of a composite rest() sends them to sleep at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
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

  // Calls task(context, item) once for every item in [0, count) and returns
  // when all calls have returned.
  void run(int count, Task task, void* context);

  // No batch follows soon: idle workers sleep instead of spinning. The next
  // run() wakes them.
  void rest();

 private:
  void workLoop();
  bool waitForBatch(std::uint64_t seen);
  void takeItems();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<int> busyWorkers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> resting_{false};

  std::atomic<int> nextItem_{0};
  int count_ = 0;
  Task task_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace skyplan
