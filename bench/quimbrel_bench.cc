// Measures quimbrel-clean as its user meets it, against the floor program
// beside it (bench/floor.cc), run after run in turn, each in a
// pseudo-terminal of 80 x 25 through the terminal harness:
//
//   ready     from the fork of the process until the whole menu is on the
//             screen with the caret shown at column 8, row 20;
//   save 1    from writing "1" into the terminal until the data file is
//             durably replaced: the new file renamed over "quimbrel.dat"
//             (inotify IN_MOVED_TO) and then the directory, opened for its
//             flush after the rename, closed again (IN_CLOSE_NOWRITE on the
//             directory itself). Both programs flush the new file before
//             the rename and the directory after it, so that close comes
//             only once the save is on the disk;
//   save 5    the same for "5", typed once the caret is back at the prompt;
//   peak RSS  ru_maxrss of the ended process, from wait4.
//
// A session is: start, 1, 5, 9. Each run uses a fresh directory with the
// sample data file; after the run the data file must hold what the keys
// make of the sample (the floor writes the bytes it read). For each figure
// it prints the median, the quartiles and the extremes of both programs and
// the ratio of the medians, and writes them to summary.csv, every run to
// runs.csv. Then it counts the instructions of one session of each under
// callgrind, when valgrind is installed.
//
//   quimbrel_bench [--runs N] [--warmup N] [--out DIR] [--no-callgrind]
//
// Exits with 1 when a run does not behave (wrong screen, no save, wrong
// file, wrong exit), never because of its times.
#include <poll.h>
#include <sys/inotify.h>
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

#include "e2e/screens.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"

namespace {

namespace fs = std::filesystem;
using terminal_harness::exitedWith;
using terminal_harness::SessionOptions;
using terminal_harness::TerminalSession;
using Clock = TerminalSession::Clock;

constexpr std::string_view kDataFileName = "quimbrel.dat";

struct Options {
  int runs = 30;
  int warmup = 3;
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
};

struct Figures {
  double readyMs = 0;
  double saveOneMs = 0;
  double saveFiveMs = 0;
  double peakKb = 0;
};

class RunFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

double millisecondsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw std::runtime_error("cannot write " + path.string());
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

// Watches one directory for the end of a durable save of the data file.
class SaveWatch {
 public:
  explicit SaveWatch(const fs::path& directory) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 ||
        ::inotify_add_watch(fd_, directory.c_str(), IN_MOVED_TO | IN_CLOSE_NOWRITE) < 0) {
      throw std::runtime_error("inotify on " + directory.string());
    }
  }
  ~SaveWatch() { ::close(fd_); }
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  // Forgets what happened so far.
  void drain() {
    alignas(inotify_event) char buffer[4096];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
  }

  // Waits until a file is renamed to the data file's name and then the
  // directory itself is closed after a read-only open: the directory flush
  // that ends the save. Returns when that close was seen.
  Clock::time_point waitForSave(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    bool renamed = false;
    for (;;) {
      pollfd readable = {fd_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0) {
        throw RunFailure(renamed ? "the directory was not flushed after the rename"
                                 : "no save within the time allowed");
      }
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      const Clock::time_point seen = Clock::now();
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && event->name == kDataFileName) {
          renamed = true;
        } else if (renamed && (event->mask & IN_CLOSE_NOWRITE) != 0 && event->len == 0) {
          return seen;
        }
      }
    }
  }

 private:
  int fd_ = -1;
};

void expect(const terminal_harness::Verdict& found, const std::string& what) {
  if (!found) throw RunFailure(what + ":\n" + found.why());
}

// One session of start, 1, 5, 9 in a fresh directory. `program` and
// `arguments` run it (the subject itself, or valgrind around it).
Figures runSession(const Subject& subject, const fs::path& directory, const std::string& sample,
                   const std::string& program, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeout) {
  fs::create_directories(directory);
  writeFile(directory / kDataFileName, sample);
  SaveWatch watch(directory);

  SessionOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingDirectory = directory.string();
  options.timeout = timeout;
  TerminalSession term(options);

  Figures figures;
  expect(term.expectScreen(quimbrel_e2e::kMenu), "the menu with the caret at the prompt");
  figures.readyMs = millisecondsSince(term.startedAt(), Clock::now());

  struct Step {
    std::string_view key;
    std::string_view screen;
    double* figure;
  };
  const Step steps[] = {{"1", subject.afterOne, &figures.saveOneMs},
                        {"5", subject.afterFive, &figures.saveFiveMs}};
  for (const Step& step : steps) {
    watch.drain();
    const Clock::time_point typed = Clock::now();
    term.type(step.key);
    *step.figure = millisecondsSince(typed, watch.waitForSave(timeout));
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

  const std::string expected = subject.resets ? quimbrel_testing::afterKeys(sample, "15") : sample;
  expect(quimbrel_testing::sameFileBytes(expected,
                                         quimbrel_testing::fileBytes(directory / kDataFileName)),
         "the data file after the run");
  fs::remove_all(directory);
  return figures;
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

struct Spread {
  double median, lowQuartile, highQuartile, min, max;
};

double quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

Spread spreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.front(),
          values.back()};
}

