// Writing a whole file so that it is either there complete or not changed:
// the bytes go to a temporary file beside it, which is flushed to the disk
// and then renamed over the target. A failed write leaves no half-written
// file behind that claims to be complete, and an older file of that name
// stays as it was.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// Throws FileError naming the file and the reason when it cannot be written.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vorn
