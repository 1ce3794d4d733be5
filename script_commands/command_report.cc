#include "script_commands/command_report.h"

#include <algorithm>
#include <cstring>

#include "script_commands/score_listing.h"

namespace quimbrel {
namespace {

bool listDiffers(const ScoreRecord& before, const ScoreRecord& after, ListKind kind) {
  return std::memcmp(&before.list(kind), &after.list(kind), sizeof(ScoreList)) != 0;
}

std::string_view jsonBool(bool value) {
  return value ? "true" : "false";
}

std::string listSentence(ListKind kind) {
  return "High Score list of " + std::string(listName(kind));
}

std::string textLine(const ScriptOutput& output, CleanMode mode, const ListChange& change) {
  std::string line = output.file + ": ";
  if (mode == CleanMode::DryRun) {
    line += "dry run: " + listSentence(change.kind) +
            (change.changed ? " would be cleaned." : " is clean already.");
  } else {
    line += listSentence(change.kind) + (change.changed ? " is clean now." : " was clean already.");
  }
  return line + "\n";
}

std::string head(std::string_view command) {
  return "{\n  \"formatVersion\": " + std::to_string(kListingFormatVersion) +
         ",\n  \"command\": " + jsonString(command) + ",\n";
}

}  // namespace

std::vector<ListChange> listChanges(const ScoreRecord& before, const ScoreRecord& after,
                                    std::span<const CleanTarget> targets) {
  std::vector<ListChange> changes;
  const auto add = [&](ListKind kind) {
    if (std::ranges::none_of(changes, [&](const ListChange& c) { return c.kind == kind; })) {
      changes.push_back({kind, listDiffers(before, after, kind)});
    }
  };
  for (const CleanTarget target : targets) {
    if (target == CleanTarget::All) {
      for (const ListKind kind : kAllListKinds) add(kind);
    } else {
      add(static_cast<ListKind>(static_cast<int>(target) - 1));
    }
  }
  return changes;
}

std::vector<ListChange> listChanges(const ScoreRecord& before, const ScoreRecord& after) {
  const CleanTarget all[] = {CleanTarget::All};
  return listChanges(before, after, all);
}

bool anyChanged(std::span<const ListChange> changes) {
  return std::ranges::any_of(changes, [](const ListChange& c) { return c.changed; });
}

std::string cleanReport(const ScriptOutput& output, CleanMode mode,
                        std::span<const ListChange> changes, const ScoreRecord& after,
                        const std::optional<std::string>& backup) {
  if (output.format == ListingFormat::Text) {
    std::string text;
    for (const ListChange& change : changes) text += textLine(output, mode, change);
    return text;
  }
  std::string json = head("clean");
  json += "  \"dryRun\": " + std::string(jsonBool(mode == CleanMode::DryRun)) + ",\n";
  json += "  \"file\": " + jsonString(output.file) + ",\n  \"lists\": [";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    json += i == 0 ? "\n" : ",\n";
    json += "    {\n      \"list\": " + jsonString(listName(changes[i].kind)) +
            ",\n      \"changed\": " + std::string(jsonBool(changes[i].changed)) +
            ",\n      \"entries\": " + entriesJson(after.list(changes[i].kind), "      ") +
            "\n    }";
  }
  json += "\n  ],\n  \"backup\": " + (backup ? jsonString(*backup) : std::string("null"));
  json += ",\n  \"changed\": " + std::string(jsonBool(anyChanged(changes))) + "\n}\n";
  return json;
}

std::string undoReport(const ScriptOutput& output, UndoOutcome::Kind how, int number,
                       std::string_view backup, std::span<const ListChange> changes) {
  if (output.format == ListingFormat::Text) {
    const std::string again = number == 1 ? "--undo" : "--undo=" + std::to_string(number);
    switch (how) {
      case UndoOutcome::Exchanged:
        return output.file + ": swapped with its backup " + std::string(backup) + "; " + again +
               " again swaps them back.\n";
      case UndoOutcome::Restored:
        return output.file + ": brought back from its backup " + std::string(backup) +
               ", which now has its name.\n";
      case UndoOutcome::Saved:
        return output.file + ": the lists of its backup " + std::string(backup) +
               " saved into it, the lists it held kept as its newest backup; --undo brings them "
               "back.\n";
    }
  }
  const char* howWord = how == UndoOutcome::Exchanged  ? "exchanged"
                        : how == UndoOutcome::Restored ? "restored"
                                                       : "saved";
  std::string json = head("undo");
  json += "  \"file\": " + jsonString(output.file) + ",\n";
  json += "  \"exchangedWith\": " + jsonString(backup) + ",\n";
  json += "  \"how\": " + jsonString(howWord) + ",\n  \"lists\": [";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    json += i == 0 ? "\n" : ",\n";
    json += "    {\"list\": " + jsonString(listName(changes[i].kind)) +
            ", \"changed\": " + std::string(jsonBool(changes[i].changed)) + "}";
  }
  json += "\n  ],\n  \"changed\": " + std::string(jsonBool(anyChanged(changes))) + "\n}\n";
  return json;
}

}  // namespace quimbrel
