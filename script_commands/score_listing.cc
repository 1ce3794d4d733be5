#include "script_commands/score_listing.h"

#include <cstdio>

#include "run_control/safe_text.h"
#include "score_file/score_file.h"

namespace quimbrel {
namespace {

std::string rightAligned(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*u", width, value);
  return text;
}

std::string entryLine(std::size_t rank, const ScoreEntry& entry) {
  std::string line = rightAligned(static_cast<unsigned>(rank), 4) + "  " +
                     rightAligned(entry.score.value(), 5) + "  " +
                     rightAligned(entry.extra.value(), 5) + "  \"" +
                     quotedVisibleText(nameBytes(entry.name)) + "\"";
  if (entry.name.length > kNameCapacity) {
    line += " (length byte " + std::to_string(entry.name.length) + ", more than the " +
            std::to_string(kNameCapacity) + " of the field)";
  }
  return line + "\n";
}

std::string entryJson(std::size_t rank, const ScoreEntry& entry) {
  std::string json =
      "{\"rank\": " + std::to_string(rank) + ", \"score\": " + std::to_string(entry.score.value()) +
      ", \"extra\": " + std::to_string(entry.extra.value()) +
      ", \"lengthByte\": " + std::to_string(entry.name.length) +
      ", \"name\": " + jsonString(visibleText(nameBytes(entry.name))) + ", \"nameBytes\": [";
  const std::string_view bytes = nameBytes(entry.name);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) json += ", ";
    json += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return json + "]}";
}

}  // namespace

// The visible text holds printable ASCII only, so the quote and the
// backslash are all that need escaping.
std::string jsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string_view listName(ListKind kind) {
  switch (kind) {
    case ListKind::Adding:
      return "Adding";
    case ListKind::Subtracting:
      return "Subtracting";
    case ListKind::Multiplying:
      return "Multiplying";
    case ListKind::Dividing:
      return "Dividing";
  }
  return "";
}

std::string_view nameBytes(const ScoreName& name) {
  return name.text();
}

std::string listingText(const ScoreRecord& record) {
  std::string text;
  for (const ListKind kind : kAllListKinds) {
    if (!text.empty()) text += "\n";
    text.append(listName(kind)).append("\n");
    text += "Rank  Score  Extra  Name\n";
    const ScoreList& list = record.list(kind);
    for (std::size_t n = 0; n < list.entries.size(); ++n) text += entryLine(n + 1, list.entries[n]);
  }
  return text;
}

std::string entriesJson(const ScoreList& list, std::string_view indent) {
  std::string json = "[\n";
  for (std::size_t n = 0; n < list.entries.size(); ++n) {
    json.append(indent).append("  ").append(entryJson(n + 1, list.entries[n]));
    json += n + 1 < list.entries.size() ? ",\n" : "\n";
  }
  return json.append(indent).append("]");
}

std::string listingJson(const ScoreRecord& record, std::string_view fileName,
                        std::string_view moreMembers) {
  std::string json = "{\n  \"formatVersion\": " + std::to_string(kListingFormatVersion) +
                     ",\n  \"file\": " + jsonString(fileName) + ",\n  \"lists\": [\n";
  for (const ListKind kind : kAllListKinds) {
    json += "    {\n      \"list\": " + jsonString(listName(kind)) + ",\n      \"entries\": ";
    json += entriesJson(record.list(kind), "      ") + "\n    }";
    json += kind != ListKind::Dividing ? ",\n" : "\n";
  }
  json += "  ]";
  if (!moreMembers.empty()) json += ",\n  " + std::string(moreMembers);
  return json + "\n}\n";
}

}  // namespace quimbrel
