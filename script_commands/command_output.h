// Output of the commands that run without a terminal (--show, --clean,
// --undo): results on standard output, failures on standard error, as
// text that cannot drive a terminal. How their runs end, and the one line
// each failure writes: run_control/end_run.h.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "score_file/score_file.h"

namespace quimbrel {

enum class ListingFormat { Text, Json };

// How a command run from a script tells what it did: the data file's path
// as the user named it (shown_path.h), which every line names, and the
// form of its result.
struct ScriptOutput {
  std::string file = kScoreFileName;
  ListingFormat format = ListingFormat::Text;
};

// Writes all of `text` and flushes. A failure is said on `err`
// ("quimbrel-clean: write error: <reason>") and gives false.
bool writeResult(std::FILE* out, std::FILE* err, std::string_view text);

// Writes all of `text` to `err` and flushes; nothing more can be done if
// that fails.
void writeReport(std::FILE* err, std::string_view text);

}  // namespace quimbrel
