// The manual's examples of what the program prints are the program's own
// lines: each case runs the real program, and every line it prints must
// stand among the manual's examples, as the page shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

// `line` with the page's escapes made the characters they stand for.
std::string unescaped(const std::string& line) {
  static const std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}, {"\\&", ""},
      {"\\fI", ""}, {"\\fB", ""},   {"\\fR", ""},    {"\\fP", ""}};
  std::string text;
  for (std::size_t at = 0; at < line.size();) {
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const auto& e) {
      return std::string_view(line).substr(at).starts_with(e.first);
    });
    if (escape != std::end(kEscapes)) {
      text += escape->second;
      at += escape->first.size();
    } else {
      text += line[at++];
    }
  }
  return text;
}

// The lines of the manual's examples (.EX to .EE, .nf to .fi). A line too
// long for the page goes on in the next, indented by two blanks more: they
// are joined again.
std::set<std::string> exampleLines() {
  std::set<std::string> found;
  std::vector<std::string> block;
  bool inside = false;
  for (const std::string& line : linesOf(fileBytes(MANUAL_PATH))) {
    if (line == ".EX" || line == ".nf") {
      inside = true;
    } else if (line == ".EE" || line == ".fi") {
      inside = false;
      found.insert(block.begin(), block.end());
      block.clear();
    } else if (inside && line.starts_with("  ") && !block.empty()) {
      block.back().push_back(' ');
      block.back().append(unescaped(line.substr(2)));
    } else if (inside) {
      block.push_back(unescaped(line));
    }
  }
  return found;
}

struct PrintedLines {
  const char* name;
  std::vector<std::vector<std::string>> before;  // command lines run first
  std::vector<std::string> arguments;
  void (*prepare)(const fs::path& directory) = [](const fs::path&) {};  // the test's directory

  friend void PrintTo(const PrintedLines& param, std::ostream* out) { *out << param.name; }
};

// The sample data file in the test's directory and in "pupil 17".
class ManualExamplesTest : public QuimbrelTest, public ::testing::WithParamInterface<PrintedLines> {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    writeSampleFile();
    fs::create_directory(directory_ / "pupil 17");
    fs::copy_file(dataFile_, directory_ / "pupil 17" / "quimbrel.dat");
  }
};

TEST_P(ManualExamplesTest, EveryLinePrintedIsTheManualsOwn) {
  const std::set<std::string> manual = exampleLines();
  ASSERT_FALSE(manual.empty()) << "no examples in " << MANUAL_PATH;
  GetParam().prepare(directory_);
  for (const std::vector<std::string>& arguments : GetParam().before) {
    ASSERT_EQ(runCommandLine(arguments).status, exitedWith(0));
  }
  const PlainRun run = runCommandLine(GetParam().arguments);
  const std::vector<std::string> printed = linesOf(run.standardOutput + run.standardError);
  ASSERT_FALSE(printed.empty());
  for (const std::string& line : printed) {
    EXPECT_TRUE(manual.contains(line)) << "the manual lacks the line\n" << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ManualExamplesTest,
    ::testing::Values(PrintedLines{"Clean",
                                   {{"-C", "pupil 17", "--clean", "4"}},
                                   {"-C", "pupil 17", "--clean", "1", "4"}},
                      PrintedLines{"DryRun",
                                   {{"-C", "pupil 17", "--clean", "4"}},
                                   {"-C", "pupil 17", "-n", "--clean", "1", "4"}},
                      PrintedLines{"Undo", {{"--clean=1", "pupil 17"}}, {"--undo", "pupil 17"}},
                      PrintedLines{"NothingToUndo", {}, {"--undo", "pupil 17"}},
                      PrintedLines{"NoBackupCanBeKept",
                                   {},
                                   {"--clean", "all"},
                                   [](const fs::path& directory) {
                                     fs::create_symlink("nowhere", directory / "quimbrel.dat~");
                                   }},
                      PrintedLines{"DirectoryNotEntered", {}, {"-C", "games/x", "--show"}},
                      PrintedLines{"FileNotFound",
                                   {},
                                   {"--show", "pupil 17"},
                                   [](const fs::path& directory) {
                                     fs::remove(directory / "pupil 17" / "quimbrel.dat");
                                   }},
                      PrintedLines{"AmbiguousOption", {}, {"--d"}}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
