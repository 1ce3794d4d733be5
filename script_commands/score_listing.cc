/*
 * Writes the lists of a record as an aligned table or as JSON. Both forms walk kAllListKinds and
 * number the entries from 1 by their place in the list, without sorting. Both take a name's bytes
 * from nameBytes and escape them before they are printed.
 */
#include "script_commands/score_listing.h"

#include <cstdio>

#include "run_control/safe_text.h"
#include "script_commands/json_writer.h"
#include "script_commands/list_names.h"

namespace quimbrel {
namespace {

// Pads on the left and never cuts a longer value. The buffer holds the ten digits of a 32-bit
// value and the closing null, so `width` must stay below 16.
std::string rightAligned(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*u", width, value);
  return text;
}

// The name goes through quotedVisibleText, which also escapes the double quote, so a quote within
// a name cannot be taken for the closing one.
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

// The name is escaped twice, by visibleText and then by addText: one backslash in the name is two
// in the JSON value and four in the JSON text.
std::string entryJson(std::size_t rank, const ScoreEntry& entry) {
  return JsonObject()
      .addNumber("rank", static_cast<int64_t>(rank))
      .addNumber("score", entry.score.value())
      .addNumber("extra", entry.extra.value())
      .addNumber("lengthByte", entry.name.length)
      .addText("name", visibleText(nameBytes(entry.name)))
      .add("nameBytes", jsonBytes(nameBytes(entry.name)))
      .text();
}

}  // namespace

// The result is a view, not a copy, so use it only while `name` lives.
std::string_view nameBytes(const ScoreName& name) {
  return name.text();
}

std::string listingText(const ScoreRecord& record) {
  std::string text;
  for (const ListKind kind : kAllListKinds) {
    // The separator goes before each list but the first, so no blank line ends the text.
    if (!text.empty()) text += "\n";
    text.append(listName(kind)).append("\n");
    text += "Rank  Score  Extra  Name\n";
    const ScoreList& list = record.list(kind);
    for (std::size_t n = 0; n < list.entries.size(); ++n) text += entryLine(n + 1, list.entries[n]);
  }
  return text;
}

std::string entriesJson(const ScoreList& list) {
  std::string json = "[";
  for (std::size_t n = 0; n < list.entries.size(); ++n) {
    if (n > 0) json += ",";
    json += entryJson(n + 1, list.entries[n]);
  }
  return json + "]";
}

std::string listsJson(const ScoreRecord& record) {
  std::string json = "[";
  for (const ListKind kind : kAllListKinds) {
    if (json.size() > 1) json += ",";
    json += JsonObject()
                .addText("list", listName(kind))
                .add("entries", entriesJson(record.list(kind)))
                .text();
  }
  return json + "]";
}

}  // namespace quimbrel
