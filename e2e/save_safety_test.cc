// The save as another local user would attack it, and in unusual but real
// setups: a game directory shared through a group, a name swapped while
// the menu waits, a FIFO, a file with an access control list, attributes
// and flags, a file mounted on its own, a full disk.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

bool toolAvailable(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A shell command run by the other local user (nobody, in no group but
// its own) when the test runs as root, else by the test's own user.
void runAsAnotherUser(const std::string& command) {
  const std::string line =
      runningAsRoot()
          ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- sh -c '" + command + "'"
          : "sh -c '" + command + "'";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// A game directory that the other user may write through its group, as in
// a setgid directory of mode 2775 that a class shares.
class SharedDirectoryTest : public QuimbrelTest {
 protected:
  void SetUp() override {
    QuimbrelTest::SetUp();
    fs::permissions(directory_, fs::perms(0755));
    game_ = directory_ / "game";
    fs::create_directory(game_);
    if (runningAsRoot()) {
      ASSERT_EQ(::chown(game_.c_str(), 0, kNogroup), 0);
    }
    ASSERT_EQ(::chmod(game_.c_str(), runningAsRoot() ? 02775 : 0755), 0);
    dataFile_ = game_ / "quimbrel.dat";
    writeSampleFile();
    outside_ = directory_ / "outside";
    fs::create_directory(outside_);
    victim_ = outside_ / "victim";
    std::ofstream(victim_, std::ios::binary) << randomBytes(3000, 16);
  }

  SessionOptions inGame() const {
    SessionOptions options = session();
    options.workingDirectory = game_.string();
    return options;
  }

  fs::path game_, outside_, victim_;
};

struct Swap {
  const char* name;
  const char* command;  // run in the game directory; VICTIM and MADE stand for paths outside

  friend void PrintTo(const Swap& param, std::ostream* out) { *out << param.name; }
};

class SwappedNameTest : public SharedDirectoryTest, public ::testing::WithParamInterface<Swap> {};

// While the menu waits, the other user replaces quimbrel.dat; key 1 then
// writes nothing anywhere, and says why.
TEST_P(SwappedNameTest, WritesNothingOutsideAndReportsTheReplacedFile) {
  std::string command = GetParam().command;
  for (const auto& [placeholder, path] :
       {std::pair{std::string("VICTIM"), victim_.string()},
        std::pair{std::string("MADE"), (outside_ / "made").string()}}) {
    for (std::size_t at; (at = command.find(placeholder)) != std::string::npos;) {
      command.replace(at, placeholder.size(), path);
    }
  }
  const std::string victimBefore = fileBytes(victim_);
  SessionOptions options = inGame();
  options.captureStandardError = true;
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  runAsAnotherUser("cd " + game_.string() + " && rm quimbrel.dat && " + command);
  const struct stat swapped = [&] {
    struct stat status = {};
    ::lstat(dataFile_.c_str(), &status);
    return status;
  }();
  term.type("1");
  // The box keeps to the table of messages; the line after it says it plainly.
  ASSERT_TRUE(term.expectScreen(reportOverAfter1("0001:0021", "I/O error 151.")));
  term.type("\r");
  ASSERT_TRUE(term.expectScreen(withLastRow(withoutCaret(kAfter1), inactiveNotice(programPath()))));
  term.type("\x04");
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_EQ(term.standardError(), ioFailureLine(151, "0001:0021", "File replaced while in use."));

  EXPECT_TRUE(sameFileBytes(victimBefore, fileBytes(victim_)));
  EXPECT_FALSE(fs::exists(outside_ / "made")) << "the save made the link's target";
  struct stat after = {};
  ASSERT_EQ(::lstat(dataFile_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, swapped.st_ino) << "the other user's " << GetParam().name << " is gone";
  EXPECT_EQ(temporaryFilesIn(game_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedNameTest,
                         ::testing::Values(Swap{"LinkToAFileOutside", "ln -s VICTIM quimbrel.dat"},
                                           Swap{"DanglingLinkOutside", "ln -s MADE quimbrel.dat"},
                                           Swap{"Fifo", "mkfifo quimbrel.dat"},
                                           Swap{"LinkToADevice", "ln -s /dev/null quimbrel.dat"}),
                         caseName);

// Counts what the other user could open of the save's temporary files while
// the saves run: a child process that watches the directory as that user.
class Watcher {
 public:
  explicit Watcher(const fs::path& directory) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(2);
      }
      watch(directory, fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    opened_ = fds[0];
    // The watch is up once the child says so.
    char ready = 0;
    if (::read(opened_, &ready, 1) != 1 || ready != 'r') pid_ = -1;
  }
  ~Watcher() { stop(); }

  bool ok() const { return pid_ > 0; }

  // Ends the watch; returns how many temporary files it could open.
  int stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      char byte;
      while (::read(opened_, &byte, 1) == 1) ++opens_;
      ::close(opened_);
    }
    return opens_;
  }

 private:
  // Tries every new dot-file for reading and for writing, and writes one
  // byte to `out` for each that opened.
  [[noreturn]] static void watch(const fs::path& directory, int out) {
    const int events = ::inotify_init1(IN_CLOEXEC);
    if (events < 0 || ::inotify_add_watch(events, directory.c_str(), IN_CREATE) < 0) ::_exit(3);
    if (::write(out, "r", 1) != 1) ::_exit(4);
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(events, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || event->name[0] != '.') continue;
        const std::string path = (directory / event->name).string();
        for (int access : {O_RDONLY, O_WRONLY}) {
          const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) {
            ::close(fd);
            if (::write(out, "o", 1) != 1) ::_exit(5);
          }
        }
      }
    }
  }

  pid_t pid_ = -1;
  int opened_ = -1;
  int opens_ = 0;
};

