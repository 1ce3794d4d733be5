// --undo: swaps the data file and its backup, so that a list cleaned by
// mistake comes back, and a second --undo redoes what the first undid.
#pragma once

#include <cstdio>

#include "score_file/file_system.h"

namespace quimbrel {

// Takes backup `number` back with undoScoreFile (score_file/undo.h) and
// writes one line to `out` saying what was done: exit code 0. Refuses,
// touching nothing, where there is no usable backup under that number:
// one line on `err`, exit code 1. A failure writes its report to `err`:
// exit code 1.
int runUndo(int number, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
