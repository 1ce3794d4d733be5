// Runs started together on one directory, as the runs of a class's scripts
// and a parent's cron job meet: they take turns, so that no record that was
// in a file before is in none afterwards, every run ends as it says, and a
// run that says a list is clean leaves it clean. The same as an
// unprivileged user, with one run held up inside its save, and with one
// file reached from many directories.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "proof/proof_support.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"
#include "test_support/scratch_directory.h"
#include "test_support/test_user.h"

namespace quimbrel_proof {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";

std::string backupName(int number) {
  return number == 1 ? "quimbrel.dat~" : "quimbrel.dat.~" + std::to_string(number) + "~";
}

struct Ended {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the program once for each argument list, all at the same moment
// (each waits on one pipe until the last is ready), in `directory`, as
// `user` where the test runs as root and `user` is not 0; waits for all of
// them, at most 30 seconds, killing what is left then.
std::vector<Ended> runTogether(const fs::path& directory,
                               const std::vector<std::vector<std::string>>& runs, uid_t user,
                               const fs::path& scratch) {
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (std::size_t at = 0; at < runs.size(); ++at) {
    const std::string out = (scratch / ("out" + std::to_string(at))).string();
    const std::string err = (scratch / ("err" + std::to_string(at))).string();
    std::vector<std::string> argv = {QUIMBREL_CLEAN_PATH};
    argv.insert(argv.end(), runs[at].begin(), runs[at].end());
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(gate[1]);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = ::open("/dev/null", O_RDONLY);
      if (o < 0 || e < 0 || in < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::dup2(in, 0) < 0 ||
          ::chdir(directory.c_str()) != 0) {
        ::_exit(120);
      }
      if (user != 0 && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
           ::setresuid(user, user, user) != 0)) {
        ::_exit(121);
      }
      char byte;
      while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      std::vector<char*> args;
      for (std::string& argument : argv) args.push_back(argument.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(122);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // all of them go
  std::vector<Ended> ended(runs.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::size_t left = children.size();
  while (left > 0) {
    for (std::size_t at = 0; at < children.size(); ++at) {
      if (children[at] == 0) continue;
      int status;
      if (::waitpid(children[at], &status, WNOHANG) == children[at]) {
        ended[at].status = status;
        children[at] = 0;
        --left;
      }
    }
    if (left == 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      for (pid_t child : children) {
        if (child != 0) ::kill(child, SIGKILL), ::waitpid(child, nullptr, 0);
      }
      ADD_FAILURE() << left << " runs did not end within 30 seconds";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::size_t at = 0; at < runs.size(); ++at) {
    ended[at].out = fileBytes(scratch / ("out" + std::to_string(at)));
    ended[at].err = fileBytes(scratch / ("err" + std::to_string(at)));
  }
  return ended;
}

bool exitedZero(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ConcurrentRunsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (unprivileged() && !quimbrel_testing::runningAsRoot()) {
      GTEST_SKIP() << "only root can run the program as another user";
    }
    fs::permissions(scratch_.path(), fs::perms::all);  // the other user reaches it
    fs::create_directory(directory_);
  }

  bool unprivileged() const { return GetParam(); }
  uid_t user() const { return unprivileged() ? quimbrel_testing::kNobody : 0; }

  // The directory's files, owned by the user who runs the program.
  void give() {
    if (!unprivileged()) return;
    ASSERT_EQ(::chown(directory_.c_str(), user(), quimbrel_testing::kNogroup), 0);
    for (const auto& entry : fs::directory_iterator(directory_)) {
      ASSERT_EQ(::chown(entry.path().c_str(), user(), quimbrel_testing::kNogroup), 0);
    }
  }

  // Every record under any name in the directory.
  std::multiset<std::string> records() const {
    std::multiset<std::string> all;
    for (const std::string& name : directoryEntries(directory_)) {
      EXPECT_FALSE(isTemporaryName(name)) << "left behind: " << name;
      all.insert(fileBytes(directory_ / name));
    }
    return all;
  }

  quimbrel_testing::ScratchDirectory scratch_{"together"};
  const fs::path directory_ = scratch_.path() / "game";
  quimbrel_testing::ScratchDirectory output_{"together-output"};
};

// Four cleanings of different lists and four undos, together, on a file
// with three backups: every record of the start is still in some file,
// and every run ended well.
TEST_P(ConcurrentRunsTest, CleaningsAndUndosTogetherLoseNoRecord) {
  std::mt19937 random(31);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    emptyDirectory(directory_);
    std::vector<std::string> start = {randomDataFile(random, 2231)};
    writeFileBytes(directory_ / kData, start.back());
    for (int number = 1; number <= 3; ++number) {
      start.push_back(randomDataFile(random, 2231));
      writeFileBytes(directory_ / backupName(number), start.back());
    }
    give();
    const std::vector<Ended> ended = runTogether(directory_,
                                                 {{"--clean", "1"},
                                                  {"--undo"},
                                                  {"--clean", "2"},
                                                  {"--undo"},
                                                  {"--clean", "3"},
                                                  {"--undo"},
                                                  {"--clean", "4"},
                                                  {"--undo"}},
                                                 user(), output_.path());
    for (const Ended& run : ended) EXPECT_TRUE(exitedZero(run.status)) << run.err;
    const std::multiset<std::string> after = records();
    for (std::size_t at = 0; at < start.size(); ++at) {
      EXPECT_EQ(after.count(start[at]), 1u)
          << (at == 0 ? "the data file's record" : backupName(static_cast<int>(at)))
          << " of the start is in no file, or in two";
    }
    if (HasFailure()) return;
  }
}

// Four cleanings of different lists together: each says its list is
// clean now, and so it is afterwards.
TEST_P(ConcurrentRunsTest, EachListACleaningSaysIsCleanIsClean) {
  std::mt19937 random(32);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    emptyDirectory(directory_);
    const std::string start = randomDataFile(random, 2231);
    writeFileBytes(directory_ / kData, start);
    give();
    const std::vector<Ended> ended = runTogether(
        directory_, {{"--clean", "1"}, {"--clean", "2"}, {"--clean", "3"}, {"--clean", "4"}},
        user(), output_.path());
    // The lists lie apart: each ends as its own key leaves it.
    const std::string all = quimbrel_testing::afterKeys(start, "1234");
    EXPECT_TRUE(fileBytes(directory_ / kData) == all) << "a list said clean is not";
    for (std::size_t at = 0; at < ended.size(); ++at) {
      EXPECT_TRUE(exitedZero(ended[at].status)) << ended[at].err;
      EXPECT_NE(ended[at].out.find("is clean now"), std::string::npos) << ended[at].out;
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Users, ConcurrentRunsTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "Unprivileged" : "AsTheTestsUser");
});

// How a run's game directory reaches the one file.
enum class Reach { OwnName, SymbolicLink, OtherName };

// One file reached from four game directories as `reaches` says, the run
// in the nth cleaning list n, all started together, round after round: the
// runs take turns on the file itself, so that every list a run says is
// clean is clean afterwards, and the backups the runs kept hold the start
// and each record in between: no record that was in the file is in none.
void cleanOneFileFromFourDirectories(const std::vector<Reach>& reaches, std::uint32_t seed) {
  quimbrel_testing::ScratchDirectory scratch{"linked"};
  quimbrel_testing::ScratchDirectory output{"linked-output"};
  const bool ownName = std::find(reaches.begin(), reaches.end(), Reach::OwnName) != reaches.end();
  const fs::path game = scratch.path() / "game";
  const fs::path real = game / (ownName ? kData : "real.dat");
  std::mt19937 random(seed);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    emptyDirectory(scratch.path());
    fs::create_directory(game);
    const std::string start = randomDataFile(random, 2231);
    writeFileBytes(real, start);
    std::vector<fs::path> directories;
    std::vector<std::vector<std::string>> runs;
    for (std::size_t at = 0; at < reaches.size(); ++at) {
      const std::string list = std::to_string(at + 1);
      fs::path directory = game;
      if (reaches[at] != Reach::OwnName) {
        directory = scratch.path() / ("d" + list);
        fs::create_directory(directory);
      }
      if (reaches[at] == Reach::SymbolicLink) {
        fs::create_symlink("../game" / real.filename(), directory / kData);
      } else if (reaches[at] == Reach::OtherName) {
        fs::create_hard_link(real, directory / kData);
      }
      directories.push_back(directory);
      runs.push_back({"-C", directory.string(), "--clean", list});
    }
    const std::vector<Ended> ended = runTogether(scratch.path(), runs, 0, output.path());
    for (const Ended& run : ended) {
      EXPECT_TRUE(exitedZero(run.status)) << run.err;
      EXPECT_NE(run.out.find("is clean now"), std::string::npos) << run.out;
    }
    EXPECT_TRUE(fileBytes(real) == quimbrel_testing::afterKeys(start, "1234"))
        << "a list said clean is not";
    // Each backup is the start with some of the lists clean; one each of
    // none, one, two and three.
    std::set<std::size_t> cleanedBefore;
    for (const fs::path& directory : directories) {
      const std::string kept = fileBytes(directory / backupName(1));
      for (int subset = 0; subset < 16; ++subset) {
        std::string keys;
        for (int bit = 0; bit < 4; ++bit) {
          if (subset & (1 << bit)) keys += std::to_string(bit + 1);
        }
        if (kept == quimbrel_testing::afterKeys(start, keys)) cleanedBefore.insert(keys.size());
      }
    }
    EXPECT_EQ(cleanedBefore, (std::set<std::size_t>{0, 1, 2, 3}))
        << "a record the file held between the runs is in no backup";
    if (::testing::Test::HasFailure()) return;
  }
}

// Through symbolic links from two directories and as further names in two.
TEST(LinkedDirectoriesTest, RunsReachingOneFileFromManyDirectoriesLoseNoRecord) {
  cleanOneFileFromFourDirectories(
      {Reach::SymbolicLink, Reach::SymbolicLink, Reach::OtherName, Reach::OtherName}, 34);
}

// One run in the directory where the file has its one plain name, which
// it replaces, the others through symbolic links, which write into it.
TEST(LinkedDirectoriesTest, RunsInTheFilesOwnDirectoryAndThroughLinksLoseNoRecord) {
  cleanOneFileFromFourDirectories(
      {Reach::OwnName, Reach::SymbolicLink, Reach::SymbolicLink, Reach::SymbolicLink}, 35);
}

// A run held up in its save, as a slow disk holds it (strace delays its
// rename), and a second run a moment later: the second waits for the
// first, finds the lists clean and changes nothing, so that --undo then
// brings back the lists of the start.
TEST(HeldUpRunTest, TheNextRunWaitsAndUndoBringsBackTheStart) {
  if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is not installed";
  quimbrel_testing::ScratchDirectory scratch{"held-up"};
  std::mt19937 random(33);
  const std::string start = randomDataFile(random, 2231);
  writeFileBytes(scratch.path() / kData, start);
  const std::string run = "cd '" + scratch.path().string() + "' && " + STRACE_PATH +
                          " -qq -o /dev/null -e inject=rename:delay_enter=1500000 -- " +
                          QUIMBREL_CLEAN_PATH + " --clean all >/dev/null";
  const std::string both =
      "(" + run + ") & sleep 0.5; " + run + "; status=$?; wait $! && exit $status";
  EXPECT_EQ(std::system(both.c_str()), 0);
  const std::string undo =
      "cd '" + scratch.path().string() + "' && " + QUIMBREL_CLEAN_PATH + " --undo >/dev/null";
  EXPECT_EQ(std::system(undo.c_str()), 0);
  EXPECT_TRUE(fileBytes(scratch.path() / kData) == start) << "the lists of the start are lost";
}

}  // namespace
}  // namespace quimbrel_proof
