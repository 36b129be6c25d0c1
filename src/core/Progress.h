// Progress and Cancel for long steps, without a toolkit.
//
// A step that may run for seconds on a large table takes a StepProgress*:
// it says what it is doing, how much work there is when that is known, and
// how much is done, and it calls Check() often (every few milliseconds of
// work) so that a Cancel stops it soon. Check() throws StepCancelled; since
// every step builds its results before it replaces any state, a cancelled
// step leaves everything as it was. A null token means nobody watches.
//
// The step runs on one thread and the window (or vorn-batch's progress line)
// reads the token from another: every member is an atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "core/Errors.h"

namespace vorn {

// The step was cancelled by the user; nothing it would have changed has changed.
class StepCancelled : public VornError {
 public:
  StepCancelled() : VornError("Cancelled: nothing was changed.") {}
};

class StepProgress {
 public:
  // What the step is doing now, in a few words ("Reading the table").
  void SetStage(std::string stage, uint64_t total = 0);
  std::string Stage() const;
  // The amount of work of the stage, when known (0: unknown).
  uint64_t Total() const { return total_.load(std::memory_order_relaxed); }
  uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  void Advance(uint64_t amount) { done_.fetch_add(amount, std::memory_order_relaxed); }
  void SetDone(uint64_t done) { done_.store(done, std::memory_order_relaxed); }

  // Asked from the watching thread.
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
  // Throws StepCancelled once a stop was requested.
  void Check() const {
    if (StopRequested()) throw StepCancelled();
  }

 private:
  mutable std::mutex stageMutex_;
  std::string stage_;
  std::atomic<uint64_t> total_{0};
  std::atomic<uint64_t> done_{0};
  std::atomic<bool> stop_{false};
};

// The step's calls on a token that may be null.
inline void CheckStop(const StepProgress* progress) {
  if (progress) progress->Check();
}
inline void AdvanceProgress(StepProgress* progress, uint64_t amount) {
  if (progress) progress->Advance(amount);
}
inline void SetStage(StepProgress* progress, std::string stage, uint64_t total = 0) {
  if (progress) progress->SetStage(std::move(stage), total);
}

}  // namespace vorn
