// How vorn-batch writes: grids as linear TSV on stdout, and the steps'
// timings and progress on stderr.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/Progress.h"
#include "core/StringGrid.h"

namespace vorn::batch {

// Grid rows rendered into large buffers and written with fwrite. Big grids
// are rendered in blocks of rows on several threads (rendering a cell only
// reads the grid) and written in row order. Every cell text goes out with
// the escapes of linear TSV, so that one line is always one grid row.
class Printer {
 public:
  ~Printer() { Flush(); }

  // One line of cells.
  void Line(const std::vector<std::string>& cells);

  // Rows first..last of the grid: cells 0..lastColumn of each row, or, with
  // lastColumn -1, each row up to its last non-empty cell.
  void Rows(const vorn::StringGrid& grid, int first, int last, int lastColumn = -1);

  // A whole grid as the window shows it: rows 0 to the last that holds any
  // text, each to its last non-empty cell.
  void Grid(const vorn::StringGrid& grid) { Rows(grid, 0, grid.LastFilledRow()); }

  void Flush();

 private:
  static constexpr size_t kBlockCells = size_t{1} << 16;
  static constexpr size_t kChunk = size_t{1} << 22;
  std::string pending_;  // UTF-8, not yet written
};

// Runs the steps. With --timings, each step's wall time on stderr as the step
// ends: its name, a tab, the seconds with 6 decimals. When stderr is a
// terminal, a progress line shows what a long step is doing meanwhile, and
// is wiped before anything else is written; otherwise nothing is shown.
class StepTimer {
 public:
  explicit StepTimer(bool timings) : timings_(timings), terminal_(isatty(STDERR_FILENO) == 1) {}

  template <typename Step>
  void Run(const char* name, Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    vorn::StepProgress progress;
    if (!terminal_) {
      Call(step, progress);
    } else {
      std::mutex mutex;
      std::condition_variable ended;
      bool finished = false;
      std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(mutex);
        bool shown = false;
        // Half a second before the first line: short steps show nothing.
        while (
            !ended.wait_for(lock, std::chrono::milliseconds(shown ? 200 : 500), [&] { return finished; })) {
          const uint64_t total = progress.Total();
          std::string line = progress.Stage();
          if (line.empty()) line = name;
          if (total > 0) line += " " + std::to_string(progress.Done() * 100 / total) + "%";
          std::fprintf(stderr, "\r%-60s", line.c_str());
          shown = true;
        }
        if (shown) std::fprintf(stderr, "\r%-60s\r", "");
      });
      struct Stop {
        std::mutex& mutex;
        std::condition_variable& ended;
        bool& finished;
        std::thread& watcher;
        ~Stop() {
          {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
          }
          ended.notify_all();
          watcher.join();
        }
      } stop{mutex, ended, finished, watcher};
      Call(step, progress);
    }
    if (!timings_) return;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%s\t%.6f\n", name, took.count());
  }

 private:
  // Steps that report progress take the token; the others run as they are.
  template <typename Step>
  static void Call(Step& step, vorn::StepProgress& progress) {
    if constexpr (std::is_invocable_v<Step&, vorn::StepProgress&>) {
      step(progress);
    } else {
      step();
    }
  }

  bool timings_;
  bool terminal_;
};

}  // namespace vorn::batch
