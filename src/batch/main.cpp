// vorn-batch: the analysis steps of the windows from the command line.
//
// It reads a table, runs the very functions the graph window's buttons run,
// and prints the grids they fill, tab-separated and in UTF-8, one grid row
// per line. It has no logic of its own beyond reading its arguments: the
// commands are in Commands.cpp, their arguments in Arguments.cpp and the
// way they print in Output.cpp.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/Session.h"
#include "batch/Arguments.h"
#include "batch/Commands.h"
#include "core/Errors.h"
#include "core/Format.h"

namespace {

// Sanitizer builds leave the usual way, so that leaks are still looked for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLeaveWithoutFreeing = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kLeaveWithoutFreeing = false;
#else
constexpr bool kLeaveWithoutFreeing = true;
#endif
#else
constexpr bool kLeaveWithoutFreeing = true;
#endif

// Ends the process once its output is written. The session of a large table
// holds millions of supports and texts; freeing them one by one only to hand
// the memory back to the system took seconds at 10^8 rows, so the process
// leaves without it (every file was written and closed by its step).
[[noreturn]] void Leave(int code, std::unique_ptr<vorn::Session> session) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (kLeaveWithoutFreeing) std::_Exit(code);
  session.reset();
  std::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(vorn::batch::UsageText().c_str(), stdout);
      return 0;
    }
  }
  vorn::batch::Arguments parsed;
  try {
    parsed = vorn::batch::ParseArguments(args);
  } catch (const vorn::batch::UsageError& error) {
    std::fprintf(stderr, "vorn-batch: %s\n\n%s", error.message.c_str(), vorn::batch::UsageText().c_str());
    return 2;
  }
  auto session = std::make_unique<vorn::Session>();
  try {
    vorn::batch::RunCommand(parsed, *session);
  } catch (const vorn::Utf8Error& error) {
    // Names a path: already in the file system's encoding.
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: %s\n", error.what());
    Leave(1, std::move(session));
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: not enough memory for this step\n");
    Leave(1, std::move(session));
  } catch (const std::system_error& error) {
    // No thread to be had under a memory or process limit: the same lack.
    std::fflush(stdout);
    if (error.code() == std::errc::resource_unavailable_try_again)
      std::fprintf(stderr, "vorn-batch: not enough memory for this step\n");
    else
      std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(error.what()).c_str());
    Leave(1, std::move(session));
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(error.what()).c_str());
    Leave(1, std::move(session));
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vorn-batch: could not write the output\n");
    Leave(1, std::move(session));
  }
  Leave(0, std::move(session));
}
