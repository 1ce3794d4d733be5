// --clean, --undo and --show as scripts run them: the JSON they print and
// whether it says a change, the dry run that writes nothing, and the exit
// codes when standard output is full or closed, or a signal comes during
// the save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

class ScriptRunTest : public SampleFileTest {
 protected:
  // The data file's inode and times, and its bytes: what a run that writes
  // nothing leaves as it was.
  struct FileState {
    ino_t inode;
    timespec modified;
    timespec changed;
    std::string bytes;
    bool operator==(const FileState& other) const {
      const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
      };
      return inode == other.inode && same(modified, other.modified) &&
             same(changed, other.changed) && bytes == other.bytes;
    }
  };
  FileState dataFileNow() const {
    struct stat status {};
    EXPECT_EQ(::stat(dataFile_.c_str(), &status), 0);
    return {status.st_ino, status.st_mtim, status.st_ctim, readDataFile()};
  }

  // The program run with its standard output on `out`, a descriptor the
  // test made (/dev/full, a pipe without a reader), with SIGPIPE at its
  // default as a shell leaves it; standard error is kept.
  struct Outcome {
    terminal_harness::ExitStatus status;
    std::string standardError;
  };
  Outcome runWithOutputOn(int out, const std::vector<std::string>& arguments) {
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    std::vector<std::string> words = {programPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string directory = directory_.string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err[1], 2) < 0 ||
          ::chdir(directory.c_str()) != 0) {
        ::_exit(127);
      }
      ::signal(SIGPIPE, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(err[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return {WIFEXITED(status) ? exitedWith(WEXITSTATUS(status)) : killedBy(WTERMSIG(status)), text};
  }
};

// A second run of the same cleaning finds nothing to change and says so,
// in JSON as in text; the lists it prints are those --show prints after.
TEST_F(ScriptRunTest, CleanSaysWhetherTheFileChanged) {
  const PlainRun first = runCommandLine({"--clean", "1", "--format=json"});
  ASSERT_EQ(first.status, exitedWith(0)) << first.standardError;
  EXPECT_EQ(first.standardError, "");
  EXPECT_EQ(jq("[.formatVersion, .command, .dryRun, .file, [.lists[] | [.list, .changed]], "
               ".backup, .changed]",
               first.standardOutput),
            "[2,\"clean\",false,\"quimbrel.dat\",[[\"Adding\",true]],\"quimbrel.dat~\",true]\n");
  const PlainRun show = runCommandLine({"--show", "--format=json"});
  EXPECT_EQ(jq(".lists[0].entries", first.standardOutput),
            jq(".lists[0].entries", show.standardOutput));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), readDataFile()));

  const PlainRun second = runCommandLine({"--clean", "1", "--format=json"});
  ASSERT_EQ(second.status, exitedWith(0)) << second.standardError;
  EXPECT_EQ(jq("[.changed, [.lists[] | .changed]]", second.standardOutput), "[false,[false]]\n");

  // Key 5's tables differ from key 1's, so Adding changes once more.
  const PlainRun text = runCommandLine({"--clean", "adding", "all"});
  ASSERT_EQ(text.status, exitedWith(0)) << text.standardError;
  EXPECT_EQ(text.standardOutput,
            "quimbrel.dat: High Score list of Adding is clean now.\n"
            "quimbrel.dat: High Score list of Subtracting is clean now.\n"
            "quimbrel.dat: High Score list of Multiplying is clean now.\n"
            "quimbrel.dat: High Score list of Dividing is clean now.\n");
  const PlainRun again = runCommandLine({"--clean", "all", "2"});
  EXPECT_EQ(again.standardOutput,
            "quimbrel.dat: High Score list of Adding was clean already.\n"
            "quimbrel.dat: High Score list of Subtracting is clean now.\n"
            "quimbrel.dat: High Score list of Multiplying was clean already.\n"
            "quimbrel.dat: High Score list of Dividing was clean already.\n");
}

// Nothing is written: not the file (its bytes, inode and times), not a
// backup, not a temporary file; what it says is what the cleaning then does.
TEST_F(ScriptRunTest, DryRunWritesNothingAndSaysWhatWouldChange) {
  const FileState before = dataFileNow();
  const PlainRun text = runCommandLine({"-n", "--clean", "all"});
  ASSERT_EQ(text.status, exitedWith(0)) << text.standardError;
  EXPECT_EQ(text.standardOutput,
            "quimbrel.dat: dry run: High Score list of Adding would be cleaned.\n"
            "quimbrel.dat: dry run: High Score list of Subtracting would be cleaned.\n"
            "quimbrel.dat: dry run: High Score list of Multiplying would be cleaned.\n"
            "quimbrel.dat: dry run: High Score list of Dividing would be cleaned.\n");
  const PlainRun json = runCommandLine({"--clean=3", "--dry-run", "--format=json"});
  ASSERT_EQ(json.status, exitedWith(0)) << json.standardError;
  EXPECT_EQ(jq("[.dryRun, .backup, .changed, [.lists[] | .list]]", json.standardOutput),
            "[true,null,true,[\"Multiplying\"]]\n");
  EXPECT_TRUE(dataFileNow() == before) << "the dry run wrote the file";
  EXPECT_EQ(directoryEntries(directory_), std::vector<std::string>{"quimbrel.dat"});

  // The lists it would write are those the cleaning writes.
  const PlainRun cleaned = runCommandLine({"--clean", "3", "--format=json"});
  EXPECT_EQ(jq(".lists", json.standardOutput), jq(".lists", cleaned.standardOutput));
  const PlainRun after = runCommandLine({"-n", "--clean", "multiplying", "--format=json"});
  EXPECT_EQ(jq(".changed", after.standardOutput), "false\n");

  fs::remove(dataFile_);
  const PlainRun missing = runCommandLine({"-n", "--clean", "all"});
  EXPECT_EQ(missing.status, exitedWith(1));
  EXPECT_EQ(missing.standardOutput, "");
  EXPECT_EQ(missing.standardError, ioFailureLine(2, "0001:0001", "File not found."));
}

