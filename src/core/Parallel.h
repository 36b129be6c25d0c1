// Parallel pieces for the steps that take seconds on a million rows: a loop
// of independent indexes spread over threads (atoms, edges, printing grids),
// and an ordered block pipeline for readers, whose blocks are worked on
// ahead of the thread that takes them in file order.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vorn {

inline size_t HardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs work(i, thread) for i = 0..count-1 on `threads` threads (thread is
// 0..threads-1, for per-thread scratch). Each index must write only its own
// output, so the result does not depend on the schedule. The first exception
// is rethrown once every thread has stopped. When no more threads can be
// started (a process or memory limit: std::system_error), the work goes on on
// those already running and the calling thread; the result is the same.
template <typename Work>
void ForEachIndex(size_t count, size_t threads, const Work& work) {
  threads = std::max<size_t>(1, std::min(threads, count));
  if (threads == 1) {
    for (size_t i = 0; i < count; ++i) work(i, size_t{0});
    return;
  }
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&](size_t thread) {
    try {
      for (size_t i = next++; i < count; i = next++) work(i, thread);
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(run, t);
  } catch (const std::system_error&) {
    // Fewer threads: the indexes are shared out as they are taken.
  } catch (const std::bad_alloc&) {
    // No memory for another thread's stack: the same.
  }
  run(0);
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// Worker threads that work on blocks 0..count-1 ahead of one thread that
// takes them in order (a reader merging parsed blocks into its table), at
// most `window` blocks past the last one taken, so that the blocks in
// flight stay few whatever the file's size. work(k) must touch only block
// k's own data; an exception it lets out is rethrown by Wait(k). With no
// worker (none asked for, or none could be started) Wait(k) does the work
// itself, so the result never depends on the threads there are. Stops and
// joins its threads when it goes.
class OrderedBlockWorkers {
 public:
  OrderedBlockWorkers(size_t count, size_t workers, std::function<void(size_t)> work)
      : work_(std::move(work)), ready_(count, 0), failures_(count) {
    window_ = 2 * workers + 2;
    threads_.reserve(workers);
    for (size_t t = 0; t < workers; ++t) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        // No more threads to be had: those started do the work (with none,
        // the taking thread works on each block itself).
        break;
      }
    }
  }
  ~OrderedBlockWorkers() { Stop(); }
  OrderedBlockWorkers(const OrderedBlockWorkers&) = delete;
  OrderedBlockWorkers& operator=(const OrderedBlockWorkers&) = delete;

  // Waits until block k is done (by a worker, or here when there are none).
  void Wait(size_t k) {
    if (threads_.empty()) {
      Run(k);
    } else {
      std::unique_lock<std::mutex> hold(lock_);
      done_.wait(hold, [&] { return ready_[k] != 0; });
    }
    if (failures_[k]) std::rethrow_exception(failures_[k]);
  }

  // Block k is taken: the workers may go one block further.
  void Taken(size_t k) {
    bool waiting;
    {
      std::lock_guard<std::mutex> hold(lock_);
      taken_ = k + 1;
      waiting = waiting_ > 0;
    }
    // One more block may be worked on: one worker is enough to wake, and
    // none when none waits (a wake costs the taking thread a system call).
    if (waiting) room_.notify_one();
  }

 private:
  void Run(size_t k) {
    try {
      work_(k);
    } catch (...) {
      failures_[k] = std::current_exception();
    }
  }

  void Work() {
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> hold(lock_);
        ++waiting_;
        room_.wait(hold, [&] { return stop_ || next_ >= ready_.size() || next_ < taken_ + window_; });
        --waiting_;
        if (stop_ || next_ >= ready_.size()) return;
        k = next_++;
      }
      Run(k);
      {
        std::lock_guard<std::mutex> hold(lock_);
        ready_[k] = 1;
      }
      done_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  std::function<void(size_t)> work_;
  std::vector<char> ready_;
  std::vector<std::exception_ptr> failures_;
  size_t window_ = 2;
  size_t next_ = 0;
  size_t taken_ = 0;
  size_t waiting_ = 0;  // workers waiting for room
  bool stop_ = false;
  std::mutex lock_;
  std::condition_variable room_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
};

}  // namespace vorn
