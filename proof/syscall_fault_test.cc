// Every system call in turn: the script commands that save (--clean keeping
// its backup with the history full and with room in it, and --undo; each
// also through a symbolic link and with a second name) are killed at the
// N-th system call of their run, for each N, and in further passes that
// call fails with ENOSPC or EIO instead (strace's fault injection). After
// each run the data file holds a whole record, old or new, no record that
// was in a file is in none (but the oldest backup, which goes once a change
// is made), and a run that failed says whether it changed the file. A
// second run without a fault follows (--undo=10, --undo=3 or --undo), and
// must find the history whole: each backup back at its number where the
// first run made no change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "proof/proof_support.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"
#include "test_support/scratch_directory.h"

namespace quimbrel_proof {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";
constexpr const char* kReal = "game/real.dat";  // behind the link

std::string backupName(int number) {
  return number == 1 ? "quimbrel.dat~" : "quimbrel.dat.~" + std::to_string(number) + "~";
}

// How the data file is reached.
enum class Setup { Plain, SecondName, ThroughLink };

// What a scenario starts from, what its faulty run does and what the run
// after it must find.
struct Scenario {
  const char* name;
  std::vector<std::string> arguments;
  Setup setup = Setup::Plain;
  std::string data{};
  std::vector<std::string> backups{};  // 1, 2, ...
  std::string changed{};               // the data file's record once the run has made its change
  // Each backup's record after a run that made its change.
  std::vector<std::string> backupsChanged{};
  // The run after it, and the data file's record after that, where the
  // first run made its change and where it did not.
  std::vector<std::string> next{};
  std::string nextIfChanged{};
  std::string nextIfNot{};
};

std::vector<Scenario> scenarios() {
  std::mt19937 random(24);
  const auto record = [&] { return randomDataFile(random, 2231); };
  std::vector<Scenario> all;
  for (const Setup setup : {Setup::Plain, Setup::SecondName, Setup::ThroughLink}) {
    {
      // --clean 1 with ten backups: the loaded record becomes the newest,
      // the oldest goes; --undo=10 then takes back the oldest there is.
      Scenario s{"CleanTurnsTheHistoryOver", {"--clean", "1"}, setup, record()};
      for (int number = 1; number <= 10; ++number) s.backups.push_back(record());
      s.changed = quimbrel_testing::afterKeys(s.data, "1");
      s.backupsChanged = {s.data};
      s.backupsChanged.insert(s.backupsChanged.end(), s.backups.begin(), s.backups.end() - 1);
      s.next = {"--undo=10"};
      s.nextIfChanged = s.backups[8];
      s.nextIfNot = s.backups[9];
      s.name = setup == Setup::Plain        ? "CleanTurnsTheHistoryOver"
               : setup == Setup::SecondName ? "CleanInPlaceTurnsTheHistoryOver"
                                            : "CleanThroughALinkTurnsTheHistoryOver";
      all.push_back(s);
      // --clean 1 then --undo: the lists from before the clean are back.
      s.name = setup == Setup::Plain        ? "CleanThenUndo"
               : setup == Setup::SecondName ? "CleanInPlaceThenUndo"
                                            : "CleanThroughALinkThenUndo";
      s.next = {"--undo"};
      s.nextIfChanged = s.data;
      s.nextIfNot = s.backups[0];
      all.push_back(s);
      // With room in the history each backup moves up and none is set
      // aside, so a kill in the middle leaves no set-aside file behind;
      // --undo=3 must still take back the oldest backup there is.
      s.backups.resize(3);
      s.backupsChanged = {s.data, s.backups[0], s.backups[1], s.backups[2]};
      s.next = {"--undo=3"};
      s.nextIfChanged = s.backups[1];
      s.nextIfNot = s.backups[2];
      s.name = setup == Setup::Plain        ? "CleanWithRoomThenUndo"
               : setup == Setup::SecondName ? "CleanInPlaceWithRoomThenUndo"
                                            : "CleanThroughALinkWithRoomThenUndo";
      all.push_back(s);
    }
    {
      // --undo exchanges the data file and its newest backup; the same
      // again gives back the start.
      Scenario s{"Undo", {"--undo"}, setup, record(), {record(), record(), record()}};
      s.changed = s.backups[0];
      s.backupsChanged = {s.data, s.backups[1], s.backups[2]};
      s.next = {"--undo"};
      s.nextIfChanged = s.data;
      s.nextIfNot = s.backups[0];
      s.name = setup == Setup::Plain        ? "UndoExchanges"
               : setup == Setup::SecondName ? "UndoInPlaceExchangesTheRecords"
                                            : "UndoThroughALinkExchangesTheRecords";
      all.push_back(s);
    }
  }
  return all;
}

// How a fault is made at one system call.
enum class Fault { Kill, NoSpace, InputOutput };

struct FaultCase {
  Scenario scenario;
  Fault fault;

