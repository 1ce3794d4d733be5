/*
 * Wraps the cleaning in a ScriptCommand whose work runs cleanRecord on a copy of the loaded record
 * and hands the changes, with the record before and after, to cleanReport.
 */
#include "script_commands/dry_run_command.h"

#include <optional>

#include "score_file/score_file.h"
#include "script_commands/clean_command.h"
#include "script_commands/command_report.h"

namespace quimbrel {

ScriptCommand dryRunCommand(std::span<const CleanTarget> targets, FileSystem& fileSystem) {
  return {.name = "clean",
          .dryRun = true,
          .role = OutputRole::Result,
          .work = [targets, &fileSystem](const ReportOptions& options) {
            const ScoreRecord loaded = loadScoreFile(fileSystem).record;
            // cleanRecord changes its argument, so the loaded record is kept apart for the report.
            ScoreRecord record = loaded;
            const std::vector<ListChange> changes = cleanRecord(record, targets);
            return cleanReport(options, CleanMode::DryRun, changes, {loaded, record}, std::nullopt);
          }};
}

}  // namespace quimbrel
