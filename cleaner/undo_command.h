// --undo: swaps the data file and its backup, so that a list cleaned by
// mistake comes back, and a second --undo redoes what the first undid.
#pragma once

#include <cstdio>

#include "score_file/file_system.h"

namespace quimbrel {

// Refuses, touching nothing, when there is no backup or it is not a
// regular file of 2231 bytes (a link, a directory, a file of another
// size): one line on `err`, exit code 1. Otherwise loads both, saves the
// backup's record into the data file and then the data file's record into
// the backup, each with the safe save (so a kill between the two leaves
// both holding the backup's record, never a torn one), and writes one line
// to `out` saying so: exit code 0. A failure of a load or a save writes
// its report to `err`: exit code 1.
int runUndo(std::FILE* out, std::FILE* err, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
