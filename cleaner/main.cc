// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" in the current directory. No settings; the command
// line asks for help, the version, or the menu.
#include <cstdio>

#include "cleaner/command_line.h"
#include "cleaner/run_menu.h"
#include "console/terminal_console.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"

int main(int argc, char** argv) {
  using namespace quimbrel;
  // First of all: from here on, running out of memory is reported.
  prepareOutOfMemoryReport();
  // Answered before the terminal, the file or any signal is touched.
  const CommandLine commandLine = parseCommandLine(argc, argv);
  if (commandLine.action != CommandAction::RunMenu)
    return answerCommandLine(commandLine, stdout, stderr);

  // Its destructor gives the terminal back, whichever way the run ends.
  TerminalConsole console;
  return runToEnd(console, [&console] {
    console.prepare();
    runMenu(console);
  });
}
