// The checks of the score file, each with a failure location of its own,
// and the I/O codes that the file system's errors map to.
#pragma once

#include <array>
#include <cstdint>

#include "run_control/io_failure.h"

namespace quimbrel {

// One value per place in the code that raises a failure, listed once here:
// the enum and the list of every value are both made from it. The values
// are fixed, so that a location in a report names the same place in every
// version: a new check gets a new value, and a value no longer used goes to
// the retired list below and is never given again.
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
  X(DataFileBusy, 0x0063)

enum class FileCheck : uint16_t {
#define QUIMBREL_FILE_CHECK_ENUMERATOR(name, value) name = value,
  QUIMBREL_FILE_CHECKS(QUIMBREL_FILE_CHECK_ENUMERATOR)
#undef QUIMBREL_FILE_CHECK_ENUMERATOR
};

// Every check, made from the same list.
inline constexpr std::array kAllFileChecks = {
#define QUIMBREL_FILE_CHECK_VALUE(name, value) FileCheck::name,
    QUIMBREL_FILE_CHECKS(QUIMBREL_FILE_CHECK_VALUE)
#undef QUIMBREL_FILE_CHECK_VALUE
};

// Values that named checks of earlier versions, never to be given again:
// the separate families of the save's new file for a file made anew
// (0x16, 0x2A, 0x2C-0x30, 0x37) and for the backup's copy (0x3B-0x44), now
// one place each with the new file's own values, and checks that are gone.
inline constexpr std::array<uint16_t, 23> kRetiredFileChecks = {
    0x0016, 0x0017, 0x001A, 0x001D, 0x0029, 0x002A, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0037,
    0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044};

constexpr FailureLocation locationOf(FileCheck check) {
  return failureLocation(ProgramPart::ScoreFile, static_cast<uint16_t>(check));
}

// Raises IoFailure with `code` at `check`; out of line, so that the many
// checks do not each carry the code that raises.
[[noreturn]] void fail(int16_t code, FileCheck check);

// The same once the data file has been changed: the change stands.
[[noreturn]] void failAfterChange(int16_t code, FileCheck check);

// 1000 + errno: any failure that has no code of its own.
int16_t otherFailureCode(int error);
// For opening or creating a file. ENOENT means a missing file when an
// existing file is opened, and a missing directory when one is created.
int16_t openFailureCode(int error, bool creating);
// For writing and flushing: whatever says the record does not fit.
int16_t writeFailureCode(int error);

}  // namespace quimbrel
