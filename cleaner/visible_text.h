// Bytes of unknown origin made safe to print: a name from the data file, the
// program's own file name, a directory given on the command line. Nothing
// that comes out can move the cursor or switch a terminal's mode, and every
// byte can be read back from what is printed.
#pragma once

#include <string>
#include <string_view>

namespace quimbrel {

// Printable ASCII (space to '~') stays as it is, except the backslash,
// which becomes "\\"; every other byte becomes "\xHH" with two upper-case
// hexadecimal digits ("\x1B", "\xE9", "\x00").
std::string visibleText(std::string_view bytes);

// The same for text shown between double quotes: the double quote too
// becomes "\"", so that where the quoted text ends is never in doubt.
std::string quotedVisibleText(std::string_view bytes);

}  // namespace quimbrel
