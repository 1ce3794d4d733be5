// Bytes of unknown origin made safe to show: a name from the data file, a
// directory given on the command line, the program's own path, which
// anyone who can copy the program chooses. Nothing that comes out can move
// the cursor, end a title sequence or switch a terminal's mode. Two forms:
//   visible        every byte can be read back from what is printed
//                  ("\x1B"); for the lines of --show, --clean and --undo
//   terminal-safe  the text keeps its length and its letters, and what
//                  cannot be shown becomes '?'; for the title and the
//                  failure report, which show the program's name as a
//                  user reads it
#pragma once

#include <cstddef>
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

// The character of valid UTF-8 that starts at byte `at` of `text`: its code
// point and its length in bytes, or a length of 0 where none starts there
// (a byte that cannot begin one, a sequence cut short, an overlong form, a
// surrogate, a point beyond U+10FFFF).
struct Utf8Character {
  char32_t point;
  std::size_t length;
};
Utf8Character utf8CharacterAt(std::string_view text, std::size_t at);

// C0, DEL and C1: the characters that can drive a terminal.
bool isControlCharacter(char32_t point);

// `text` with each byte of every control character (C0, DEL, and C1 as
// UTF-8 or as a raw byte) and every byte that is not part of valid UTF-8
// made '?'. The length stays.
std::string terminalSafeText(std::string_view text);

// The same in place, allocating nothing.
void makeTerminalSafe(char* text, std::size_t length);

// The most bytes of the console's title that the terminal is sent.
inline constexpr std::size_t kTitleLength = 79;

// `text` cut to kTitleLength bytes, then made terminal-safe: a letter cut
// in two by the limit becomes '?'.
std::string terminalSafeTitle(std::string_view text);

// A cell of the console's grid as the screen shows it: printable ASCII as
// it is, any other byte '?', since a cell holds one byte and no letter of
// several.
char gridCharacter(char byte);

}  // namespace quimbrel
