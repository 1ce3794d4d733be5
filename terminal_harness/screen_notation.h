// The notation of expected screens (see terminal_session.h): a block of
// rows, each the row's cells then '|', with two shorthands:
//   {b:text}  text shown bold; {r:text} in reverse video; {R:text} both.
//             Cells outside such marks are plain. "{{" stands for '{'.
//   |*N       at a row's end: the row N times over (a run of blank rows).
// Internal to the harness.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace terminal_harness::detail {

// A screen as two blocks of the same shape: the cells' text (as
// VtScreen::text()) and their attribute marks (as VtScreen::attributes()).
struct ScreenImage {
  std::string text;
  std::string attributes;

  bool operator==(const ScreenImage&) const = default;
};

// The lines of `text`, split at each newline.
std::vector<std::string_view> splitLines(std::string_view text);

// The screen a block in the notation stands for; one newline at its very
// start and one at its very end are ignored. A mark cut off by the row's
// end, or a repeat count that is not a number, is taken as text.
ScreenImage parseScreen(std::string_view block);

// The notation of a screen, its attributes as marks and, when `collapse`,
// its runs of identical rows written once: parseScreen(notationOf(image))
// == image.
std::string notationOf(const ScreenImage& image, bool collapse = true);

}  // namespace terminal_harness::detail
