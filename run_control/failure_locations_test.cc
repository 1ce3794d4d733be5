// Every failure location of the program: each names one place, and none is
// a value retired from an earlier version.
#include "run_control/failure_locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>

namespace quimbrel {
namespace {

TEST(FailureLocations, EachNamesOnePlaceAndNoneIsRetired) {
  std::set<FailureLocation> seen;
  for (const FailurePlace& place : kEveryFailurePlace) {
    for (std::size_t i = 0; i < place.count; ++i) {
      const FailureLocation location = place.first + static_cast<FailureLocation>(i);
      EXPECT_TRUE(seen.insert(location).second)
          << "location " << std::hex << location << " repeats";
      EXPECT_EQ(std::count(kRetiredLocations.begin(), kRetiredLocations.end(), location), 0)
          << "location " << std::hex << location << " is retired";
    }
  }
}

// The values as earlier versions gave them; the others show in their
// tests' reports and lines.
TEST(FailureLocations, TheMenuKeepsTheValuesOfEarlierVersions) {
  EXPECT_EQ(locationOf(CleanerCheck::MenuLine, 0), 0x00020100u);
  EXPECT_EQ(locationOf(CleanerCheck::MenuLine, 9), 0x00020109u);
  EXPECT_EQ(locationOf(CleanerCheck::CleanedLine, 0), 0x00020201u);
  EXPECT_EQ(locationOf(CleanerCheck::ConfirmLine, 3), 0x00020304u);
  EXPECT_EQ(locationOf(CleanerCheck::AllListsConfirmLine, 1), 0x00020402u);
  EXPECT_EQ(locationOf(CleanerCheck::Prompt), 0x00020500u);
  EXPECT_EQ(locationOf(ScriptCheck::ResultWrite), 0x00020601u);
  EXPECT_EQ(locationOf(ScriptCheck::ConfirmationWrite), 0x00020602u);
  EXPECT_EQ(locationOf(FileCheck::LoadOpen), 0x00010001u);
  EXPECT_EQ(locationOf(RunControlCheck::OutOfMemory), 0x00040001u);
}

TEST(FailureLocation, PartInTheUpperHalfCheckInTheLower) {
  EXPECT_EQ(failureLocation(ProgramPart::ScoreFile, 0x000A), 0x0001000Au);
  EXPECT_EQ(failureLocation(ProgramPart::RunControl, 0xFFFF), 0x0004FFFFu);
  EXPECT_NE(failureLocation(ProgramPart::ScoreFile, 1), failureLocation(ProgramPart::Cleaner, 1));
}

}  // namespace
}  // namespace quimbrel
