// The failure locations of --show, --clean and --undo: their refusals, the
// directories they enter and their standard output. They share the
// cleaner's part of the program with the menu's (cleaner/cleaner_failures.h),
// where users have seen them since the commands came: the menu's take the
// values up to 0x05FF, these from 0x0600 on.
#pragma once

#include <array>
#include <cstdint>

#include "run_control/io_failure.h"

namespace quimbrel {

// One entry per place in the code, listed once here: the enum and the list
// of every value are both made from it. The values are fixed: a new place
// gets a new value, and a value no longer used goes to the retired list
// below and is never given again. ResultWrite and ConfirmationWrite are
// written by the runner in run_control/ (run_control_failures.h), which
// keeps these values.
#define QUIMBREL_SCRIPT_CHECKS(X) \
  X(ResultWrite, 0x0601)          \
  X(ConfirmationWrite, 0x0602)    \
  X(NoBackupToShow, 0x0701)       \
  X(NothingToUndo, 0x0801)        \
  X(UndoRefused, 0x0802)          \
  X(NoBackupForClean, 0x0901)     \
  X(EnterDirectory, 0x0A01)

enum class ScriptCheck : uint16_t {
#define QUIMBREL_SCRIPT_CHECK_ENUMERATOR(name, value) name = value,
  QUIMBREL_SCRIPT_CHECKS(QUIMBREL_SCRIPT_CHECK_ENUMERATOR)
#undef QUIMBREL_SCRIPT_CHECK_ENUMERATOR
};

// Every place, made from the same list.
inline constexpr std::array kAllScriptChecks = {
#define QUIMBREL_SCRIPT_CHECK_VALUE(name, value) ScriptCheck::name,
    QUIMBREL_SCRIPT_CHECKS(QUIMBREL_SCRIPT_CHECK_VALUE)
#undef QUIMBREL_SCRIPT_CHECK_VALUE
};

// Values that named places of earlier versions, never to be given again:
// 0x0803 refused another user's backup for --undo, now one of 0x0802's
// reasons.
inline constexpr std::array<uint16_t, 1> kRetiredScriptChecks = {0x0803};

constexpr FailureLocation locationOf(ScriptCheck check) {
  return failureLocation(ProgramPart::Cleaner, static_cast<uint16_t>(check));
}

}  // namespace quimbrel
