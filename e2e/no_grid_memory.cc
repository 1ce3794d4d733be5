// Preloaded into quimbrel-clean (LD_PRELOAD) by the out-of-memory test: the
// console's first allocation, the curses pad that holds the grid's cells,
// fails as it does when memory has run out.
extern "C" void* newpad(int, int) {
  return nullptr;
}
