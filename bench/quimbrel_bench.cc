// Measures quimbrel-clean as its user meets it, against the floor program
// beside it (bench/floor.cc), run after run in turn. The menu runs in a
// pseudo-terminal of 80 x 25 through the terminal harness:
//
//   ready       from the fork of the process until the whole menu is on the
//               screen with the caret shown at column 8, row 20;
//   save 1      from writing "1" into the terminal until the first save of
//               the run, with its backup, is on the disk (see save_watch.h);
//   save 5      the same for "5", typed once the caret is back at the
//               prompt: a later save, which keeps no backup;
//   peak RSS    ru_maxrss of the ended process, from wait4.
//
// The commands run without a terminal, from the moment before the process
// is made until it has ended (see one_shot.h):
//
//   clean 1     "--clean 1" in a directory with the data file;
//   undo        "--undo" in a directory with the data file and its backup;
//   clean loop  "-C DIR --clean 1" for each of a few hundred directories,
//               one process after the other, from the first one's start to
//               the last one's end;
//   clean many  "--clean=1 DIR..." over the same number of directories in
//               one call: one process that saves each in turn.
//
// Every run works in fresh directories holding the sample data file, whose
// creation is flushed to the disk before the clock starts, so that the
// first flush a run makes does not pay for it. After each run the data file
// must hold what the commands make of the sample (the floor writes the bytes
// it read) and the backup "quimbrel.dat~" the file as it was before; after
// --undo each holds what the other held. Nothing else in the directory is
// looked at, so the program may keep more backups than that one.
//
// For each figure it prints the median, the quartiles and the extremes of
// both programs and the ratio of the medians, and writes them to
// summary.csv, every run to runs.csv; then the call over many directories
// and the loop, each against the floor's one process over as many. Then it
// counts the instructions of one menu session, one "--clean 1" and one
// "--undo" of each under callgrind, when valgrind is installed, into
// callgrind.csv.
//
//   quimbrel_bench [--runs N] [--warmup N] [--directories N] [--out DIR]
//                  [--no-callgrind]
//
// --directories sets the number of directories of the loop and of the one
// call (300 by default).
//
// Exits with 1 when a run does not behave (wrong screen, no save, wrong
// file, wrong exit), never because of its times.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/one_shot.h"
#include "bench/run_failure.h"
#include "bench/save_watch.h"
#include "bench/spread.h"
#include "e2e/screens.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"

namespace {

namespace fs = std::filesystem;
using quimbrel_bench::Command;
using quimbrel_bench::RunFailure;
using quimbrel_bench::SaveWatch;
using terminal_harness::exitedWith;
using terminal_harness::SessionOptions;
using terminal_harness::TerminalSession;
using Clock = TerminalSession::Clock;

constexpr std::string_view kDataFileName = "quimbrel.dat";
constexpr std::string_view kBackupFileName = "quimbrel.dat~";

struct Options {
  int runs = 30;
  int warmup = 3;
  int directories = 300;
  fs::path out = "bench-results";
  bool callgrind = true;
};

struct Subject {
  std::string name;
  std::string path;
  // What the screen shows, caret back at the prompt, after 1 and after 5.
  std::string_view afterOne;
  std::string_view afterFive;
  // Whether the saves write the reset lists, or the bytes as read.
  bool resets;

  // What the data file holds after the cleaning commands `keys`.
  std::string cleaned(const std::string& sample, std::string_view keys) const {
    return resets ? quimbrel_testing::afterKeys(sample, keys) : sample;
  }
};

struct Figures {
  double readyMs = 0;
  double saveOneMs = 0;
  double saveFiveMs = 0;
  double peakKb = 0;
  double cleanMs = 0;
  double undoMs = 0;
  double loopMs = 0;
  double manyMs = 0;
};

double millisecondsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw std::runtime_error("cannot write " + path.string());
}

