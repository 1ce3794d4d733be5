// --undo: the data file and one of its backups swap names, so that a list
// cleaned by mistake comes back, and the same command again redoes what
// it undid.
#pragma once

#include <cstdio>

#include "score_file/file_system.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// Takes backup `number` back with undoScoreFile (score_file/undo.h) and
// writes its report (command_report.h) to `out`: exit code 0, also when
// the report cannot be written (said on `err`). Refuses, touching nothing,
// where there is no usable backup under that number: one line on `err`,
// exit code 1. A failure writes its one line to `err`: exit code 1.
int runUndo(int number, const ScriptOutput& output, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
