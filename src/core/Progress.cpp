/*
 * Publishes the stage name under a mutex and the counters as relaxed atomics, so a reader may
 * briefly pair a new name with old counts.
 */
#include "core/Progress.h"

#include <utility>

namespace vorn {

void StepProgress::SetStage(std::string stage, uint64_t total) {
  {
    const std::lock_guard<std::mutex> lock(stageMutex_);
    stage_ = std::move(stage);
  }
  done_.store(0, std::memory_order_relaxed);
  total_.store(total, std::memory_order_relaxed);
}

std::string StepProgress::Stage() const {
  const std::lock_guard<std::mutex> lock(stageMutex_);
  return stage_;
}

}  // namespace vorn
