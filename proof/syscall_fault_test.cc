// Every system call in turn: the script commands that save (--clean keeping
// its backup, with the history full and written in place, and --undo,
// exchanging and written in place) are killed at the N-th system call of
// their run, for each N, and in a second pass that call fails with ENOSPC
// instead (strace's fault injection). After each run the data file holds a
// whole record, old or new, every backup holds a whole record, no record
// the history must keep is gone, and a run that says it succeeded did all
// it had to.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "proof/proof_support.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"
#include "test_support/random_bytes.h"
#include "test_support/scratch_directory.h"

namespace quimbrel_proof {
namespace {

namespace fs = std::filesystem;
using quimbrel_testing::fileBytes;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";

std::string backupName(int number) {
  return number == 1 ? "quimbrel.dat~" : "quimbrel.dat.~" + std::to_string(number) + "~";
}

// What a scenario starts from and what it may end in.
struct Scenario {
  const char* name;
  std::vector<std::string> arguments;
  // The data file and backups 1, 2, ... before the run; a twin shares the
  // data file's inode.
  std::string data{};
  std::vector<std::string> backups{};
  bool twin = false;
  // What the data file may hold after any run.
  std::set<std::string> dataMayHold{};
  // What must be under some name of the data file's or its backups'.
  std::vector<std::string> kept{};
  // Each name and what it holds after a run that says it succeeded.
  std::map<std::string, std::string> done{};
};

std::vector<Scenario> scenarios() {
  std::mt19937 random(18);
  const auto record = [&](std::size_t size) { return randomDataFile(random, size); };
  std::vector<Scenario> all;
  {
    // --clean with ten backups: the loaded file becomes the newest, the
    // oldest goes.
    Scenario s{"CleanTurnsTheHistoryOver", {"--clean", "all"}, record(2231)};
    for (int number = 1; number <= 10; ++number) s.backups.push_back(record(2231));
    const std::string cleaned = quimbrel_testing::afterKeys(s.data, "5");
    s.dataMayHold = {s.data, cleaned};
    s.kept = {s.data};
    s.kept.insert(s.kept.end(), s.backups.begin(), s.backups.end() - 1);
    s.done[kData] = cleaned;
    s.done[backupName(1)] = s.data;
    for (int number = 2; number <= 10; ++number) s.done[backupName(number)] = s.backups[number - 2];
    all.push_back(s);
  }
  {
    // --clean of a file with a second name: written in place, the backup
    // a copy.
    Scenario s{"CleanWritesInPlace", {"--clean", "all"}, record(2231), {record(2231)}, true};
    const std::string cleaned = quimbrel_testing::afterKeys(s.data, "5");
    s.dataMayHold = {s.data, cleaned};
    s.kept = {s.data, s.backups[0]};
    s.done = {{kData, cleaned},
              {"twin.dat", cleaned},
              {backupName(1), s.data},
              {backupName(2), s.backups[0]}};
    all.push_back(s);
  }
  {
    Scenario s{"UndoExchanges", {"--undo"}, record(2231), {record(2231), record(2231)}};
    s.dataMayHold = {s.data, s.backups[0]};
    s.kept = {s.data, s.backups[0], s.backups[1]};
    s.done = {{kData, s.backups[0]}, {backupName(1), s.data}, {backupName(2), s.backups[1]}};
    all.push_back(s);
  }
  {
    Scenario s{"UndoWritesInPlace", {"--undo"}, record(2231), {record(2231), record(2231)}, true};
    s.dataMayHold = {s.data, s.backups[0]};
    s.kept = {s.data, s.backups[0], s.backups[1]};
    s.done = {{kData, s.backups[0]},
              {"twin.dat", s.backups[0]},
              {backupName(1), s.data},
              {backupName(2), s.backups[0]},
              {backupName(3), s.backups[1]}};
    all.push_back(s);
  }
  return all;
}

// How a fault is made at one system call.
enum class Fault { Kill, NoSpace };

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

class SyscallFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is not installed";
  }

  void setUpFiles() {
    emptyDirectory(directory_);
    const Scenario& s = GetParam().scenario;
    writeFileBytes(directory_ / kData, s.data);
    if (s.twin) fs::create_hard_link(directory_ / kData, directory_ / "twin.dat");
    for (std::size_t at = 0; at < s.backups.size(); ++at) {
      writeFileBytes(directory_ / backupName(static_cast<int>(at) + 1), s.backups[at]);
    }
  }

