// The program's main flow: load the record, draw the menu once, then carry
// out one command key after another until 9 or ESC.
#pragma once

#include <string_view>

#include "console/text_console.h"
#include "runner/lines_after_run.h"
#include "score_file/backup_history.h"
#include "score_file/file_system.h"

namespace quimbrel {

// Takes keys until one in `allowed` arrives and returns it; every other key
// is dropped without a trace.
char readMenuKey(TextConsole& console, std::string_view allowed);

// Returns at 9 or ESC, once closeConsole has removed the console; every
// other end is a raised IoFailure or the interrupt, each of which travels
// up to runMenuToEnd (runner/end_run.h). Within a command the order is
// fixed: the record in memory, then the screen, then the save; a command
// that leaves the file's record as it is saves nothing. With BackupChoice::Make the first
// save keeps the file as loaded as the newest backup; where it cannot, the
// saves go on and the reason is left in `lines`, for after the run, naming
// the data file as `shownFile` (the path the user gave).
void runMenu(TextConsole& console, LinesAfterRun& lines,
             std::string_view shownFile = kScoreFileName, BackupChoice backup = BackupChoice::Make,
             FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
