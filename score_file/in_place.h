// Writing the record into the existing file itself, for the files that a
// new file cannot replace. It never leaves half a record behind: what can
// be checked before is checked, and a write that fails is undone.
#pragma once

#include "score_file/descriptor.h"
#include "score_file/file_system.h"
#include "score_file/score_record.h"

namespace quimbrel {

// `file` is the regular file, open for reading and writing. Checks that
// the file-size limit lets 2231 bytes be written and that the blocks for
// them are there (reserving what is missing), reads the bytes that the
// record will overwrite, writes the record from the start of the file and
// flushes it, and cuts a longer file to 2231 bytes, then closes it. When a
// step after the first byte fails before the record is safely in, the
// bytes read before go back (and the file its old length) before the
// failure is raised, so the file holds the old record or the new one.
// Raises IoFailure: 101 for no space, quota or limit, 1000 + errno
// otherwise; one that comes once the record is in (flushing the cut, the
// close) says that the file was changed.
void writeInPlace(FileSystem& fileSystem, Descriptor file, const ScoreRecord& record);

}  // namespace quimbrel
