/*
 * Collects lines in a fixed buffer, cutting or dropping what does not fit.
 */
#include "runner/lines_after_run.h"

#include <algorithm>
#include <cstring>

namespace quimbrel {

void LinesAfterRun::set(std::string_view line) noexcept {
  size_ = 0;
  add(line);
}

void LinesAfterRun::add(std::string_view line) noexcept {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.empty()) return;
  const std::size_t size = std::min(line.size(), kLongestLine);
  // Counts the line feed too; a line without room is dropped whole.
  if (size_ + size + 1 > buffer_.size()) return;
  std::memcpy(buffer_.data() + size_, line.data(), size);
  buffer_[size_ + size] = '\n';
  size_ += size + 1;
}

}  // namespace quimbrel
