// The save and its history of backups as one transaction, met as users and
// attackers meet it: --undo through a link, a run killed or failed in the
// middle of the history's turnover, a failure after the change, a file
// system without rename flags, a group's directory, another user's link to
// a backup, and a run that waits for another's lock.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

std::string backupName(int number) {
  return number == 1 ? "quimbrel.dat~" : "quimbrel.dat.~" + std::to_string(number) + "~";
}

class HistoryTest : public QuimbrelTest {
 protected:
  // A data file and `count` backups, each a random record of its own.
  void makeHistory(int count, const fs::path& data = {}) {
    std::mt19937 random(static_cast<unsigned>(count) * 7919u);
    start_.clear();
    start_["data"] = randomBytes(kRecordSize, random());
    ASSERT_TRUE(writeFileBytes(data.empty() ? dataFile_ : data, start_["data"]));
    for (int number = 1; number <= count; ++number) {
      start_[backupName(number)] = randomBytes(kRecordSize, random());
      ASSERT_TRUE(writeFileBytes(directory_ / backupName(number), start_[backupName(number)]));
    }
  }

  // Each name in the directory and its bytes, a link as "-> target".
  std::map<std::string, std::string> names() const {
    std::map<std::string, std::string> all;
    for (const std::string& name : directoryEntries(directory_)) {
      const fs::path path = directory_ / name;
      all[name] = fs::is_symlink(path)     ? "-> " + fs::read_symlink(path).string()
                  : fs::is_directory(path) ? "(directory)"
                                           : fileBytes(path);
    }
    return all;
  }

  // Whether `record` is under some name of the directory (or behind the
  // link into game/).
  bool somewhere(const std::string& record) const {
    for (const auto& [name, bytes] : names()) {
      if (bytes == record) return true;
    }
    return fs::exists(directory_ / "game/real.dat") &&
           fileBytes(directory_ / "game/real.dat") == record;
  }

  // The program run under strace with `inject`, as strace's -e inject takes it.
  PlainRun runInjected(const std::string& inject, std::vector<std::string> arguments) const {
    SessionOptions options = session();
    options.program = STRACE_PATH;
    std::vector<std::string> all = {"-qq", "-o",         "/dev/null", "-e", "inject=" + inject,
                                    "--",  programPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runCommandLine(all, options);
  }

  // strace, where the build has it: not for a sanitized program, whose
  // leak checker cannot run under ptrace.
  static bool noStrace() { return std::string(STRACE_PATH).empty(); }

  std::map<std::string, std::string> start_;
};

// Written in place (here through a link), --undo exchanges the records:
// twice gives back the start, and no backup is added or dropped, however
// often it is done.
TEST_F(HistoryTest, UndoThroughALinkExchangesTheRecordsAndTwiceGivesBackTheStart) {
  fs::create_directory(directory_ / "game");
  makeHistory(3, directory_ / "game/real.dat");
  fs::create_symlink("game/real.dat", dataFile_);
  const auto before = names();
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("undo " + std::to_string(round));
    const PlainRun undo = runCommandLine({"--undo"});
    ASSERT_EQ(undo.status, exitedWith(0)) << undo.standardError;
    EXPECT_EQ(undo.standardOutput,
              "quimbrel.dat: its lists and those of its backup quimbrel.dat~ exchanged; --undo "
              "again swaps them back.\n");
    const bool even = round % 2 == 0;
    EXPECT_TRUE(fileBytes(directory_ / "game/real.dat") == start_[even ? "data" : backupName(1)]);
    EXPECT_TRUE(fileBytes(directory_ / backupName(1)) == start_[even ? backupName(1) : "data"]);
    for (const auto& [name, record] : start_) EXPECT_TRUE(somewhere(record)) << name;
    std::vector<std::string> now, then;
    for (const auto& [name, bytes] : names()) now.push_back(name);
    for (const auto& [name, bytes] : before) then.push_back(name);
    EXPECT_EQ(now, then) << "a backup added or dropped";
  }
  EXPECT_EQ(names(), before);
}

