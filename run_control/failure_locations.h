// Every failure location of the program, listed once here: the part of the
// program in the upper 16 bits, the place within that part in the lower 16;
// the report shows it as "PPPP:CCCC". Each place has values of its own, the
// same in every run and every version, since reports, stored logs and
// scripts name them: a new place gets new values, and a value no longer
// used goes to kRetiredLocations and is never given again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quimbrel {

using FailureLocation = uint32_t;

// 3 was the console's, which has no locations of its own (a failed write
// is the location of the line being written); it stays unused.
enum class ProgramPart : uint16_t { ScoreFile = 1, Cleaner = 2, RunControl = 4 };

constexpr FailureLocation failureLocation(ProgramPart part, uint16_t place) {
  return (static_cast<FailureLocation>(part) << 16) | place;
}

// Each list names its places with their values, the enum of the part and
// kEveryFailurePlace both made from it.

// The score file's load, save and --undo (score_file/file_failures.h
// raises them).
#define QUIMBREL_FILE_CHECKS(X)     \
  X(LoadOpen, 0x0001)               \
  X(LoadShort, 0x0002)              \
  X(LoadClose, 0x0003)              \
  X(SaveInspect, 0x0004)            \
  X(SaveOpenLoaded, 0x0005)         \
  X(SaveStatLoaded, 0x0006)         \
  X(NewFileCreate, 0x0007)          \
  X(NewFileProtection, 0x0008)      \
  X(NewFileWrite, 0x0009)           \
  X(NewFileFlush, 0x000A)           \
  X(NewFileClose, 0x000B)           \
  X(NewFileRename, 0x000C)          \
  X(NewFileOpenDirectory, 0x000D)   \
  X(NewFileFlushDirectory, 0x000E)  \
  X(SaveOpenLinked, 0x000F)         \
  X(InPlaceWrite, 0x0010)           \
  X(InPlaceCut, 0x0011)             \
  X(InPlaceFlush, 0x0012)           \
  X(InPlaceClose, 0x0013)           \
  X(LoadRead, 0x0014)               \
  X(SaveNameIsDirectory, 0x0015)    \
  X(LoadNotRegular, 0x0018)         \
  X(LoadReadLink, 0x0019)           \
  X(LoadStat, 0x001B)               \
  X(LoadOpenedAnother, 0x001C)      \
  X(LoadOpenedNotRegular, 0x001E)   \
  X(LoadLookAgain, 0x001F)          \
  X(LoadDirectoryGone, 0x0020)      \
  X(SaveNameReplaced, 0x0021)       \
  X(SaveReadLink, 0x0022)           \
  X(SaveOpenedAnother, 0x0023)      \
  X(SaveStatLinked, 0x0024)         \
  X(SaveLinkedNotRegular, 0x0025)   \
  X(SaveLinkChanged, 0x0026)        \
  X(SaveCheckLink, 0x0027)          \
  X(SaveCheckLinkText, 0x0028)      \
  X(NewFileDefaultMode, 0x002B)     \
  X(InPlaceLimit, 0x0031)           \
  X(InPlaceStat, 0x0032)            \
  X(InPlaceReadOld, 0x0033)         \
  X(InPlaceReserve, 0x0034)         \
  X(InPlaceFlushCut, 0x0035)        \
  X(NewFileStat, 0x0036)            \
  X(SaveOpenLoadedGone, 0x0038)     \
  X(SaveOpenLinkedGone, 0x0039)     \
  X(BackupChanged, 0x0045)          \
  X(LoadForeignLink, 0x0046)        \
  X(SaveLinkedOtherOwner, 0x0047)   \
  X(SaveLinkedThroughLink, 0x0048)  \
  X(LoadSharedLink, 0x0049)         \
  X(SaveSharedLink, 0x004A)         \
  X(SaveBackupLinkReplaced, 0x004B) \
  X(UndoOpenDirectory, 0x004C)      \
  X(UndoInspect, 0x004D)            \
  X(UndoExchange, 0x004E)           \
  X(UndoExchangedAnother, 0x004F)   \
  X(UndoRestore, 0x0050)            \
  X(UndoFlushDirectory, 0x0051)     \
  X(UndoNotRegular, 0x0052)         \
  X(DirectoryOpen, 0x0053)          \
  X(DirectoryLock, 0x0054)          \
  X(DirectoryBusy, 0x0055)          \
  X(SaveNameChanged, 0x0056)        \
  X(HistoryChanged, 0x0057)         \
  X(UndoCopyCreate, 0x0058)         \
  X(UndoCopyWrite, 0x0059)          \
  X(UndoCopyName, 0x005A)           \
  X(UndoFlushCopy, 0x005B)          \
  X(UndoChanged, 0x005C)            \
  X(NewFileTakeName, 0x005D)        \
  X(SaveReadHeld, 0x005F)           \
  X(SaveInspectDirectory, 0x0060)   \
  X(UndoSharedLink, 0x0061)         \
  X(DataFileLock, 0x0062)           \
  X(DataFileBusy, 0x0063)           \
  X(SaveExchangedAnother, 0x0064)

