#include "script_commands/command_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "cleaner/reset_tables.h"
#include "score_file/testing_record_image.h"
#include "script_commands/score_listing.h"

namespace quimbrel {
namespace {

using T = CleanTarget;

// A list counts as changed when any of its 300 bytes did, even one behind
// a name's length; the other lists do not.
TEST(ListChangesTest, ComparesEachListsBytesAndNamesEachListOnce) {
  const ScoreRecord before = recordOf(randomImage(61));
  ScoreRecord after = before;
  after.list(ListKind::Subtracting).entries[11].name.chars[19] ^= 1;
  after.gameData[0] ^= 1;  // not a list

  const std::vector<CleanTarget> some = {T::Dividing, T::Subtracting, T::Dividing};
  EXPECT_EQ(listChanges(before, after, some),
            (std::vector<ListChange>{{ListKind::Dividing, false}, {ListKind::Subtracting, true}}));
  const std::vector<CleanTarget> allAfterOne = {T::Multiplying, T::All};
  EXPECT_EQ(listChanges(before, after, allAfterOne),
            (std::vector<ListChange>{{ListKind::Multiplying, false},
                                     {ListKind::Adding, false},
                                     {ListKind::Subtracting, true},
                                     {ListKind::Dividing, false}}));
  EXPECT_TRUE(anyChanged(listChanges(before, after)));
  EXPECT_FALSE(anyChanged(listChanges(before, before)));
}

TEST(CleanReportTest, TextSaysForEachListWhetherItChangedAndNamesTheFile) {
  const ScoreRecord record = recordOf(randomImage(62));
  const std::vector<ListChange> changes = {{ListKind::Adding, true}, {ListKind::Dividing, false}};
  const ScriptOutput pupil{.file = "pupil 17/quimbrel.dat"};
  EXPECT_EQ(cleanReport(pupil, CleanMode::Saved, changes, record, "pupil 17/quimbrel.dat~"),
            "pupil 17/quimbrel.dat: High Score list of Adding is clean now.\n"
            "pupil 17/quimbrel.dat: High Score list of Dividing was clean already.\n");
  EXPECT_EQ(cleanReport(pupil, CleanMode::DryRun, changes, record, std::nullopt),
            "pupil 17/quimbrel.dat: dry run: High Score list of Adding would be cleaned.\n"
            "pupil 17/quimbrel.dat: dry run: High Score list of Dividing is clean already.\n");
}

// The JSON's members and their order; the entries are listingJson's (its
// own tests cover them).
TEST(CleanReportTest, JsonHoldsTheRunsFileListsBackupAndWhetherItChanged) {
  ScoreRecord record = recordOf(randomImage(63));
  resetList(record, ListKind::Adding, singleListTable(ListKind::Adding));
  const ScriptOutput json{.file = "a\\\\b/quimbrel.dat", .format = ListingFormat::Json};
  const std::vector<ListChange> unchanged = {{ListKind::Adding, false}};
  const std::string saved =
      cleanReport(json, CleanMode::Saved, unchanged, record, "a\\\\b/quimbrel.dat~");
  EXPECT_TRUE(
      saved.starts_with("{\n  \"formatVersion\": 1,\n  \"command\": \"clean\",\n"
                        "  \"dryRun\": false,\n  \"file\": \"a\\\\\\\\b/quimbrel.dat\",\n"
                        "  \"lists\": [\n    {\n      \"list\": \"Adding\",\n"
                        "      \"changed\": false,\n      \"entries\": [\n"))
      << saved;
  EXPECT_NE(saved.find(entriesJson(record.list(ListKind::Adding), "      ")), std::string::npos);
  EXPECT_TRUE(
      saved.ends_with("\n  ],\n  \"backup\": \"a\\\\\\\\b/quimbrel.dat~\",\n"
                      "  \"changed\": false\n}\n"))
      << saved;

  const std::vector<ListChange> changed = {{ListKind::Adding, false}, {ListKind::Dividing, true}};
  const std::string dry = cleanReport(json, CleanMode::DryRun, changed, record, std::nullopt);
  EXPECT_NE(dry.find("\n  \"dryRun\": true,\n"), std::string::npos) << dry;
  EXPECT_TRUE(dry.ends_with("\n  ],\n  \"backup\": null,\n  \"changed\": true\n}\n")) << dry;
}

TEST(UndoReportTest, SaysWhatWasSwappedWithWhat) {
  const std::vector<ListChange> changes = {{ListKind::Adding, true},
                                           {ListKind::Subtracting, false},
                                           {ListKind::Multiplying, false},
                                           {ListKind::Dividing, false}};
  EXPECT_EQ(
      undoReport({.file = "g/quimbrel.dat"}, UndoOutcome::Exchanged, 1, "g/quimbrel.dat~", changes),
      "g/quimbrel.dat: swapped with its backup g/quimbrel.dat~; --undo again swaps them "
      "back.\n");
  EXPECT_EQ(undoReport({.file = "g/quimbrel.dat"}, UndoOutcome::Exchanged, 3, "g/quimbrel.dat.~3~",
                       changes),
            "g/quimbrel.dat: swapped with its backup g/quimbrel.dat.~3~; --undo=3 again swaps "
            "them back.\n");
  EXPECT_EQ(undoReport({.file = "g/quimbrel.dat", .format = ListingFormat::Json},
                       UndoOutcome::Restored, 1, "g/quimbrel.dat~", changes),
            "{\n  \"formatVersion\": 1,\n  \"command\": \"undo\",\n"
            "  \"file\": \"g/quimbrel.dat\",\n  \"exchangedWith\": \"g/quimbrel.dat~\",\n"
            "  \"how\": \"restored\",\n"
            "  \"lists\": [\n"
            "    {\"list\": \"Adding\", \"changed\": true},\n"
            "    {\"list\": \"Subtracting\", \"changed\": false},\n"
            "    {\"list\": \"Multiplying\", \"changed\": false},\n"
            "    {\"list\": \"Dividing\", \"changed\": false}\n"
            "  ],\n  \"changed\": true\n}\n");
}

}  // namespace
}  // namespace quimbrel
