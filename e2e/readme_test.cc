// The README shows the menu as the terminal shows it. This compares that
// picture with the real screen, so that it never drifts from the program;
// and it runs the README's examples for many game directories (a loop,
// find, xargs, cron) as a shell would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

constexpr std::string_view kBegin = "<!-- menu screen: begin -->";
constexpr std::string_view kEnd = "<!-- menu screen: end -->";
constexpr int kColumns = 80;

std::vector<std::string> readmeLines() {
  return linesOf(fileBytes(README_PATH));
}

// The picture between the markers: a fenced block that frames the 80 x 25
// screen with '+', '-' and '|', the caret drawn as '_'. Turned into the
// harness's screen block: each row's text followed by '|', the caret '^'.
::testing::AssertionResult readmeMenuBlock(std::string& block) {
  const std::vector<std::string> lines = readmeLines();
  if (lines.empty()) return ::testing::AssertionFailure() << "cannot read " << README_PATH;
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != kBegin) ++at;
  if (at + 2 >= lines.size() || lines[at + 1] != "```text") {
    return ::testing::AssertionFailure()
           << "README.md needs a line " << kBegin << " followed by a line ```text";
  }
  const std::string edge = "+" + std::string(kColumns, '-') + "+";
  at += 2;
  if (lines[at] != edge) return ::testing::AssertionFailure() << "no top edge: " << lines[at];
  std::ostringstream out;
  for (++at; at < lines.size() && lines[at] != edge; ++at) {
    const std::string& row = lines[at];
    if (row.size() != kColumns + 2 || row.front() != '|' || row.back() != '|') {
      return ::testing::AssertionFailure()
             << "not a framed row of " << kColumns << " columns: \"" << row << '"';
    }
    std::string text = row.substr(1);
    for (char& c : text) {
      if (c == '_') c = '^';
    }
    out << '\n' << text;
  }
  if (at + 2 >= lines.size() || lines[at + 1] != "```" || lines[at + 2] != kEnd) {
    return ::testing::AssertionFailure()
           << "the picture must end with its bottom edge, ``` and " << kEnd;
  }
  block = out.str() + "\n";
  return ::testing::AssertionSuccess();
}

using ReadmeTest = QuimbrelTest;

TEST_F(ReadmeTest, MenuPictureIsTheScreenAsTheTerminalShowsIt) {
  std::string block;
  ASSERT_TRUE(readmeMenuBlock(block));
  writeSampleFile();
  TerminalSession term(session());
  EXPECT_TRUE(term.expectScreen(block));
  term.type("9");
  EXPECT_EQ(term.waitExit(), exitedWith(0));
}

// The README's example for many directories under the marker
// "<!-- fleet: NAME -->": the indented block that follows it, unindented,
// with /srv/quimbrel, where the README keeps the games, made `games`.
std::string fleetExample(std::string_view name, const fs::path& games) {
  const std::string marker = "<!-- fleet: " + std::string(name) + " -->";
  std::string example;
  bool found = false;
  for (const std::string& line : readmeLines()) {
    if (line == marker) {
      found = true;
    } else if (found && line.starts_with("    ")) {
      example += line.substr(4) + "\n";
    } else if (found && !example.empty()) {
      break;
    }
  }
  for (std::size_t at; (at = example.find("/srv/quimbrel")) != std::string::npos;) {
    example.replace(at, std::string_view("/srv/quimbrel").size(), games.string());
  }
  return example;
}

// The lines of a text, sorted: parallel runs may write theirs in any order.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Three pupils' game directories; bram's has no data file.
class FleetTest : public QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    games_ = directory_ / "games";
    writeSampleFile();
    original_ = readDataFile();
    for (const char* pupil : {"anna", "bram", "cato"}) {
      fs::create_directories(games_ / pupil);
      if (std::string_view(pupil) != "bram") {
        fs::copy_file(dataFile_, games_ / pupil / "quimbrel.dat");
      }
    }
  }

  // The example run by sh, finding the program as the installed one.
  PlainRun runExample(std::string_view name) {
    const std::string example = fleetExample(name, games_);
    EXPECT_NE(example.find("quimbrel-clean"), std::string::npos)
        << "no example \"" << name << "\" in README.md";
    auto options = session();
    options.program = "/bin/sh";
    options.extraEnvironment = {
        {"PATH", fs::path(programPath()).parent_path().string() + ":/usr/bin:/bin"}};
    return runCommandLine({"-c", example}, options);
  }

  // Every list of anna's and cato's files is cleaned, as key 5 cleans.
  void expectCleaned() {
    for (const char* pupil : {"anna", "cato"}) {
      EXPECT_TRUE(
          sameFileBytes(afterKeys(original_, "5"), fileBytes(games_ / pupil / "quimbrel.dat")))
          << pupil;
    }
  }

  // What cleaning all four lists of `pupil` says, each line naming the file.
  std::string cleanedLines(std::string_view pupil) const {
    std::string lines;
    for (const char* list : {"Adding", "Subtracting", "Multiplying", "Dividing"}) {
      lines += (games_ / pupil / "quimbrel.dat").string() + ": High Score list of " + list +
               " is clean now.\n";
    }
    return lines;
  }

  std::string bramsFailure() const {
    return ioFailureLine(2, "0001:0001", "File not found.",
                         (games_ / "bram").string() + "/quimbrel.dat");
  }

  fs::path games_;
  std::string original_;
};

TEST_F(FleetTest, ShellLoopNamesEachDirectoryInEveryLine) {
  const PlainRun run = runExample("loop");
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  expectCleaned();
  // The glob's directories end in a slash, which is not doubled.
  EXPECT_EQ(run.standardOutput, cleanedLines("anna") + cleanedLines("cato"));
  EXPECT_EQ(run.standardError, bramsFailure());
}

TEST_F(FleetTest, FindWithExecdirNamesEachDirectory) {
  const PlainRun run = runExample("find");
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  expectCleaned();
  EXPECT_EQ(sortedLines(run.standardOutput),
            sortedLines(cleanedLines("anna") + cleanedLines("cato")));
  EXPECT_EQ(run.standardError, "") << "bram has no file for find to find";
}

TEST_F(FleetTest, XargsInParallelKeepsEachLineWhole) {
  const PlainRun run = runExample("xargs");
  EXPECT_EQ(run.status, exitedWith(123)) << "xargs says that a run failed: " << run.standardError;
  expectCleaned();
  EXPECT_EQ(sortedLines(run.standardOutput),
            sortedLines(cleanedLines("anna") + cleanedLines("cato")));
  EXPECT_EQ(run.standardError, bramsFailure());
}

// The crontab line's command, as cron hands it to sh: only the failure
// reaches the mail.
TEST_F(FleetTest, CronMailsOnlyTheFailures) {
  const std::string entry = fleetExample("cron", games_);
  const std::string schedule = "0 6 * * 1  ";
  ASSERT_TRUE(entry.starts_with(schedule)) << entry;
  auto options = session();
  options.program = "/bin/sh";
  options.extraEnvironment = {
      {"PATH", fs::path(programPath()).parent_path().string() + ":/usr/bin:/bin"}};
  const PlainRun run = runCommandLine({"-c", entry.substr(schedule.size())}, options);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  expectCleaned();
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, bramsFailure());
}

}  // namespace
}  // namespace quimbrel_e2e