// The menu's lines and its prompt, in the cleaner's part up to 0x05FF. A
// place takes its first value and as many as follow: one per menu line
// where it writes any of the ten (index in kMenuLines), one per list where
// it writes a list's line (index in kAllListKinds).
#define QUIMBREL_CLEANER_CHECKS(X)  \
  X(MenuLine, 0x0100, 10)           \
  X(CleanedLine, 0x0201, 4)         \
  X(ConfirmLine, 0x0301, 4)         \
  X(AllListsConfirmLine, 0x0401, 4) \
  X(Prompt, 0x0500, 1)

// --show, --clean and --undo, in the cleaner's part from 0x0600 on, where
// users have seen them since the commands came: their standard output
// (which the runner writes), their refusals and the directories they enter.
#define QUIMBREL_SCRIPT_CHECKS(X) \
  X(ResultWrite, 0x0601)          \
  X(ConfirmationWrite, 0x0602)    \
  X(NoBackupToShow, 0x0701)       \
  X(NothingToUndo, 0x0801)        \
  X(UndoRefused, 0x0802)          \
  X(NoBackupForClean, 0x0901)     \
  X(EnterDirectory, 0x0A01)

// The end of a run.
#define QUIMBREL_RUN_CONTROL_CHECKS(X) X(OutOfMemory, 0x0001)

// Values that named places of earlier versions: the score file's separate
// families of the save's new file for a file made anew (0x16, 0x2A,
// 0x2C-0x30, 0x37) and for the backup's copy (0x3B-0x44), now one place
// each with the new file's own values, and checks that are gone; 0x0803,
// which refused another user's backup for --undo, now one of 0x0802's
// reasons.
inline constexpr std::array<FailureLocation, 24> kRetiredLocations = {
    0x0001'0016, 0x0001'0017, 0x0001'001A, 0x0001'001D, 0x0001'0029, 0x0001'002A,
    0x0001'002C, 0x0001'002D, 0x0001'002E, 0x0001'002F, 0x0001'0030, 0x0001'0037,
    0x0001'003A, 0x0001'003B, 0x0001'003C, 0x0001'003D, 0x0001'003E, 0x0001'003F,
    0x0001'0040, 0x0001'0041, 0x0001'0042, 0x0001'0043, 0x0001'0044, 0x0002'0803};

#define QUIMBREL_ENUMERATOR(name, first, ...) name = first,
enum class FileCheck : uint16_t { QUIMBREL_FILE_CHECKS(QUIMBREL_ENUMERATOR) };
enum class CleanerCheck : uint16_t { QUIMBREL_CLEANER_CHECKS(QUIMBREL_ENUMERATOR) };
enum class ScriptCheck : uint16_t { QUIMBREL_SCRIPT_CHECKS(QUIMBREL_ENUMERATOR) };
enum class RunControlCheck : uint16_t { QUIMBREL_RUN_CONTROL_CHECKS(QUIMBREL_ENUMERATOR) };
#undef QUIMBREL_ENUMERATOR

constexpr FailureLocation locationOf(FileCheck check) {
  return failureLocation(ProgramPart::ScoreFile, static_cast<uint16_t>(check));
}
constexpr FailureLocation locationOf(ScriptCheck check) {
  return failureLocation(ProgramPart::Cleaner, static_cast<uint16_t>(check));
}
constexpr FailureLocation locationOf(RunControlCheck check) {
  return failureLocation(ProgramPart::RunControl, static_cast<uint16_t>(check));
}

// How many values `check` takes: its own and those that follow it.
constexpr std::size_t valueCount(CleanerCheck check) {
  switch (check) {
#define QUIMBREL_VALUE_COUNT(name, first, count) \
  case CleanerCheck::name:                       \
    return count;
    QUIMBREL_CLEANER_CHECKS(QUIMBREL_VALUE_COUNT)
#undef QUIMBREL_VALUE_COUNT
  }
  return 0;
}

// The location of value `index` (from 0, below valueCount) of `check`.
constexpr FailureLocation locationOf(CleanerCheck check, std::size_t index = 0) {
  return failureLocation(ProgramPart::Cleaner,
                         static_cast<uint16_t>(static_cast<std::size_t>(check) + index));
}

// Every place of the lists above: its first location and how many values
// it takes from there.
struct FailurePlace {
  FailureLocation first;
  std::size_t count;
};
#define QUIMBREL_FILE_PLACE(name, first) {locationOf(FileCheck::name), 1},
#define QUIMBREL_CLEANER_PLACE(name, first, count) {locationOf(CleanerCheck::name), count},
#define QUIMBREL_SCRIPT_PLACE(name, first) {locationOf(ScriptCheck::name), 1},
#define QUIMBREL_RUN_CONTROL_PLACE(name, first) {locationOf(RunControlCheck::name), 1},
inline constexpr FailurePlace kEveryFailurePlace[] = {
    QUIMBREL_FILE_CHECKS(QUIMBREL_FILE_PLACE)                //
    QUIMBREL_CLEANER_CHECKS(QUIMBREL_CLEANER_PLACE)          //
    QUIMBREL_SCRIPT_CHECKS(QUIMBREL_SCRIPT_PLACE)            //
    QUIMBREL_RUN_CONTROL_CHECKS(QUIMBREL_RUN_CONTROL_PLACE)  //
};
#undef QUIMBREL_FILE_PLACE
#undef QUIMBREL_CLEANER_PLACE
#undef QUIMBREL_SCRIPT_PLACE
#undef QUIMBREL_RUN_CONTROL_PLACE

}  // namespace quimbrel
