// Every message a failure of this program can show is explained in the
// manual page's DIAGNOSTICS and in the README's troubleshooting table, with
// the wording its line uses (the report's "I/O error N" included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "run_control/io_failure.h"

namespace quimbrel {
namespace {

std::vector<std::string> lines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// The manual's DIAGNOSTICS section, from its heading to the next one.
std::vector<std::string> diagnostics() {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines(MANUAL_PATH)) {
    if (line.starts_with(".SH")) inside = line == ".SH DIAGNOSTICS";
    if (inside) section.push_back(line);
  }
  return section;
}

bool contains(const std::vector<std::string>& all, const std::string& line) {
  return std::find(all.begin(), all.end(), line) != all.end();
}

bool hasRowStarting(const std::vector<std::string>& all, const std::string& start) {
  return std::any_of(all.begin(), all.end(),
                     [&](const std::string& line) { return line.starts_with(start); });
}

// The codes the program raises: the file's, and 105 for a missing terminal;
// any other failure of the system shows as "I/O error N".
constexpr int16_t kRaisedCodes[] = {io_code::kFileNotFound,     io_code::kInvalidFilename,
                                    io_code::kTooManyOpenFiles, io_code::kAccessDenied,
                                    io_code::kReadBeyondEnd,    io_code::kDiskFull,
                                    io_code::kConsoleNotOpen,   io_code::kNotRegularFile,
                                    io_code::kFileReplaced,     io_code::kSharedLink};

TEST(MessagesDocumented, InTheManualsDiagnosticsAndTheReadmesTable) {
  const std::vector<std::string> manual = diagnostics();
  const std::vector<std::string> readme = lines(README_PATH);
  ASSERT_FALSE(manual.empty()) << "no DIAGNOSTICS in " << MANUAL_PATH;
  ASSERT_FALSE(readme.empty()) << "cannot read " << README_PATH;
  for (const int16_t code : kRaisedCodes) {
    const std::string message = plainFailureMessage(code);
    EXPECT_TRUE(contains(manual, ".B " + message)) << "manual lacks \"" << message << '"';
    EXPECT_TRUE(hasRowStarting(readme, "| " + message + " | "))
        << "README lacks a row for \"" << message << '"';
  }
  EXPECT_TRUE(contains(manual, R"(.BI "I/O error " N)")) << "manual lacks \"I/O error N\"";
  EXPECT_TRUE(hasRowStarting(readme, "| I/O error N | ")) << "README lacks \"I/O error N\"";
}

}  // namespace
}  // namespace quimbrel
