// Text that may go to a terminal without acting on it: the program's own
// name, which anyone who can copy the program chooses, reaches the
// terminal in the title and in the failure report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quimbrel {

// `text` with each byte of every control character (C0, DEL, and C1 as
// UTF-8 or as a raw byte) and every byte that is not part of valid UTF-8
// made '?'. The length stays.
std::string terminalSafeText(std::string_view text);

// The same in place, allocating nothing.
void makeTerminalSafe(char* text, std::size_t length);

}  // namespace quimbrel
