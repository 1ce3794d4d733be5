// What a run of this program that was killed while it changed names left
// behind, put right by the next run that holds the directory's lock
// (directory_lock.h), before that run changes any name itself. Nothing that
// holds a record found under no other name is removed:
//
// - a new file (".quimbrel.dat.X...", temporary_file.h) holds a record
//   that never took a name, or a copy of the data file's that was to become
//   a backup, or it is the file that a save's new file replaced, under the
//   name their exchange gave it: it goes, but while the data file is gone
//   (it may be the copy of the record that file had);
// - a backup set aside (".quimbrel.dat~.X...", ".quimbrel.dat.~N~.X...")
//   goes where the data file or a backup holds its record too. Any other
//   goes back to that backup's name: first, what the
//   killed run had already put into the history that the data file holds
//   as well goes (the newest backup as a second name of the data file, a
//   copy of its record under a backup's name), and the history's gaps
//   close, so that each backup gets back the number it had. The oldest
//   backup of a full history, set aside by a run that had already made its
//   change, finds no free number then: it goes, as that run would have
//   removed it.
//
// Only this user's files are touched; for root, also those of the data
// file's owner.
#pragma once

#include "score_file/file_system.h"

namespace quimbrel {

void putRightWhatKilledRunsLeft(FileSystem& fileSystem);

}  // namespace quimbrel
