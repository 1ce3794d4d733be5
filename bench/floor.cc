// The floor for the benchmark: only what no cleaner can avoid, on the same
// runtime stack as quimbrel-clean (C++ with the shared runtime, linked with
// the same libraries), so that only the program's own work differs.
//
//   bench_floor [-C DIR]              the menu in the terminal
//   bench_floor [-C DIR] --clean 1    one first save with its backup, no terminal
//   bench_floor --clean=1 DIR...      the same in each DIR in turn, in one process
//   bench_floor [-C DIR] --undo       the data file and its backup swapped
//
// The menu reads the 2231 bytes of "quimbrel.dat", brings the terminal into
// full-screen mode through ncurses the way quimbrel-clean does (newterm on
// standard output and input, raw, no echo, the alternate screen that newterm
// enters), draws the ten menu lines, and waits with the caret at column 8,
// row 20. Each of the keys 1 to 5 draws the lines any cleaner must show
// before its save (the list's clean line and its confirmation line; for 5,
// all four of each) in one refresh, then saves the bytes as read; 9 or Esc
// gives the terminal back and ends.
//
// The first save of a run keeps the loaded file as the backup: the bytes go
// to a new file with the old one's permissions, access control list and
// extended attributes (libacl and libattr, as the program), which is
// flushed; the older
// backups move one step down the history; the loaded file gets the backup's
// name as a second link, the new file and the data file exchange their
// names, the new file's name (now the old file's) goes, and the directory
// is flushed once. Later saves rename the new file over the data file and
// flush the directory; the file they replace is closed, and so freed, only
// after that. --undo exchanges the two names and flushes the directory.
//
// Not the program: nothing here checks more than a benchmark needs, the
// group and the inode flags are left as a new file gets them.
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "test_support/fixed_texts.h"

