// Lines for standard error that the menu's run leaves to be written last,
// once the terminal has been given back, so that the screen neither hides
// nor wipes them: what the user should know that the screen does not say
// (no backup was made, the failure a box reported).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quimbrel {

// Kept in a buffer of its own, so that adding and writing lines takes no
// memory: four lines of at most 1023 bytes each (the rest of a longer one
// is cut). Each line ends in a line feed, added where it lacks one.
class LinesAfterRun {
 public:
  static constexpr std::size_t kLongestLine = 1023;

  // `line` in place of every line before.
  void set(std::string_view line) noexcept;
  // `line` after the lines already there, as long as there is room.
  void add(std::string_view line) noexcept;

  std::string_view text() const noexcept { return {buffer_.data(), size_}; }

 private:
  std::array<char, 4 * (kLongestLine + 1)> buffer_;
  std::size_t size_ = 0;
};

}  // namespace quimbrel