  std::string commandLine(const std::string& strace) const {
    std::string command = "cd " + quoted(directory_.string()) + " && exec " + strace + " -- " +
                          quoted(QUIMBREL_CLEAN_PATH);
    for (const std::string& argument : GetParam().scenario.arguments) {
      command.append(" ").append(quoted(argument));
    }
    return command + " >" + quoted((output_.path() / "out").string()) + " 2>" +
           quoted((output_.path() / "err").string());
  }

  // The system calls of one whole run, in order.
  std::vector<std::string> systemCalls() {
    setUpFiles();
    const fs::path log = output_.path() / "calls";
    const int status =
        run(commandLine(std::string(STRACE_PATH) + " -qq -o " + quoted(log.string())));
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

  // After a run with a fault at the `call`-th call: what must hold.
  void check(int status, const std::string& call) {
    const Scenario& s = GetParam().scenario;
    SCOPED_TRACE("at " + call);
    std::multiset<std::string> found;
    for (const std::string& name : directoryEntries(directory_)) {
      if (isTemporaryName(name)) continue;
      const fs::path path = directory_ / name;
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
      const std::string bytes = fileBytes(path);
      if (name == kData || name == "twin.dat") {
        EXPECT_TRUE(s.dataMayHold.count(bytes) == 1) << name << " holds no whole record it may";
      } else {
        bool known = s.dataMayHold.count(bytes) == 1 ||
                     std::find(s.backups.begin(), s.backups.end(), bytes) != s.backups.end();
        EXPECT_TRUE(known) << name << " holds no whole record";
        EXPECT_TRUE(name.starts_with("quimbrel.dat~") || name.starts_with("quimbrel.dat.~"))
            << "a name of its own: " << name;
      }
      found.insert(bytes);
    }
    ASSERT_TRUE(fs::exists(directory_ / kData)) << "the data file is gone";
    for (const std::string& record : s.kept) {
      EXPECT_TRUE(found.count(record) > 0) << "a record the history keeps is gone";
    }
    const bool exited = WIFEXITED(status);
    const int code = exited ? WEXITSTATUS(status) : -1;
    if (GetParam().fault == Fault::Kill) {
      EXPECT_TRUE((exited && code == 0) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
          << "status " << status;
    } else {
      // A failure in the dynamic loader ends the run with 127.
      EXPECT_TRUE(exited && (code == 0 || code == 1 || code == 127)) << "status " << status;
      if (exited && code != 0) {
        EXPECT_NE(fileBytes(output_.path() / "err"), "") << "a failure that says nothing";
      }
    }
    if (exited && code == 0) {
      for (const auto& [name, bytes] : s.done) {
        EXPECT_EQ(fileBytes(directory_ / name), bytes) << name << " after a run that succeeded";
      }
    }
  }

  quimbrel_testing::ScratchDirectory scratch_{"syscall"};
  const fs::path directory_ = scratch_.path();
  quimbrel_testing::ScratchDirectory output_{"syscall-output"};
};

TEST_P(SyscallFaultTest, NothingIsLostAtAnySystemCall) {
  const std::vector<std::string> calls = systemCalls();
  ASSERT_GT(calls.size(), 20u);
  std::map<std::string, int> seen;
  for (const std::string& call : calls) {
    const int nth = ++seen[call];
    if (call == "exit_group" || call == "execve") continue;
    // Memory and the process's own set-up never fail with ENOSPC; the
    // dynamic loader, before the program runs, dies of it.
    const bool memory = call == "mmap" || call == "munmap" || call == "mprotect" || call == "brk" ||
                        call == "arch_prctl" || call == "set_tid_address" ||
                        call == "set_robust_list" || call == "rseq";
    if (GetParam().fault == Fault::NoSpace && memory) continue;
    setUpFiles();
    const std::string action = GetParam().fault == Fault::Kill ? "signal=KILL" : "error=ENOSPC";
    const int status =
        run(commandLine(std::string(STRACE_PATH) + " -qq -o /dev/null -e inject=" + call + ":" +
                        action + ":when=" + std::to_string(nth)));
    check(status, call + " #" + std::to_string(nth));
    if (HasFailure()) return;
  }
}

std::vector<FaultCase> faultCases() {
  std::vector<FaultCase> cases;
  for (const Scenario& scenario : scenarios()) {
    cases.push_back({scenario, Fault::Kill});
    cases.push_back({scenario, Fault::NoSpace});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Each, SyscallFaultTest, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) {
                           return std::string(info.param.scenario.name) +
                                  (info.param.fault == Fault::Kill ? "Killed" : "NoSpace");
                         });

}  // namespace
}  // namespace quimbrel_proof
