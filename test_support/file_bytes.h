// Reading what the tests look at: a file's bytes and status, a directory's
// names, a text's lines, a command's output.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quimbrel_testing {

// Every byte of the file at `path`; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& path);
// The same, or std::nullopt where there is no file to read.
std::optional<std::string> fileBytesIfPresent(const std::filesystem::path& path);

// Makes the file at `path` hold exactly `bytes`; false where it could not.
bool writeFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The lstat of `path`. Throws std::system_error, which names the path and
// fails the test, where there is nothing to look at.
struct stat statOf(const std::filesystem::path& path);

// The names in `directory`, sorted.
std::vector<std::string> directoryEntries(const std::filesystem::path& directory);

// The lines of `text`, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

// What the shell command writes to its standard output (its standard error
// goes nowhere); empty when it fails.
std::string outputOf(const std::string& command);

}  // namespace quimbrel_testing
