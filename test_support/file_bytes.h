// Reading what the tests look at: a file's bytes, a command's output.
#pragma once

#include <filesystem>
#include <string>

namespace quimbrel_testing {

// Every byte of the file at `path`; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& path);

// What the shell command writes to its standard output (its standard error
// goes nowhere); empty when it fails.
std::string outputOf(const std::string& command);

}  // namespace quimbrel_testing