// Killed while the oldest backup waits under a name of its own, the run
// made no change: the next run gives the oldest its number back, so that
// --undo=10 takes it.
TEST_F(HistoryTest, AKillInTheTurnoverLeavesTheOldestForUndoTen) {
  if (noStrace()) GTEST_SKIP() << "strace is not installed";
  makeHistory(10);
  const PlainRun killed = runInjected("renameat2:signal=KILL:when=2", {"--clean", "1"});
  ASSERT_EQ(killed.status, terminal_harness::killedBy(SIGKILL)) << killed.standardError;
  EXPECT_TRUE(readDataFile() == start_["data"]);
  const PlainRun undo = runCommandLine({"--undo=10"});
  ASSERT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_TRUE(readDataFile() == start_[backupName(10)]) << "the oldest is not backup 10";
  EXPECT_TRUE(fileBytes(directory_ / backupName(10)) == start_["data"]);
  for (int number = 1; number <= 9; ++number) {
    EXPECT_TRUE(fileBytes(directory_ / backupName(number)) == start_[backupName(number)]) << number;
  }
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

// A failure once room has been made (the new file's exchange with the data
// file, the eleventh renameat2 after the set-aside and nine moves; the
// write in place) puts every backup back under the name it had.
TEST_F(HistoryTest, AFailureAfterTheTurnoverPutsTheHistoryBack) {
  if (noStrace()) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* what;
    const char* inject;
    bool inPlace;
  } cases[] = {
      {"the exchange finds no room", "renameat2:error=ENOSPC:when=11", false},
      {"the exchange fails", "renameat2:error=EIO:when=11", false},
      {"the write in place fails", "pwrite64:error=EIO:when=2", true},
      {"the write in place finds no room", "pwrite64:error=ENOSPC:when=2", true},
      {"the flush in place fails", "fsync:error=EIO:when=3", true},
      {"no room can be reserved in place", "fallocate:error=ENOSPC", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryEntries(directory_)) fs::remove(directory_ / name);
    makeHistory(10);
    if (c.inPlace) fs::create_hard_link(dataFile_, directory_ / "twin");
    const auto before = names();
    const PlainRun run = runInjected(c.inject, {"--clean", "1"});
    EXPECT_EQ(run.status, exitedWith(1)) << run.standardError;
    EXPECT_EQ(run.standardError.find("came after"), std::string::npos) << run.standardError;
    EXPECT_EQ(names(), before) << run.standardError;
  }
}

// A failure once the new record has the data file's name (the directory's
// flush) says that the file was changed, in text and in JSON; the change
// stands, and so does what the history holds.
TEST_F(HistoryTest, AFailureAfterTheChangeSaysTheChangeWasMade) {
  if (noStrace()) GTEST_SKIP() << "strace is not installed";
  makeHistory(2);
  PlainRun run = runInjected("fsync:error=EIO:when=2", {"--clean", "1"});
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(run.standardOutput, "quimbrel.dat: High Score list of Adding is clean now.\n");
  EXPECT_EQ(run.standardError,
            ioFailureLine(1005, "0001:000E",
                          "Cleaned, but I/O error 1005 came after: whether the change is on the "
                          "disk is uncertain."));
  EXPECT_TRUE(readDataFile() == afterKeys(start_["data"], "1"));
  EXPECT_TRUE(fileBytes(backupFile()) == start_["data"]);

  run = runInjected("fsync:error=EIO:when=2", {"--clean", "2", "--format=json"});
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_NE(run.standardOutput.find("\"changed\":true,\"error\":{\"message\":\"Cleaned, but "),
            std::string::npos)
      << run.standardOutput;

  run = runInjected("fsync:error=EIO", {"--undo"});
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_TRUE(run.standardError.starts_with(
      "quimbrel-clean: quimbrel.dat: Swapped with its backup quimbrel.dat~, but I/O error 1005 "
      "came after"))
      << run.standardError;
  EXPECT_TRUE(readDataFile() == afterKeys(start_["data"], "1"));
}

// Where the file system takes no rename flags (EINVAL, as NFS and CIFS
// answer), the turnover and --undo take plain steps: every run works and
// no record is lost.
TEST_F(HistoryTest, WithoutRenameFlagsTheHistoryStillTurnsAndUndoes) {
  if (noStrace()) GTEST_SKIP() << "strace is not installed";
  makeHistory(10);
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"--clean", "1"},
                                             {"--clean", "2"},
                                             {"--undo"},
                                             {"--undo=3"},
                                             {"--undo=3"},
                                             {"--undo"}}) {
    SCOPED_TRACE(command.front());
    const PlainRun run = runInjected("renameat2:error=EINVAL", command);
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  }
  // Two changes: the two oldest went.
  for (const auto& [name, record] : start_) {
    if (name == backupName(9) || name == backupName(10)) continue;
    EXPECT_TRUE(somewhere(record)) << name;
  }
  EXPECT_TRUE(readDataFile() == afterKeys(afterKeys(start_["data"], "1"), "2"));
}

