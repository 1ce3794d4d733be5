#include "script_commands/dry_run_command.h"

#include <optional>

#include "run_control/end_run.h"
#include "score_file/score_file.h"
#include "script_commands/command_report.h"

namespace quimbrel {

int runCleanDryRun(std::span<const CleanTarget> targets, const ScriptOutput& output, std::FILE* out,
                   std::FILE* err, FileSystem& fileSystem) {
  return runCommandToEnd(output.file, OutputRole::Result, out, err, [&] {
    const ScoreRecord loaded = loadScoreFile(fileSystem).record;
    ScoreRecord cleaned = loaded;
    cleanRecord(cleaned, targets);
    return cleanReport(output, CleanMode::DryRun, listChanges(loaded, cleaned, targets), cleaned,
                       std::nullopt);
  });
}

}  // namespace quimbrel