// With a data file of mode 0600 and the umask 002 of a shared directory,
// the other user, watching the directory, opens none of the temporary
// files of 40 saves: they are made for their owner alone and get the data
// file's own access before the record.
TEST_F(SharedDirectoryTest, OtherUserOpensNoTemporaryFile) {
  if (!runningAsRoot()) GTEST_SKIP() << "watching as another user needs root";
  ASSERT_EQ(::chmod(dataFile_.c_str(), 0600), 0);
  const std::string commands = "1234512345123451234512345123451234512345";
  const std::string expected = afterKeys(readDataFile(), commands);
  Watcher watcher(game_);
  ASSERT_TRUE(watcher.ok());
  SessionOptions options = inGame();
  options.arguments = {"-c", "umask 002 && exec " + programPath()};
  options.program = "/bin/sh";
  options.timeout = std::chrono::seconds(20);
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.typeWhileStopped(commands + "9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_EQ(watcher.stop(), 0) << "the other user opened temporary files";

  EXPECT_TRUE(sameFileBytes(expected, readDataFile()));
  struct stat status = {};
  ASSERT_EQ(::stat(dataFile_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_gid, kNogroup);
}

// The protection of the data file, as the tools that set them show it.
std::string protectionOf(const fs::path& file) {
  return outputOf("getfacl --absolute-names --numeric " + file.string()) +
         outputOf("getfattr --absolute-names -d " + file.string()) +
         outputOf("lsattr " + file.string());
}

using ProtectionTest = QuimbrelTest;

// A file with an access control list (whose mask is not the group's own
// bits), a user attribute and inode flags: a save that replaces the file
// gives the new one all of them, no more and no less.
TEST_F(ProtectionTest, AccessControlListAttributesAndFlagsSurviveTheSave) {
  for (const char* tool : {"setfacl", "getfacl", "setfattr", "getfattr", "chattr", "lsattr"}) {
    if (!toolAvailable(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  writeSampleFile();
  const std::string file = dataFile_.string();
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  if (std::system(("setfacl -m u:65534:rw,g::-,m::r " + file).c_str()) != 0 ||
      std::system(("setfattr -n user.quimbrel.class -v 4b " + file).c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << file << " takes no access control list or attribute";
  }
  if (std::system(("chattr +d +A " + file + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << file << " has no inode flags";
  }
  const std::string before = protectionOf(dataFile_);
  ASSERT_NE(before.find("user:65534:rw-"), std::string::npos) << before;
  ASSERT_NE(before.find("user.quimbrel.class"), std::string::npos) << before;
  struct stat old = {};
  ASSERT_EQ(::stat(file.c_str(), &old), 0);

  TerminalSession term(session());
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "1", kAfter1));

  struct stat now = {};
  ASSERT_EQ(::stat(file.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino) << "written in place, not replaced";
  EXPECT_EQ(protectionOf(dataFile_), before);
  EXPECT_EQ(now.st_mode, old.st_mode);
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

using FifoTest = QuimbrelTest;

// A FIFO in the data file's place: the load does not wait for a writer, it
// reports at once.
TEST_F(FifoTest, LoadReportsANonRegularFileAtOnce) {
  struct Case {
    const char* what;
    const char* location;
  };
  for (const Case& c : {Case{"a FIFO", "0001:0018"}, Case{"a link to a FIFO", "0001:001E"}}) {
    SCOPED_TRACE(c.what);
    fs::remove(dataFile_);
    fs::remove(directory_ / "pipe");
    ASSERT_EQ(::mkfifo((directory_ / "pipe").c_str(), 0666), 0);
    if (std::string(c.what) == "a FIFO") {
      fs::rename(directory_ / "pipe", dataFile_);
    } else {
      fs::create_symlink("pipe", dataFile_);
    }
    auto options = session();
    options.captureStandardError = true;
    TerminalSession term(options);
    ASSERT_EQ(term.waitExit(), exitedWith(1));
    // The report keeps to the table of messages; the line says it plainly.
    EXPECT_EQ(term.standardError(), failureReport(c.location, "I/O error 150.") +
                                        ioFailureLine(150, c.location, "Not a regular file."));
    EXPECT_EQ(term.output(), "");
  }
}

using RemovedDirectoryTest = QuimbrelTest;

// Started in a directory that has been removed: what is missing is the
// directory, code 3.
TEST_F(RemovedDirectoryTest, LoadReportsInvalidFilename) {
  const fs::path gone = directory_ / "gone";
  fs::create_directory(gone);
  auto options = session();
  options.captureStandardError = true;
  options.program = "/bin/sh";
  options.arguments = {
      "-c", "cd " + gone.string() + " && rmdir " + gone.string() + " && exec " + programPath()};
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(1));
  EXPECT_EQ(term.standardError(), failureReport("0001:0020", "Invalid filename.") +
                                      ioFailureLine(3, "0001:0020", "Invalid filename."));
}

// Setups in which only writing into the file itself can save, as root
// makes them: a file mounted on its own over the name (a container's
// volume), and a disk too full for a second copy.
class InPlaceSetupTest : public QuimbrelTest {
 protected:
  // Runs key 1, then 9, in `work`; the file must then hold the record of
  // key 1, written into its own inode.
  void saveAndCheck(const fs::path& work, const fs::path& bytesAt) {
    const std::string expected = afterKeys(fileBytes(bytesAt), "1");
    const ino_t inode = statOf(bytesAt).st_ino;
    auto options = session();
    options.workingDirectory = work.string();
    TerminalSession term(options);
    ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "1", kAfter1));
    EXPECT_TRUE(sameFileBytes(expected, fileBytes(bytesAt)));
    EXPECT_EQ(statOf(bytesAt).st_ino, inode) << "not written in place";
    EXPECT_EQ(temporaryFilesIn(work), std::vector<std::string>{});
  }

  TestMounts mounts_;
};

TEST_F(InPlaceSetupTest, BindMountedFileIsSavedInPlace) {
  const fs::path work = directory_ / "work";
  fs::create_directory(work);
  writeSampleFile();
  const fs::path volume = directory_ / "volume.dat";
  fs::rename(dataFile_, volume);
  std::ofstream(work / "quimbrel.dat") << "";
  if (!mounts_.bind(volume, work / "quimbrel.dat")) {
    GTEST_SKIP() << "this machine lets the test mount nothing";
  }
  saveAndCheck(work, volume);
}

TEST_F(InPlaceSetupTest, FullDiskIsSavedInPlace) {
  const fs::path work = directory_ / "small";
  fs::create_directory(work);
  // One page: the data file fills it, a second copy finds no room.
  if (!mounts_.smallDisk(work, "4k")) {
    GTEST_SKIP() << "this machine lets the test mount no file system";
  }
  dataFile_ = work / "quimbrel.dat";
  writeSampleFile();
  saveAndCheck(work, dataFile_);
}

}  // namespace
}  // namespace quimbrel_e2e
