/*
 * Turns words into targets, targets into lists and lists into the names printed. namedLists relies
 * on singleList to tell a target for one list from All, which has no single list.
 */
#include "script_commands/list_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quimbrel {

std::optional<CleanTarget> parseCleanTarget(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, CleanTarget>, 10> kWords = {{
      {"adding", CleanTarget::Adding},
      {"subtracting", CleanTarget::Subtracting},
      {"multiplying", CleanTarget::Multiplying},
      {"dividing", CleanTarget::Dividing},
      {"all", CleanTarget::All},
      {"1", CleanTarget::Adding},
      {"2", CleanTarget::Subtracting},
      {"3", CleanTarget::Multiplying},
      {"4", CleanTarget::Dividing},
      {"5", CleanTarget::All},
  }};
  const auto sameLetters = [](std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as much of `b` as `a` has. Only the
    // user's letter is lowered, so the spellings in kWords must be lower case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             // std::tolower is undefined for negative values, which a char such as 0xC0 can have.
             return std::tolower(static_cast<unsigned char>(x)) == y;
           });
  };
  for (const auto& [spelling, target] : kWords) {
    if (sameLetters(word, spelling)) return target;
  }
  return std::nullopt;
}

std::optional<ListKind> singleList(CleanTarget target) {
  if (target == CleanTarget::All) return std::nullopt;
  // Needs ListKind in the same order as CleanTarget, numbered one lower: Dividing is 4 here and
  // becomes 3.
  return static_cast<ListKind>(static_cast<int>(target) - 1);
}

std::vector<ListKind> namedLists(std::span<const CleanTarget> targets) {
  std::vector<ListKind> lists;
  for (const CleanTarget target : targets) {
    const std::optional<ListKind> single = singleList(target);
    for (const ListKind kind : kAllListKinds) {
      // An empty `single` stands for All and lets every kind pass; the search then drops the kinds
      // already listed.
      if ((!single || *single == kind) && std::ranges::find(lists, kind) == lists.end()) {
        lists.push_back(kind);
      }
    }
  }
  return lists;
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
  // A value outside the four enumerators gets an empty name.
  return "";
}

}  // namespace quimbrel
