// Reading what the user typed into an edit box.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// An integer as typed in an edit box (a limit, a count): leading blanks, an
// optional sign, then digits only, within 32 bits. Throws VornError
// ("'x' is not a valid integer value") for anything else.
int32_t ParseLimit(const std::string& text);

}  // namespace vorn
