// Writing a whole file so that it is either there complete or not changed:
// the bytes go to a temporary file beside it, which is flushed to the disk
// and then renamed over the target. A failed write leaves no half-written
// file behind that claims to be complete, and an older file of that name
// stays as it was.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// --- Whole-file writes -------------------------------------------------------

// Writes the bytes as the whole content of the file at path.
//
// A symbolic link is followed: the file it points to is replaced and the
// link stays. A replaced file keeps its permissions. A target that is a
// device or a pipe (/dev/stdout, a FIFO) is written in place, never
// replaced; a pipe that nobody reads is refused rather than waited on; a
// folder or any other kind of file is refused.
//
// Throws FileError naming the file and the reason (the folder does not exist,
// permission denied, the disk is full, ...) when it cannot be written.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vorn
