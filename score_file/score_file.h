// Reading the record once at start and writing it whole after each reset.
// The file is "quimbrel.dat" in the current directory, looked up anew by
// each operation; no handle or lock is held between operations. What the
// name denoted at the load is remembered, so that a save writes into no
// file but the one that was loaded.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "score_file/file_system.h"
#include "score_file/score_record.h"

namespace quimbrel {

inline constexpr const char* kScoreFileName = "quimbrel.dat";

// A file by its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file that `status`, an fstat or lstat, describes.
inline FileIdentity identityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino};
}

// A symbolic link: its own identity and its text.
struct LinkIdentity {
  FileIdentity link;
  std::string text;
  bool operator==(const LinkIdentity&) const = default;
};

// A name in the current directory and what a save may write there: the
// regular file that was loaded, and the link through which the name
// reached it, if it was one. Without `file` the name stood for nothing,
// and only a new file may be made there.
struct SaveTarget {
  std::string name = kScoreFileName;
  std::optional<FileIdentity> file;
  std::optional<LinkIdentity> link;
  // The owner of `file`: a file that has taken its place behind an
  // unchanged link must have the same.
  uid_t fileOwner = 0;
};

struct LoadedScoreFile {
  ScoreRecord record;
  SaveTarget target;  // where saveScoreFile writes this record back
};

// What the load asks of the file: the menu's ReadWrite, so that a file that
// could not be saved fails at the start already, or ReadOnly, for a run
// that writes nothing.
enum class LoadAccess { ReadWrite, ReadOnly };

// Opens the existing file `name` with that access, without waiting on a
// FIFO or a device, makes sure it is a regular file and reads its first
// 2231 bytes;
// bytes behind them are neither read nor changed. Raises IoFailure: 2 no
// such file, 3 a directory on the way is missing, 4 no free file
// descriptor, 5 access refused (read-only file or file system, a directory
// of that name), 100 the file is shorter than 2231 bytes, 150 the name
// denotes a FIFO, a device or a socket, 151 the name changed while it was
// being opened, 1000 + errno for anything else.
LoadedScoreFile loadScoreFile(FileSystem& fileSystem = systemFileSystem(),
                              LoadAccess access = LoadAccess::ReadWrite,
                              const std::string& name = kScoreFileName);

// Writes the whole record under `target.name` so that the name holds
// either exactly the new 2231 bytes or, on any failure or crash, exactly
// what it held before. What it writes into, by what the name denotes now:
//
// - The loaded file, owned by this user with no other hard links: a new
//   file beside it, made readable to this user alone, given the old file's
//   group, mode, access control list, extended attributes and inode flags
//   before any byte of the record, flushed and renamed over the name.
// - The loaded file otherwise, or the regular file that the same,
//   unchanged symbolic link names: that file, in place (see below). The
//   same when the new file cannot be made or renamed (the directory
//   refuses new files, no space or quota, a bind mount, a group or an
//   attribute this user cannot give): the old file's blocks serve again.
// - Nothing (the file was deleted): a new file with the default
//   permissions, made the same way; never the target of a link.
// - Anything else (another file, a link put there since, a FIFO, a
//   device): nothing is written, 151. A directory: 5.
//
// In place, the file-size limit and the space are checked first, and the
// bytes that a failed write overwrote are put back before the failure is
// reported. Temporary files that an earlier run left behind (killed in
// the middle of a save) are removed; one that another run is writing is
// left alone.
//
// Raises IoFailure with the codes of loadScoreFile's open (a missing
// directory gives 3), 101 when the disk, a quota or the file-size limit
// cannot take the record, and 151 as above.
// After a save `target` is what the name denotes then, for the next save.
void saveScoreFile(const ScoreRecord& record, SaveTarget& target,
                   FileSystem& fileSystem = systemFileSystem());

// Writes the record as a new file under `name`, made as the save makes the
// new file that replaces the loaded one: readable to this user alone until
// it carries the group, mode, access control list, extended attributes
// and inode flags of the file that `guardsFrom` loaded (reached as the
// save reaches it, never through a link put there since), then written,
// flushed and renamed over whatever `name` denotes, which is replaced and
// never written through; the directory is flushed last. Where anything
// fails, `name` is as it was and the new file is gone: raises IoFailure
// with the save's codes (151 when `guardsFrom` is not the loaded file any
// more), and never falls back to writing into an existing file.
void writeScoreFileCopy(const ScoreRecord& record, const std::string& name,
                        const SaveTarget& guardsFrom, FileSystem& fileSystem = systemFileSystem());

}  // namespace quimbrel
