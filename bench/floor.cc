// The floor for the benchmark: only what no cleaner can avoid. It reads the
// 2231 bytes of "quimbrel.dat", brings the terminal into full-screen mode
// through ncurses the way quimbrel-clean does (newterm on standard output
// and input, raw, no echo, the alternate screen that newterm enters),
// draws the ten menu lines, and waits with the caret at column 8, row 20.
// Each of the keys 1 to 5 saves the 2231 bytes durably: written to a
// temporary file, flushed, renamed over the data file, and the directory
// flushed. 9 or Esc gives the terminal back and ends.
//
// Not the program: nothing here checks more than a benchmark needs.
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "test_support/fixed_texts.h"

namespace {

constexpr int kRecordSize = 2231;
unsigned char gRecord[kRecordSize];

[[noreturn]] void die(const char* what) {
  endwin();
  std::perror(what);
  std::exit(1);
}

void load() {
  const int fd = ::open("quimbrel.dat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("open quimbrel.dat");
  int done = 0;
  while (done < kRecordSize) {
    const ssize_t n = ::read(fd, gRecord + done, static_cast<size_t>(kRecordSize - done));
    if (n <= 0) die("read quimbrel.dat");
    done += static_cast<int>(n);
  }
  ::close(fd);
}

void save() {
  const int fd = ::open("quimbrel.dat.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) die("create quimbrel.dat.new");
  if (::write(fd, gRecord, kRecordSize) != kRecordSize) die("write quimbrel.dat.new");
  if (::fsync(fd) != 0) die("fsync quimbrel.dat.new");
  if (::close(fd) != 0) die("close quimbrel.dat.new");
  if (::rename("quimbrel.dat.new", "quimbrel.dat") != 0) die("rename");
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) die("open .");
  if (::fsync(directory) != 0) die("fsync .");
  ::close(directory);
}

}  // namespace

int main() {
  load();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) die("newterm");
  set_term(screen);
  raw();
  noecho();
  for (const quimbrel_testing::PlacedText& line : quimbrel_testing::kMenuTexts) {
    mvaddnstr(line.row - 1, line.column - 1, line.text.data(), static_cast<int>(line.text.size()));
  }
  move(19, 7);
  refresh();
  for (;;) {
    const int key = getch();
    if (key == '9' || key == 27 || key == ERR) break;
    if (key >= '1' && key <= '5') save();
  }
  endwin();
  return 0;
}
