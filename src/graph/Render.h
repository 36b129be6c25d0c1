// Rendering DOT text to a picture with Graphviz's `dot`, in a child process.
//
// Graphviz can lay out a large graph for a very long time and can crash on
// odd input, so it never runs inside the program: the text goes to a
// temporary file, `dot -T<format>` writes a temporary picture, and only a
// finished, successful run that drew something replaces the target (through
// WriteFileAtomically). A cancel
// kills the child and a failure leaves the former picture as it was.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorn {

class StepProgress;

class GraphRender {
 public:
  enum class State { Running, Done, Failed, Cancelled };

  // Starts `dot` on the text (UTF-8) for a picture of the format ("gif",
  // "png", "svg", "pdf") at outPath. Throws VornError when it cannot start,
  // and when the text is empty: there is nothing to draw yet.
  GraphRender(const std::string& dotText, const std::string& format, const std::string& outPath);
  ~GraphRender();  // kills a child still running
  GraphRender(const GraphRender&) = delete;
  GraphRender& operator=(const GraphRender&) = delete;

  // Looks at the child without waiting; Done once the picture is in place.
  State Poll();
  // Waits for the end of the run.
  State Wait();
  // Waits for the end of the run, looking at the token every few
  // milliseconds: once a stop is asked for, the run is cancelled.
  State Wait(const StepProgress& progress);
  // Kills a run that is still going.
  void Cancel();
  // Why a run failed: Graphviz's own message, or how it ended.
  const std::string& Message() const { return message_; }

 private:
  State Finish(int status);
  // The child can no longer be waited for (errno says why).
  State Lost();
  void RemoveTemporaries();

  std::string outPath_;
  std::string inPath_;
  std::string partPath_;
  std::string errPath_;
  pid_t child_ = -1;
  State state_ = State::Running;
  std::string message_;
};

// The dot format a picture's file name asks for by its extension ("x.png":
// "png", "x.JPEG": "jpg"). Throws VornError naming the file and the known
// extensions for any other extension or none.
std::string PictureFormatOf(const std::string& path);

// Renders and waits: the one call of vorn-batch. Throws VornError with the
// reason when the picture could not be made.
void RenderDot(const std::string& dotText, const std::string& format, const std::string& outPath);

}  // namespace vorn