// A fresh directory holding `files` ({name, bytes}).
void makeDirectory(const fs::path& directory,
                   const std::vector<std::pair<std::string_view, std::string>>& files) {
  fs::remove_all(directory);
  fs::create_directories(directory);
  for (const auto& [name, bytes] : files) writeFile(directory / name, bytes);
}

// Puts everything written so far on the disk, so that a run's first flush
// waits for its own work alone.
void settle(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) throw std::runtime_error("syncfs " + directory.string());
  ::close(fd);
}

// The sample data file, made once by make_sample_file.
std::string makeSample(const fs::path& scratch) {
  const fs::path path = scratch / "sample.dat";
  const std::string command = std::string(MAKE_SAMPLE_FILE_PATH) + " '" + path.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("make_sample_file failed");
  std::string bytes = quimbrel_testing::fileBytes(path);
  if (bytes.size() != quimbrel_testing::kRecordSize) throw std::runtime_error("bad sample file");
  return bytes;
}

void expect(const terminal_harness::Verdict& found, const std::string& what) {
  if (!found) throw RunFailure(what + ":\n" + found.why());
}

// The data file and the backup in `directory` must hold these bytes.
void expectFiles(const fs::path& directory, const std::string& data, const std::string& backup,
                 const std::string& after) {
  const std::pair<std::string_view, const std::string*> files[] = {{kDataFileName, &data},
                                                                   {kBackupFileName, &backup}};
  for (const auto& [name, bytes] : files) {
    const fs::path path = directory / name;
    const std::optional<std::string> found = fs::exists(fs::symlink_status(path))
                                                 ? std::optional(quimbrel_testing::fileBytes(path))
                                                 : std::nullopt;
    expect(quimbrel_testing::sameFileBytes(*bytes, found),
           std::string(name) + " after " + after + " in " + directory.string());
  }
}

// One session of start, 1, 5, 9 in a fresh directory. `program` and
// `arguments` run it (the subject itself, or valgrind around it).
void runSession(const Subject& subject, const fs::path& directory, const std::string& sample,
                const std::string& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout, Figures& figures) {
  makeDirectory(directory, {{kDataFileName, sample}});
  settle(directory);
  SaveWatch watch(directory);

  SessionOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingDirectory = directory.string();
  options.timeout = timeout;
  TerminalSession term(options);

  expect(term.expectScreen(quimbrel_e2e::kMenu), "the menu with the caret at the prompt");
  figures.readyMs = millisecondsSince(term.startedAt(), Clock::now());

  struct Step {
    std::string_view key;
    std::string_view screen;
    bool withBackup;
    double* figure;
  };
  const Step steps[] = {{"1", subject.afterOne, true, &figures.saveOneMs},
                        {"5", subject.afterFive, false, &figures.saveFiveMs}};
  for (const Step& step : steps) {
    watch.drain();
    const Clock::time_point typed = Clock::now();
    term.type(step.key);
    *step.figure = millisecondsSince(typed, watch.waitForSave(step.withBackup, timeout));
    expect(term.expectScreen(step.screen), "the screen after " + std::string(step.key));
  }

  term.type("9");
  const auto status = term.waitExit();
  if (status != exitedWith(0)) {
    std::ostringstream said;
    said << "the run did not end with exit code 0: " << status;
    throw RunFailure(said.str());
  }
  figures.peakKb = static_cast<double>(term.resourceUsage()->ru_maxrss);
  expectFiles(directory, subject.cleaned(sample, "15"), sample, "the keys 1 and 5");
  fs::remove_all(directory);
}

// The command `arguments` of the subject, or of valgrind's `wrapper` around
// it, in `directory`.
Command commandOf(const Subject& subject, std::vector<std::string> arguments,
                  const fs::path& directory, const std::vector<std::string>& wrapper = {}) {
  if (wrapper.empty()) return {subject.path, std::move(arguments), directory};
  std::vector<std::string> all(wrapper.begin() + 1, wrapper.end());
  all.push_back(subject.path);
  all.insert(all.end(), arguments.begin(), arguments.end());
  return {wrapper.front(), std::move(all), directory};
}

