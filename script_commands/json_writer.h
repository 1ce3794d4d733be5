// The JSON that --show, --clean and --undo print with --format=json: one
// object per data file, on one line (JSON Lines), so that `jq` reads each
// file's object from standard output alone. Every value they print is
// written here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quimbrel {

// The version of the objects, as their "formatVersion": raised when a
// member changes its meaning or goes; new members may come without it.
inline constexpr int kJsonFormatVersion = 2;

// Whether every byte of `bytes` belongs to a character of valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// `text` as a JSON string, with its quotes. Valid UTF-8 stays as it is, but
// for the quote and the backslash, which are escaped, and the control
// characters (C0, DEL, C1), written as \uXXXX so that printed on a terminal
// they cannot drive it: the string's value is `text`, byte for byte. Text
// that is not valid UTF-8 is written as its visibleText (safe_text.h).
std::string jsonString(std::string_view text);

// `bytes` as a JSON array of numbers: [74, 111, 115, 233].
std::string jsonBytes(std::string_view bytes);

// The members of one JSON object, in the order added, written on one
// line: {"formatVersion":2,"file":"pupil 17/quimbrel.dat","changed":true}.
class JsonObject {
 public:
  // `json` as it is: a value already written, an array or an object.
  JsonObject& add(std::string_view key, std::string_view json);
  JsonObject& addText(std::string_view key, std::string_view text);
  JsonObject& addNumber(std::string_view key, int64_t number);
  JsonObject& addBool(std::string_view key, bool value);
  // A file's path as the user gave it: `"file": "..."`; a path that is not
  // valid UTF-8 is marked by a second member with its bytes,
  // `"fileBytes": [...]`, as names carry theirs.
  JsonObject& addPath(std::string_view key, std::string_view path);

  // "{...}".
  std::string text() const { return members_ + "}"; }

 private:
  std::string members_ = "{";
};

}  // namespace quimbrel
