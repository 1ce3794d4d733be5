// --undo: the data file and one of its backups swap names, so that a list
// cleaned by mistake comes back, and the same command again redoes what
// it undid.
#pragma once

#include <string>

#include "score_file/file_system.h"
#include "script_commands/command_output.h"

namespace quimbrel {

// In the current directory: takes backup `number` back with undoScoreFile
// (score_file/undo.h) and tells its report (command_report.h), with which
// of the four lists it changed. Exit code 0 also when the report cannot
// be written (OutputRole::Confirmation). Refuses, touching nothing, where
// there is no usable backup under that number.
ScriptCommand undoCommand(int number, FileSystem& fileSystem = systemFileSystem());

// The option that takes backup `number` back: "--undo" for 1, the newest,
// "--undo=N" for another.
std::string undoOption(int number);

}  // namespace quimbrel
