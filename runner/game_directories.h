// The game directories that a command line names: -C's, entered first as
// make enters them, then each operand from there. --show, --clean and
// --undo run once in each, as a run of their own would (its load and save,
// its backup, its lines, its JSON object), a failure in one not stopping
// the others; the menu runs in the one it names. Each run enters its
// directory, so that the data file is found by its bare name there.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script_commands/command_output.h"

namespace quimbrel {

// The directory to enter for an operand, as given: one whose last path
// component is "quimbrel.dat" names the data file, and so the directory it
// lies in ("pupil01/quimbrel.dat" gives "pupil01/"; "quimbrel.dat" alone
// gives none to enter, the current directory); any other names a game
// directory itself ("pupil01"; "" too, which cannot be entered).
std::optional<std::string> operandDirectory(std::string_view operand);

// Enters each of `steps` in turn, each from the one before. Raises
// IoFailure at ScriptCheck::EnterDirectory where one cannot be entered,
// with the code of enterFailureCode (run_control/io_failure.h): 3 for one
// that is missing or no directory, 5 without the right to search it.
void enterDirectories(std::span<const std::string> steps);

// The directory a run over several starts in, for each later one to come
// back to before it enters its own.
class StartingDirectory {
 public:
  StartingDirectory();
  ~StartingDirectory();
  StartingDirectory(const StartingDirectory&) = delete;
  StartingDirectory& operator=(const StartingDirectory&) = delete;

  // Raises IoFailure as enterDirectories does.
  void returnTo() const;

 private:
  int fd_;
  int error_;  // why it could not be opened
};

// How a command line asks a script command to run.
struct ScriptRun {
  std::vector<std::string> entered{};   // -C DIR, in order
  std::vector<std::string> operands{};  // DIR or FILE; none: the directory -C leaves
  ListingFormat format = ListingFormat::Text;
  bool quiet = false;
};

// `command` told as a run of its own (runCommandToEnd), its lines and its
// JSON object naming the file as `output` does: `enter` first, the run's
// way into its game directory, whose failure is the run's like any other;
// then the work. With output.quiet only failures are told. Returns its
// exit code, 0 or 1.
int runCommand(const ScriptCommand& command, const ReportOptions& output, std::FILE* out,
               std::FILE* err, const std::function<void()>& enter = {});

// One game directory's run of `command` (runCommand): back to `start`
// where given, then into `steps`, the file named as `steps` and the
// command's fileName join (script_commands/shown_path.h).
int runInDirectory(const ScriptCommand& command, std::span<const std::string> steps,
                   const ScriptRun& run, std::FILE* out, std::FILE* err,
                   const StartingDirectory* start = nullptr);

// Runs `command` in each game directory of `run`, in the order given.
// Returns 0 when every run succeeded, else 1.
int runInEachDirectory(const ScriptCommand& command, const ScriptRun& run, std::FILE* out,
                       std::FILE* err);

}  // namespace quimbrel
