/*
 * Runs the program as a forked child on a pseudo-terminal and feeds what it prints to a screen
 * model. The expect and wait calls share readUntil(), which drains the descriptors, tests the
 * caller's condition, looks whether the child has ended and sleeps in pumpOnce() until something
 * happens or time is up. ended_ is set once, when the child is reaped; from then on pid_ must not
 * be signalled, since the kernel may give that number to another process.
 */
#include "terminal_harness/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "terminal_harness/child_process.h"
#include "terminal_harness/owned_descriptor.h"
#include "terminal_harness/screen_notation.h"

namespace terminal_harness {

using detail::makeNonBlocking;

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::Exited:
      return out << "exit code " << status.value;
    case ExitStatus::Kind::Signaled:
      return out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
    case ExitStatus::Kind::StillRunning:
      break;
  }
  // GoogleTest prints the operands of a failed comparison through this operator, which is how the
  // screen saved by waitExit() gets into the test's report.
  out << "still running";
  if (!status.whenGivenUp.empty()) out << "; " << status.whenGivenUp;
  return out;
}

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("terminal_harness: " + what + ": " + std::strerror(errno));
}

}  // namespace

// Members are initialized in the order the class declares them: options_, then pty_, which takes
// its size from there, then modesAtStart_. The modes are read before the fork, so the program
// cannot have changed them yet.
TerminalSession::TerminalSession(SessionOptions options)
    : options_(std::move(options)),
      pty_(options_.rows, options_.columns),
      modesAtStart_(pty_.modes()) {
  detail::OwnedDescriptor errorRead;
  detail::OwnedDescriptor errorWrite;
  if (options_.captureStandardError) {
    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) fail("pipe2");
    errorRead = detail::OwnedDescriptor(errorPipe[0]);
    errorWrite = detail::OwnedDescriptor(errorPipe[1]);
  }

  // This and the screen model are made before the fork. If either throws, there is no child yet;
  // the destructor, which would kill one, does not run for an object whose constructor threw.
  const detail::ChildSetup child(options_);
  vt_ = std::make_unique<detail::VtScreen>(options_.rows, options_.columns);

  startedAt_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  // In the child, setsid() has to come first, because only a session leader can take a controlling
  // terminal with TIOCSCTTY. The copies dup2 makes are not close-on-exec, so descriptors 0 to 2
  // reach the program while the originals close at the exec.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(pty_.slave(), TIOCSCTTY, 0);
    ::dup2(pty_.slave(), STDIN_FILENO);
    ::dup2(pty_.slave(), STDOUT_FILENO);
    ::dup2(options_.captureStandardError ? errorWrite.get() : pty_.slave(), STDERR_FILENO);
    child.exec();
  }

  if (options_.captureStandardError) {
    // As long as this process held a write end, the pipe would never report its end, and
    // waitExit() would wait on it until the deadline.
    errorWrite.reset();
    stderrPipe_ = std::move(errorRead);
    makeNonBlocking(stderrPipe_.get());
  }
  pidfd_ = detail::OwnedDescriptor(detail::openProcessDescriptor(pid_));
}

