// The console's title, as it may go to the terminal.
#pragma once

#include <string>
#include <string_view>

namespace quimbrel {

inline constexpr std::size_t kTitleLength = 79;

// `text` cut to 79 bytes, then made safe to put inside a terminal's title
// sequence: every control character (C0, DEL, and C1 as UTF-8 or as a raw
// byte) and every byte that is not part of valid UTF-8 becomes '?'.
std::string terminalSafeTitle(std::string_view text);

}  // namespace quimbrel
