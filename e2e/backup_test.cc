// The backup quimbrel.dat~ and --undo, as a user meets them: a key pressed
// by mistake is undone and redone, --clean and --no-backup, a backup that
// cannot be made, a backup that --undo refuses, a link planted under the
// backup's name, the data file's protection on the backup, and what --show
// says of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

constexpr std::string_view kUndone =
    "quimbrel.dat: swapped with its backup quimbrel.dat~; --undo again swaps them back.\n";
constexpr std::string_view kListsEnd =
    "  12   3450    311  \"Lotte\"\n";  // the sample's last entry

// The four lists of a text listing, without what follows them.
std::string listsOf(const std::string& listing) {
  const std::size_t end = listing.find(kListsEnd);
  return end == std::string::npos ? listing : listing.substr(0, end + kListsEnd.size());
}

class BackupTest : public SampleFileTest {
 protected:
  std::string after(std::string_view keys) const { return afterKeys(original_, keys); }
};

// The mistake and its cure, as a new user meets them: 5 pressed where 1 was
// meant, then --undo, then --show.
TEST_F(BackupTest, MenuKeysAreUndoneAndRedone) {
  const PlainRun before = runCommandLine({"--show"});
  ASSERT_EQ(before.status, exitedWith(0)) << before.standardError;
  struct stat first {};
  {
    SessionOptions options = session();
    options.captureStandardError = true;
    TerminalSession term(options);
    ASSERT_TRUE(term.expectScreen(kMenu));
    term.type("5");
    ASSERT_TRUE(term.expectScreen(kAfter5));
    // The screen comes before the save: wait for the save to be done.
    for (int tries = 0; tries < 500 && readDataFile() != after("5"); ++tries) ::usleep(10'000);
    ASSERT_TRUE(sameFileBytes(after("5"), readDataFile()));
    ASSERT_EQ(::lstat(backupFile().c_str(), &first), 0);
    term.type("1");
    term.type("9");
    ASSERT_EQ(term.waitExit(), exitedWith(0));
    EXPECT_EQ(term.standardError(), "");
  }
  const std::string cleaned = after("51");
  EXPECT_TRUE(sameFileBytes(cleaned, readDataFile()));
  EXPECT_TRUE(sameFileBytes(original_, readBackupFile()));
  struct stat second {};
  ASSERT_EQ(::lstat(backupFile().c_str(), &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino) << "the second save made the backup again";

  const PlainRun undo = runCommandLine({"--undo"});
  EXPECT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_EQ(undo.standardOutput, kUndone);
  EXPECT_EQ(undo.standardError, "");
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
  EXPECT_TRUE(sameFileBytes(cleaned, readBackupFile()));

  const PlainRun show = runCommandLine({"--show"});
  EXPECT_EQ(listsOf(show.standardOutput), listsOf(before.standardOutput))
      << "--show does not show the lists as they were";

  const PlainRun redo = runCommandLine({"--undo"});
  EXPECT_EQ(redo.status, exitedWith(0)) << redo.standardError;
  EXPECT_EQ(redo.standardOutput, kUndone);
  EXPECT_TRUE(sameFileBytes(cleaned, readDataFile()));
  EXPECT_TRUE(sameFileBytes(original_, readBackupFile()));
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

// Monday's --clean all and Tuesday's --clean 1: --show lists both backups,
// and --undo=2 brings back the lists from before Monday, and again swaps
// them back.
TEST_F(BackupTest, AnOlderBackupIsBroughtBackByItsNumber) {
  ASSERT_EQ(runCommandLine({"--clean", "all"}).status, exitedWith(0));
  ASSERT_EQ(runCommandLine({"--clean", "1"}).status, exitedWith(0));
  const PlainRun show = runCommandLine({"--show"});
  EXPECT_NE(show.standardOutput.find("\nBackup: quimbrel.dat~ of "), std::string::npos)
      << show.standardOutput;
  EXPECT_NE(show.standardOutput.find("\nBackup 2: quimbrel.dat.~2~ of "), std::string::npos)
      << show.standardOutput;
  EXPECT_NE(show.standardOutput.find("(quimbrel-clean --undo=2 brings it back)\n"),
            std::string::npos);
  const PlainRun listed = runCommandLine({"--show", "--backup=2"});
  EXPECT_EQ(listed.status, exitedWith(0)) << listed.standardError;

  PlainRun undo = runCommandLine({"--undo=2"});
  EXPECT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_EQ(undo.standardOutput,
            "quimbrel.dat: swapped with its backup quimbrel.dat.~2~; --undo=2 again swaps them "
            "back.\n");
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
  EXPECT_TRUE(sameFileBytes(after("5"), readBackupFile()));
  undo = runCommandLine({"--undo=2"});
  EXPECT_EQ(undo.status, exitedWith(0)) << undo.standardError;
  EXPECT_TRUE(sameFileBytes(after("51"), readDataFile()));
  EXPECT_TRUE(sameFileBytes(original_, fileBytes(directory_ / "quimbrel.dat.~2~")));
}

// A key that leaves the lists as the file holds them shows its lines and
// writes nothing: the file stays the same file, and no backup is kept for
// it.
TEST_F(BackupTest, AMenuKeyThatChangesNothingWritesNothing) {
  const auto inode = [&] {
    struct stat status {};
    EXPECT_EQ(::lstat(dataFile_.c_str(), &status), 0);
    return status.st_ino;
  };
  {
    TerminalSession term(session());
    ASSERT_TRUE(term.expectScreen(kMenu));
    term.type("1");
    ASSERT_TRUE(term.expectScreen(kAfter1));
    for (int tries = 0; tries < 500 && readDataFile() != after("1"); ++tries) ::usleep(10'000);
    ASSERT_TRUE(sameFileBytes(after("1"), readDataFile()));
    const ino_t saved = inode();
    term.type("1");
    term.type("9");
    ASSERT_EQ(term.waitExit(), exitedWith(0));
    EXPECT_EQ(inode(), saved) << "the second 1 wrote the file again";
  }
  const ino_t now = inode();
  TerminalSession term(session());
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "1", kAfter1));
  EXPECT_EQ(inode(), now);
  EXPECT_EQ(directoryEntries(directory_),
            (std::vector<std::string>{"quimbrel.dat", "quimbrel.dat~"}))
      << "a run that changed nothing kept a backup";
  EXPECT_TRUE(sameFileBytes(original_, readBackupFile()));
}

// Each run that cleans keeps the file as that run loaded it, the newest
// first, the older ones a number further; a run that changes nothing keeps
// nothing and writes nothing; --no-backup keeps none and leaves the others
// as they were.
TEST_F(BackupTest, EachRunKeepsTheFileAsItLoadedItAndNoBackupKeepsNone) {
  PlainRun clean = runCommandLine({"--clean", "all"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_EQ(clean.standardError, "");
  EXPECT_TRUE(sameFileBytes(original_, readBackupFile()));

  clean = runCommandLine({"--clean", "2"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_TRUE(sameFileBytes(after("5"), readBackupFile())) << "not the file as this run loaded it";
  EXPECT_TRUE(sameFileBytes(original_, fileBytes(directory_ / "quimbrel.dat.~2~")));

  struct stat before {};
  ASSERT_EQ(::lstat(dataFile_.c_str(), &before), 0);
  clean = runCommandLine({"--clean", "2", "4"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  clean = runCommandLine({"--clean", "4", "2"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  struct stat after2 {};
  ASSERT_EQ(::lstat(dataFile_.c_str(), &after2), 0);
  EXPECT_FALSE(fs::exists(directory_ / "quimbrel.dat.~4~"))
      << "a run that changed nothing kept one";
  clean = runCommandLine({"--clean", "4", "2"});
  struct stat again {};
  ASSERT_EQ(::lstat(dataFile_.c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, after2.st_ino) << "written although nothing changed";
  EXPECT_EQ(again.st_mtim.tv_nsec, after2.st_mtim.tv_nsec);
  EXPECT_FALSE(fs::exists(directory_ / "quimbrel.dat.~4~"));

  const std::vector<std::string> history = directoryEntries(directory_);
  clean = runCommandLine({"--no-backup", "--clean", "1"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_TRUE(sameFileBytes(after("52421"), readDataFile()));
  EXPECT_EQ(directoryEntries(directory_), history) << "--no-backup changed the backups";

  SessionOptions options = session();
  options.arguments = {"--no-backup"};
  TerminalSession term(options);
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "3", kAfter3));
  EXPECT_TRUE(sameFileBytes(after("524213"), readDataFile()));
  EXPECT_EQ(directoryEntries(directory_), history);
}

// The game's directory is not the user's, the file is: from the menu the
// save goes on in place as it would without a backup, and the one line
// comes after the terminal is given back; --clean cleans nothing without a
// backup, says so and how to go on, and --no-backup then cleans.
TEST_F(BackupTest, ABackupThatCannotBeKeptStopsACleanButNotTheMenu) {
  SessionOptions options = session();
  runUnprivileged(options);
  ASSERT_NO_FATAL_FAILURE();
  fs::permissions(directory_, fs::perms(0555));
  const std::string notice =
      "quimbrel-clean: quimbrel.dat: no backup was made in quimbrel.dat~: File access denied\n";
  {
    TerminalSession term(options);
    ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "1", kAfter1));
    EXPECT_TRUE(terminalGivenBack(term));
    const std::string output = term.output();
    const std::size_t back = output.rfind("\x1b[?1049l");
    ASSERT_NE(back, std::string::npos) << "the alternate screen was never left";
    EXPECT_EQ(output.find("no backup"), output.find("no backup", back))
        << "the line came before the terminal was given back";
    const std::size_t line = output.find("quimbrel-clean: quimbrel.dat: no backup", back);
    ASSERT_NE(line, std::string::npos) << "no line after the terminal was given back";
    EXPECT_EQ(output.substr(line, notice.size() - 1), notice.substr(0, notice.size() - 1));
  }
  EXPECT_TRUE(sameFileBytes(after("1"), readDataFile()));

  PlainRun clean = runCommandLine({"--clean", "2"}, options);
  EXPECT_EQ(clean.status, exitedWith(1));
  EXPECT_EQ(clean.standardOutput, "");
  EXPECT_EQ(clean.standardError,
            failureLine("refused", "0002:0901",
                        "Nothing was cleaned: no backup can be kept in quimbrel.dat~ (File access "
                        "denied); --no-backup cleans without one."));
  EXPECT_TRUE(sameFileBytes(after("1"), readDataFile()));
  clean = runCommandLine({"--no-backup", "--clean", "2"}, options);
  EXPECT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_EQ(clean.standardOutput, "quimbrel.dat: High Score list of Subtracting is clean now.\n");
  EXPECT_TRUE(sameFileBytes(after("12"), readDataFile()));
  fs::permissions(directory_, fs::perms(0755));
  EXPECT_FALSE(fs::exists(backupFile()));
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

struct Refusal {
  const char* name;
  const char* setup;  // a shell command run in the test's directory
  std::string error;

  friend void PrintTo(const Refusal& param, std::ostream* out) { *out << param.name; }
};

class UndoRefusalTest : public BackupTest, public ::testing::WithParamInterface<Refusal> {};

// Nothing is changed, not the data file, not the backup, not what a link
// names.
TEST_P(UndoRefusalTest, SaysWhyAndChangesNothing) {
  ASSERT_EQ(std::system(("cd '" + directory_.string() + "' && " + GetParam().setup).c_str()), 0);
  const std::string elsewhere = fileBytes(directory_ / "elsewhere");
  // Only a regular file is read: a FIFO would wait for a writer.
  const auto backupNow = [&] {
    return fs::is_regular_file(fs::symlink_status(backupFile())) ? readBackupFile()
                                                                 : "(not a file)";
  };
  const std::string backup = backupNow();

  const PlainRun undo = runCommandLine({"--undo"});
  EXPECT_EQ(undo.status, exitedWith(1));
  EXPECT_EQ(undo.standardOutput, "");
  EXPECT_EQ(undo.standardError, GetParam().error);
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
  EXPECT_EQ(backupNow(), backup);
  EXPECT_EQ(fileBytes(directory_ / "elsewhere"), elsewhere);
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Backups, UndoRefusalTest,
    ::testing::Values(
        Refusal{"None", "true",
                failureLine("refused", "0002:0801",
                            "Nothing to undo: there is no backup quimbrel.dat~.")},
        Refusal{"OneByteShort", "head -c 2230 quimbrel.dat > quimbrel.dat~",
                failureLine("refused", "0002:0802",
                            "Cannot undo: the backup quimbrel.dat~ is 2230 bytes long, less than a "
                            "record; nothing was changed.")},
        Refusal{"LinkToElsewhere",
                "head -c 2231 /dev/urandom > elsewhere && ln -s elsewhere quimbrel.dat~",
                failureLine("refused", "0002:0802",
                            "Cannot undo: the backup quimbrel.dat~ is a symbolic link, not a "
                            "file; nothing was changed.")},
        Refusal{"Directory", "mkdir quimbrel.dat~",
                failureLine("refused", "0002:0802",
                            "Cannot undo: the backup quimbrel.dat~ is a directory, not a file; "
                            "nothing was changed.")},
        Refusal{"Fifo", "mkfifo quimbrel.dat~",
                failureLine("refused", "0002:0802",
                            "Cannot undo: the backup quimbrel.dat~ is a FIFO, a device or a "
                            "socket, not a file; nothing was changed.")}),
    caseName);

// Someone left a link under the backup's name, to a file of theirs or to a
// name that does not exist yet: nothing is written where it points, and
// --clean cleans nothing until the name is freed or --no-backup is given.
TEST_F(BackupTest, ALinkUnderTheBackupsNameIsNeverWrittenThrough) {
  const fs::path victim = directory_ / "victim";
  std::ofstream(victim, std::ios::binary) << randomBytes(3000, 8);
  const std::string victimBytes = fileBytes(victim);
  for (const fs::path& target : {victim, directory_ / "planted"}) {
    SCOPED_TRACE(target.string());
    fs::remove(backupFile());
    fs::create_symlink(target, backupFile());

    const PlainRun clean = runCommandLine({"--clean", "all"});
    EXPECT_EQ(clean.status, exitedWith(1));
    EXPECT_EQ(clean.standardError,
              failureLine("refused", "0002:0901",
                          "Nothing was cleaned: no backup can be kept in quimbrel.dat~ "
                          "(quimbrel.dat~ is a symbolic link, not a file); --no-backup cleans "
                          "without one."));
    EXPECT_TRUE(fs::is_symlink(backupFile()));
    EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
    EXPECT_EQ(fileBytes(victim), victimBytes);
    EXPECT_FALSE(fs::exists(directory_ / "planted"));
  }
}

// In a directory that players share through its group, setgid and sticky
// so that no one removes another's files, another player puts a backup of
// their choosing, or something else, under the backup's name: --undo and
// --show --backup refuse it, --clean cleans nothing, and it stays theirs.
TEST_F(BackupTest, WhatAnotherPlayerPutsUnderABackupsNameIsRefused) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can act as another user";
  SessionOptions options = session();
  runUnprivileged(options);
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_EQ(::chown(directory_.c_str(), 0, kNogroup), 0);
  ASSERT_EQ(::chmod(directory_.c_str(), 03777), 0);
  struct Plant {
    const char* what;
    const char* command;
    const char* problem;
  };
  const Plant plants[] = {
      {"a file", "head -c 2231 /dev/urandom > quimbrel.dat~", "a file of another user's"},
      {"a FIFO", "mkfifo quimbrel.dat~", "a FIFO, a device or a socket, not a file"},
      {"a directory", "mkdir quimbrel.dat~", "a directory, not a file"},
      {"a link", "ln -s quimbrel.dat quimbrel.dat~", "a symbolic link, not a file"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.what);
    ASSERT_EQ(std::system(("rm -rf '" + backupFile().string() + "'").c_str()), 0);
    const std::string command = "cd '" + directory_.string() +
                                "' && setpriv --reuid=65533 --regid=65534 --clear-groups -- "
                                "sh -c '" +
                                plant.command + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string problem = std::string("quimbrel.dat~ is ") + plant.problem;

    PlainRun run = runCommandLine({"--undo"}, options);
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(run.standardError,
              failureLine("refused", "0002:0802",
                          "Cannot undo: the backup " + problem + "; nothing was changed."));
    run = runCommandLine({"--show", "--backup"}, options);
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError,
              failureLine("refused", "0002:0701", "No backup to show: " + problem + ".",
                          "quimbrel.dat~"));
    run = runCommandLine({"--clean", "1"}, options);
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(run.standardError,
              failureLine("refused", "0002:0901",
                          "Nothing was cleaned: no backup can be kept in quimbrel.dat~ (" +
                              problem + "); --no-backup cleans without one."));
    EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
    struct stat planted {};
    ASSERT_EQ(::lstat(backupFile().c_str(), &planted), 0);
    EXPECT_EQ(planted.st_uid, 65533u) << "the other player's is not theirs any more";
  }
  EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
}

// The backup holds the same scores as the data file, so it is protected as
// the data file is: its mode, group and access control list.
TEST_F(BackupTest, TheBackupCarriesTheDataFilesProtection) {
  if (outputOf("command -v setfacl getfacl").empty()) GTEST_SKIP() << "no setfacl or getfacl";
  if (runningAsRoot()) {
    ASSERT_EQ(::chown(dataFile_.c_str(), 0, kNogroup), 0);
  }
  ASSERT_EQ(::chmod(dataFile_.c_str(), 0640), 0);
  if (std::system(("setfacl -m u:65534:r,m::r " + dataFile_.string()).c_str()) != 0) {
    GTEST_SKIP() << "this file system takes no access control list";
  }
  const std::string acl = outputOf("getfacl --omit-header --numeric " + dataFile_.string());
  ASSERT_FALSE(acl.empty());
  struct stat data {};
  ASSERT_EQ(::stat(dataFile_.c_str(), &data), 0);

  const PlainRun clean = runCommandLine({"--clean", "1"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  struct stat backup {};
  ASSERT_EQ(::lstat(backupFile().c_str(), &backup), 0);
  EXPECT_EQ(backup.st_mode, data.st_mode);
  EXPECT_EQ(backup.st_gid, data.st_gid);
  EXPECT_EQ(outputOf("getfacl --omit-header --numeric " + backupFile().string()), acl);
}

// --show ends with the backup and its time; --show --backup lists it, as
// text and as JSON.
TEST_F(BackupTest, ShowTellsOfTheBackupAndListsIt) {
  SessionOptions options = session();
  options.extraEnvironment = {{"TZ", "UTC"}};
  PlainRun show = runCommandLine({"--show"}, options);
  const std::string before = show.standardOutput;
  EXPECT_TRUE(before.ends_with("\n\nBackup: none (quimbrel.dat~ does not exist)\n")) << before;
  show = runCommandLine({"--show", "--format=json"}, options);
  ASSERT_EQ(show.status, exitedWith(0));
  const fs::path json = directory_ / "listing.json";
  std::ofstream(json) << show.standardOutput;
  EXPECT_EQ(outputOf("jq -c .backup " + json.string()), "null\n");

  show = runCommandLine({"--show", "--backup"}, options);
  EXPECT_EQ(show.status, exitedWith(1));
  EXPECT_EQ(show.standardOutput, "");
  EXPECT_EQ(show.standardError,
            failureLine("refused", "0002:0701", "No backup to show: quimbrel.dat~ does not exist.",
                        "quimbrel.dat~"));

  ASSERT_EQ(runCommandLine({"--clean", "all"}).status, exitedWith(0));
  struct stat backup {};
  ASSERT_EQ(::stat(backupFile().c_str(), &backup), 0);
  std::tm utc{};
  ::gmtime_r(&backup.st_mtim.tv_sec, &utc);
  std::array<char, 32> time;
  std::strftime(time.data(), time.size(), "%Y-%m-%d %H:%M:%S", &utc);

  show = runCommandLine({"--show"}, options);
  EXPECT_TRUE(show.standardOutput.ends_with("\n\nBackup: quimbrel.dat~ of " +
                                            std::string(time.data()) +
                                            " +0000 (quimbrel-clean --undo brings it back)\n"))
      << show.standardOutput;
  show = runCommandLine({"--show", "--format=json"}, options);
  std::ofstream(json, std::ios::trunc) << show.standardOutput;
  std::string rfc3339 = time.data();
  rfc3339[10] = 'T';
  EXPECT_EQ(outputOf("jq -c .backup " + json.string()),
            "{\"file\":\"quimbrel.dat~\",\"time\":\"" + rfc3339 + "+00:00\"}\n");

  show = runCommandLine({"--show", "--backup"}, options);
  EXPECT_EQ(show.status, exitedWith(0)) << show.standardError;
  EXPECT_EQ(show.standardOutput, listsOf(before)) << "not the lists as they were";
  show = runCommandLine({"--show", "--backup", "--format=json"}, options);
  EXPECT_EQ(show.status, exitedWith(0)) << show.standardError;
  std::ofstream(json, std::ios::trunc) << show.standardOutput;
  EXPECT_EQ(
      outputOf("jq -c '[.file, .lists[0].entries[0].name, has(\"backup\")]' " + json.string()),
      "[\"quimbrel.dat~\",\"Annabel Rosewood\",false]\n");
}

}  // namespace
}  // namespace quimbrel_e2e