TerminalSession::~TerminalSession() {
  // The test for a positive pid_ matters, since kill() with -1 would signal every process this one
  // may signal. An ended program has been reaped already.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the killed child so that no zombie stays behind; a wait interrupted by a signal is
    // taken up again.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void TerminalSession::type(std::string_view bytes) {
  const auto deadline = Clock::now() + options_.timeout;
  while (!bytes.empty()) {
    // The master is non-blocking, so a write may take only part of the bytes, and the loop goes on
    // with the rest. The deadline covers the whole call but is looked at only after a write that
    // took nothing.
    const ssize_t n = ::write(pty_.master(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail("write to the terminal");
    // The program does not read; keep its output moving meanwhile.
    readAvailable();
    if (Clock::now() > deadline) {
      throw std::runtime_error("terminal_harness: the program took no more input within " +
                               std::to_string(options_.timeout.count()) + " ms; " +
                               std::to_string(bytes.size()) + " bytes were not sent");
    }
    // Waits 10 ms at most, so that the program's output is drained again even if the terminal does
    // not become writable. A program blocked on its own output would otherwise never get round to
    // reading.
    pollfd writable = {pty_.master(), POLLOUT, 0};
    ::poll(&writable, 1, 10);
  }
}

void TerminalSession::typeWhileStopped(std::string_view bytes) {
  reapIfEnded();
  if (ended_) {
    type(bytes);
    return;
  }
  ::kill(pid_, SIGSTOP);
  int status = 0;
  rusage usage = {};
  // WUNTRACED makes wait4 report the stop as well as an end. Typing before the stop is confirmed
  // would let a program that still runs read the first bytes on their own.
  while (::wait4(pid_, &status, WUNTRACED, &usage) < 0 && errno == EINTR) {
  }
  // The program ended before the stop took hold, and this wait4 has reaped it. Its status and
  // usage have to be kept here, because no later wait can get them again.
  if (!WIFSTOPPED(status)) {
    ended_ = detail::statusFromWait(status);
    usage_ = usage;
    type(bytes);
    return;
  }

  // Counted while the program is stopped and cannot take bytes away: with 3 bytes already waiting
  // and 2 to type, the queue must reach 5.
  const int wanted = pty_.queuedInput() + static_cast<int>(bytes.size());
  // type() throws at its timeout. The program would then stay stopped, so it is continued before
  // the exception goes on.
  try {
    type(bytes);
  } catch (...) {
    ::kill(pid_, SIGCONT);
    throw;
  }
  // The kernel moves typed bytes into the input queue in the background;
  // that takes microseconds.
  const auto deadline = Clock::now() + options_.timeout;
  for (int waiting = pty_.queuedInput(); waiting < wanted; waiting = pty_.queuedInput()) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGCONT);
      throw std::runtime_error("terminal_harness: only " + std::to_string(waiting) + " of " +
                               std::to_string(wanted) +
                               " typed bytes reached the input queue (is the terminal in raw "
                               "mode?)");
    }
    ::sched_yield();
  }
  ::kill(pid_, SIGCONT);
}

void TerminalSession::resize(int columns, int rows) {
  readAvailable();  // what was written for the old size is shown at the old size
  options_.columns = columns;
  options_.rows = rows;
  // Columns come first in this method's parameters, but rows come first in both calls here.
  pty_.resize(rows, columns);
  vt_->resize(rows, columns);
  reapIfEnded();
  // The kernel signals the foreground process group only when the size really changes; this one
  // reaches the program's process even if the new size equals the old.
  if (!ended_) ::kill(pid_, SIGWINCH);
}

void TerminalSession::signal(int signal) {
  // Finds out first whether the program has ended. Should it end right after this check, it still
  // holds its pid until it is reaped, so the signal cannot hit another process.
  reapIfEnded();
  if (!ended_) ::kill(pid_, signal);
}

void TerminalSession::setLimit(int resource, rlim_t value) {
  reapIfEnded();
  if (ended_ || detail::setResourceLimit(pid_, resource, value) != 0) {
    // errno belongs to the failed call, and for an ended program no call was made, so the message
    // gives that reason instead.
    throw std::runtime_error(
        "terminal_harness: cannot set limit " + std::to_string(resource) +
        " of the program: " + (ended_ ? std::string("it has ended") : std::strerror(errno)));
  }
}

template <typename Done>
bool TerminalSession::readUntil(Done done) {
  const auto deadline = Clock::now() + options_.timeout;
  for (;;) {
    readAvailable();
    if (done()) return true;
    // Reaping comes after the test of the condition, and an end leads to one more read and test:
    // the program may have written its last output between the first read and its end.
    reapIfEnded();
    if (ended_) {
      readAvailable();  // all it wrote is in the terminal by now
      return done();
    }
    // Time is up. One last read and test lets output count that arrived at the final moment.
    if (!pumpOnce(deadline)) {
      readAvailable();
      return done();
    }
  }
}

