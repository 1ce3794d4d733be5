// quimbrel-clean: cleans the high-score lists in the Quimbrel game's data
// file "quimbrel.dat" in the current directory. No options, no settings.
#include <new>

#include "cleaner/run_menu.h"
#include "console/terminal_console.h"
#include "run_control/end_run.h"
#include "run_control/failure_report.h"
#include "run_control/io_failure.h"

int main() {
  using namespace quimbrel;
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