// "--clean 1" where the data file is the sample: the first save of a run,
// with its backup.
double runClean(const Subject& subject, const fs::path& directory, const std::string& sample,
                const std::vector<std::string>& wrapper = {}) {
  makeDirectory(directory, {{kDataFileName, sample}});
  settle(directory);
  const double ms = quimbrel_bench::runInTurn(
      {commandOf(subject, {"--clean", "1"}, directory, wrapper)}, std::chrono::seconds(60));
  expectFiles(directory, subject.cleaned(sample, "1"), sample, "--clean 1");
  fs::remove_all(directory);
  return ms;
}

// "--undo" where the data file holds the sample cleaned by key 1 and the
// backup the sample: afterwards the other way round.
double runUndo(const Subject& subject, const fs::path& directory, const std::string& sample,
               const std::vector<std::string>& wrapper = {}) {
  const std::string cleaned = quimbrel_testing::afterKeys(sample, "1");
  makeDirectory(directory, {{kDataFileName, cleaned}, {kBackupFileName, sample}});
  settle(directory);
  const double ms = quimbrel_bench::runInTurn({commandOf(subject, {"--undo"}, directory, wrapper)},
                                              std::chrono::seconds(60));
  expectFiles(directory, sample, cleaned, "--undo");
  fs::remove_all(directory);
  return ms;
}

// `count` directories under `root` holding the sample, d000 onwards: the
// directories' names.
std::vector<std::string> makeDirectories(const fs::path& root, const std::string& sample,
                                         int count) {
  fs::remove_all(root);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d", i);
    names.emplace_back(name);
    makeDirectory(root / name, {{kDataFileName, sample}});
  }
  settle(root);
  return names;
}

// Each directory must hold the sample cleaned by key 1 and its backup.
void expectEachCleaned(const Subject& subject, const fs::path& root,
                       const std::vector<std::string>& names, const std::string& sample,
                       const std::string& after) {
  for (const std::string& name : names) {
    expectFiles(root / name, subject.cleaned(sample, "1"), sample, after);
  }
  fs::remove_all(root);
}

// "-C DIR --clean 1" for each of `count` directories holding the sample,
// as a script's loop over them.
double runLoop(const Subject& subject, const fs::path& root, const std::string& sample, int count) {
  const std::vector<std::string> names = makeDirectories(root, sample, count);
  std::vector<Command> commands;
  for (const std::string& name : names) {
    commands.push_back({subject.path, {"-C", name, "--clean", "1"}, root});
  }
  const double ms = quimbrel_bench::runInTurn(commands, std::chrono::seconds(300));
  expectEachCleaned(subject, root, names, sample, "the loop's --clean 1");
  return ms;
}

// "--clean=1 DIR..." over `count` directories holding the sample: one call.
double runMany(const Subject& subject, const fs::path& root, const std::string& sample, int count) {
  const std::vector<std::string> names = makeDirectories(root, sample, count);
  std::vector<std::string> arguments = {"--clean=1"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const double ms = quimbrel_bench::runInTurn({{subject.path, std::move(arguments), root}},
                                              std::chrono::seconds(300));
  expectEachCleaned(subject, root, names, sample, "--clean=1 over many directories");
  return ms;
}

// The resident anonymous memory of this process, which a forked child
// starts with: no child's peak can be lower.
long ownAnonymousKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("RssAnon:")) return std::atol(line.c_str() + 8);
  }
  return -1;
}

// The instruction count ("summary:" line) of a callgrind output file.
long long callgrindInstructions(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("summary:")) return std::atoll(line.c_str() + 8);
  }
  throw RunFailure("no instruction count in " + file.string());
}

