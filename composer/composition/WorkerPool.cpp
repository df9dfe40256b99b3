#include "WorkerPool.h"

namespace skyplan {

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { workLoop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::takeItems() {
  for (int item = nextItem_.fetch_add(1); item < count_; item = nextItem_.fetch_add(1)) {
    task_(context_, item);
  }
}

void WorkerPool::workLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    takeItems();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busyWorkers_ == 0) finished_.notify_one();
    }
  }
}

void WorkerPool::run(int count, Task task, void* context) {
  if (workers_.empty() || count <= 1) {
    for (int item = 0; item < count; ++item) task(context, item);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = task;
    context_ = context;
    count_ = count;
    nextItem_.store(0);
    busyWorkers_ = int(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  takeItems();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return busyWorkers_ == 0; });
}

}  // namespace skyplan
