// The README shows the menu as the terminal shows it. This compares that
// picture with the real screen, so that it never drifts from the program;
// and it runs the README's examples for many game directories (a glob,
// find with xargs, cron, jq, --undo) as a shell would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// Every `from` in `text` made `to`.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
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
  replaceAll(example, "/srv/quimbrel", games.string());
  return example;
}

// Three pupils' game directories: anna's file is sound, bram's is missing
// and cato's too short to be a data file.
class FleetTest : public QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    games_ = directory_ / "games";
    writeSampleFile();
    original_ = readDataFile();
    for (const char* pupil : {"anna", "bram", "cato"}) fs::create_directories(games_ / pupil);
    fs::copy_file(dataFile_, games_ / "anna" / "quimbrel.dat");
    writeFileBytes(games_ / "cato" / "quimbrel.dat", original_.substr(0, 100));
  }

  // The example run by sh, with the program's directory first on the PATH,
  // as where it is installed.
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

  void expectAnnasCleaned() {
    EXPECT_TRUE(
        sameFileBytes(afterKeys(original_, "5"), fileBytes(games_ / "anna" / "quimbrel.dat")));
  }

  std::string path(std::string_view pupil) const {
    return (games_ / pupil / "quimbrel.dat").string();
  }

  // What cleaning all four of anna's lists says, each line naming the file.
  std::string annasLines() const {
    std::string lines;
    for (const char* list : {"Adding", "Subtracting", "Multiplying", "Dividing"}) {
      lines += path("anna") + ": High Score list of " + list + " is clean now.\n";
    }
    return lines;
  }

  std::string bramsFailure() const {
    return ioFailureLine(2, "0001:0001", "File not found.", path("bram"));
  }
  std::string catosFailure() const {
    return ioFailureLine(100, "0001:0002", "Read beyond end of file.", path("cato"));
  }

  static bool haveJq() { return fs::exists("/usr/bin/jq"); }

  fs::path games_;
  std::string original_;
};

// The glob's directories end in a slash, which is not doubled in the lines.
TEST_F(FleetTest, GlobCleansEveryDirectoryAndFailsForTheBrokenOnes) {
  const PlainRun run = runExample("glob");
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  expectAnnasCleaned();
  EXPECT_EQ(run.standardOutput, annasLines());
  EXPECT_EQ(run.standardError, bramsFailure() + catosFailure());
}

// find finds anna's and cato's files; bram has none.
TEST_F(FleetTest, FindThroughXargsFailsWhereAFileIsBroken) {
  const PlainRun run = runExample("find");
  EXPECT_EQ(run.status, exitedWith(123)) << "xargs says that a run failed: " << run.standardError;
  expectAnnasCleaned();
  EXPECT_EQ(run.standardOutput, annasLines());
  EXPECT_EQ(run.standardError, catosFailure());
}

// The crontab line's command, as cron hands it to sh: PATH=/usr/bin:/bin,
// no terminal, and the program by its full path. Only the failures reach
// the mail.
TEST_F(FleetTest, CronMailsOnlyTheFailures) {
  std::string entry = fleetExample("cron", games_);
  const std::string schedule = "0 6 * * 1  ";
  ASSERT_TRUE(entry.starts_with(schedule)) << entry;
  const std::string installed = "/usr/local/bin/quimbrel-clean";
  ASSERT_NE(entry.find(installed), std::string::npos) << "cron needs the full path: " << entry;
  replaceAll(entry, installed, programPath());
  auto options = session();
  options.program = "/bin/sh";
  const PlainRun run = runCommandLine({"-c", entry.substr(schedule.size())}, options);
  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
  expectAnnasCleaned();
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, bramsFailure() + catosFailure());
}

TEST_F(FleetTest, JqListsTheFailedAndTheChanged) {
  if (!haveJq()) GTEST_SKIP() << "jq is not installed";
  const PlainRun failed = runExample("failed");
  EXPECT_EQ(failed.status, exitedWith(0)) << failed.standardError;
  EXPECT_EQ(failed.standardOutput, path("bram") + "\n" + path("cato") + "\n");
  EXPECT_EQ(failed.standardError, bramsFailure() + catosFailure());
  expectAnnasCleaned();

  // anna's lists are clean now: a second cleaning changes nothing.
  writeFileBytes(games_ / "anna" / "quimbrel.dat", original_);
  const PlainRun changed = runExample("changed");
  EXPECT_EQ(changed.standardOutput, path("anna") + "\n") << changed.standardError;
  EXPECT_EQ(runExample("changed").standardOutput, "");
}

TEST_F(FleetTest, UndoTakesBackTheClassesCleaning) {
  ASSERT_EQ(runExample("glob").status, exitedWith(1));
  const PlainRun run = runExample("undo");
  EXPECT_EQ(run.status, exitedWith(1)) << "bram and cato have no backup: " << run.standardError;
  EXPECT_TRUE(sameFileBytes(original_, fileBytes(games_ / "anna" / "quimbrel.dat")));
  EXPECT_EQ(run.standardOutput, path("anna") + ": swapped with its backup " + path("anna") +
                                    "~; --undo again swaps them back.\n");
}

}  // namespace
}  // namespace quimbrel_e2e
