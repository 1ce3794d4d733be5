// -C DIR and --directory=DIR: the program enters DIR first, so the menu,
// --show and --clean find the data file there by its bare name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

// The test's directory holds only games/one/quimbrel.dat; the program
// starts in the test's directory.
class DirectoryOptionTest : public QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    game_ = directory_ / "games" / "one";
    fs::create_directories(game_);
    writeSampleFile();
    fs::rename(dataFile_, game_ / "quimbrel.dat");
    original_ = fileBytes(game_ / "quimbrel.dat");
  }

  void expectGameFileAfter(std::string_view keys) {
    EXPECT_TRUE(sameFileBytes(afterKeys(original_, keys), fileBytes(game_ / "quimbrel.dat")));
    if (keys.empty()) {
      EXPECT_EQ(directoryEntries(game_), std::vector<std::string>{"quimbrel.dat"});
    } else {
      // The backup lies beside the data file, in the directory entered.
      EXPECT_EQ(fileBytes(game_ / "quimbrel.dat~"), original_.substr(0, 2231));
      EXPECT_EQ(directoryEntries(game_),
                (std::vector<std::string>{"quimbrel.dat", "quimbrel.dat~"}));
    }
    EXPECT_EQ(directoryEntries(directory_), std::vector<std::string>{"games"});
  }

  fs::path game_;
  std::string original_;
};

TEST_F(DirectoryOptionTest, MenuCleansTheFileInTheDirectory) {
  auto options = session();
  options.arguments = {"-C", "games/one"};
  TerminalSession term(options);
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "3", kAfter3));
  expectGameFileAfter("3");
}

// The same lists as a run inside the directory gives, with the backup
// named by the path the directory was given as; the JSON's file too.
TEST_F(DirectoryOptionTest, ShowListsTheFileInTheDirectory) {
  auto inside = session();
  inside.workingDirectory = game_.string();
  const PlainRun expected = runCommandLine({"--show"}, inside);
  ASSERT_EQ(expected.status, exitedWith(0)) << expected.standardError;
  const std::string lastLine = "Backup: none (quimbrel.dat~ does not exist)\n";
  ASSERT_TRUE(expected.standardOutput.ends_with(lastLine)) << expected.standardOutput;
  const std::string lists =
      expected.standardOutput.substr(0, expected.standardOutput.size() - lastLine.size());

  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"-C", "games/one", "--show"}, {"--show", "--directory=games/one"}}) {
    const PlainRun run = runCommandLine(arguments);
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    EXPECT_EQ(run.standardOutput,
              lists + "Backup: none (games/one/quimbrel.dat~ does not exist)\n");
  }
  const PlainRun json = runCommandLine({"-C", "games", "-C", "one", "--show", "--format=json"});
  EXPECT_EQ(json.status, exitedWith(0)) << json.standardError;
  EXPECT_TRUE(json.standardOutput.starts_with(
      R"({"formatVersion":2,"command":"show","file":"games/one/quimbrel.dat",)"))
      << json.standardOutput;
  expectGameFileAfter("");
}

// Each directory is entered from the one before, as make, git and tar do.
TEST_F(DirectoryOptionTest, CleanCleansTheFileInTheDirectoryReachedStepByStep) {
  const PlainRun run = runCommandLine({"-C", "games", "--clean", "2", "--directory", "one"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            "games/one/quimbrel.dat: High Score list of Subtracting is clean now.\n");
  expectGameFileAfter("2");
}

struct Unreachable {
  const char* name;
  std::string directory;
  std::string shown;  // as the lines name it
  int code;
  std::string message;
  bool unprivileged;

  friend void PrintTo(const Unreachable& param, std::ostream* out) { *out << param.name; }
};

class UnreachableDirectoryTest : public DirectoryOptionTest,
                                 public ::testing::WithParamInterface<Unreachable> {};

// A directory that cannot be entered, named with -C or as an operand, is a
// failure like any other, in every mode: the line that names the file
// (after the menu's report, which comes before the terminal is touched),
// a JSON object with --format=json, exit code 1.
TEST_P(UnreachableDirectoryTest, IsAFailureLikeAnyOther) {
  fs::create_directory(directory_ / "closed");
  // Closed to everyone: a test that is not root runs the program as itself.
  fs::permissions(directory_ / "closed", fs::perms::none);
  std::ofstream(directory_ / "plain-file") << "not a directory";
  const Unreachable& c = GetParam();
  const std::string line = ioFailureLine(c.code, "0002:0A01", c.message, c.shown + "/quimbrel.dat");
  for (const auto& mode : std::vector<std::vector<std::string>>{
           {}, {"--show"}, {"--show", "--format=json"}, {"--clean=all"}, {"--undo"}}) {
    for (const bool operand : {false, true}) {
      auto options = session();
      options.arguments = mode;
      options.arguments.push_back(operand ? c.directory : "--directory=" + c.directory);
      if (c.unprivileged) runUnprivileged(options);
      options.captureStandardError = true;
      TerminalSession term(options);
      const std::string shown = testing::PrintToString(options.arguments);
      EXPECT_EQ(term.waitExit(), exitedWith(1)) << shown;
      EXPECT_EQ(term.standardError(),
                (mode.empty() ? failureReport("0002:0A01", c.message) : "") + line)
          << shown;
      if (mode.size() == 2) {
        EXPECT_TRUE(term.output().starts_with(R"({"formatVersion":2,"command":"show","file":")"))
            << shown << term.output();
        EXPECT_NE(term.output().find(R"(,"changed":false,"error":{"message":")" +
                                     c.message.substr(0, c.message.size() - 1) +
                                     "\",\"code\":" + std::to_string(c.code) + ","),
                  std::string::npos)
            << shown << term.output();
      } else {
        EXPECT_EQ(term.output(), "") << shown;
      }
    }
  }
  EXPECT_TRUE(sameFileBytes(original_, fileBytes(game_ / "quimbrel.dat")));
}

INSTANTIATE_TEST_SUITE_P(
    Directories, UnreachableDirectoryTest,
    ::testing::Values(Unreachable{"Missing", "nowhere", "nowhere", 3, "Invalid filename.", false},
                      Unreachable{"AFile", "plain-file", "plain-file", 3, "Invalid filename.",
                                  false},
                      Unreachable{"Closed", "closed", "closed", 5, "File access denied.", true},
                      // What the line names comes out visible, whatever bytes it holds.
                      Unreachable{"NamedWithEscapes", "\x1b[2J\xe9", "\\x1B[2J\\xE9", 3,
                                  "Invalid filename.", false}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
