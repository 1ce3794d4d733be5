// Kill at any moment: the program saves over and over from a burst of
// type-ahead, and a signal stops it at a random moment of a save. The data
// file is then always one whole record that the run can have saved by then,
// whether the saves replace the file or write into it in place (a file
// with a second hard link), and the backup, made before the first save, is
// either not there yet or the whole record as loaded. SIGKILL may leave one temporary file, which
// the next run's save removes; the signals that the program takes at its own moments (SIGTERM,
// SIGHUP, SIGINT) leave none, end the run with 255 and give the terminal back.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"
#include "proof/proof_support.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

constexpr int kCommands = 40;  // fits the type-ahead of 64

struct KillCase {
  std::string name;
  int signal;
  int shard;
  int kills;
  bool inPlace = false;

  friend void PrintTo(const KillCase& param, std::ostream* out) { *out << param.name; }
};

// Counts what happens to the files of one directory.
class DirectoryEvents {
 public:
  explicit DirectoryEvents(const std::filesystem::path& directory)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(
        fd_, directory.c_str(),
        IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
  }
  ~DirectoryEvents() { ::close(fd_); }
  DirectoryEvents(const DirectoryEvents&) = delete;
  DirectoryEvents& operator=(const DirectoryEvents&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Waits until `count` events have come since the start, or until none
  // came for `quiet` (the program has done all it was asked).
  void waitFor(int count, std::chrono::milliseconds quiet) {
    while (seen_ < count) {
      pollfd readable = {fd_, POLLIN, 0};
      if (::poll(&readable, 1, static_cast<int>(quiet.count())) <= 0) return;
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        ++seen_;
      }
    }
  }

 private:
  int fd_;
  int seen_ = 0;
};

class KillTest : public quimbrel_e2e::QuimbrelTest, public ::testing::WithParamInterface<KillCase> {
 protected:
  void killOnce(uint32_t seed) {
    std::mt19937 random(seed);
    auto between = [&](int first, int last) {
      return std::uniform_int_distribution<int>(first, last)(random);
    };
    emptyDirectory(directory_);
    std::string commands;
    for (int i = 0; i < kCommands; ++i) commands += static_cast<char>(between('1', '5'));
    // Every record that the run can have saved, the file as it was first.
    // In place, a longer file keeps its tail until the record is safely in,
    // so its first 2231 bytes are the record; the files here are records.
    const bool inPlace = GetParam().inPlace;
    std::vector<std::string> records = {
        randomDataFile(random, inPlace ? 2231 : between(2231, 2600))};
    writeDataFile(records.front());
    if (inPlace) std::filesystem::create_hard_link(dataFile_, directory_ / "twin.dat");
    for (char key : commands) {
      records.push_back(records.back());
      quimbrel_testing::applyKeys(records.back(), std::string(1, key));
    }

    const int signal = GetParam().signal;
    {
      auto options = session();
      options.timeout = std::chrono::seconds(20);
      TerminalSession term(options);
      ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kMenu));
      DirectoryEvents events(directory_);
      ASSERT_TRUE(events.ok());
      term.typeWhileStopped(commands);
      // Each save creates, writes, closes and renames its temporary file,
      // after opening the data file to see that it may be written; in
      // place, it writes the data file and closes it.
      const int eventsPerSave = inPlace ? 2 : 6;
      events.waitFor(between(0, eventsPerSave * kCommands), std::chrono::milliseconds(2000));
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::microseconds(between(0, 300));
      while (std::chrono::steady_clock::now() < until) {
      }
      term.signal(signal);

