// The program's own executable, as the system reports it: the console's
// title shows its path, the failure report its file name. Read once, into
// storage of its own, so that a report made without memory can name it.
#pragma once

#include <string_view>

namespace quimbrel {

// How the program's own lines on standard error begin, whatever a copy of
// it is called: "quimbrel-clean: ...".
inline constexpr std::string_view kProgramName = "quimbrel-clean";

// The full path, or an empty text where the system cannot tell it.
std::string_view ownExecutablePath() noexcept;

// The file name alone: what follows the last '/'.
std::string_view ownExecutableName() noexcept;

// The file name made terminal-safe (safe_text.h): how every report names
// the program, whatever name a copy of it was given.
std::string_view reportedProgramName() noexcept;

}  // namespace quimbrel
