// A whole class in one call, as a teacher runs it: --show, --clean and
// --undo over many game directories, some of them broken, each handled as
// its own run; every line names its file, the JSON Lines are read by jq,
// and the exit code says whether any failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

// A name in UTF-8, and one in Latin-1 that is no UTF-8 at all.
const std::string kJose = "Jos\xC3\xA9 M\xC3\xBCller";
const std::string kElise = "\xE9lise";

// The class, in the directory the runs start in: anna, cato and the two
// with other letters hold the sample; bram has no data file, dora a short
// one, and emil's directory cannot be entered. The program runs as an
// unprivileged user, to whom emil is closed.
class ClassRunTest : public QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    writeSampleFile();
    original_ = readDataFile();
    class_ = directory_ / "class";
    for (const std::string& pupil :
         std::vector<std::string>{"anna", "bram", "cato", "dora", "emil", kJose, kElise}) {
      fs::create_directories(class_ / pupil);
    }
    for (const std::string& pupil :
         std::vector<std::string>{"anna", "cato", "emil", kJose, kElise}) {
      fs::copy_file(dataFile_, class_ / pupil / "quimbrel.dat");
    }
    ASSERT_TRUE(writeFileBytes(class_ / "dora" / "quimbrel.dat", original_.substr(0, 100)));
    options_ = session();
    runUnprivileged(options_);
    ASSERT_NO_FATAL_FAILURE();
    if (runningAsRoot()) {
      for (const auto& entry : fs::recursive_directory_iterator(class_)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNogroup), 0);
      }
      ASSERT_EQ(::chown(class_.c_str(), kNobody, kNogroup), 0);
    }
    fs::permissions(class_ / "emil", fs::perms::none);
    options_.workingDirectory = class_.string();
  }

  PlainRun run(std::vector<std::string> arguments) const {
    return runCommandLine(std::move(arguments), options_);
  }

  std::string fileOf(const std::string& pupil) const {
    return fileBytes(class_ / pupil / "quimbrel.dat");
  }

  // What cleaning all four lists says, each line naming the file as given.
  static std::string cleanedLines(const std::string& file, std::string_view how = "is clean now") {
    std::string lines;
    for (const char* list : {"Adding", "Subtracting", "Multiplying", "Dividing"}) {
      lines += file + ": High Score list of " + list + " " + std::string(how) + ".\n";
    }
    return lines;
  }

  // The failures of the broken three, in the order named.
  static std::string brokenLines(const std::string& prefix = "") {
    return ioFailureLine(2, "0001:0001", "File not found.", prefix + "bram/quimbrel.dat") +
           ioFailureLine(100, "0001:0002", "Read beyond end of file.",
                         prefix + "dora/quimbrel.dat") +
           ioFailureLine(5, "0002:0A01", "File access denied.", prefix + "emil/quimbrel.dat");
  }

  fs::path class_;
  SessionOptions options_;
  std::string original_;
};

// Each directory gets its own run, its own backup and its own lines; the
// broken ones fail alone, each in one line, and the exit code says so. A
// second run finds every list clean and keeps no second backup.
TEST_F(ClassRunTest, CleansEachDirectoryAndNamesItsFileInEveryLine) {
  const std::vector<std::string> arguments = {
      "--clean=all", "anna", "bram", "cato/quimbrel.dat", "dora", "emil", kJose + "/"};
  const PlainRun first = run(arguments);
  EXPECT_EQ(first.status, exitedWith(1));
  const std::string shownJose = "Jos\\xC3\\xA9 M\\xC3\\xBCller/quimbrel.dat";
  EXPECT_EQ(first.standardOutput, cleanedLines("anna/quimbrel.dat") +
                                      cleanedLines("cato/quimbrel.dat") + cleanedLines(shownJose));
  EXPECT_EQ(first.standardError, brokenLines());
  for (const std::string& pupil : std::vector<std::string>{"anna", "cato", kJose}) {
    EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), fileOf(pupil))) << pupil;
    EXPECT_TRUE(sameFileBytes(original_, fileBytes(class_ / pupil / "quimbrel.dat~"))) << pupil;
  }
  EXPECT_TRUE(sameFileBytes(original_.substr(0, 100), fileOf("dora")));
  EXPECT_EQ(directoryEntries(class_ / "bram"), std::vector<std::string>{});

  const PlainRun second = run(arguments);
  EXPECT_EQ(second.status, exitedWith(1));
  EXPECT_EQ(second.standardOutput, cleanedLines("anna/quimbrel.dat", "was clean already") +
                                       cleanedLines("cato/quimbrel.dat", "was clean already") +
                                       cleanedLines(shownJose, "was clean already"));
  EXPECT_FALSE(fs::exists(class_ / "anna" / "quimbrel.dat.~2~"));
}