Verdict TerminalSession::expectScreen(std::string_view block) {
  const detail::ScreenImage want = detail::parseScreen(block);
  // The attributes are read only once the text is right.
  if (readUntil([&] { return screen() == want.text && attributes() == want.attributes; })) {
    return Verdict::held();
  }

  // The rows are views: both texts must outlive them.
  const std::string wanted = detail::notationOf(want, false);
  // Both sides are written without collapsing runs, so that row i of each is row i of the terminal
  // and they can be compared one by one.
  const std::vector<std::string_view> wantRows = detail::splitLines(wanted);
  const std::string actual = detail::notationOf({screen(), attributes()}, false);
  const std::vector<std::string_view> actualRows = detail::splitLines(actual);
  std::ostringstream message;
  if (ended_) {
    message << "The program ended (" << *ended_ << ") without showing the expected screen.\n";
  } else {
    message << "The screen did not become the expected one within " << options_.timeout.count()
            << " ms.\n";
  }
  message << "Expected:\n";
  for (std::string_view row : wantRows) message << "  " << row << "\n";
  message << "Actual (> marks the rows that differ):\n";
  for (std::size_t i = 0; i < actualRows.size(); ++i) {
    // Rows of the terminal beyond the end of the expected block are marked as differing too.
    const bool same = i < wantRows.size() && wantRows[i] == actualRows[i];
    message << (same ? "  " : "> ") << actualRows[i] << "\n";
  }
  if (wantRows.size() > actualRows.size()) {
    message << "> (expected " << wantRows.size() << " rows, the terminal has " << actualRows.size()
            << ")\n";
  }
  message << describeState();
  return Verdict::failed(message.str());
}

Verdict TerminalSession::expectTitle(std::string_view title) {
  if (readUntil([&] { return vt_->title() == title; })) return Verdict::held();
  std::ostringstream message;
  message << "The title did not become \"" << title << "\""
          << (ended_ ? " before the program ended" : " within the timeout") << "; it is \""
          << vt_->title() << "\". The screen:\n"
          << screen() << "\n"
          << describeState();
  return Verdict::failed(message.str());
}

int TerminalSession::cursorShowings() const {
  return vt_->cursorShowings();
}

Verdict TerminalSession::waitForCursorShowings(int count) {
  // At least, not exactly: one read can bring several showings, taking the count from 2 to 4
  // without a test at 3.
  if (readUntil([&] { return vt_->cursorShowings() >= count; })) return Verdict::held();
  std::ostringstream message;
  message << "The cursor was shown " << vt_->cursorShowings() << " times, not " << count
          << ". The screen:\n"
          << screen() << "\n"
          << describeState();
  return Verdict::failed(message.str());
}

Verdict TerminalSession::waitUntil(const std::function<bool(const TerminalSession&)>& done,
                                   std::string_view what) {
  // The condition is tested after each round of reading, so it may run many times. It gets the
  // session as const and can look at it, but not type or wait.
  if (readUntil([&] { return done(*this); })) return Verdict::held();
  std::ostringstream message;
  message << "Waited in vain for " << what << ". The screen:\n"
          << screen() << "\n"
          << describeState();
  return Verdict::failed(message.str());
}

ExitStatus TerminalSession::waitExit() {
  // Taken just before readUntil() sets its own deadline, so waiting for the end and draining the
  // error pipe share about one timeout.
  const auto deadline = Clock::now() + options_.timeout;
  if (!readUntil([&] { return ended_.has_value(); })) {
    std::ostringstream message;
    message << "the program did not end within " << options_.timeout.count() << " ms. Its screen:\n"
            << screen() << "\n"
            << describeState();
    ExitStatus status;
    status.whenGivenUp = message.str();
    return status;
  }
  // The program has closed its end of the error pipe; read up to the end.
  while (stderrPipe_.valid() && Clock::now() < deadline) {
    // A process the program started may have inherited the pipe and hold it open after the program
    // is gone. Polling for 100 ms at a time lets the loop notice the deadline in that case.
    pollfd readable = {stderrPipe_.get(), POLLIN, 0};
    ::poll(&readable, 1, 100);
    readAvailable();
  }
  return *ended_;
}

