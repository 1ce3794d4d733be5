// Writing the whole of a text: to a descriptor, without the C library's
// streams, for the reports and the terminal's rescue, which must work
// without memory and inside a signal's handler; and to a stream.
#pragma once

#include <cstdio>
#include <string_view>

namespace quimbrel {

// Writes all of `bytes` to `fd`, again after a signal interrupted the
// write; gives up where the descriptor takes no more (a terminal or a
// stream that is gone). Allocates nothing, keeps errno, and may run in a
// signal's handler. True when everything was written.
bool writeAll(int fd, std::string_view bytes) noexcept;

// Writes all of `text` to `stream` and flushes it. True when both
// succeeded; errno then tells why not.
bool writeToStream(std::FILE* stream, std::string_view text) noexcept;

}  // namespace quimbrel
