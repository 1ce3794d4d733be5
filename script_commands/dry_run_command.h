// --clean --dry-run (-n): what a cleaning would change, told before it is
// done, with nothing written.
#pragma once

#include <cstdio>
#include <span>

#include "score_file/file_system.h"
#include "script_commands/clean_command.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// Loads the file as runClean does (so it fails where the cleaning would
// fail at the load), cleans the record in memory with cleanRecord and
// writes the dry run's report (command_report.h) to `out`: exit code 0.
// Writes no file, makes no backup, holds no signal. A failure of the load,
// or of the write to `out`, writes its one line to `err`: exit code 1.
int runCleanDryRun(std::span<const CleanTarget> targets, const ScriptOutput& output, std::FILE* out,
                   std::FILE* err, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