TEST_F(ScriptRunTest, UndoSaysWhatItSwappedWithWhat) {
  ASSERT_EQ(runCommandLine({"-C", ".", "--clean", "2"}).status, exitedWith(0));
  const PlainRun undo = runCommandLine({"-C", ".", "--undo", "--format=json"});
  ASSERT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_EQ(jq("[.formatVersion, .command, .file, .exchangedWith, [.lists[] | .changed], .changed]",
               undo.standardOutput),
            "[2,\"undo\",\"./quimbrel.dat\",\"./quimbrel.dat~\",[false,true,false,false],true]\n");
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
}

// The file was saved: the exit code says so, and a line says that what
// would have told it was lost. --show's listing is its work: lost, it fails.
TEST_F(ScriptRunTest, AFullStandardOutputAfterTheSaveLeavesExitCode0) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Outcome clean = runWithOutputOn(full, {"--clean", "1"});
  EXPECT_EQ(clean.status, exitedWith(0));
  EXPECT_EQ(clean.standardError,
            failureLine("write error", "0002:0602",
                        "Done, but its report to standard output failed: No space left on "
                        "device."));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), readDataFile()));

  const Outcome undo = runWithOutputOn(full, {"--undo", "--format=json"});
  EXPECT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_TRUE(sameFileBytes(original_, readDataFile())) << "the swap did not stand";

  const Outcome show = runWithOutputOn(full, {"--show"});
  EXPECT_EQ(show.status, exitedWith(1));
  EXPECT_EQ(show.standardError, failureLine("write error", "0002:0601",
                                            "Standard output failed: No space left on device."));
  ::close(full);
}

// `quimbrel-clean --clean 2 | true`: the reader has gone before a line is
// written. The run ends as coreutils' programs end: at once, without a
// word, by SIGPIPE; what was saved stays saved, and the directories after
// it are not touched.
TEST_F(ScriptRunTest, AReaderThatHasGoneEndsTheRunQuietlyBySigpipe) {
  fs::create_directory(directory_ / "later");
  fs::copy_file(dataFile_, directory_ / "later" / "quimbrel.dat");
  const struct {
    std::vector<std::string> arguments;
    std::string standardError;
  } cases[] = {
      {{"--show"}, ""},
      {{"--clean", "2"}, ""},
      {{"--clean=2", "--format=json", ".", "later"}, ""},
      // A failure still has its line, written before its JSON object met
      // the closed pipe.
      {{"--show", "--format=json", "missing", "later"},
       ioFailureLine(3, "0002:0A01", "Invalid filename.", "missing/quimbrel.dat")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    const Outcome run = runWithOutputOn(pipe[1], c.arguments);
    ::close(pipe[1]);
    EXPECT_EQ(run.status, killedBy(SIGPIPE));
    EXPECT_EQ(run.standardError, c.standardError);
  }
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "2"), readDataFile()));
  EXPECT_TRUE(sameFileBytes(original_, fileBytes(directory_ / "later" / "quimbrel.dat")))
      << "a directory after the broken pipe was cleaned";
}

class SignalDuringSaveTest : public ScriptRunTest, public ::testing::WithParamInterface<int> {};

// The signal comes while the backup is flushed: the backup and the save
// are completed, the lines that tell of them are written, and then the
// signal ends the program as it ends any (so a shell's loop stops too).
TEST_P(SignalDuringSaveTest, ActsOnceTheSaveAndItsLinesAreDone) {
  auto options = session();
  options.extraEnvironment = {{"LD_PRELOAD", SIGNAL_AT_FSYNC_PATH},
                              {"SIGNAL_AT_FSYNC", std::to_string(GetParam())}};
  const PlainRun clean = runCommandLine({"--clean", "all"}, options);
  EXPECT_EQ(clean.status, killedBy(GetParam())) << clean.standardError;
  EXPECT_EQ(clean.standardOutput,
            "quimbrel.dat: High Score list of Adding is clean now.\n"
            "quimbrel.dat: High Score list of Subtracting is clean now.\n"
            "quimbrel.dat: High Score list of Multiplying is clean now.\n"
            "quimbrel.dat: High Score list of Dividing is clean now.\n");
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), readDataFile()));
  EXPECT_TRUE(sameFileBytes(original_, readBackupFile()));

  const PlainRun undo = runCommandLine({"--undo"}, options);
  EXPECT_EQ(undo.status, killedBy(GetParam())) << undo.standardError;
  EXPECT_EQ(undo.standardOutput,
            "quimbrel.dat: swapped with its backup quimbrel.dat~; --undo again swaps them back.\n");
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), readBackupFile()));
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringSaveTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace quimbrel_e2e
