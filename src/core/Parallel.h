// A small parallel loop for the steps that take seconds on a million rows
// (atoms, edges, printing grids): independent indexes spread over threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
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

}  // namespace vorn
