// What the command line asks for. Without arguments the program runs its
// menu; --show and --clean do their work without a terminal. --help,
// --version and a wrong command line are answered on the standard streams
// alone, before the terminal, the data file or any signal is touched.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cleaner/clean_command.h"
#include "cleaner/show_command.h"
#include "score_file/backup_history.h"

namespace quimbrel {

enum class CommandAction {
  RunMenu,      // no arguments but -C: the interactive menu
  ShowLists,    // --show [--format=FORMAT]
  CleanLists,   // --clean LIST...
  Undo,         // --undo
  ShowHelp,     // -h, --help
  ShowVersion,  // --version
  UsageError,   // an unknown option, a misused one, or an operand
};

struct CommandLine {
  CommandAction action = CommandAction::RunMenu;
  // For UsageError: one line naming the argument at fault, without the
  // program's name ("unrecognized option '--bogus'", "extra operand 'x'").
  std::string problem{};
  // -C DIR and --directory=DIR, in the order given; each is entered from
  // the one before, as make, git and tar do.
  std::vector<std::string> directories{};
  ListingFormat format = ListingFormat::Text;  // for ShowLists
  ShowSource source = ShowSource::DataFile;    // for ShowLists: --backup lists the backup
  std::vector<CleanTarget> targets{};          // for CleanLists, in the order given
  BackupChoice backup = BackupChoice::Make;    // for RunMenu and CleanLists: --no-backup
  int backupNumber = 1;                        // for ShowLists with --backup[=N]
  int undoNumber = 1;                          // for Undo: --undo[=N]
};

// `arguments` are argv[1] onwards. The options are taken in order and the
// first --help or --version wins, even over a fault behind it, as in GNU
// programs; an operand is a fault unless --help or --version comes anywhere,
// or --clean is given, whose lists the operands are. A list name that
// parseCleanTarget does not take, --clean without a list, two of --show,
// --clean and --undo, --format or --backup without --show, --no-backup
// with --show or --undo and a format other than "text" or "json" are
// faults; names from the command line in the problem are shown
// through visibleText.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);
CommandLine parseCommandLine(int argc, const char* const* argv);

// The texts as printed, each ending in a newline.
std::string helpText();
std::string versionText();  // "quimbrel-clean VERSION", the copyright and the licence
std::string usageErrorText(std::string_view problem);  // the problem, then the hint to --help

// Exit code of a usage error, as GNU programs give it.
inline constexpr int kUsageErrorExitCode = 2;

// Changes the working directory into each of `directories` in turn, so that
// the data file is found by its bare name there. Returns "" when all were
// entered; otherwise the problem for a usage error, with the system's
// reason: "cannot change to 'games/x': No such file or directory".
std::string enterDirectories(const std::vector<std::string>& directories);

// Answers a command line whose action is ShowHelp, ShowVersion or UsageError: help and version to
// `out` (exit code 0), a usage error to `err` (exit code 2). Returns the
// exit code; a failed write to `out` is reported on `err` and gives 1.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace quimbrel