// One object a file on one line, failures included, which jq reads from
// standard output alone: the failed ones and the changed ones are one
// filter away, and every path is the one given.
TEST_F(ClassRunTest, JsonLinesNameEachFileAndTellTheFailedAndTheChanged) {
  if (!fs::exists("/usr/bin/jq")) GTEST_SKIP() << "jq is not installed";
  options_.workingDirectory = directory_.string();
  const PlainRun cleaned = run({"-C", "class", "--clean=adding", "--format=json", "anna", "bram",
                                "dora", "emil", kJose, kElise + "/quimbrel.dat"});
  EXPECT_EQ(cleaned.status, exitedWith(1));
  EXPECT_EQ(cleaned.standardError, brokenLines("class/")) << "diagnostics stay on standard error";
  const std::string& json = cleaned.standardOutput;
  EXPECT_EQ(jq("[.formatVersion, .command, .file, .changed, .error.code]", json),
            "[2,\"clean\",\"class/anna/quimbrel.dat\",true,null]\n"
            "[2,\"clean\",\"class/bram/quimbrel.dat\",false,2]\n"
            "[2,\"clean\",\"class/dora/quimbrel.dat\",false,100]\n"
            "[2,\"clean\",\"class/emil/quimbrel.dat\",false,5]\n"
            "[2,\"clean\",\"class/" +
                kJose +
                "/quimbrel.dat\",true,null]\n"
                "[2,\"clean\",\"class/\\\\xE9lise/quimbrel.dat\",true,null]\n");
  EXPECT_EQ(jq("select(.error) | .error | [.message, .kind, .location]", json),
            "[\"File not found\",\"I/O code 2\",\"0001:0001\"]\n"
            "[\"Read beyond end of file\",\"I/O code 100\",\"0001:0002\"]\n"
            "[\"File access denied\",\"I/O code 5\",\"0002:0A01\"]\n");
  // The path that is not UTF-8, byte for byte.
  std::string bytes = "[";
  for (const char c : "class/" + kElise + "/quimbrel.dat") {
    if (bytes.size() > 1) bytes += ",";
    bytes += std::to_string(static_cast<unsigned char>(c));
  }
  EXPECT_EQ(jq("select(.fileBytes) | .fileBytes", json), bytes + "]\n");
  EXPECT_EQ(jq("select(.changed) | .backup", json),
            "\"class/anna/quimbrel.dat~\"\n\"class/" + kJose +
                "/quimbrel.dat~\"\n\"class/\\\\xE9lise/quimbrel.dat~\"\n");
}

// -q: the lines of what went well are left out, the failures stay.
TEST_F(ClassRunTest, QuietPrintsOnlyTheFailures) {
  const PlainRun clean = run({"-q", "--clean=all", "anna", "bram", "dora"});
  EXPECT_EQ(clean.status, exitedWith(1));
  EXPECT_EQ(clean.standardOutput, "");
  EXPECT_EQ(clean.standardError,
            ioFailureLine(2, "0001:0001", "File not found.", "bram/quimbrel.dat") +
                ioFailureLine(100, "0001:0002", "Read beyond end of file.", "dora/quimbrel.dat"));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), fileOf("anna")));

  const PlainRun undo = run({"--undo", "--quiet", "--format=JSON", "anna"});
  EXPECT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_EQ(undo.standardOutput, "");
  EXPECT_EQ(undo.standardError, "");
  EXPECT_TRUE(sameFileBytes(original_, fileOf("anna")));
}

