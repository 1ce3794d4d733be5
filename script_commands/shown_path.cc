#include "script_commands/shown_path.h"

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

std::string joinedPath(std::span<const std::string> directories, std::string_view fileName) {
  std::string path;
  for (const std::string& directory : directories) appendStep(path, directory);
  appendStep(path, fileName);
  return path;
}

std::string pathBeside(std::string_view path, std::string_view fileName) {
  const std::size_t slash = path.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  return std::string(directory).append(fileName);
}

}  // namespace quimbrel
