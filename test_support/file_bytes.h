// Reading what the tests look at: a file's bytes, a directory's names, a
// command's output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quimbrel_testing {

// Every byte of the file at `path`; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& path);

// Makes the file at `path` hold exactly `bytes`.
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The names in `directory`, sorted.
std::vector<std::string> directoryEntries(const std::filesystem::path& directory);

// What the shell command writes to its standard output (its standard error
// goes nowhere); empty when it fails.
std::string outputOf(const std::string& command);

}  // namespace quimbrel_testing
