// Keeping the file as it was loaded as the newest backup, at the first save
// of a run that changes it: the save's own steps call this between theirs
// (score_file.cc). Nothing here touches the data file.
#pragma once

#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "score_file/backup_history.h"
#include "score_file/file_system.h"
#include "score_file/save_target.h"
#include "score_file/score_record.h"

namespace quimbrel {

class BackupKeeper {
 public:
  BackupKeeper(FileSystem& fileSystem, const SaveTarget& dataFile, const ScoreRecord& asLoaded,
               BackupNeed need);

  // Looks at the backups' names before anything is made: `loaded` is the
  // loaded file, `owner` its owner, `oneName` whether it has no other
  // names than the data file's and maybe the newest backup's. Where the
  // history cannot take a new backup (a name held by something not of this
  // program's, the loaded file being one of its own backups), the backup
  // is not kept.
  void lookAtHistory(FileIdentity loaded, uid_t owner, bool oneName);

  // The new file is written and flushed and is about to take the data
  // file's name: the loaded file, still under that name, gets the newest
  // backup's name too. Where no hard link can be made there, a copy is
  // kept instead (keepCopy). Raises IoFailure 151 where the link turns out
  // to name another file than the loaded one.
  void keepLoadedFile(int loadedFd, const struct stat& loaded);

  // The data file is about to be written in place (`loadedFd` open on it,
  // or -1 where it is gone): a backup that is the loaded file itself would
  // change with it, so it goes, and a copy of the record as loaded is kept
  // instead, flushed with its name before this returns.
  void beforeWritingInPlace(int loadedFd, const struct stat& loaded);

  // Keeps a copy of the record as loaded, with the protection of `loadedFd`
  // (whose fstat is `loaded`) or, without one, the default permissions.
  void keepCopy(int loadedFd, const struct stat* loaded);

  bool kept() const { return state_ == State::Linked || state_ == State::Copied; }
  // Why not, once it is settled that the backup is not kept.
  const std::string& problem() const { return problem_; }

 private:
  enum class State { NotYet, Linked, Copied, NotKept };

  // Puts back whatever making room moved; with BackupNeed::Required then
  // raises BackupNotKept, otherwise notes why.
  void notKept(std::string reason);
  // Frees the newest backup's name: each backup up to the first free number
  // moves one up, and with all ten there the oldest is moved aside (it goes
  // once the new backup has its name: finishRoom).
  bool makeRoom();
  void putRoomBack();
  void finishRoom();

  FileSystem& fs_;
  const SaveTarget& dataFile_;
  const ScoreRecord& asLoaded_;
  BackupNeed need_;
  State state_ = State::NotYet;
  std::string problem_;
  std::array<BackupState, kBackupCount> history_{};
  bool roomMade_ = false;
  struct Move {
    std::string from, to;
  };
  std::vector<Move> moved_;  // in the order done
  std::string oldestAside_;  // where the oldest waits to go
  // The newest backup is already the loaded file (a save killed after the
  // link and before the rename left both names to it).
  bool alreadyLinked_ = false;
};

}  // namespace quimbrel
