// Reading the record once at start and writing it whole after each reset.
// The file is "quimbrel.dat" in the current directory, looked up anew by
// each operation; no handle or lock is held between operations.
#pragma once

#include "score_file/file_system.h"
#include "score_file/score_record.h"

namespace quimbrel {

inline constexpr const char* kScoreFileName = "quimbrel.dat";

// What the load asks of the file: the menu's ReadWrite, so that a file that
// could not be saved fails at the start already, or ReadOnly, for a run
// that writes nothing.
enum class LoadAccess { ReadWrite, ReadOnly };

// Opens the existing file with that access and reads its first 2231 bytes;
// bytes behind them are neither read nor changed. Raises IoFailure: 2 no
// such file, 3 a directory on the way is missing, 4 no free file
// descriptor, 5 access refused (read-only file or file system for
// ReadWrite, a directory of that name), 100 the file is shorter than 2231
// bytes (also a FIFO with no writer, which ReadOnly does not wait for),
// 1000 + errno for anything else.
ScoreRecord loadScoreFile(FileSystem& fileSystem = systemFileSystem(),
                          LoadAccess access = LoadAccess::ReadWrite);

// Writes the whole record so that the file holds either exactly the new
// 2231 bytes or, on any failure or crash, exactly what it held before (or
// still nothing): the record goes into a fresh temporary file in the same
// directory, which is flushed and renamed over the data file, and the
// directory is flushed. The new file keeps the old one's permission bits;
// a file made where there was none gets 0666 less the umask.
//
// A data file that is a symbolic link, has other hard links or belongs to
// another user, or whose directory refuses new files while the file itself
// is writable, is written in place instead (whole record, cut to 2231
// bytes, flushed), so that such a setup keeps working.
//
// Raises IoFailure with the codes of loadScoreFile's open (a missing
// directory gives 3) and 101 when the disk, a quota or a file-size limit
// cannot take the record. On every failure before the rename the data file
// is untouched and the temporary file is removed.
void saveScoreFile(const ScoreRecord& record, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
