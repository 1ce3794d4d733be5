// The data file's path as the user named it, for every line and JSON
// object that tells which file a run worked on: a run over many game
// directories must say which one each is about.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quimbrel {

// The directories joined in order, each entered from the one before (an
// absolute one starts afresh), then `fileName`: "pupil 17/quimbrel.dat"
// for "pupil 17", plain `fileName` without directories; a directory that
// ends in '/' keeps it, not doubled ("pupil01/" gives
// "pupil01/quimbrel.dat"). Nothing is shortened or resolved: it is the
// path the user typed, its bytes as they are (a line shows it through
// visibleText, so that a directory's name cannot drive a terminal). An
// empty `fileName` gives the directory alone.
std::string joinedPath(std::span<const std::string> directories, std::string_view fileName);

// The file `fileName` beside the one that `path` names:
// "pupil 17/quimbrel.dat~" beside "pupil 17/quimbrel.dat".
std::string pathBeside(std::string_view path, std::string_view fileName);

}  // namespace quimbrel