  friend void PrintTo(const FaultCase& param, std::ostream* out) { *out << param.scenario.name; }
};

// The exit status of a shell command, as wait gives it.
int run(const std::string& command) {
  return std::system(command.c_str());
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The data file's record: where its bytes lie.
std::string dataPath(const Scenario& s) {
  return s.setup == Setup::ThroughLink ? kReal : kData;
}

class SyscallFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is not installed";
  }

  const Scenario& scenario() const { return GetParam().scenario; }

  void setUpFiles() {
    emptyDirectory(directory_);
    const Scenario& s = scenario();
    if (s.setup == Setup::ThroughLink) {
      fs::create_directory(directory_ / "game");
      fs::create_symlink(kReal, directory_ / kData);
    }
    writeFileBytes(directory_ / dataPath(s), s.data);
    if (s.setup == Setup::SecondName) fs::create_hard_link(directory_ / kData, directory_ / "twin");
    for (std::size_t at = 0; at < s.backups.size(); ++at) {
      writeFileBytes(directory_ / backupName(static_cast<int>(at) + 1), s.backups[at]);
    }
  }

  std::string commandLine(const std::string& strace,
                          const std::vector<std::string>& arguments) const {
    std::string command = "cd " + quoted(directory_.string()) + " && exec " +
                          (strace.empty() ? "" : strace + " -- ") + quoted(QUIMBREL_CLEAN_PATH);
    for (const std::string& argument : arguments) command.append(" ").append(quoted(argument));
    return command + " >" + quoted((output_.path() / "out").string()) + " 2>" +
           quoted((output_.path() / "err").string()) + " </dev/null";
  }