      if (signal == SIGKILL) {
        ASSERT_EQ(term.waitExit(), killedBy(SIGKILL));
      } else {
        if (signal == SIGINT) {
          ASSERT_TRUE(term.expectTitle(inactiveTitle()));
          term.type("\x04");
        }
        ASSERT_EQ(term.waitExit(), exitedWith(255));
        EXPECT_TRUE(terminalGivenBack(term));
      }
    }

    const std::string file = readDataFile();
    const auto found = std::find(records.begin(), records.end(), file);
    ASSERT_NE(found, records.end()) << "the data file (" << file.size()
                                    << " bytes) is none of the records the run can have saved";
    const std::string backup = readBackupFile();
    if (backup != "(missing)") {
      EXPECT_TRUE(quimbrel_testing::sameFileBytes(records.front(), backup))
          << "the backup is not the whole file as loaded";
    }
    std::vector<std::string> strays = directoryEntries(directory_);
    std::erase(strays, "quimbrel.dat");
    std::erase(strays, "quimbrel.dat~");
    if (inPlace) {
      std::erase(strays, "twin.dat");
      EXPECT_EQ(quimbrel_testing::fileBytes(directory_ / "twin.dat"), file)
          << "the file was replaced, not written in place";
      // The backup is a new file all the same, and a kill may leave its
      // temporary file.
      if (signal != SIGKILL || strays.empty()) return;
      ASSERT_EQ(strays.size(), 1u) << ::testing::PrintToString(strays);
      EXPECT_TRUE(isTemporaryName(strays.front()))
          << "a save in place made a file: " << strays.front();
      return;
    }
    if (signal != SIGKILL) {
      EXPECT_EQ(strays, std::vector<std::string>{}) << "a save was cut short";
      return;
    }
    ASSERT_LE(strays.size(), 1u) << ::testing::PrintToString(strays);
    if (!strays.empty()) {
      EXPECT_TRUE(isTemporaryName(strays.front())) << strays.front();
    }

    // The next run saves over whatever the kill left, and keeps what it
    // loaded as the newest backup; one the killed run kept moves a number
    // up, unless the kill left it the data file's second name.
    const bool hadBackup = backup != "(missing)";
    struct stat data {
    }, newest{};
    const bool sameFile = hadBackup && ::lstat(dataFile_.c_str(), &data) == 0 &&
                          ::lstat(backupFile().c_str(), &newest) == 0 &&
                          data.st_ino == newest.st_ino;
    TerminalSession term(session());
    ASSERT_NO_FATAL_FAILURE(quimbrel_e2e::cleanThenLeave(term, "1", quimbrel_e2e::kAfter1));
    const std::string next = quimbrel_testing::afterKeys(*found, "1");
    EXPECT_TRUE(quimbrel_testing::sameFileBytes(next, readDataFile()));
    std::vector<std::string> expected = {"quimbrel.dat", "quimbrel.dat~"};
    if (next == *found) {
      // Nothing to save: nothing moves, not even what the kill left.
      if (!hadBackup) expected.pop_back();
      expected.insert(expected.end(), strays.begin(), strays.end());
    } else {
      EXPECT_TRUE(quimbrel_testing::sameFileBytes(*found, readBackupFile()))
          << "the next run keeps the file as it loaded it";
      if (hadBackup && !sameFile) {
        expected.push_back("quimbrel.dat.~2~");
        EXPECT_TRUE(quimbrel_testing::sameFileBytes(
            records.front(), quimbrel_testing::fileBytes(directory_ / "quimbrel.dat.~2~")));
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(directory_), expected) << "a leftover stays after the next save";
  }
};

TEST_P(KillTest, LeavesOneWholeRecord) {
  const KillCase& kill = GetParam();
  forEachSeed("Kill" + kill.name, kill.shard, kill.kills,
              [this](uint32_t seed) { killOnce(seed); });
}

// 240 kills with SIGKILL, 40 with each of the others, and 80 of saves in
// place, in shards of 20 so that no shard holds the suite up.
std::vector<KillCase> killCases() {
  constexpr int kKillsPerShard = 20;
  struct Kind {
    const char* name;
    int signal;
    int shards;
    bool inPlace;
  };
  const Kind kinds[] = {{"Sigkill", SIGKILL, 12, false},
                        {"Sigterm", SIGTERM, 2, false},
                        {"Sighup", SIGHUP, 2, false},
                        {"Sigint", SIGINT, 2, false},
                        {"SigkillInPlace", SIGKILL, 4, true}};
  std::vector<KillCase> cases;
  for (const Kind& kind : kinds) {
    for (int shard = 0; shard < kind.shards; ++shard) {
      cases.push_back(
          {kind.name + std::to_string(shard), kind.signal, shard, kKillsPerShard, kind.inPlace});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, KillTest, ::testing::ValuesIn(killCases()),
                         quimbrel_e2e::caseName);

}  // namespace
}  // namespace quimbrel_proof
