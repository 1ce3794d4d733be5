// What the command line asks for. With no mode option the program runs its
// menu, in the game directory the operand names; --show, --clean and --undo
// do their work without a terminal, in each game directory named. --help,
// --version and a wrong command line are answered on the standard streams
// alone, before the terminal, the data file or any signal is touched.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/game_directories.h"
#include "score_file/backup_history.h"
#include "script_commands/command_output.h"
#include "script_commands/list_names.h"
#include "script_commands/show_command.h"

namespace quimbrel {

enum class CommandAction {
  RunMenu,      // no mode option: the interactive menu
  ShowLists,    // --show [--backup[=N]] [--format=FORMAT]
  CleanLists,   // --clean LIST... or --clean=LIST[,LIST...], [--dry-run] [--format=FORMAT]
  Undo,         // --undo[=N] [--format=FORMAT]
  ShowHelp,     // -h, --help
  ShowVersion,  // --version
  UsageError,   // an unknown option, a misused one, or an operand too many
};

// The backups that --undo=N and --show --backup=N can name: 1, the newest,
// to this.
inline constexpr int kMostBackupNumber = 10;

struct CommandLine {
  CommandAction action = CommandAction::RunMenu;
  // For UsageError: one line naming the argument at fault, without the
  // program's name ("unrecognized option '--bogus'", "extra operand 'x'").
  std::string problem{};
  // -C DIR and --directory=DIR, in the order given; each is entered from
  // the one before, as make, git and tar do.
  std::vector<std::string> directories{};
  // The game directories (or data files) named, each taken from where -C
  // leads: at most one for RunMenu; for CleanLists only with --clean=LIST,
  // else the operands are its lists.
  std::vector<std::string> operands{};
  // For ShowLists, CleanLists and Undo: --format, in any case.
  ListingFormat format = ListingFormat::Text;
  bool quiet = false;                        // for CleanLists and Undo: -q, --quiet
  ShowSource source = ShowSource::DataFile;  // for ShowLists: --backup lists a backup
  int backupNumber = 1;                      // for ShowLists: --backup=N
  std::vector<CleanTarget> targets{};        // for CleanLists, in the order given
  bool dryRun = false;                       // for CleanLists: --dry-run, -n
  BackupChoice backup = BackupChoice::Make;  // for RunMenu and CleanLists: --no-backup
  int undoNumber = 1;                        // for Undo: --undo=N
};

// `arguments` are argv[1] onwards, read by glibc's getopt_long: a long
// option may be shortened to any prefix that names it alone ("--sh"), and
// "--" ends the options. The options are taken in order and the first
// --help or --version wins, even over a fault behind it, as in GNU
// programs. The lists to clean are the values of --clean=LIST, each a list
// or several joined by commas, the operands being game directories; where
// no --clean has a value, the operands are the lists, as in 1.1.0. Faults:
// what getopt_long refuses (worded as GNU programs word it, an ambiguous
// prefix with its possibilities), a list name that parseCleanTarget does
// not take, --clean without a list, two of --show, --clean and --undo,
// --format without one of them, --quiet without --clean or --undo,
// --backup without --show, --dry-run without --clean, --no-backup with
// --show or --undo, a format other than "text" or "json" (in any case), a
// backup number other than a whole number from 1 to kMostBackupNumber, and
// a second operand for the menu. Names from the command line in the
// problem are shown through visibleText.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);
CommandLine parseCommandLine(int argc, const char* const* argv);

// The texts as printed, each ending in a newline.
std::string helpText();
std::string versionText();  // "quimbrel-clean VERSION", the copyright and the licence
std::string usageErrorText(std::string_view problem);  // the problem, then the hint to --help

// Exit code of a usage error, as GNU programs give it.
inline constexpr int kUsageErrorExitCode = 2;

// Where a script command runs: the command line's directories and
// operands, its format and -q.
ScriptRun scriptRun(const CommandLine& commandLine);

// The steps into the menu's game directory: -C's, then its operand's
// directory (operandDirectory).
std::vector<std::string> menuDirectory(const CommandLine& commandLine);

// Answers a command line whose action is ShowHelp, ShowVersion or UsageError: help and version to
// `out` (exit code 0), a usage error to `err` (exit code 2). Returns the
// exit code; a failed write to `out` is reported on `err` and gives 1.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace quimbrel