std::optional<std::string> findValgrind() {
  for (const char* path : {"/usr/bin/valgrind", "/usr/local/bin/valgrind"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return std::nullopt;
}

void countInstructions(const std::vector<Subject>& subjects, const fs::path& scratch,
                       const std::string& sample, const fs::path& out) {
  const std::optional<std::string> valgrind = findValgrind();
  if (!valgrind) {
    std::printf("\ncallgrind: skipped, valgrind is not installed\n");
    return;
  }
  std::FILE* csv = std::fopen((out / "callgrind.csv").c_str(), "w");
  if (csv == nullptr) throw std::runtime_error("cannot write callgrind.csv");
  std::fprintf(csv, "run,subject,instructions\n");
  std::printf("\ninstructions under callgrind (dynamic loader included):\n");
  std::printf("  %-28s %14s %14s  %s\n", "run", subjects[0].name.c_str(), subjects[1].name.c_str(),
              "ratio");
  const char* const kRuns[] = {"session (start, 1, 5, 9)", "--clean 1", "--undo"};
  const char* const kShortNames[] = {"session", "clean_1", "undo"};
  for (int run = 0; run < 3; ++run) {
    long long counts[2] = {0, 0};
    for (std::size_t which = 0; which < 2; ++which) {
      const Subject& subject = subjects[which];
      const fs::path file = fs::absolute(
          out / ("callgrind." + std::string(kShortNames[run]) + "." + subject.name + ".out"));
      const std::vector<std::string> wrapper = {*valgrind, "--tool=callgrind",
                                                "--callgrind-out-file=" + file.string()};
      const fs::path directory = scratch / ("callgrind-" + subject.name);
      if (run == 0) {
        Figures ignored;
        runSession(subject, directory, sample, wrapper[0], {wrapper[1], wrapper[2], subject.path},
                   std::chrono::seconds(60), ignored);
      } else if (run == 1) {
        runClean(subject, directory, sample, wrapper);
      } else {
        runUndo(subject, directory, sample, wrapper);
      }
      counts[which] = callgrindInstructions(file);
      std::fprintf(csv, "%s,%s,%lld\n", kShortNames[run], subject.name.c_str(), counts[which]);
    }
    std::printf("  %-28s %14lld %14lld  %.3f\n", kRuns[run], counts[0], counts[1],
                static_cast<double>(counts[0]) / static_cast<double>(counts[1]));
  }
  std::fclose(csv);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--runs" && hasValue) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--warmup" && hasValue) {
      options.warmup = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--directories" && hasValue) {
      options.directories = std::clamp(std::atoi(argv[++i]), 1, 999);
    } else if (arg == "--out" && hasValue) {
      options.out = argv[++i];
    } else if (arg == "--no-callgrind") {
      options.callgrind = false;
    } else {
      std::fprintf(stderr,
                   "usage: quimbrel_bench [--runs N] [--warmup N] [--directories N] [--out DIR] "
                   "[--no-callgrind]\n");
      std::exit(2);
    }
  }
  return options;
}

fs::path makeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quimbrel-bench.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

// Every figure of every run of both subjects, each kind of run taken by the
// two in turn, which of them goes first changing from run to run.
void measure(const std::vector<Subject>& subjects, const Options& options, const fs::path& scratch,
             const std::string& sample, std::vector<Figures> (&figures)[2]) {
  std::ofstream runs(options.out / "runs.csv");
  runs << "run,subject,ready_ms,save_1_ms,save_5_ms,peak_rss_kb,clean_1_ms,undo_ms,clean_loop_"
       << options.directories << "_ms,clean_many_" << options.directories << "_ms\n";
  for (int run = -options.warmup; run < options.runs; ++run) {
    Figures f[2];
    for (int kind = 0; kind < 5; ++kind) {
      for (int k = 0; k < 2; ++k) {
        const std::size_t which = static_cast<std::size_t>((run + k) & 1);
        const Subject& subject = subjects[which];
        const fs::path directory = scratch / subject.name;
        switch (kind) {
          case 0:
            runSession(subject, directory, sample, subject.path, {}, std::chrono::seconds(10),
                       f[which]);
            break;
          case 1:
            f[which].cleanMs = runClean(subject, directory, sample);
            break;
          case 2:
            f[which].undoMs = runUndo(subject, directory, sample);
            break;
          case 3:
            f[which].loopMs = runLoop(subject, directory, sample, options.directories);
            break;
          default:
            f[which].manyMs = runMany(subject, directory, sample, options.directories);
        }
      }
    }
    if (run < 0) continue;
    for (std::size_t which = 0; which < 2; ++which) {
      figures[which].push_back(f[which]);
      runs << run << ',' << subjects[which].name << ',' << f[which].readyMs << ','
           << f[which].saveOneMs << ',' << f[which].saveFiveMs << ',' << f[which].peakKb << ','
           << f[which].cleanMs << ',' << f[which].undoMs << ',' << f[which].loopMs << ','
           << f[which].manyMs << '\n';
    }
  }
}