namespace {

constexpr int kRecordSize = 2231;
constexpr const char* kDataFile = "quimbrel.dat";
constexpr const char* kNewFile = "quimbrel.dat.new";
constexpr int kBackups = 10;

unsigned char gRecord[kRecordSize];
int gLoaded = -1;  // the data file as read, until the first save
bool gInTerminal = false;

[[noreturn]] void die(const char* what) {
  const int error = errno;
  if (gInTerminal) endwin();
  errno = error;
  std::perror(what);
  std::exit(1);
}

int openDataFile() {
  const int fd = ::open(kDataFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("open quimbrel.dat");
  return fd;
}

void load() {
  gLoaded = openDataFile();
  int done = 0;
  while (done < kRecordSize) {
    const ssize_t n = ::read(gLoaded, gRecord + done, static_cast<size_t>(kRecordSize - done));
    if (n <= 0) die("read quimbrel.dat");
    done += static_cast<int>(n);
  }
}

// "quimbrel.dat~" for the newest, "quimbrel.dat.~N~" for the older ones.
std::string backupName(int n) {
  return n == 1 ? std::string(kDataFile) + "~"
                : std::string(kDataFile) + ".~" + std::to_string(n) + "~";
}

bool exists(const std::string& name) {
  struct stat status;
  if (::lstat(name.c_str(), &status) == 0) return true;
  if (errno != ENOENT) die("lstat backup");
  return false;
}

// Makes room for a new newest backup: each backup down to the first gap in
// the history moves one step down, the oldest of a full history goes. In a
// directory without a backup this is one look.
void moveBackupsDown() {
  int gap = 1;
  while (gap <= kBackups && exists(backupName(gap))) ++gap;
  if (gap > kBackups) {
    if (::unlink(backupName(kBackups).c_str()) != 0) die("unlink oldest backup");
    gap = kBackups;
  }
  for (int n = gap - 1; n >= 1; --n) {
    if (::rename(backupName(n).c_str(), backupName(n + 1).c_str()) != 0) die("rename backup");
  }
}

void flushDirectory() {
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) die("open .");
  if (::fsync(directory) != 0) die("fsync .");
  ::close(directory);
}

// The record in a new file of the permissions, access control list and
// extended attributes of `old`, on the disk.
void writeNewFile(int old) {
  const int fd = ::open(kNewFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) die("create quimbrel.dat.new");
  if (::perm_copy_fd("", old, "", fd, nullptr) != 0) die("permissions of quimbrel.dat.new");
  if (::attr_copy_fd("", old, "", fd, nullptr, nullptr) != 0) die("attributes of quimbrel.dat.new");
  if (::write(fd, gRecord, kRecordSize) != kRecordSize) die("write quimbrel.dat.new");
  if (::fsync(fd) != 0) die("fsync quimbrel.dat.new");
  if (::close(fd) != 0) die("close quimbrel.dat.new");
}

void saveWithBackup() {
  writeNewFile(gLoaded);
  ::close(gLoaded);
  moveBackupsDown();
  if (::link(kDataFile, backupName(1).c_str()) != 0) die("link backup");
  if (::renameat2(AT_FDCWD, kNewFile, AT_FDCWD, kDataFile, RENAME_EXCHANGE) != 0) {
    die("exchange");
  }
  if (::unlink(kNewFile) != 0) die("unlink quimbrel.dat.new");
  flushDirectory();
}

void save() {
  // Held until the directory is flushed: the replaced file is freed at its
  // last close, which is no part of the save, as in the program.
  const int replaced = openDataFile();
  writeNewFile(replaced);
  if (::rename(kNewFile, kDataFile) != 0) die("rename");
  flushDirectory();
  ::close(replaced);
}

void undo() {
  if (::renameat2(AT_FDCWD, kDataFile, AT_FDCWD, backupName(1).c_str(), RENAME_EXCHANGE) != 0) {
    die("exchange");
  }
  flushDirectory();
}

// The command's lines, as the program writes them before its save.
void drawCommandLines(int key) {
  const auto place = [](int row, std::string_view text) {
    mvaddnstr(row - 1, 7, text.data(), static_cast<int>(text.size()));
  };
  const int first = key == '5' ? 1 : key - '0';
  const int last = key == '5' ? 4 : first;
  for (int list = first; list <= last; ++list) {
    place(8 + list, quimbrel_testing::kCleanTexts[list - 1]);
    place(15 + list, key == '5' ? quimbrel_testing::kAllListsConfirmTexts[list - 1]
                                : quimbrel_testing::kConfirmTexts[list - 1]);
  }
  move(19, 7);
  refresh();
}

int runMenu() {
  load();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) die("newterm");
  gInTerminal = true;
  set_term(screen);
  raw();
  noecho();
  for (const quimbrel_testing::PlacedText& line : quimbrel_testing::kMenuTexts) {
    mvaddnstr(line.row - 1, line.column - 1, line.text.data(), static_cast<int>(line.text.size()));
  }
  move(19, 7);
  refresh();
  bool saved = false;
  for (;;) {
    const int key = getch();
    if (key == '9' || key == 27 || key == ERR) break;
    if (key >= '1' && key <= '5') {
      drawCommandLines(key);
      saved ? save() : saveWithBackup();
      saved = true;
    }
  }
  endwin();
  return 0;
}

[[noreturn]] void usage() {
  std::fputs("usage: bench_floor [-C DIR] [--clean 1 | --undo] | --clean=1 DIR...\n", stderr);
  std::exit(2);
}

// One first save with its backup in each of `directories`, each entered
// from where the process started, as one run over many directories makes
// them: two flushes each.
int cleanEach(char** directories, int count) {
  const int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) die("open .");
  for (int i = 0; i < count; ++i) {
    if (::chdir(directories[i]) != 0) die("chdir");
    load();
    saveWithBackup();
    if (::fchdir(start) != 0) die("fchdir");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  if (at + 1 < argc && std::string_view(argv[at]) == "-C") {
    if (::chdir(argv[at + 1]) != 0) die("chdir");
    at += 2;
  }
  const std::string_view command = at < argc ? argv[at] : "";
  if (command.empty()) return runMenu();
  if (at == 1 && command == "--clean=1" && argc > 2) return cleanEach(argv + 2, argc - 2);
  if (command == "--clean" && at + 2 == argc && std::string_view(argv[at + 1]) == "1") {
    load();
    saveWithBackup();
    return 0;
  }
  if (command == "--undo" && at + 1 == argc) {
    undo();
    return 0;
  }
  usage();
}