  // The system calls of one whole run, in order.
  std::vector<std::string> systemCalls() {
    setUpFiles();
    const fs::path log = output_.path() / "calls";
    const int status = run(commandLine(std::string(STRACE_PATH) + " -qq -o " + quoted(log.string()),
                                       scenario().arguments));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileBytes(output_.path() / "err");
    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      std::size_t end = 0;
      while (end < line.size() &&
             (std::isalnum(static_cast<unsigned char>(line[end])) != 0 || line[end] == '_')) {
        ++end;
      }
      if (end > 0 && end < line.size() && line[end] == '(') calls.push_back(line.substr(0, end));
    }
    return calls;
  }

  // Which of the scenario's records `bytes` is, for a failure's message.
  std::string describe(const std::string& bytes) const {
    const Scenario& s = scenario();
    if (bytes == s.data) return "the data file's record of the start";
    if (bytes == s.changed) return "the changed record";
    for (std::size_t at = 0; at < s.backups.size(); ++at) {
      if (bytes == s.backups[at]) return "the record of " + backupName(static_cast<int>(at) + 1);
    }
    return "a record of " + std::to_string(bytes.size()) + " bytes of none of them";
  }

  // Every record in the directory, temporary files' included; fails where
  // a name holds anything but a regular file (the link to the data file
  // aside), or where a name is none of the program's.
  std::multiset<std::string> recordsHere() {
    std::multiset<std::string> found;
    for (const std::string& name : directoryEntries(directory_)) {
      if (name == "game") {
        found.insert(fileBytes(directory_ / kReal));
        continue;
      }
      const fs::path path = directory_ / name;
      if (name == kData && scenario().setup == Setup::ThroughLink) {
        EXPECT_TRUE(fs::is_symlink(path)) << "the link is gone";
        continue;
      }
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
      EXPECT_TRUE(name == kData || name == "twin" || name.starts_with("quimbrel.dat~") ||
                  name.starts_with("quimbrel.dat.~") || isTemporaryName(name))
          << "a name of its own: " << name;
      found.insert(fileBytes(path));
    }
    return found;
  }

  // Every name holds what it held at the start.
  bool namesAsAtTheStart() const {
    const Scenario& s = scenario();
    if (fileBytes(directory_ / dataPath(s)) != s.data) return false;
    for (std::size_t at = 0; at < s.backups.size(); ++at) {
      if (fileBytes(directory_ / backupName(static_cast<int>(at) + 1)) != s.backups[at]) {
        return false;
      }
    }
    return true;
  }

  // No record of the start is in no file: the oldest backup may go where
  // `changed`.
  void everyRecordKept(bool changed) {
    const Scenario& s = scenario();
    const std::multiset<std::string> found = recordsHere();
    std::vector<std::string> kept = {s.data};
    kept.insert(kept.end(), s.backups.begin(), s.backups.end());
    if (changed && s.backups.size() == 10) kept.pop_back();
    for (std::size_t at = 0; at < kept.size(); ++at) {
      EXPECT_TRUE(found.count(kept[at]) > 0)
          << (at == 0 ? std::string("the data file's record") : backupName(static_cast<int>(at)))
          << " of the start is in no file";
    }
  }

  // After the faulty run (`status`, its fault at `call`, `fromLast` calls
  // of its kind before the last, 0 for the last) and the run after it.
  void check(int status, const std::string& call, int fromLast) {
    const Scenario& s = scenario();
    ASSERT_TRUE(fs::exists(directory_ / dataPath(s))) << "the data file is gone";
    const std::string data = fileBytes(directory_ / dataPath(s));
    const bool changed = data == s.changed;
    EXPECT_TRUE(changed || data == s.data) << "the data file holds no whole record it may";
    if (s.setup == Setup::SecondName) {
      EXPECT_EQ(fileBytes(directory_ / "twin"), data) << "its second name holds another record";
    }
    everyRecordKept(changed);

    const bool exited = WIFEXITED(status);
    const int code = exited ? WEXITSTATUS(status) : -1;
    const std::string err = fileBytes(output_.path() / "err");
    if (GetParam().fault == Fault::Kill) {
      EXPECT_TRUE((exited && code == 0) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
          << "status " << status;
    } else {
      // A failure in the dynamic loader ends the run with 127.
      EXPECT_TRUE(exited && (code == 0 || code == 1 || code == 127)) << "status " << status;
      if (exited && code == 1) {
        EXPECT_NE(err, "") << "a failure that says nothing";
        EXPECT_EQ(err.find("came after") != std::string::npos, changed)
            << (changed ? "a failure after the change that does not say so: "
                        : "a failure before the change that says it was made: ")
            << err;
      }
    }
    // Done or undone whole: a run that ended knows what it left; but for a
    // failure after the change, which keeps what it set aside until a later
    // run finds the change on the disk, and a failure of the last steps,
    // which give the set-aside backup its number or remove it, then remove
    // the name that the exchange gave the replaced file.
    const bool lastStep =
        (call == "unlink" && fromLast <= 1) || (call == "renameat2" && fromLast == 0);
    if (exited && (code == 0 || (code == 1 && !changed)) && !lastStep) {
      for (const std::string& name : directoryEntries(directory_)) {
        EXPECT_FALSE(isTemporaryName(name)) << "left behind by a run that ended: " << name;
      }
    }
    if (exited && code == 1 && !changed) {
      EXPECT_TRUE(namesAsAtTheStart()) << "a failure before the change moved a name";
    }
    if (exited && code == 0 && !lastStep) {
      EXPECT_TRUE(changed) << "a run that succeeded without its change";
      for (std::size_t at = 0; at < s.backupsChanged.size(); ++at) {
        const std::string name = backupName(static_cast<int>(at) + 1);
        const std::string bytes = fileBytes(directory_ / name);
        EXPECT_TRUE(bytes == s.backupsChanged[at])
            << name << " holds " << describe(bytes) << " after a run that succeeded";
      }
    }
    if (HasFailure()) return;

    // The run after it puts right what the first left and finds the
    // history whole.
    const int next = run(commandLine("", s.next));
    EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << fileBytes(output_.path() / "err");
    const std::string after = fileBytes(directory_ / dataPath(s));
    EXPECT_TRUE(after == (changed ? s.nextIfChanged : s.nextIfNot))
        << "the data file holds " << describe(after) << " after " << s.next.front() << ": "
        << fileBytes(output_.path() / "err");
    everyRecordKept(changed);
    for (const std::string& name : directoryEntries(directory_)) {
      EXPECT_FALSE(isTemporaryName(name)) << "left behind after the next run: " << name;
    }
  }

  quimbrel_testing::ScratchDirectory scratch_{"syscall"};
  const fs::path directory_ = scratch_.path();
  quimbrel_testing::ScratchDirectory output_{"syscall-output"};
};

