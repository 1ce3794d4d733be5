// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" in the current directory, from a menu in the
// terminal or, with --clean, from a script; --show lists them. No settings.
#include <csignal>
#include <cstdio>
#include <new>

#include "cleaner/clean_command.h"
#include "cleaner/command_line.h"
#include "cleaner/run_menu.h"
#include "cleaner/show_command.h"
#include "cleaner/undo_command.h"
#include "console/terminal_console.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"
#include "run_control/io_failure.h"

int main(int argc, char** argv) {
  using namespace quimbrel;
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
  if (const std::string problem = enterDirectories(commandLine.directories); !problem.empty()) {
    return answerCommandLine({.action = CommandAction::UsageError, .problem = problem}, stdout,
                             stderr);
  }

  // A file-size limit must make the save report a full disk, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);

  if (commandLine.action == CommandAction::ShowLists) {
    return runShow(commandLine.format, commandLine.source, stdout, stderr);
  }
  if (commandLine.action == CommandAction::CleanLists) {
    return runClean(commandLine.targets, commandLine.backup, stdout, stderr);
  }
  if (commandLine.action == CommandAction::Undo) return runUndo(stdout, stderr);

  prepareOutOfMemoryReport();
  TerminalConsole console;
  setRunConsole(&console);
  try {
    console.prepare();
    runMenu(console, commandLine.backup);
  } catch (const IoFailure& failure) {
    reportFailure(failure, failure.location());
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
  }
}
