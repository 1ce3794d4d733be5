/*
 * Turns the outcome of a cleaning, an undo or a failure into one string; nothing is written to a
 * stream here. cleanReport and undoReport choose their form by options.format, while failureJson
 * has only JSON. Text shows paths through visibleText, whereas JSON hands the raw path to addPath.
 * The three JSON reports start from jsonHead, so their first members keep one order, and each ends
 * with a newline.
 */
#include "script_commands/command_report.h"

#include <cstdio>

#include "run_control/safe_text.h"
#include "script_commands/list_names.h"
#include "script_commands/score_listing.h"
#include "script_commands/shown_path.h"
#include "script_commands/undo_command.h"

namespace quimbrel {
namespace {

// The lists of `changes` as a JSON array, each with whether it changed
// and, where `records` are given, its entries after and before.
std::string listsJson(std::span<const ListChange> changes, const CleanedRecords* records) {
  std::string lists = "[";
  for (const ListChange& change : changes) {
    // A size over 1 means an object already follows the bracket, so a comma is due; with no
    // changes the result is "[]".
    if (lists.size() > 1) lists += ",";
    JsonObject list;
    list.addText("list", listName(change.kind)).addBool("changed", change.changed);
    // undoReport passes null, so its lists carry only the name and whether they changed.
    if (records != nullptr) {
      list.add("entries", entriesJson(records->after.list(change.kind)))
          .add("entriesBefore", entriesJson(records->before.list(change.kind)));
    }
    lists += list.text();
  }
  return lists + "]";
}

std::string listSentence(ListKind kind) {
  return "High Score list of " + std::string(listName(kind));
}

std::string textLine(const ReportOptions& options, CleanMode mode, const ListChange& change) {
  std::string line = options.shownFile() + ": ";
  if (mode == CleanMode::DryRun) {
    line += "dry run: " + listSentence(change.kind) +
            (change.changed ? " would be cleaned." : " is clean already.");
  } else {
    line += listSentence(change.kind) + (change.changed ? " is clean now." : " was clean already.");
  }
  return line + "\n";
}

std::string locationText(FailureLocation location) {
  // %04X sets a least width, not a limit: even eight digits before the colon, four after it and
  // the closing null take 14 bytes. For example, 0x00020801 gives "0002:0801".
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location >> 16),
                static_cast<unsigned>(location & 0xFFFF));
  return text;
}

}  // namespace

JsonObject jsonHead(std::string_view command, std::optional<bool> dryRun) {
  JsonObject head;
  head.addNumber("formatVersion", kJsonFormatVersion).addText("command", command);
  // Tests whether a value is there, not what it is: a real cleaning still gets "dryRun":false, and
  // only nullopt leaves the member out.
  if (dryRun) head.addBool("dryRun", *dryRun);
  return head;
}

std::string failureJson(const ScriptCommand& command, std::string_view file,
                        const CommandFailure& failure) {
  // The error is finished as an object of its own first, since add puts its value in unquoted;
  // that is also how the code becomes a bare number or null.
  const std::string error = JsonObject()
                                .addText("message", failure.message)
                                .add("code", failure.code ? std::to_string(*failure.code) : "null")
                                .addText("kind", failure.kind)
                                .addText("location", locationText(failure.location))
                                .text();
  return jsonHead(command.name, command.dryRun)
             .addPath("file", file)
             .addBool("changed", failure.fileChanged)
             .add("error", error)
             .text() +
         "\n";
}

std::string cleanReport(const ReportOptions& options, CleanMode mode,
                        std::span<const ListChange> changes, const CleanedRecords& records,
                        const std::optional<std::string>& backup) {
  if (options.format == ListingFormat::Text) {
    // Text uses neither records nor backup, and no changes give an empty string.
    std::string text;
    for (const ListChange& change : changes) text += textLine(options, mode, change);
    return text;
  }
  JsonObject json = jsonHead("clean", mode == CleanMode::DryRun);
  json.addPath("file", options.file).add("lists", listsJson(changes, &records));
  if (backup) {
    json.addPath("backup", *backup);
  } else {
    json.add("backup", "null");
  }
  return json.addBool("changed", anyChanged(changes)).text() + "\n";
}

std::string undoReport(const ReportOptions& options, UndoOutcome::Kind how, int number,
                       std::string_view backup, std::span<const ListChange> changes, bool changed) {
  if (options.format == ListingFormat::Text) {
    const std::string file = options.shownFile();
    const std::string shownBackup = visibleText(backup);
    const std::string again = undoOption(number);
    // Each case returns, and the JSON below is for the other format. A new kind needs its own case
    // here, or a text report would run on into the JSON.
    switch (how) {
      case UndoOutcome::Exchanged:
        return file + ": swapped with its backup " + shownBackup + "; " + again +
               " again swaps them back.\n";
      case UndoOutcome::Restored:
        return file + ": brought back from its backup " + shownBackup +
               ", which now has its name.\n";
      case UndoOutcome::RecordsExchanged:
        return file + ": its lists and those of its backup " + shownBackup + " exchanged; " +
               again + " again swaps them back.\n";
    }
  }
  // The last arm takes whatever is neither Exchanged nor Restored, so a new kind needs its own
  // word here too.
  const char* howWord = how == UndoOutcome::Exchanged  ? "exchanged"
                        : how == UndoOutcome::Restored ? "restored"
                                                       : "lists exchanged";
  // The caller's changed is used, not anyChanged(changes), because the record can differ outside
  // its four lists.
  return jsonHead("undo")
             .addPath("file", options.file)
             .addPath("exchangedWith", backup)
             .addText("how", howWord)
             .add("lists", listsJson(changes, nullptr))
             .addBool("changed", changed)
             .text() +
         "\n";
}

}  // namespace quimbrel