TEST_P(SyscallFaultTest, NothingIsLostAtAnySystemCall) {
  const std::vector<std::string> calls = systemCalls();
  ASSERT_GT(calls.size(), 20u);
  std::map<std::string, int> lastOf;  // how many of each kind the run makes
  for (const std::string& call : calls) ++lastOf[call];
  std::map<std::string, int> seen;
  for (const std::string& call : calls) {
    const int nth = ++seen[call];
    if (call == "exit_group" || call == "execve") continue;
    // Memory and the process's own set-up never fail with an I/O error;
    // the dynamic loader, before the program runs, dies of it.
    const bool memory = call == "mmap" || call == "munmap" || call == "mprotect" || call == "brk" ||
                        call == "arch_prctl" || call == "set_tid_address" ||
                        call == "set_robust_list" || call == "rseq";
    if (GetParam().fault != Fault::Kill && memory) continue;
    SCOPED_TRACE("at " + call + " #" + std::to_string(nth));
    setUpFiles();
    const std::string action = GetParam().fault == Fault::Kill      ? "signal=KILL"
                               : GetParam().fault == Fault::NoSpace ? "error=ENOSPC"
                                                                    : "error=EIO";
    const int status =
        run(commandLine(std::string(STRACE_PATH) + " -qq -o /dev/null -e inject=" + call + ":" +
                            action + ":when=" + std::to_string(nth),
                        scenario().arguments));
    check(status, call, lastOf[call] - nth);
    if (HasFailure()) return;
  }
}

std::vector<FaultCase> faultCases() {
  std::vector<FaultCase> cases;
  for (const Scenario& scenario : scenarios()) {
    for (const Fault fault : {Fault::Kill, Fault::NoSpace, Fault::InputOutput}) {
      cases.push_back({scenario, fault});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Each, SyscallFaultTest, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) {
                           return std::string(info.param.scenario.name) +
                                  (info.param.fault == Fault::Kill      ? "Killed"
                                   : info.param.fault == Fault::NoSpace ? "NoSpace"
                                                                        : "InputOutputError");
                         });

}  // namespace
}  // namespace quimbrel_proof
