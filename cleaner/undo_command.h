// --undo: swaps the data file and its backup, so that a list cleaned by
// mistake comes back, and a second --undo redoes what the first undid.
#pragma once

#include <cstdio>

#include "cleaner/command_output.h"
#include "score_file/file_system.h"

namespace quimbrel {

// Refuses, touching nothing, when there is no backup or it is not a
// regular file of 2231 bytes (a link, a directory, a file of another
// size): one line on `err`, exit code 1. Otherwise loads both, saves the
// backup's record into the data file and then the data file's record into
// the backup, each with the safe save (so a kill between the two leaves
// both holding the backup's record, never a torn one), and writes its
// report (command_report.h) to `out`: exit code 0, also when the report
// cannot be written (said on `err`). A failure of a load or a save writes
// its one line to `err`: exit code 1.
int runUndo(const ScriptOutput& output, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
