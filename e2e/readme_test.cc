// The README shows the menu as the terminal shows it. This compares that
// picture with the real screen, so that it never drifts from the program;
// and it runs the README's loop over game directories as a shell would.
#include <gtest/gtest.h>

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
  std::ifstream in(README_PATH);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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

// The README's shell loop, from its "for d in" line to its "done".
std::string readmeLoop() {
  std::string loop;
  bool inside = false;
  for (const std::string& line : readmeLines()) {
    if (line.starts_with("    for d in ")) inside = true;
    if (inside) loop += line.substr(4) + "\n";
    if (inside && line == "    done") break;
  }
  return loop;
}

TEST_F(ReadmeTest, LoopOverGameDirectoriesCleansEachAndNamesTheOnesItCannot) {
  std::string loop = readmeLoop();
  ASSERT_NE(loop.find("--clean all"), std::string::npos) << "no loop in README.md:\n" << loop;
  const std::string games = "/srv/quimbrel/";
  ASSERT_NE(loop.find(games), std::string::npos) << loop;
  loop.replace(loop.find(games), games.size(), (directory_ / "games").string() + "/");

  writeSampleFile();
  const std::string original = readDataFile();
  for (const char* pupil : {"anna", "bram", "cato"}) {
    fs::create_directories(directory_ / "games" / pupil);
    if (std::string_view(pupil) != "bram") {
      fs::copy_file(dataFile_, directory_ / "games" / pupil / "quimbrel.dat");
    }
  }
  auto options = session();
  options.program = "/bin/sh";
  options.extraEnvironment = {
      {"PATH", fs::path(programPath()).parent_path().string() + ":/usr/bin:/bin"}};
  const PlainRun run = runCommandLine({"-c", loop}, options);

  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::string cleaned = afterKeys(original, "5");
  for (const char* pupil : {"anna", "cato"}) {
    EXPECT_TRUE(sameFileBytes(cleaned, fileBytes(directory_ / "games" / pupil / "quimbrel.dat")))
        << pupil;
  }
  EXPECT_EQ(run.standardError, failureReport("0001:0001", "File not found.") + "not cleaned: " +
                                   (directory_ / "games" / "bram").string() + "/\n");
}

}  // namespace
}  // namespace quimbrel_e2e
