// The data file's path as the user named it, for every line that tells
// which file a run worked on: a loop over many game directories must say
// which one each line is about.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quimbrel {

// The -C directories joined in order, each entered from the one before (an
// absolute one starts afresh), then `fileName`: "pupil 17/quimbrel.dat"
// for -C "pupil 17", plain `fileName` without directories. Nothing is
// shortened or resolved: it is the path the user typed. An empty
// `fileName` gives the directory alone. Made visible (visibleText), so
// that a directory's name cannot drive a terminal.
std::string shownPath(std::span<const std::string> directories, std::string_view fileName);

// The file `fileName` beside the one that `shownFile` (a shownPath) names:
// "pupil 17/quimbrel.dat~" beside "pupil 17/quimbrel.dat".
std::string shownBeside(std::string_view shownFile, std::string_view fileName);

}  // namespace quimbrel
