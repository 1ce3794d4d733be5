// Preloaded into quimbrel-clean (LD_PRELOAD) by the tests of a signal that
// comes while a save runs: the first fsync, which every save makes before
// its new record is in place, first sends the process the signal whose
// number SIGNAL_AT_FSYNC holds, then flushes as it would.
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {

int fsync(int fd) {
  static bool sent = false;
  if (const char* number = ::getenv("SIGNAL_AT_FSYNC"); number != nullptr && !sent) {
    sent = true;
    ::kill(::getpid(), ::atoi(number));
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

}  // extern "C"