std::vector<quimbrel_bench::FigureRow> rowsOf(const std::vector<Figures> (&figures)[2],
                                              int directories) {
  struct Kind {
    std::string name;
    const char* unit;
    double Figures::*member;
  };
  const Kind kinds[] = {
      {"ready", "ms", &Figures::readyMs},
      {"save_1", "ms", &Figures::saveOneMs},
      {"save_5", "ms", &Figures::saveFiveMs},
      {"peak_rss", "kB", &Figures::peakKb},
      {"clean_1", "ms", &Figures::cleanMs},
      {"undo", "ms", &Figures::undoMs},
      {"clean_loop_" + std::to_string(directories), "ms", &Figures::loopMs},
      {"clean_many_" + std::to_string(directories), "ms", &Figures::manyMs},
  };
  std::vector<quimbrel_bench::FigureRow> rows;
  for (const Kind& kind : kinds) {
    quimbrel_bench::FigureRow row{kind.name, kind.unit, {}, {}};
    for (const Figures& f : figures[0]) row.program.push_back(f.*kind.member);
    for (const Figures& f : figures[1]) row.floor.push_back(f.*kind.member);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The one call and the loop side by side with the floor's one process.
void reportMany(const std::vector<Figures> (&figures)[2], int directories) {
  const auto median = [&](std::size_t which, double Figures::*member) {
    std::vector<double> values;
    for (const Figures& f : figures[which]) values.push_back(f.*member);
    return quimbrel_bench::spreadOf(values).median;
  };
  const double floorMany = median(1, &Figures::manyMs);
  std::printf(
      "\n%d directories against the floor's one process (%.1f ms): one call %.3f, "
      "a loop of one process each %.3f\n",
      directories, floorMany, median(0, &Figures::manyMs) / floorMany,
      median(0, &Figures::loopMs) / floorMany);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::vector<Subject> subjects = {
      {"quimbrel-clean", QUIMBREL_CLEAN_PATH, quimbrel_e2e::kAfter1, quimbrel_e2e::kAfter5, true},
      {"floor", FLOOR_PATH, quimbrel_e2e::kAfter1, quimbrel_e2e::kAfter5, false},
  };
  const fs::path scratch = makeScratch();
  int status = 0;
  try {
    fs::create_directories(options.out);
    const std::string sample = makeSample(scratch);
    std::printf(
        "%d runs of each after %d warm-up runs, in turn, in %s; the loop over %d "
        "directories\n",
        options.runs, options.warmup, scratch.c_str(), options.directories);
    std::vector<Figures> figures[2];
    measure(subjects, options, scratch, sample, figures);
    quimbrel_bench::report(rowsOf(figures, options.directories), options.out);
    reportMany(figures, options.directories);
    std::printf(
        "(this process's resident anonymous memory, which each child starts with: %ld kB)\n",
        ownAnonymousKb());
    if (options.callgrind) countInstructions(subjects, scratch, sample, options.out);
    std::printf("\nfigures written to %s\n", fs::absolute(options.out).c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "quimbrel_bench: %s\n", failure.what());
    status = 1;
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return status;
}
