// --show: what the four lists hold, for a look before cleaning. Reads the
// file and writes nothing into it.
#pragma once

#include <cstdio>

#include "score_file/file_system.h"

namespace quimbrel {

enum class ListingFormat { Text, Json };

// Loads the file with read access alone and writes its listing (see
// score_listing.h) to `out`; exit code 0. A failure of the load writes the
// report to `err` instead, as the menu's load would give it; so does a
// failed write to `out`: exit code 1.
int runShow(ListingFormat format, std::FILE* out, std::FILE* err,
            FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