// --undo over the class takes each one's cleaning back; where there is
// nothing to take back, the refusal names the backup with its directory.
TEST_F(ClassRunTest, UndoTakesEachDirectorysCleaningBack) {
  ASSERT_EQ(run({"--clean=2", "anna", "cato"}).status, exitedWith(0));
  const PlainRun undo = run({"--undo", "anna", "bram", "cato/quimbrel.dat"});
  EXPECT_EQ(undo.status, exitedWith(1));
  EXPECT_EQ(undo.standardOutput,
            "anna/quimbrel.dat: swapped with its backup anna/quimbrel.dat~; --undo again swaps "
            "them back.\n"
            "cato/quimbrel.dat: swapped with its backup cato/quimbrel.dat~; --undo again swaps "
            "them back.\n");
  EXPECT_EQ(
      undo.standardError,
      failureLine("refused", "0002:0801", "Nothing to undo: there is no backup bram/quimbrel.dat~.",
                  "bram/quimbrel.dat"));
  for (const char* pupil : {"anna", "cato"}) {
    EXPECT_TRUE(sameFileBytes(original_, fileOf(pupil))) << pupil;
  }
}

// --show lists each directory's file in turn, each with its own backups.
TEST_F(ClassRunTest, ShowListsEachDirectoryInTurn) {
  ASSERT_EQ(run({"--clean=1", "cato"}).status, exitedWith(0));
  const PlainRun show = run({"--show", "anna", "cato/"});
  EXPECT_EQ(show.status, exitedWith(0)) << show.standardError;
  const std::vector<std::string> lines = linesOf(show.standardOutput);
  ASSERT_EQ(lines.size(), 2 * (4 * 15 + 1)) << show.standardOutput;
  EXPECT_EQ(lines[60], "Backup: none (anna/quimbrel.dat~ does not exist)");
  EXPECT_EQ(lines[61], "Adding");
  EXPECT_TRUE(lines[121].starts_with("Backup: cato/quimbrel.dat~ of ")) << lines[121];

  const PlainRun backup = run({"--show", "--backup", "anna", "cato"});
  EXPECT_EQ(backup.status, exitedWith(1));
  EXPECT_EQ(
      backup.standardError,
      failureLine("refused", "0002:0701", "No backup to show: anna/quimbrel.dat~ does not exist.",
                  "anna/quimbrel.dat~"));
  EXPECT_TRUE(backup.standardOutput.starts_with("Adding\n")) << "cato's backup";
}

// find | xargs, as the README's recipe runs it: every data file found is
// cleaned in one call, and xargs says that one of them failed (find
// cannot look into emil's).
TEST_F(ClassRunTest, FindAndXargsCleanEveryFileFound) {
  auto options = options_;
  options.program = "/bin/sh";
  options.extraEnvironment = {
      {"PATH", fs::path(options_.program).parent_path().string() + ":/usr/bin:/bin"}};
  const PlainRun found = runCommandLine(
      {"-c",
       "find . -name quimbrel.dat -print0 2>/dev/null | sort -z | xargs -0 quimbrel-clean -q "
       "--clean=adding --"},
      options);
  EXPECT_EQ(found.status, exitedWith(123)) << found.standardError;
  EXPECT_EQ(found.standardError,
            ioFailureLine(100, "0001:0002", "Read beyond end of file.", "./dora/quimbrel.dat"));
  for (const std::string& pupil : std::vector<std::string>{"anna", "cato", kJose, kElise}) {
    EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), fileOf(pupil))) << pupil;
  }
}

// The menu runs in the directory its operand names, or the data file's.
TEST_F(ClassRunTest, TheMenuRunsInTheDirectoryItNames) {
  for (const auto& [operand, pupil] :
       {std::pair{"anna", "anna"}, std::pair{"cato/quimbrel.dat", "cato"}}) {
    SCOPED_TRACE(operand);
    auto options = options_;
    options.arguments = {operand};
    TerminalSession term(options);
    ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "2", kAfter2));
    EXPECT_TRUE(sameFileBytes(afterKeys(original_, "2"), fileOf(pupil)));
  }
  // A bare quimbrel.dat is the one in the current directory.
  auto options = options_;
  options.workingDirectory = (class_ / kJose).string();
  options.arguments = {"quimbrel.dat"};
  TerminalSession term(options);
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "4", kAfter4));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "4"), fileOf(kJose)));
}

// Where the load fails, the report is followed by the line that names the
// data file.
TEST_F(ClassRunTest, TheMenusFailedLoadNamesTheFile) {
  auto options = options_;
  options.arguments = {"bram"};
  options.captureStandardError = true;
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_EQ(
      term.standardError(),
      failureReport("0001:0001", "File not found.", fs::path(options.program).filename().string()) +
          ioFailureLine(2, "0001:0001", "File not found.", "bram/quimbrel.dat"));
}

}  // namespace
}  // namespace quimbrel_e2e
