// The menu's failure locations: its lines and its prompt. The script
// commands' share the cleaner's part of the program, from 0x0600 on
// (script_commands/script_failures.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "run_control/io_failure.h"

namespace quimbrel {

// One entry per place in the code, listed once here: the enum and the list
// of every value are both made from it. An entry is its first value and how
// many values follow from there: a place that writes any of the menu's ten
// lines has one value per line, one that writes a list's line one per list.
// The values are fixed, as the data file's checks are (file_failures.h): a
// new place gets new values, and a value no longer used is never given
// again (the part's retired values: script_failures.h).
#define QUIMBREL_CLEANER_CHECKS(X)  \
  X(MenuLine, 0x0100, 10)           \
  X(CleanedLine, 0x0201, 4)         \
  X(ConfirmLine, 0x0301, 4)         \
  X(AllListsConfirmLine, 0x0401, 4) \
  X(Prompt, 0x0500, 1)

enum class CleanerCheck : uint16_t {
#define QUIMBREL_CLEANER_CHECK_ENUMERATOR(name, first, count) name = first,
  QUIMBREL_CLEANER_CHECKS(QUIMBREL_CLEANER_CHECK_ENUMERATOR)
#undef QUIMBREL_CLEANER_CHECK_ENUMERATOR
};

// Every place, made from the same list.
inline constexpr std::array kAllCleanerChecks = {
#define QUIMBREL_CLEANER_CHECK_VALUE(name, first, count) CleanerCheck::name,
    QUIMBREL_CLEANER_CHECKS(QUIMBREL_CLEANER_CHECK_VALUE)
#undef QUIMBREL_CLEANER_CHECK_VALUE
};

// How many values `check` takes: its own and those that follow it.
constexpr std::size_t valueCount(CleanerCheck check) {
  switch (check) {
#define QUIMBREL_CLEANER_CHECK_COUNT(name, first, count) \
  case CleanerCheck::name:                               \
    return count;
    QUIMBREL_CLEANER_CHECKS(QUIMBREL_CLEANER_CHECK_COUNT)
#undef QUIMBREL_CLEANER_CHECK_COUNT
  }
  return 0;
}

// The location of value `index` (from 0, below valueCount) of `check`: the
// menu line's index in kMenuLines, the list's index in kAllListKinds.
constexpr FailureLocation locationOf(CleanerCheck check, std::size_t index = 0) {
  return failureLocation(ProgramPart::Cleaner,
                         static_cast<uint16_t>(static_cast<std::size_t>(check) + index));
}

}  // namespace quimbrel