// Sleeps until there is output, the program ends or time runs out. True means that the caller
// should look again, false that the deadline has passed.
bool TerminalSession::pumpOnce(Clock::time_point deadline) {
  std::vector<pollfd> fds = {{pty_.master(), POLLIN, 0}};
  if (stderrPipe_.valid()) fds.push_back({stderrPipe_.get(), POLLIN, 0});
  if (pidfd_.valid()) fds.push_back({pidfd_.get(), POLLIN, 0});
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Anything under a millisecond rounds down to 0 and counts as over. A negative timeout must not
  // reach poll(), which would take it as no limit at all.
  if (left <= 0) return false;
  // Without a process descriptor the end of the program is noticed by
  // looking now and then.
  const int timeout = static_cast<int>(pidfd_.valid() ? left : std::min<long>(left, 20));
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready < 0 && errno != EINTR) fail("poll");
  // An interrupted poll gives -1 and counts as a reason to look again. A result of 0 means the
  // whole time has passed if there is a process descriptor, but otherwise only that a slice of up
  // to 20 ms is over.
  return ready != 0 || !pidfd_.valid();
}

void TerminalSession::readAvailable() {
  char buffer[4096];
  for (;;) {
    // Relies on the master being non-blocking to end the loop. As the session holds the slave open
    // itself, a program that has ended does not turn this read into a hangup error.
    const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more for now
    // The raw bytes are kept beside the screen model. A read can cut an escape sequence or a
    // character in two, so the model gets pieces, not whole sequences.
    output_.append(buffer, static_cast<std::size_t>(n));
    vt_->write({buffer, static_cast<std::size_t>(n)});
  }
  while (stderrPipe_.valid()) {
    const ssize_t n = ::read(stderrPipe_.get(), buffer, sizeof buffer);
    if (n > 0) {
      stderr_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      // A read of 0 means that all write ends are closed. The reset ends this loop and tells
      // waitExit() that standard error is complete.
      stderrPipe_.reset();
    } else {
      break;
    }
  }
}

void TerminalSession::reapIfEnded() {
  if (ended_ || pid_ <= 0) return;
  int status = 0;
  rusage usage = {};
  // With WNOHANG the result is 0 while the program runs. Status and usage come from the same call,
  // since a child can be reaped only once.
  if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    ended_ = detail::statusFromWait(status);
    usage_ = usage;
  }
}

std::string TerminalSession::screen() const {
  return vt_->text();
}
std::string TerminalSession::attributes() const {
  return vt_->attributes();
}
CursorState TerminalSession::cursor() const {
  return vt_->cursor();
}
const std::string& TerminalSession::title() const {
  return vt_->title();
}
bool TerminalSession::altScreenActive() const {
  return vt_->altScreenActive();
}
bool TerminalSession::altScreenEverEntered() const {
  return vt_->altScreenEverEntered();
}

void TerminalSession::setModes(const termios& modes) {
  pty_.setModes(modes);
}

termios TerminalSession::modesNow() const {
  return pty_.modes();
}

std::string TerminalSession::describeState() const {
  std::ostringstream out;
  out << "cursor: " << cursor()
      << "; alternate screen: " << (altScreenActive() ? "active" : "not active") << "; program: ";
  // Reports what the session has seen so far: "running" means that no end has been noticed yet, as
  // nothing is reaped here.
  if (ended_) {
    out << "ended, " << *ended_;
  } else {
    out << "running";
  }
  out << "\n";
  if (!stderr_.empty()) out << "standard error so far:\n" << stderr_;
  return out.str();
}

}  // namespace terminal_harness
