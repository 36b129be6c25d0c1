/*
 * Runs Graphviz's dot as a child process and puts its picture in place only after a successful
 * run. The GraphRender constructor writes the text to a temporary file and starts the child; Poll
 * or Wait then collects its exit status and passes it to Finish, which moves the picture to its
 * target or composes the failure message. State leaves Running once, for Done, Failed or
 * Cancelled, and later calls just return it. The child is reaped exactly when that happens, and
 * the temporary files are removed with it.
 */
#include "graph/Render.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Progress.h"

extern char** environ;

namespace vorn {

namespace {

// A TMPDIR that is set but empty counts as unset.
std::string TemporaryDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// A new empty file from a mkstemp pattern; its name comes back.
std::string MakeTemporary(std::string pattern) {
  // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in a null
  // byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0)
    throw VornError("Could not create a temporary file in " + pattern + ": " + std::strerror(errno));
  // Only the name is needed from here on; the empty file stays and keeps the name taken.
  close(fd);
  return std::string(name.data());
}

// A file that cannot be opened reads as an empty string. Line ends at the close are dropped
// because the text goes at the end of a message.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// An empty text counts as blank too.
bool IsBlank(const std::string& text) {
  for (unsigned char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The picture and text formats of Graphviz's dot that a file name's
// extension may ask for, each under its usual extensions.
struct PictureKind {
  const char* extension;
  const char* format;
};
// Extensions are in lower case, as PictureFormatOf lowers the name's before comparing. The error
// message lists them in this order.
constexpr PictureKind kPictureKinds[] = {
    {"gif", "gif"},   {"png", "png"},   {"jpg", "jpg"},    {"jpeg", "jpg"},  {"jpe", "jpg"}, {"bmp", "bmp"},
    {"ico", "ico"},   {"tif", "tif"},   {"tiff", "tif"},   {"webp", "webp"}, {"svg", "svg"}, {"svgz", "svgz"},
    {"pdf", "pdf"},   {"ps", "ps"},     {"eps", "eps"},    {"fig", "fig"},   {"dot", "dot"}, {"gv", "gv"},
    {"xdot", "xdot"}, {"json", "json"}, {"plain", "plain"}};

}  // namespace

std::string PictureFormatOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  std::string extension;
  // The dot must come after the last slash: "/a.b/picture" has no extension, while
  // "/a.b/picture.PNG" gives "PNG", lowered below to "png".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const PictureKind& kind : kPictureKinds)
    if (extension == kind.extension) return kind.format;
  std::string known;
  for (const PictureKind& kind : kPictureKinds)
    known += std::string(known.empty() ? "" : ", ") + kind.extension;
  throw VornError(
      "\"" + path + "\": the picture's format is taken from the file's extension, and " +
      (extension.empty() ? std::string("it has none") : "\"." + extension + "\" is not one Graphviz writes") +
      "; use one of " + known + ".");
}

GraphRender::GraphRender(const std::string& dotText, const std::string& format, const std::string& outPath)
    : outPath_(outPath) {
  // Graphviz given no text draws nothing and says nothing: a file of no bytes
  // that would take the place of the former picture.
  if (IsBlank(dotText))
    throw VornError(
        "There is nothing to draw yet: save the graph first (Save Graph), which makes its "
        "drawing text. The former picture is kept.");
  inPath_ = MakeTemporary(TemporaryDir() + "/vorn-graph-XXXXXX");
  errPath_ = MakeTemporary(TemporaryDir() + "/vorn-dot-errors-XXXXXX");
  // dot draws into a private file; the finished picture then goes to its
  // place through the one whole-file writer.
  partPath_ = MakeTemporary(TemporaryDir() + "/vorn-picture-XXXXXX");
  {
    std::ofstream text(inPath_, std::ios::binary);
    text << dotText;
    // The flush brings a write error, such as a full disk, to light before dot is started on a
    // cut-off text. The destructor does not run for an object whose constructor throws, so the
    // files are removed here.
    if (!text.flush()) {
      RemoveTemporaries();
      throw VornError("Could not write the graph for Graphviz to " + inPath_);
    }
  }

  // With its input on /dev/null the child cannot wait on the terminal or take the program's own
  // input. Its error output goes to errPath_, which Finish quotes when the run fails.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_TRUNC, 0);
  const std::string typeArg = "-T" + format;
  std::vector<std::string> args = {"dot", "-Kdot", typeArg, "-o", partPath_, inPath_};
  // argv points into the strings of args, so args must neither change nor go away before the spawn
  // call returns. The closing null pointer marks the end of the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // No shell: the file names reach dot as they are.
  const int failed = posix_spawnp(&child_, "dot", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so the message uses that value and not errno.
  // After a failure the contents of child_ are unspecified, hence the reset.
  if (failed != 0) {
    child_ = -1;
    RemoveTemporaries();
    throw VornError(std::string("Graphviz's dot could not be started (") + std::strerror(failed) +
                    "): is Graphviz installed?");
  }
}

GraphRender::~GraphRender() {
  if (state_ == State::Running) Cancel();
  RemoveTemporaries();
}

void GraphRender::RemoveTemporaries() {
  // Paths are not cleared, so this may run again from the destructor; removing a file that is
  // already gone fails without effect.
  for (const std::string* path : {&inPath_, &errPath_, &partPath_})
    if (!path->empty()) std::remove(path->c_str());
}

GraphRender::State GraphRender::Finish(int status) {
  // The child has been reaped and the system may give its number to another process, so it is
  // forgotten before anything else.
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::string picture;
    {
      std::ifstream in(partPath_, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      picture = bytes.str();
    }
    // Exit status 0 is not enough: an empty picture is a failure too and must not replace the
    // target.
    if (picture.empty()) {
      message_ = "Graphviz drew nothing (an empty picture); " + outPath_ + " is kept as it was.";
      state_ = State::Failed;
    } else {
      try {
        WriteFileAtomically(outPath_, picture);
        state_ = State::Done;
      } catch (const VornError& error) {
        message_ = std::string("The picture could not be written: ") + error.what();
        state_ = State::Failed;
      }
    }
  } else {
    // What dot said has to be read before RemoveTemporaries deletes the file.
    const std::string said = ReadAll(errPath_);
    // WEXITSTATUS has a meaning only for a normal exit, so the end by a signal is told apart
    // first.
    if (WIFSIGNALED(status)) {
      message_ = "Graphviz stopped with signal " + std::to_string(WTERMSIG(status));
    } else {
      message_ =
          "Graphviz could not draw the graph (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    if (!said.empty()) message_ += ": " + said;
    state_ = State::Failed;
  }
  RemoveTemporaries();
  return state_;
}

GraphRender::State GraphRender::Lost() {
  // errno is read first, since removing the files could overwrite it.
  message_ = std::string("Graphviz was lost: ") + std::strerror(errno);
  child_ = -1;
  RemoveTemporaries();
  return state_ = State::Failed;
}

GraphRender::State GraphRender::Poll() {
  // A finished child was already reaped, and waiting for it again would fail and turn a good
  // result into Lost.
  if (state_ != State::Running) return state_;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs, its process id once it has ended and a
  // negative value on error.
  const pid_t done = waitpid(child_, &status, WNOHANG);
  if (done == 0) return state_;
  return done < 0 ? Lost() : Finish(status);
}

GraphRender::State GraphRender::Wait() {
  if (state_ != State::Running) return state_;
  int status = 0;
  pid_t done;
  // A signal delivered to this program can interrupt the wait without the child having ended, so
  // EINTR means trying again.
  do {
    done = waitpid(child_, &status, 0);
  } while (done < 0 && errno == EINTR);
  return done < 0 ? Lost() : Finish(status);
}

GraphRender::State GraphRender::Wait(const StepProgress& progress) {
  // Poll comes before the stop request, so a run found finished keeps its result even if a stop
  // was asked for meanwhile.
  while (Poll() == State::Running) {
    if (progress.StopRequested()) {
      Cancel();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return state_;
}

void GraphRender::Cancel() {
  if (state_ != State::Running || child_ <= 0) return;
  // SIGKILL cannot be caught or ignored, so the wait below ends soon. That wait reaps the child
  // and ensures it no longer writes when its files are removed. A child that ended without having
  // been polled is still reported as cancelled, and its picture is dropped.
  kill(child_, SIGKILL);
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  message_ = "The drawing was cancelled.";
  state_ = State::Cancelled;
  RemoveTemporaries();
}

void RenderDot(const std::string& dotText, const std::string& format, const std::string& outPath) {
  GraphRender render(dotText, format, outPath);
  // The constructor throws by itself when dot cannot start; a failure during the run arrives as a
  // state and becomes an exception here.
  if (render.Wait() != GraphRender::State::Done) throw VornError(render.Message());
}

}  // namespace vorn
