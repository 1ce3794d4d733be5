// Every failure location of the program, from the list each part keeps:
// each names one place, and none is a value retired from an earlier
// version.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "cleaner/cleaner_failures.h"
#include "run_control/io_failure.h"
#include "run_control/run_control_failures.h"
#include "score_file/file_failures.h"
#include "script_commands/script_failures.h"

namespace quimbrel {
namespace {

// The console has no locations of its own: a failed write is the
// location of the line being written.
std::vector<FailureLocation> everyLocation() {
  std::vector<FailureLocation> all;
  for (FileCheck check : kAllFileChecks) all.push_back(locationOf(check));
  for (CleanerCheck check : kAllCleanerChecks) {
    for (std::size_t i = 0; i < valueCount(check); ++i) all.push_back(locationOf(check, i));
  }
  for (ScriptCheck check : kAllScriptChecks) all.push_back(locationOf(check));
  for (RunControlCheck check : kAllRunControlChecks) all.push_back(locationOf(check));
  return all;
}

std::set<FailureLocation> retiredLocations() {
  std::set<FailureLocation> retired;
  for (uint16_t value : kRetiredFileChecks) {
    retired.insert(failureLocation(ProgramPart::ScoreFile, value));
  }
  for (uint16_t value : kRetiredScriptChecks) {
    retired.insert(failureLocation(ProgramPart::Cleaner, value));
  }
  return retired;
}

TEST(FailureLocations, EachNamesOnePlaceAndNoneIsRetired) {
  const std::set<FailureLocation> retired = retiredLocations();
  std::set<FailureLocation> seen;
  for (FailureLocation location : everyLocation()) {
    EXPECT_TRUE(seen.insert(location).second) << "location " << std::hex << location << " repeats";
    EXPECT_FALSE(retired.contains(location))
        << "location " << std::hex << location << " is retired";
  }
}

// The menu's values as earlier versions gave them; the script commands'
// show in their tests' failure lines.
TEST(FailureLocations, TheMenuKeepsTheValuesOfEarlierVersions) {
  EXPECT_EQ(locationOf(CleanerCheck::MenuLine, 0), 0x00020100u);
  EXPECT_EQ(locationOf(CleanerCheck::MenuLine, 9), 0x00020109u);
  EXPECT_EQ(locationOf(CleanerCheck::CleanedLine, 0), 0x00020201u);
  EXPECT_EQ(locationOf(CleanerCheck::ConfirmLine, 3), 0x00020304u);
  EXPECT_EQ(locationOf(CleanerCheck::AllListsConfirmLine, 1), 0x00020402u);
  EXPECT_EQ(locationOf(CleanerCheck::Prompt), 0x00020500u);
  // The runner in run_control writes them, by the values listed here.
  EXPECT_EQ(locationOf(ScriptCheck::ResultWrite), kResultWriteLocation);
  EXPECT_EQ(locationOf(ScriptCheck::ConfirmationWrite), kConfirmationWriteLocation);
}

}  // namespace
}  // namespace quimbrel
