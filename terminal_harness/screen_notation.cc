/*
 * Translates between the written form of a screen and a ScreenImage, whose text and attributes run
 * in parallel. parseScreen() splits a block into rows, takes off each repeat count and lets
 * parseRow() sort the rest into text and marks; notationOf() goes the other way. Text is counted
 * in bytes but attributes in cells, one mark for each UTF-8 character, so both directions step
 * through the text with characterLength().
 */
#include "terminal_harness/screen_notation.h"

#include <cstddef>
#include <vector>

namespace terminal_harness::detail {
namespace {

bool isMark(char c) {
  return c == 'b' || c == 'r' || c == 'R';
}

// The length in bytes of the UTF-8 character that starts with `lead`.
std::size_t characterLength(char lead) {
  // Where char is signed, a lead byte such as 0xE2 (the first of the three bytes of '│') would be
  // negative and come out as length 1; the cast prevents that.
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// One row of the notation, without its repeat count, as text and marks.
void parseRow(std::string_view row, std::string& text, std::string& attributes) {
  char mark = ' ';
  for (std::size_t i = 0; i < row.size();) {
    // Must come before the test for a mark, and applies inside a mark too: "{{" gives one '{' and
    // one attribute.
    if (row.substr(i).starts_with("{{")) {
      text += '{';
      attributes += mark;
      i += 2;
      continue;
    }
    // A mark opens only outside another one, and only if a '}' follows somewhere in the row. So
    // "a{b:b|" stays text, and a lone '{' inside a mark is an ordinary character.
    if (mark == ' ' && row[i] == '{' && i + 2 < row.size() && isMark(row[i + 1]) &&
        row[i + 2] == ':' && row.find('}', i) != std::string_view::npos) {
      mark = row[i + 1];
      i += 3;
      continue;
    }
    if (mark != ' ' && row[i] == '}') {
      mark = ' ';
      ++i;
      continue;
    }
    const std::size_t length = characterLength(row[i]);
    text.append(row.substr(i, length));
    // Only a '|' that is the row's last byte is the border and gets '|' as its attribute. In
    // "ab|*x" it is a cell like the others, so the attributes are five blanks.
    attributes += row[i] == '|' && i + 1 == row.size() ? '|' : mark;
    i += length;
  }
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    // Without a further newline, end is npos and substr takes all that is left. Empty text
    // therefore gives one empty line, and "a\n" gives "a" and an empty line.
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

ScreenImage parseScreen(std::string_view block) {
  if (block.starts_with('\n')) block.remove_prefix(1);
  if (block.ends_with('\n')) block.remove_suffix(1);
  ScreenImage image;
  bool first = true;
  for (std::string_view row : splitLines(block)) {
    int times = 1;
    // Needs at least one character after "|*", and digits only. For "  |*3" star is 2, the count
    // is read from index 4, and the row keeps its first three bytes, border included.
    if (const std::size_t star = row.rfind("|*");
        star != std::string_view::npos && star + 2 < row.size() &&
        row.find_first_not_of("0123456789", star + 2) == std::string_view::npos) {
      times = std::stoi(std::string(row.substr(star + 2)));
      row = row.substr(0, star + 1);
    }
    std::string text;
    std::string attributes;
    parseRow(row, text, attributes);
    for (int i = 0; i < times; ++i) {
      // A flag rather than a test for empty text, because a first row that is itself empty must
      // still be followed by a newline.
      if (!first) {
        image.text += '\n';
        image.attributes += '\n';
      }
      first = false;
      image.text += text;
      image.attributes += attributes;
    }
  }
  return image;
}

std::string notationOf(const ScreenImage& image, bool collapse) {
  const std::vector<std::string_view> texts = splitLines(image.text);
  const std::vector<std::string_view> marks = splitLines(image.attributes);
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < texts.size(); ++r) {
    const std::string_view text = texts[r];
    const std::string_view mark = r < marks.size() ? marks[r] : std::string_view();
    std::string row;
    char open = ' ';
    std::size_t cell = 0;
    for (std::size_t i = 0; i < text.size(); ++cell) {
      // The border's '|' counts as plain, which closes an open mark in front of it: "ab |" with "
      // r|" becomes "ab{r: }|".
      const char wanted = cell < mark.size() && mark[cell] != '|' ? mark[cell] : ' ';
      if (wanted != open) {
        if (open != ' ') row += '}';
        if (wanted != ' ') {
          row += '{';
          row += wanted;
          row += ':';
        }
        open = wanted;
      }
      const std::size_t length = characterLength(text[i]);
      if (text[i] == '{') row += '{';
      row.append(text.substr(i, length));
      i += length;
    }
    if (open != ' ') row += '}';  // a row cut short of its '|'
    rows.push_back(std::move(row));
  }
  std::string out;
  for (std::size_t r = 0; r < rows.size();) {
    std::size_t run = 1;
    while (collapse && r + run < rows.size() && rows[r + run] == rows[r]) ++run;
    if (!out.empty()) out += '\n';
    out += rows[r];
    if (run > 1) {
      out += '*';
      out += std::to_string(run);
    }
    r += run;
  }
  return out;
}

}  // namespace terminal_harness::detail
