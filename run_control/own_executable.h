// The program's own executable, as the system reports it: the console's
// title shows its path, the failure report its file name.
#pragma once

#include <string>

namespace quimbrel {

// The full path, or an empty text where the system cannot tell it.
std::string ownExecutablePath();

// The file name alone: what follows the last '/'.
std::string ownExecutableName();

}  // namespace quimbrel
