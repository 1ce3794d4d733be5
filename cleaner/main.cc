// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" in the current directory. No options, no settings.
#include "cleaner/run_menu.h"
#include "console/terminal_console.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"

int main() {
  using namespace quimbrel;
  prepareOutOfMemoryReport();
  // Its destructor gives the terminal back, whichever way the run ends.
  TerminalConsole console;
  return runToEnd(console, [&console] {
    console.prepare();
    runMenu(console);
  });
}
