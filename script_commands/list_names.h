// The lists by name: the one conversion between the words a command line
// and the output use and the lists of the record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "score_file/score_record.h"

namespace quimbrel {

// A list as the command line names it, numbered as the menu's keys are.
enum class CleanTarget : uint8_t { Adding = 1, Subtracting, Multiplying, Dividing, All };

// "adding", "subtracting", "multiplying", "dividing", "all", in any case
// ("Adding", as --show prints it, or "ALL"), or the key's digit "1" to "5".
// Nothing else: no abbreviation, no blanks.
std::optional<CleanTarget> parseCleanTarget(std::string_view word);

// The words parseCleanTarget takes, for the usage error.
inline constexpr std::string_view kCleanTargetWords =
    "adding, subtracting, multiplying, dividing, all, or 1 to 5";

// The one list that `target` names; none for All.
std::optional<ListKind> singleList(CleanTarget target);

// The lists that `targets` name, each once, in the order first named (All
// names the four in file order).
std::vector<ListKind> namedLists(std::span<const CleanTarget> targets);

// "Adding", "Subtracting", "Multiplying", "Dividing".
std::string_view listName(ListKind kind);

}  // namespace quimbrel
