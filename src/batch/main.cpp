// vorn-batch: the analysis steps of the windows from the command line.
//
// It reads a table, runs the very functions the graph window's buttons run,
// and prints the grids they fill, tab-separated and in UTF-8, one grid row
// per line. It has no logic of its own beyond reading its arguments: the
// commands are in Commands.cpp, their arguments in Arguments.cpp and the
// way they print in Output.cpp.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "batch/Arguments.h"
#include "batch/Commands.h"
#include "core/Errors.h"
#include "core/Format.h"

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
  try {
    vorn::batch::RunCommand(parsed);
  } catch (const vorn::Utf8Error& error) {
    // Names a path: already in the file system's encoding.
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: not enough memory for this step\n");
    return 1;
  } catch (const std::system_error& error) {
    // No thread to be had under a memory or process limit: the same lack.
    std::fflush(stdout);
    if (error.code() == std::errc::resource_unavailable_try_again)
      std::fprintf(stderr, "vorn-batch: not enough memory for this step\n");
    else
      std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(error.what()).c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorn-batch: %s\n", vorn::Cp1252ToUtf8(error.what()).c_str());
    return 1;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vorn-batch: could not write the output\n");
    return 1;
  }
  return 0;
}