// Runs of this program take turns: one that meets the directory locked
// waits, and after a few seconds says so in one line and changes nothing.
// A run that holds it only briefly is waited for.
TEST_F(HistoryTest, ARunWaitsForAnothersLockAndThenSaysSo) {
  makeHistory(1);
  const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  ASSERT_EQ(::flock(directory, LOCK_EX), 0);
  const auto before = names();
  const auto started = std::chrono::steady_clock::now();
  SessionOptions options = session();
  options.timeout = std::chrono::seconds(20);
  const PlainRun busy = runCommandLine({"--clean", "1"}, options);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(busy.status, exitedWith(1));
  EXPECT_EQ(busy.standardError,
            ioFailureLine(153, "0001:0055", "Directory in use by another run."));
  EXPECT_GE(waited, std::chrono::seconds(4));
  EXPECT_EQ(names(), before);

  std::thread release([directory] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::flock(directory, LOCK_UN);
  });
  const PlainRun waiting = runCommandLine({"--clean", "1"}, options);
  release.join();
  ::close(directory);
  EXPECT_EQ(waiting.status, exitedWith(0)) << waiting.standardError;
  EXPECT_TRUE(readDataFile() == afterKeys(start_["data"], "1"));
}

// The menu holds the lock only while it saves: a script's run in the same
// directory does not wait for the menu's keys.
TEST_F(HistoryTest, TheMenuHoldsTheDirectoryOnlyWhileItSaves) {
  makeHistory(1);
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type("2");
  ASSERT_TRUE(term.expectScreen(kAfter2));
  const auto started = std::chrono::steady_clock::now();
  const PlainRun clean = runCommandLine({"--clean", "3"});
  EXPECT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  term.type("9");
  EXPECT_EQ(term.waitExit(), exitedWith(0));
}

// Users whose runs need root to be set up: a group's directory and
// another user's link.
class HistoryUsersTest : public HistoryTest {
 protected:
  static constexpr uid_t kOwner = 60001;
  static constexpr uid_t kMember = 60002;
  static constexpr gid_t kGroup = 60000;

  void SetUp() override {
    if (!runningAsRoot()) GTEST_SKIP() << "only root can make two users' files";
    HistoryTest::SetUp();
    // The program's copy beside the game's directory, which the users own.
    runCopyNamed(options_, "quimbrel-clean");
    directory_ = scratch_.path() / "game";
    dataFile_ = directory_ / "quimbrel.dat";
    fs::create_directory(directory_);
    options_.workingDirectory = directory_.string();
  }

  PlainRun runAs(uid_t user, gid_t group, std::vector<gid_t> groups,
                 std::vector<std::string> arguments) const {
    SessionOptions options = options_;
    options.uid = user;
    options.gid = group;
    options.groups = std::move(groups);
    return runCommandLine(std::move(arguments), options);
  }

  void giveAll(uid_t user, gid_t group, mode_t mode) {
    for (const std::string& name : directoryEntries(directory_)) {
      ASSERT_EQ(::lchown((directory_ / name).c_str(), user, group), 0);
      ASSERT_EQ(::chmod((directory_ / name).c_str(), mode), 0);
    }
  }

  // The member's own directory "theirs", holding a second name "mine" for
  // `file`, made as the member where hard links are not protected
  // (fs.protected_hardlinks 0, restored at once); false where the setting
  // cannot be changed. The setting is the whole machine's: tests that
  // change it take turns by a lock on it.
  bool memberLinks(const fs::path& file) {
    const char* setting = "/proc/sys/fs/protected_hardlinks";
    const int turn = ::open(setting, O_RDONLY | O_CLOEXEC);
    if (turn < 0 || ::flock(turn, LOCK_EX) != 0) return false;
    const bool linked = linkAsMember(setting, file);
    ::close(turn);
    return linked;
  }
  bool linkAsMember(const char* setting, const fs::path& file) {
    std::string was;
    std::ifstream(setting) >> was;
    if (was.empty() || !(std::ofstream(setting) << "0")) return false;
    theirs_ = scratch_.path() / "theirs";
    fs::create_directory(theirs_);
    EXPECT_EQ(::chown(theirs_.c_str(), kMember, kMember), 0);
    SessionOptions link = options_;
    link.program = "/bin/ln";
    link.uid = kMember;
    link.gid = kMember;
    const PlainRun linked = runCommandLine({file.string(), (theirs_ / "mine").string()}, link);
    std::ofstream(setting) << was;
    EXPECT_EQ(linked.status, exitedWith(0)) << linked.standardError;
    EXPECT_EQ(statOf(file).st_nlink, 2u);
    return true;
  }

  SessionOptions options_ = session();
  fs::path theirs_;
};

