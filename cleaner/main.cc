// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" in the current directory. No settings; the command
// line only asks for help or the version.
#include <csignal>
#include <cstdio>
#include <new>

#include "cleaner/command_line.h"
#include "cleaner/run_menu.h"
#include "console/terminal_console.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"
#include "run_control/io_failure.h"

int main(int argc, char** argv) {
  using namespace quimbrel;
  // Answered before the terminal, the file or any signal is touched.
  const CommandLine commandLine = parseCommandLine(argc, argv);
  if (commandLine.action != CommandAction::RunMenu)
    return answerCommandLine(commandLine, stdout, stderr);

  // A file-size limit must make the save report a full disk, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);

  prepareOutOfMemoryReport();
  TerminalConsole console;
  setRunConsole(&console);
  try {
    console.prepare();
    runMenu(console);
  } catch (const IoFailure& failure) {
    reportFailure(failure, failure.location());
  } catch (const std::bad_alloc&) {
    reportOutOfMemory();
  }
}
