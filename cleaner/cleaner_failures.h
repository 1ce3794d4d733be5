// The cleaner's failure locations: the menu's lines, the script commands'
// refusals and their standard output.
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
// new place gets new values, and a value no longer used goes to the retired
// list below and is never given again. ResultWrite and ConfirmationWrite
// are written by the runner in run_control/ (run_control_failures.h),
// which keeps these values.
#define QUIMBREL_CLEANER_CHECKS(X)  \
  X(MenuLine, 0x0100, 10)           \
  X(CleanedLine, 0x0201, 4)         \
  X(ConfirmLine, 0x0301, 4)         \
  X(AllListsConfirmLine, 0x0401, 4) \
  X(Prompt, 0x0500, 1)              \
  X(ResultWrite, 0x0601, 1)         \
  X(ConfirmationWrite, 0x0602, 1)   \
  X(NoBackupToShow, 0x0701, 1)      \
  X(NothingToUndo, 0x0801, 1)       \
  X(UndoRefused, 0x0802, 1)         \
  X(NoBackupForClean, 0x0901, 1)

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

// Values that named places of earlier versions, never to be given again:
// 0x0803 refused another user's backup for --undo, now one of 0x0802's
// reasons.
inline constexpr std::array<uint16_t, 1> kRetiredCleanerChecks = {0x0803};

// The location of value `index` (from 0, below valueCount) of `check`: the
// menu line's index in kMenuLines, the list's index in kAllListKinds.
constexpr FailureLocation locationOf(CleanerCheck check, std::size_t index = 0) {
  return failureLocation(ProgramPart::Cleaner,
                         static_cast<uint16_t>(static_cast<std::size_t>(check) + index));
}

}  // namespace quimbrel
