/*
 * Rewrites a program's output, read by read, before the terminal library gets it. feed puts what
 * the last read cut off in front of the new bytes, copies plain characters through, and asks
 * sequenceEnd how far each escape sequence reaches. pending_ and repeatable_ carry over between
 * calls, so one filter must get one stream's reads in order.
 */
#include "terminal_harness/vt_input_filter.h"

#include <algorithm>

namespace terminal_harness::detail {

std::string VtInputFilter::feed(std::string_view bytes) {
  std::string data = std::move(pending_);
  pending_.clear();
  data.append(bytes);
  std::string out;
  std::size_t i = 0;
  while (i < data.size()) {
    const char c = data[i];
    if (c != '\x1b') {
      out += c;
      // The bytes of a multi-byte UTF-8 character clear it too: they are negative where char is
      // signed and above 0x7F where it is not.
      repeatable_ = c >= 0x20 && c < 0x7F ? c : 0;
      ++i;
      continue;
    }
    const std::size_t end = sequenceEnd(data, i);
    if (end == std::string::npos) {  // cut off by the end of a read
      pending_ = data.substr(i);
      break;
    }
    const std::string_view sequence = std::string_view(data).substr(i, end - i);
    if (repeatable_ != 0 && sequence.size() >= 3 && sequence[1] == '[' && sequence.back() == 'b' &&
        sequence.substr(2, sequence.size() - 3).find_first_not_of("0123456789") ==
            std::string_view::npos) {
      const std::string digits(sequence.substr(2, sequence.size() - 3));
      const std::size_t count = digits.empty() ? 1 : std::stoul(digits);
      out.append(std::min(count, kMostRepeats), repeatable_);
    } else {
      out.append(sequence);
    }
    repeatable_ = 0;
    i = end;
  }
  return out;
}

std::size_t VtInputFilter::sequenceEnd(std::string_view data, std::size_t at) {
  std::size_t i = at + 1;
  if (i >= data.size()) return std::string::npos;
  if (data[i] == '[') {
    for (++i; i < data.size(); ++i) {
      if (data[i] >= 0x40 && data[i] <= 0x7E) return i + 1;
    }
    return std::string::npos;
  }
  if (data[i] == ']') {
    for (++i; i < data.size(); ++i) {
      if (data[i] == '\x07') return i + 1;
      // An ESC that is the last byte so far ends nothing: the whole string waits and is scanned
      // again with the next read.
      if (data[i] == '\x1b' && i + 1 < data.size() && data[i + 1] == '\\') return i + 2;
    }
    return std::string::npos;
  }
  while (i < data.size() && data[i] >= 0x20 && data[i] <= 0x2F) ++i;
  return i < data.size() ? i + 1 : std::string::npos;
}

}  // namespace terminal_harness::detail
