// The checks of the score file, each with a failure location of its own,
// and the I/O codes that the file system's errors map to.
#pragma once

#include <array>
#include <cstdint>

#include "run_control/io_failure.h"

namespace quimbrel {

// One value per place in the code that raises a failure. The values are
// fixed, so that a location in a report names the same place in every
// version: new checks get new values, and a value that is no longer used
// (23, 26, 58) is not given again.
enum class FileCheck : uint16_t {
  LoadOpen = 0x0001,
  LoadShort = 0x0002,
  LoadClose = 0x0003,
  SaveInspect = 0x0004,
  SaveOpenLoaded = 0x0005,
  SaveStatLoaded = 0x0006,
  ReplaceCreate = 0x0007,
  ReplaceKeepGuards = 0x0008,
  ReplaceWrite = 0x0009,
  ReplaceFlush = 0x000A,
  ReplaceClose = 0x000B,
  ReplaceRename = 0x000C,
  ReplaceOpenDirectory = 0x000D,
  ReplaceFlushDirectory = 0x000E,
  SaveOpenLinked = 0x000F,
  InPlaceWrite = 0x0010,
  InPlaceCut = 0x0011,
  InPlaceFlush = 0x0012,
  InPlaceClose = 0x0013,
  LoadRead = 0x0014,
  SaveNameIsDirectory = 0x0015,
  NewCreate = 0x0016,
  LoadNotRegular = 0x0018,
  LoadReadLink = 0x0019,
  LoadStat = 0x001B,
  LoadOpenedAnother = 0x001C,
  LoadOpenedNotRegular = 0x001E,
  LoadLookAgain = 0x001F,
  LoadDirectoryGone = 0x0020,
  SaveNameReplaced = 0x0021,
  SaveReadLink = 0x0022,
  SaveOpenedAnother = 0x0023,
  SaveStatLinked = 0x0024,
  SaveLinkedNotRegular = 0x0025,
  SaveLinkChanged = 0x0026,
  SaveCheckLink = 0x0027,
  SaveCheckLinkText = 0x0028,
  ReplaceCloseLoaded = 0x0029,
  NewOpenDirectory = 0x002A,
  NewSetMode = 0x002B,
  NewWrite = 0x002C,
  NewFlush = 0x002D,
  NewRename = 0x002E,
  NewFlushDirectory = 0x002F,
  NewClose = 0x0030,
  InPlaceLimit = 0x0031,
  InPlaceStat = 0x0032,
  InPlaceReadOld = 0x0033,
  InPlaceReserve = 0x0034,
  InPlaceFlushCut = 0x0035,
  ReplaceStatNew = 0x0036,
  NewStatNew = 0x0037,
  SaveOpenLoadedGone = 0x0038,
  SaveOpenLinkedGone = 0x0039,
  CopyCloseGuards = 0x003B,
  CopyOpenDirectory = 0x003C,
  CopyCreate = 0x003D,
  CopyKeepGuards = 0x003E,
  CopyWrite = 0x003F,
  CopyFlush = 0x0040,
  CopyStatNew = 0x0041,
  CopyRename = 0x0042,
  CopyFlushDirectory = 0x0043,
  CopyClose = 0x0044,
  BackupChanged = 0x0045,
  LoadForeignLink = 0x0046,
  SaveLinkedOtherOwner = 0x0047,
  SaveLinkedThroughLink = 0x0048,
};

// Every check, for the test that no two share a value.
inline constexpr std::array kAllFileChecks = {
    FileCheck::LoadOpen,
    FileCheck::LoadShort,
    FileCheck::LoadClose,
    FileCheck::SaveInspect,
    FileCheck::SaveOpenLoaded,
    FileCheck::SaveStatLoaded,
    FileCheck::ReplaceCreate,
    FileCheck::ReplaceKeepGuards,
    FileCheck::ReplaceWrite,
    FileCheck::ReplaceFlush,
    FileCheck::ReplaceClose,
    FileCheck::ReplaceRename,
    FileCheck::ReplaceOpenDirectory,
    FileCheck::ReplaceFlushDirectory,
    FileCheck::SaveOpenLinked,
    FileCheck::InPlaceWrite,
    FileCheck::InPlaceCut,
    FileCheck::InPlaceFlush,
    FileCheck::InPlaceClose,
    FileCheck::LoadRead,
    FileCheck::SaveNameIsDirectory,
    FileCheck::NewCreate,
    FileCheck::LoadNotRegular,
    FileCheck::LoadReadLink,
    FileCheck::LoadStat,
    FileCheck::LoadOpenedAnother,
    FileCheck::LoadOpenedNotRegular,
    FileCheck::LoadLookAgain,
    FileCheck::LoadDirectoryGone,
    FileCheck::SaveNameReplaced,
    FileCheck::SaveReadLink,
    FileCheck::SaveOpenedAnother,
    FileCheck::SaveStatLinked,
    FileCheck::SaveLinkedNotRegular,
    FileCheck::SaveLinkChanged,
    FileCheck::SaveCheckLink,
    FileCheck::SaveCheckLinkText,
    FileCheck::ReplaceCloseLoaded,
    FileCheck::NewOpenDirectory,
    FileCheck::NewSetMode,
    FileCheck::NewWrite,
    FileCheck::NewFlush,
    FileCheck::NewRename,
    FileCheck::NewFlushDirectory,
    FileCheck::NewClose,
    FileCheck::InPlaceLimit,
    FileCheck::InPlaceStat,
    FileCheck::InPlaceReadOld,
    FileCheck::InPlaceReserve,
    FileCheck::InPlaceFlushCut,
    FileCheck::ReplaceStatNew,
    FileCheck::NewStatNew,
    FileCheck::SaveOpenLoadedGone,
    FileCheck::SaveOpenLinkedGone,
    FileCheck::CopyCloseGuards,
    FileCheck::CopyOpenDirectory,
    FileCheck::CopyCreate,
    FileCheck::CopyKeepGuards,
    FileCheck::CopyWrite,
    FileCheck::CopyFlush,
    FileCheck::CopyStatNew,
    FileCheck::CopyRename,
    FileCheck::CopyFlushDirectory,
    FileCheck::CopyClose,
    FileCheck::BackupChanged,
    FileCheck::LoadForeignLink,
    FileCheck::SaveLinkedOtherOwner,
    FileCheck::SaveLinkedThroughLink,
};

constexpr FailureLocation locationOf(FileCheck check) {
  return failureLocation(ProgramPart::ScoreFile, static_cast<uint16_t>(check));
}

[[noreturn]] inline void fail(int16_t code, FileCheck check) {
  throw IoFailure(code, locationOf(check));
}

// 1000 + errno: any failure that has no code of its own.
int16_t otherFailureCode(int error);
// For opening or creating a file. ENOENT means a missing file when an
// existing file is opened, and a missing directory when one is created.
int16_t openFailureCode(int error, bool creating);
// For writing and flushing: whatever says the record does not fit.
int16_t writeFailureCode(int error);

}  // namespace quimbrel
