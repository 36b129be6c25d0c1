// vorn-batch's commands: one table gives each command's name, its synopsis
// in the usage text, what it needs and the function that runs it.
#pragma once

#include <string>

#include "batch/Arguments.h"

namespace vorn {
struct Session;
}  // namespace vorn

namespace vorn::batch {

struct Study;

struct Command {
  const char* name;
  // Its line of the usage text's list; nullptr when it is listed on the
  // line of the command before it.
  const char* synopsis;
  bool needsFields;  // Create Nodes runs first, so --fields is needed
  bool needsEdges;   // Create Edges runs after Create Nodes
  bool writesFile;   // takes OUT
  void (*run)(Study&);
};

// nullptr for a name that is no command.
const Command* FindCommand(const std::string& name);

// What `vorn-batch --help` prints.
std::string UsageText();

// Reads the table and runs the command's steps, printing on stdout. Throws
// what the steps throw.
void RunCommand(const Arguments& args);
// The same on the caller's session, which holds what the steps built when it
// returns (the process may then leave without freeing it).
void RunCommand(const Arguments& args, Session& session);

}  // namespace vorn::batch
