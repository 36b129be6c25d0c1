// Where logic reports trouble that must not stop it (a series that did not
// converge, say). The program shows each message in its own modal message
// window and goes on; tests record them.
#pragma once

#include <string>
#include <vector>

namespace vorn {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(const std::string& text) = 0;  // cp1252 text
};

// Keeps every message, in order; for tests and for vorn-batch.
class RecordingMessages : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

}  // namespace vorn
