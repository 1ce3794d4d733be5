// The one line that tells a failure where scripts, logs and a terminal's
// scroll-back keep it, naming the file it met. The same shape for every
// failure of --show, --clean and --undo, and for a failure of the menu
// once its screen is gone:
//   quimbrel-clean: pupil 17/quimbrel.dat: File not found. (I/O code 2 at 0001:0001)
// The shape is kept from version to version: scripts read the kind and the
// location from the parentheses that end the line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "run_control/io_failure.h"

namespace quimbrel {

// What failed, as the parentheses name it before " at ".
inline constexpr std::string_view kRefusedKind = "refused";  // a command that will not act
inline constexpr std::string_view kOutOfMemoryKind = "out of memory";
inline constexpr std::string_view kWriteErrorKind = "write error";  // standard output

// "quimbrel-clean: <file>: <message>. (<kind> at PPPP:CCCC)\n", the full
// stop added unless the message ends in one; without "<file>: " where
// `file` is empty. `file` is shown as it is: the caller has made it
// visible.
std::string failureLine(std::string_view file, std::string_view message, std::string_view kind,
                        FailureLocation location);

// For an IoFailure: its code's plainFailureMessage, and ioCodeKind as its
// kind.
std::string failureLine(std::string_view file, const IoFailure& failure);

// "I/O code N".
std::string ioCodeKind(int16_t code);

// The line into `buffer`, allocating nothing, cut to fit; returns its
// length.
std::size_t fillFailureLine(std::span<char> buffer, std::string_view file, std::string_view message,
                            std::string_view kind, FailureLocation location) noexcept;

}  // namespace quimbrel
