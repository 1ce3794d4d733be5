#include "script_commands/shown_path.h"

#include "run_control/safe_text.h"

namespace quimbrel {
namespace {

// Appends the step `next` to `path` as chdir and open take it: an
// absolute `next` starts afresh.
void appendStep(std::string& path, std::string_view next) {
  if (path.empty() || next.starts_with('/')) {
    path = next;
  } else if (!next.empty()) {
    if (!path.ends_with('/')) path += '/';
    path += next;
  }
}

}  // namespace

std::string shownPath(std::span<const std::string> directories, std::string_view fileName) {
  std::string path;
  for (const std::string& directory : directories) appendStep(path, directory);
  appendStep(path, fileName);
  return visibleText(path);
}

std::string shownBeside(std::string_view shownFile, std::string_view fileName) {
  const std::size_t slash = shownFile.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : shownFile.substr(0, slash + 1);
  return std::string(directory) + visibleText(fileName);
}

}  // namespace quimbrel
