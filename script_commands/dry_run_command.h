// --clean --dry-run (-n): what a cleaning would change, told before it is
// done, with nothing written.
#pragma once

#include <span>

#include "score_file/file_system.h"
#include "script_commands/command_output.h"
#include "script_commands/list_names.h"

namespace quimbrel {

// In the current directory: loads the file as the cleaning does (so it
// fails where the cleaning would fail at the load), cleans the record in
// memory with cleanRecord and tells the dry run's report
// (command_report.h). Writes no file, makes no backup, holds no signal.
// Its report is its result (OutputRole::Result). `targets` must outlive
// the command.
ScriptCommand dryRunCommand(std::span<const CleanTarget> targets,
                            FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
