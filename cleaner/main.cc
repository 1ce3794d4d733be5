// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" in the current directory, from a menu in the
// terminal or, with --clean, from a script; --show lists them. No settings.
#include <csignal>
#include <cstdio>

#include "cleaner/clean_command.h"
#include "cleaner/command_line.h"
#include "cleaner/run_menu.h"
#include "cleaner/show_command.h"
#include "cleaner/undo_command.h"
#include "console/terminal_console.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"

int main(int argc, char** argv) {
  using namespace quimbrel;
  // First of all: from here on, running out of memory is reported.
  prepareOutOfMemoryReport();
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

  // Without a console, nothing else ignores it: a file-size limit must make
  // a save report a full disk, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (commandLine.action == CommandAction::ShowLists) {
    return runShow(commandLine.format, commandLine.source, commandLine.backupNumber, stdout,
                   stderr);
  }
  if (commandLine.action == CommandAction::CleanLists) {
    return runClean(commandLine.targets, commandLine.backup, stdout, stderr);
  }
  if (commandLine.action == CommandAction::Undo) {
    return runUndo(commandLine.undoNumber, stdout, stderr);
  }

  // Its destructor gives the terminal back, whichever way the run ends.
  TerminalConsole console;
  return runToEnd(console, [&console, &commandLine] {
    console.prepare();
    runMenu(console, commandLine.backup);
  });
}