// In a setgid directory of a group whose members may write each other's
// files, a member cleans the owner's file only without a backup: a run
// moves or removes no backup of another user's, and the owner can still
// clean and undo.
TEST_F(HistoryUsersTest, AGroupMemberMovesNoneOfTheOwnersBackups) {
  makeHistory(10);
  giveAll(kOwner, kGroup, 0664);
  ASSERT_EQ(::chown(directory_.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(directory_.c_str(), 02775), 0);
  const auto before = names();

  PlainRun run = runAs(kMember, kMember, {kGroup}, {"--clean", "all"});
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(run.standardError,
            failureLine("refused", "0002:0901",
                        "Nothing was cleaned: no backup can be kept in quimbrel.dat~ "
                        "(quimbrel.dat belongs to user 60001: only user 60001 or root keeps its "
                        "backups); --no-backup cleans without one."));
  EXPECT_EQ(names(), before);
  run = runAs(kMember, kMember, {kGroup}, {"--undo"});
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(names(), before);
  run = runAs(kMember, kMember, {kGroup}, {"--clean", "all", "--no-backup"});
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  for (int number = 1; number <= 10; ++number) {
    EXPECT_TRUE(fileBytes(directory_ / backupName(number)) == start_[backupName(number)]);
    EXPECT_EQ(statOf(directory_ / backupName(number)).st_uid, kOwner);
  }

  run = runAs(kOwner, kGroup, {}, {"--undo"});
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(readDataFile() == start_[backupName(1)]);
  run = runAs(kOwner, kGroup, {}, {"--clean", "1"});
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
}

// Where hard links are not protected (fs.protected_hardlinks 0), another
// user may give the owner's backup a name in their own directory: the
// owner still cleans and undoes.
TEST_F(HistoryUsersTest, AnotherUsersLinkToABackupLocksNoOneOut) {
  makeHistory(2);
  giveAll(kOwner, kOwner, 0644);
  ASSERT_EQ(::chown(directory_.c_str(), kOwner, kOwner), 0);
  if (!memberLinks(directory_ / backupName(1))) GTEST_SKIP() << "cannot unprotect hard links";
  ASSERT_FALSE(HasFailure());

  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"--clean", "1"}, {"--undo=2"}, {"--undo"}, {"--clean", "all"}, {"--undo"}}) {
    SCOPED_TRACE(command.front());
    const PlainRun run = runAs(kOwner, kOwner, {}, command);
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  }
  for (const auto& [name, record] : start_) EXPECT_TRUE(somewhere(record)) << name;
}

// The same for a link to the data file itself, in a group's directory: the
// member's second name for it, in their own directory, keeps the owner
// from neither cleaning nor undoing.
TEST_F(HistoryUsersTest, AMembersLinkToTheDataFileLocksTheOwnerNotOut) {
  makeHistory(2);
  giveAll(kOwner, kGroup, 0664);
  ASSERT_EQ(::chown(directory_.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(directory_.c_str(), 02775), 0);
  if (!memberLinks(dataFile_)) GTEST_SKIP() << "cannot unprotect hard links";
  ASSERT_FALSE(HasFailure());

  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"--undo"}, {"--undo"}, {"--clean", "1"}, {"--undo"}}) {
    SCOPED_TRACE(command.front());
    const PlainRun run = runAs(kOwner, kGroup, {}, command);
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
    EXPECT_TRUE(fileBytes(theirs_ / "mine") == start_["data"])
        << "written through the member's name";
  }
  for (const auto& [name, record] : start_) EXPECT_TRUE(somewhere(record)) << name;
}

// Any user who may read the owner's directory may flock it too: another
// user's lock, held for good, keeps the owner from neither cleaning nor
// undoing.
TEST_F(HistoryUsersTest, AnotherUsersLockOnTheDirectoryLocksTheOwnerNotOut) {
  makeHistory(2);
  giveAll(kOwner, kOwner, 0644);
  ASSERT_EQ(::chown(directory_.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kMember) != 0 || ::setuid(kMember) != 0) {
      ::_exit(1);
    }
    const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0 || ::flock(directory, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool locked = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);

  SessionOptions options = options_;
  options.timeout = std::chrono::seconds(20);
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"--clean", "1"}, {"--undo"}}) {
    SCOPED_TRACE(command.front());
    options.uid = kOwner;
    options.gid = kOwner;
    const PlainRun run = runCommandLine(command, options);
    EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(locked) << "the other user could not lock the directory";
  EXPECT_TRUE(readDataFile() == start_["data"]);
}

}  // namespace
}  // namespace quimbrel_e2e
