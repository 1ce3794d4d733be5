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

namespace {

constexpr int kRecordSize = 2231;
unsigned char gRecord[kRecordSize];

struct Line {
  int column;
  int row;
  const char* text;
};

constexpr Line kMenu[] = {
    {1, 2, "  With this program you can \"clean\" the High Score Lists Quimbrel 3.1"},
    {1, 3, "  -------------------------------------------------------------------"},
    {8, 5, "  Choose the list you want to clean.."},
    {8, 6, "  Elige la lista que quieres limpiar.."},
    {8, 9, "  1  =  Adding + Sumar + Optellen"},
    {8, 10, "  2  =  Subtracting - Restar - Aftrekken"},
    {8, 11, "  3  =  Multiplying x Multiplicar x Vermenig."},
    {8, 12, "  4  =  Dividing : Dividir : Delen"},
    {8, 13, "  5  =  All Lists Todo Alles "},
    {8, 14, "  9  =  Exit"},
};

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
  for (const Line& line : kMenu) mvaddstr(line.row - 1, line.column - 1, line.text);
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
