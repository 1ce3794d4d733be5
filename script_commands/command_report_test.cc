/*
 * Checks the reports of cleanings, undos and failures against exact strings, so that a change in
 * wording, member order or escaping shows up. The functions only build strings, so the tests need
 * no data file and no command run: records come from seeded images, and the changes are written by
 * hand. Paths with a backslash or with bytes outside ASCII show how text and JSON treat the same
 * name differently.
 */
#include "script_commands/command_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cleaner/reset_tables.h"
#include "score_file/testing_record_image.h"
#include "script_commands/score_listing.h"

namespace quimbrel {
namespace {

// A directory whose name is UTF-8 and holds a backslash: the text shows it
// made visible, the JSON as it is.
const ReportOptions kJose{.file = "Jos\xC3\xA9\\/quimbrel.dat"};

// One changed and one unchanged list, in both modes, cover the four endings a text line can have.
TEST(CleanReportTest, TextSaysForEachListWhetherItChangedAndNamesTheFile) {
  // One record can stand for both before and after here, because the text form takes its wording
  // from the changes alone.
  const ScoreRecord record = recordOf(randomImage(62));
  const std::vector<ListChange> changes = {{ListKind::Adding, true}, {ListKind::Dividing, false}};
  const ReportOptions pupil{.file = "pupil 17/quimbrel.dat"};
  EXPECT_EQ(
      cleanReport(pupil, CleanMode::Saved, changes, {record, record}, "pupil 17/quimbrel.dat~"),
      "pupil 17/quimbrel.dat: High Score list of Adding is clean now.\n"
      "pupil 17/quimbrel.dat: High Score list of Dividing was clean already.\n");
  // In text the bytes C3 and A9 come out as \xC3\xA9 and the single backslash as two, so a real
  // backslash cannot be taken for the start of an escape.
  EXPECT_EQ(cleanReport(kJose, CleanMode::DryRun, changes, {record, record}, std::nullopt),
            "Jos\\xC3\\xA9\\\\/quimbrel.dat: dry run: High Score list of Adding would be cleaned.\n"
            "Jos\\xC3\\xA9\\\\/quimbrel.dat: dry run: High Score list of Dividing is clean "
            "already.\n");
}

// One object on one line, its members in this order; the entries are
// entriesJson's (its own tests cover them), after and before the cleaning.
TEST(CleanReportTest, JsonIsOneLineWithTheFileTheListsTheBackupAndWhetherItChanged) {
  const ScoreRecord before = recordOf(randomImage(63));
  // Only Adding is reset in the copy, so its entries come from different records before and after,
  // and swapping the two in the report would fail the test.
  ScoreRecord after = before;
  resetList(after, ListKind::Adding, singleListTable(ListKind::Adding));
  ReportOptions json = kJose;
  json.format = ListingFormat::Json;
  const std::vector<ListChange> adding = {{ListKind::Adding, true}};
  // The expected JSON keeps the two UTF-8 bytes of the name as they are and doubles only the
  // backslash. The pieces with \x escapes are ordinary literals, since a raw string would not turn
  // them into bytes.
  EXPECT_EQ(
      cleanReport(json, CleanMode::Saved, adding, {before, after}, "Jos\xC3\xA9\\/quimbrel.dat~"),
      R"({"formatVersion":2,"command":"clean","dryRun":false,)"
      "\"file\":\"Jos\xC3\xA9\\\\/quimbrel.dat\","
      R"("lists":[{"list":"Adding","changed":true,"entries":)" +
          entriesJson(after.list(ListKind::Adding)) +
          ",\"entriesBefore\":" + entriesJson(before.list(ListKind::Adding)) +
          "}],\"backup\":\"Jos\xC3\xA9\\\\/quimbrel.dat~\",\"changed\":true}\n");

  // Dividing is the same in both records, which fits the false given here; the report repeats that
  // flag and does not compare the records itself.
  const std::vector<ListChange> unchanged = {{ListKind::Dividing, false}};
  const std::string dry =
      cleanReport(json, CleanMode::DryRun, unchanged, {before, after}, std::nullopt);
  EXPECT_TRUE(dry.starts_with(R"({"formatVersion":2,"command":"clean","dryRun":true,)")) << dry;
  // The closing "}]" in the searched text also pins entriesBefore as the last member of the last
  // list.
  EXPECT_NE(dry.find("\"entriesBefore\":" + entriesJson(before.list(ListKind::Dividing)) + "}]"),
            std::string::npos)
      << dry;
  EXPECT_TRUE(dry.ends_with("}],\"backup\":null,\"changed\":false}\n")) << dry;
  // The first newline must be the last character, which rules out both a break inside the object
  // and a missing one at its end.
  EXPECT_EQ(dry.find('\n'), dry.size() - 1) << "one line";
}

// Backup number 1 is offered again as plain --undo, and number 3 as --undo=3; the JSON does not
// tell the number.
TEST(UndoReportTest, SaysWhatWasSwappedWithWhat) {
  const std::vector<ListChange> changes = {{ListKind::Adding, true},
                                           {ListKind::Subtracting, false},
                                           {ListKind::Multiplying, false},
                                           {ListKind::Dividing, false}};
  EXPECT_EQ(undoReport({.file = "g/quimbrel.dat"}, UndoOutcome::Exchanged, 1, "g/quimbrel.dat~",
                       changes, true),
            "g/quimbrel.dat: swapped with its backup g/quimbrel.dat~; --undo again swaps them "
            "back.\n");
  EXPECT_EQ(
      undoReport(kJose, UndoOutcome::Exchanged, 3, "Jos\xC3\xA9\\/quimbrel.dat.~3~", changes, true),
      "Jos\\xC3\\xA9\\\\/quimbrel.dat: swapped with its backup "
      "Jos\\xC3\\xA9\\\\/quimbrel.dat.~3~; --undo=3 again swaps them back.\n");
  // The lists have no entries here, unlike a cleaning's, and "how" follows the kind passed in.
  EXPECT_EQ(undoReport({.file = "g/quimbrel.dat", .format = ListingFormat::Json},
                       UndoOutcome::Restored, 1, "g/quimbrel.dat~", changes, true),
            R"({"formatVersion":2,"command":"undo","file":"g/quimbrel.dat",)"
            R"("exchangedWith":"g/quimbrel.dat~","how":"restored",)"
            R"("lists":[{"list":"Adding","changed":true},{"list":"Subtracting","changed":false},)"
            R"({"list":"Multiplying","changed":false},{"list":"Dividing","changed":false}],)"
            R"("changed":true})"
            "\n");
}

// A failure's object: the command's head, the file (marked where it is not
// UTF-8), whether the file changed, and the error's facts.
TEST(FailureJsonTest, NamesTheFileAndTheErrorsFacts) {
  // Only the name and dryRun matter to failureJson, so work stays empty and is not called.
  const ScriptCommand clean{.name = "clean", .dryRun = true};
  EXPECT_EQ(
      failureJson(clean, "b/quimbrel.dat", {"File not found", "I/O code 2", 2, 0x00010001, false}),
      R"({"formatVersion":2,"command":"clean","dryRun":true,"file":"b/quimbrel.dat",)"
      R"("changed":false,"error":{"message":"File not found","code":2,)"
      R"("kind":"I/O code 2","location":"0001:0001"}})"
      "\n");
  const ScriptCommand undo{.name = "undo"};
  // A lone E9 byte is not UTF-8, so "file" holds its visible form and "fileBytes" the real bytes,
  // beginning with 233 for E9. The message comes with its backslash already made visible, and JSON
  // doubles it once more. With no code given, "code" is null, and with no dryRun in the command
  // that member is absent.
  EXPECT_EQ(failureJson(undo, "\xE9/quimbrel.dat",
                        {"Nothing to undo: there is no backup \\xE9/quimbrel.dat~", "refused",
                         std::nullopt, 0x00020801, false}),
            R"({"formatVersion":2,"command":"undo","file":"\\xE9/quimbrel.dat",)"
            R"("fileBytes":[233,47,113,117,105,109,98,114,101,108,46,100,97,116],)"
            R"("changed":false,"error":{"message":"Nothing to undo: there is no backup )"
            R"(\\xE9/quimbrel.dat~","code":null,"kind":"refused","location":"0002:0801"}})"
            "\n");
  // Looks only for the changed flag, the one fact the two objects above leave false.
  EXPECT_NE(failureJson(undo, "q", {"I/O error 1005", "I/O code 1005", 1005, 0x0001000E, true})
                .find(R"("changed":true,)"),
            std::string::npos);
}

}  // namespace
}  // namespace quimbrel