struct FigureKind {
  const char* name;
  const char* unit;
  double Figures::*member;
};

constexpr FigureKind kFigureKinds[] = {
    {"ready", "ms", &Figures::readyMs},
    {"save_1", "ms", &Figures::saveOneMs},
    {"save_5", "ms", &Figures::saveFiveMs},
    {"peak_rss", "kB", &Figures::peakKb},
};

void report(const std::vector<Figures>& program, const std::vector<Figures>& floor,
            const fs::path& out) {
  std::FILE* csv = std::fopen((out / "summary.csv").c_str(), "w");
  if (csv == nullptr) throw std::runtime_error("cannot write " + (out / "summary.csv").string());
  std::fprintf(csv,
               "figure,unit,runs,program_median,program_q1,program_q3,program_min,program_max,"
               "floor_median,floor_q1,floor_q3,floor_min,floor_max,ratio\n");
  std::printf("\n%-9s %-4s  %-36s  %-36s  %s\n", "figure", "unit",
              "quimbrel-clean median [q1-q3] (min-max)", "floor median [q1-q3] (min-max)", "ratio");
  for (const FigureKind& kind : kFigureKinds) {
    std::vector<double> a, b;
    for (const Figures& f : program) a.push_back(f.*kind.member);
    for (const Figures& f : floor) b.push_back(f.*kind.member);
    const Spread p = spreadOf(a);
    const Spread q = spreadOf(b);
    const double ratio = p.median / q.median;
    char left[64], right[64];
    std::snprintf(left, sizeof left, "%.3f [%.3f-%.3f] (%.3f-%.3f)", p.median, p.lowQuartile,
                  p.highQuartile, p.min, p.max);
    std::snprintf(right, sizeof right, "%.3f [%.3f-%.3f] (%.3f-%.3f)", q.median, q.lowQuartile,
                  q.highQuartile, q.min, q.max);
    std::printf("%-9s %-4s  %-36s  %-36s  %.3f\n", kind.name, kind.unit, left, right, ratio);
    std::fprintf(csv, "%s,%s,%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n",
                 kind.name, kind.unit, a.size(), p.median, p.lowQuartile, p.highQuartile, p.min,
                 p.max, q.median, q.lowQuartile, q.highQuartile, q.min, q.max, ratio);
  }
  std::fclose(csv);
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
  std::fprintf(csv, "subject,instructions\n");
  std::printf("\ninstructions of one session (start, 1, 5, 9) under callgrind:\n");
  std::vector<long long> counts;
  for (const Subject& subject : subjects) {
    const fs::path file = fs::absolute(out / ("callgrind." + subject.name + ".out"));
    runSession(subject, scratch / ("callgrind-" + subject.name), sample, *valgrind,
               {"--tool=callgrind", "--callgrind-out-file=" + file.string(), subject.path},
               std::chrono::seconds(60));
    counts.push_back(callgrindInstructions(file));
    std::printf("  %-15s %lld\n", subject.name.c_str(), counts.back());
    std::fprintf(csv, "%s,%lld\n", subject.name.c_str(), counts.back());
  }
  std::printf("  ratio           %.3f\n",
              static_cast<double>(counts[0]) / static_cast<double>(counts[1]));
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
    } else if (arg == "--out" && hasValue) {
      options.out = argv[++i];
    } else if (arg == "--no-callgrind") {
      options.callgrind = false;
    } else {
      std::fprintf(stderr,
                   "usage: quimbrel_bench [--runs N] [--warmup N] [--out DIR] [--no-callgrind]\n");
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

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::vector<Subject> subjects = {
      {"quimbrel-clean", QUIMBREL_CLEAN_PATH, quimbrel_e2e::kAfter1, quimbrel_e2e::kAfter5, true},
      {"floor", FLOOR_PATH, quimbrel_e2e::kMenu, quimbrel_e2e::kMenu, false},
  };
  const fs::path scratch = makeScratch();
  int status = 0;
  try {
    fs::create_directories(options.out);
    const std::string sample = makeSample(scratch);
    std::printf("%d runs of each after %d warm-up runs, in turn, in %s\n", options.runs,
                options.warmup, scratch.c_str());
    std::vector<Figures> figures[2];
    std::ofstream runs(options.out / "runs.csv");
    runs << "run,subject,ready_ms,save_1_ms,save_5_ms,peak_rss_kb\n";
    for (int run = -options.warmup; run < options.runs; ++run) {
      // Which goes first changes from run to run.
      for (int k = 0; k < 2; ++k) {
        const std::size_t which = static_cast<std::size_t>((run + k) & 1);
        const Subject& subject = subjects[which];
        const Figures f = runSession(subject, scratch / subject.name, sample, subject.path, {},
                                     std::chrono::seconds(10));
        if (run < 0) continue;
        figures[which].push_back(f);
        runs << run << ',' << subject.name << ',' << f.readyMs << ',' << f.saveOneMs << ','
             << f.saveFiveMs << ',' << f.peakKb << '\n';
      }
    }
    report(figures[0], figures[1], options.out);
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
