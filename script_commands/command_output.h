// Output of the commands that run without a terminal (--show, --clean,
// --undo): results on standard output, failures on standard error, as
// text that cannot drive a terminal, or as JSON. How their runs end, and
// the one line each failure writes: runner/end_run.h.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "score_file/score_file.h"

namespace quimbrel {

enum class ListingFormat { Text, Json };

// What the text on standard output is to a command.
enum class OutputRole {
  // The command's whole work (--show, a dry run): when it cannot be
  // written, the command has failed, exit code 1.
  Result,
  // Tells of work done on the file (--clean, --undo): when it cannot be
  // written (a full disk, a pipe nobody reads), one line on standard error
  // says so, and the exit code stays 0, so that a script that runs the
  // command again after a failure never repeats the work.
  Confirmation,
};

// How a command run from a script tells what it did in one game
// directory: the path of the file it is about as the user named it
// (shown_path.h), which every line and object names, and the form of its
// result.
struct ReportOptions {
  std::string file = kScoreFileName;  // its bytes as given
  ListingFormat format = ListingFormat::Text;
  bool quiet = false;  // -q: only failures are told

  // The path as a line shows it (visibleText).
  std::string shownFile() const;
};

// What --show, --clean (or its dry run) and --undo do in one game
// directory, the current one: `work` returns what it tells of it on
// standard output, or raises IoFailure or a failure of
// command_failures.h.
struct ScriptCommand {
  std::string_view name;         // "show", "clean", "undo": the JSON's "command"
  std::optional<bool> dryRun{};  // for "clean": the JSON's "dryRun"
  OutputRole role = OutputRole::Result;
  // The file in the game directory that the run is about, which its lines
  // and its object name: the data file, or for --show --backup that backup.
  std::string fileName = kScoreFileName;
  std::function<std::string(const ReportOptions& options)> work{};
};

// Writes all of `text` and flushes. A failure is said on `err`
// ("quimbrel-clean: write error: <reason>") and gives false.
bool writeResult(std::FILE* out, std::FILE* err, std::string_view text);

// Writes all of `text` to `err` and flushes; nothing more can be done if
// that fails.
void writeReport(std::FILE* err, std::string_view text);

}  // namespace quimbrel
