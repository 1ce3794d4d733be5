// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" of a game directory, from a menu in the terminal or,
// with --clean, from a script, in each directory named; --show lists them.
// No settings.
#include <csignal>
#include <cstdio>

#include "cleaner/command_line.h"
#include "cleaner/run_menu.h"
#include "console/terminal_console.h"
#include "run_control/io_failure.h"
#include "run_control/safe_text.h"
#include "runner/end_run.h"
#include "runner/game_directories.h"
#include "runner/out_of_memory.h"
#include "script_commands/clean_command.h"
#include "script_commands/dry_run_command.h"
#include "script_commands/show_command.h"
#include "script_commands/shown_path.h"
#include "script_commands/undo_command.h"

namespace {

// After the report of a menu that found no terminal (cron, ssh host cmd).
constexpr const char* kMenuNeedsTerminal =
    "quimbrel-clean: the menu needs a terminal that can place the cursor; "
    "--show and --clean work without one (see quimbrel-clean --help)";

// The script command that `commandLine` asks for (ShowLists, CleanLists or
// Undo).
quimbrel::ScriptCommand scriptCommand(const quimbrel::CommandLine& commandLine) {
  using namespace quimbrel;
  switch (commandLine.action) {
    case CommandAction::ShowLists:
      return showCommand(commandLine.source, commandLine.backupNumber);
    case CommandAction::Undo:
      return undoCommand(commandLine.undoNumber);
    default:
      return commandLine.dryRun ? dryRunCommand(commandLine.targets)
                                : cleanCommand(commandLine.targets, commandLine.backup);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quimbrel;
  // First of all: from here on, running out of memory is reported. Until
  // the command line is read, a run with arguments reports it in the one
  // line that --show, --clean and --undo write for every failure.
  prepareOutOfMemoryReport(argc > 1 ? FailureForm::Line : FailureForm::Report);
  // Answered before the terminal, the file or any signal is touched.
  const CommandLine commandLine = parseCommandLine(argc, argv);
  switch (commandLine.action) {
    case CommandAction::ShowHelp:
    case CommandAction::ShowVersion:
    case CommandAction::UsageError:
      return answerCommandLine(commandLine, stdout, stderr);
    case CommandAction::RunMenu:
    case CommandAction::ShowLists:
    case CommandAction::CleanLists:
    case CommandAction::Undo:
      break;
  }

  // Without a console, nothing else ignores them: a file-size limit must
  // make a save report a full disk, and a closed standard output must fail
  // a write, not end the process before it can say what it did.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  if (commandLine.action != CommandAction::RunMenu) {
    return runInEachDirectory(scriptCommand(commandLine), scriptRun(commandLine), stdout, stderr);
  }

  const std::vector<std::string> steps = menuDirectory(commandLine);
  const std::string shownFile = visibleText(joinedPath(steps, kScoreFileName));
  // Its destructor gives the terminal back, whichever way the run ends.
  TerminalConsole console;
  return runMenuToEnd(console, shownFile, [&](LinesAfterRun& lines) {
    enterDirectories(steps);
    console.prepare();
    try {
      runMenu(console, lines, shownFile, commandLine.backup);
    } catch (const IoFailure& failure) {
      if (failure.code() == io_code::kConsoleNotOpen && !console.isShown()) {
        lines.add(kMenuNeedsTerminal);
      }
      throw;
    }
  });
}
