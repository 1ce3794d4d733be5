// Runs a program in a pseudo-terminal and looks at it the way a user would:
// everything it prints goes through a libvterm terminal of the same size,
// and tests compare that terminal's screen with a block of text.
//
//   TerminalSession term({.program = path, .workingDirectory = dir});
//   ASSERT_TRUE(term.expectScreen(R"(
//   Hello   |
//   ^       |
//   )"));
//   term.type("q");
//   EXPECT_EQ(term.waitExit(), exitedWith(0));
//
// Screen blocks. A block has one line per terminal row, top row first. Each
// line is the row's text, one character per column, followed by '|', so that
// trailing blanks show. A blank or never-written cell is a blank. When the
// cursor is visible, its cell shows '^' in place of whatever the cell holds;
// when it is hidden, no cell shows '^'. A character that is not ASCII shows
// in UTF-8; the DEC line-drawing characters of a curses box show as the
// Unicode box characters (─ │ ┌ ┐ └ ┘). Bold and reverse-video cells are
// marked: {b:text} is bold, {r:text} reverse, {R:text} both, and every cell
// outside a mark must be plain ("{{" stands for a '{' on the screen). A
// line that ends in "|*N" in place of '|' stands for N identical rows, so
// that a run of blank rows takes one line:
//                                                                   |*12
// One newline at the very start of the block and one at its very end are
// ignored, so a raw string literal can start and end on lines of their
// own. Nothing else is trimmed or dedented.
//
// The screen model is libvterm's, with two of its faults worked around: a
// title sequence that arrives in pieces is taken whole, and a repeat (REP)
// that ends just short of the right margin no longer wraps the character
// after it.
//
// Waiting. expectScreen(), expectTitle(), waitForCursorShowings(),
// waitUntil() and waitExit() are the only calls that wait; they read the program's output
// while they wait (poll on the terminal, no sleeps) and give up after the
// session's timeout. Output that arrives while nobody waits stays in the
// kernel's buffer until the next wait.
//
// The terminal answers no queries: what the program asks of it is recorded
// in output() like everything else, but nothing is sent back. Like a real
// terminal it takes a sequence that arrives in pieces, a title included.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal_harness/owned_descriptor.h"
#include "terminal_harness/pseudo_terminal.h"
#include "terminal_harness/terminal_modes.h"
#include "terminal_harness/verdict.h"
#include "terminal_harness/vt_screen.h"

namespace terminal_harness {

// How a program ended, or that it did not within the time allowed.
struct ExitStatus {
  enum class Kind { Exited, Signaled, StillRunning };
  Kind kind = Kind::StillRunning;
  int value = 0;  // the exit code (Exited) or the signal number (Signaled)
  // StillRunning from a wait that gave up: the screen and the session's
  // state at that moment, so that the failed comparison shows them. Not
  // compared.
  std::string whenGivenUp;

  bool operator==(const ExitStatus& other) const {
    return kind == other.kind && value == other.value;
  }
};

inline ExitStatus exitedWith(int code) {
  return {ExitStatus::Kind::Exited, code, {}};
}
inline ExitStatus killedBy(int signal) {
  return {ExitStatus::Kind::Signaled, signal, {}};
}

// "exit code 1", "killed by signal 9 (Killed)", "still running" (followed
// by whenGivenUp).
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct SessionOptions {
  std::string program;                 // path of the executable
  std::vector<std::string> arguments;  // argv[1] onwards
  std::string workingDirectory;        // the program starts here
  int columns = 80;
  int rows = 25;
  // When set, the program runs as this user and group, with `groups` as its
  // supplementary groups (none by default). Needs root; lets a test that
  // runs as root meet permission checks. The working directory must be
  // reachable for that user.
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  std::vector<gid_t> groups;
  // The environment is TERM=xterm-256color and PATH=/usr/bin:/bin, plus
  // these (a name given here replaces the default). LINES and COLUMNS are
  // never set, so the program takes its size from the terminal.
  std::vector<std::pair<std::string, std::string>> extraEnvironment;
  // Resource limits the program starts with, each as {resource, value}
  // (RLIMIT_FSIZE, RLIMIT_NOFILE, ...): the value becomes both the soft and
  // the hard limit, set just before the program is executed. The dynamic
  // loader needs a free descriptor of its own, so a descriptor limit that
  // leaves none for the program is made with setLimit() once it runs.
  std::vector<std::pair<int, rlim_t>> limits;
  // When true, the program's standard error goes to a pipe of its own (see
  // standardError()) instead of the terminal.
  bool captureStandardError = false;
  // How long expectScreen() and waitExit() wait.
  std::chrono::milliseconds timeout{5000};
};

class TerminalSession {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the program on a new pseudo-terminal of the given size, as the
  // session leader with that terminal as its controlling terminal, with all
  // signals at their defaults and none blocked. Throws std::runtime_error
  // (which fails the test) when the terminal or the process cannot be made;
  // a program that cannot be executed exits with code 127 and says why on
  // its standard error.
  explicit TerminalSession(SessionOptions options);
  // Kills the program (SIGKILL) if it still runs, and reaps it.
  ~TerminalSession();

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Sends `bytes` as typed input, in one write to the terminal. Returns
  // without waiting for the program to read them. Throws std::runtime_error
  // when the program has taken no input for the session's timeout and the
  // bytes do not fit into the terminal's input queue.
  void type(std::string_view bytes);

  // Stops the program (SIGSTOP), sends `bytes` in one write, waits until all
  // of them sit in the terminal's input queue, and lets the program go on
  // (SIGCONT). However the program reads, it then finds every one of these
  // bytes waiting at once, at its next read: for tests in which keys must
  // arrive together, independent of scheduling. Only for a terminal in raw
  // (non-canonical) mode, where the input queue counts every byte; throws
  // std::runtime_error if the bytes do not all arrive.
  void typeWhileStopped(std::string_view bytes);

  // Changes the terminal's size, as a terminal emulator does: the new size
  // on the terminal (TIOCSWINSZ) and SIGWINCH to the program. The screen
  // model takes the new size at once; output read from now on is shown at
  // the new size.
  void resize(int columns, int rows);

  // Sends `signal` to the program's process.
  void signal(int signal);

  // Sets a resource limit (soft and hard) of the running program, as
  // prlimit(1) does; for a limit that must not hold while it starts. Throws
  // std::runtime_error if the limit cannot be set.
  void setLimit(int resource, rlim_t value);

  // Waits until the whole screen equals `block` (see the top of this file),
  // reading output meanwhile. Succeeds as soon as it does; fails after the
  // timeout, or at once when the program has ended and its last output did
  // not produce the block. The failure shows the expected block, then the
  // actual screen with each row that differs marked, then the cursor, the
  // alternate screen, and whether the program has ended.
  //   ASSERT_TRUE(term.expectScreen(kBlock));
  Verdict expectScreen(std::string_view block);

  // Waits, in the same way, until the title the program set last equals
  // `title`. The failure shows the title and the screen.
  Verdict expectTitle(std::string_view title);

  // How many times the cursor went from hidden to visible so far. A program
  // that hides its caret while it works and shows it each time it waits for
  // a key counts its waits in this way: once the count has gone up after
  // typeWhileStopped(), the program has taken in all those bytes, done what
  // they asked and waits again.
  int cursorShowings() const;
  // Waits until cursorShowings() has reached `count`; fails after the
  // timeout, or at once when the program has ended without.
  Verdict waitForCursorShowings(int count);

  // Waits, in the same way, until `done` holds of the session, for a test
  // that waits for whichever of several screens comes first; `what` names
  // it in the failure, which shows the screen.
  //   term.waitUntil([](const TerminalSession& t) { return t.cursorShowings() > 1; }, "...");
  Verdict waitUntil(const std::function<bool(const TerminalSession&)>& done, std::string_view what);
  // Whether the session has seen the program end.
  bool ended() const { return ended_.has_value(); }

  // Waits until the program ends, reading its output meanwhile, and then
  // reads the rest of its output and standard error. Returns how it ended,
  // or StillRunning after the timeout; then the program is left running and
  // the status's whenGivenUp shows the screen.
  ExitStatus waitExit();

  // The screen's text as a block, without marks, repeats or the leading and
  // trailing newline. Reflects the output read so far.
  std::string screen() const;
  // The screen's attribute marks, a block of the same shape: ' ' a plain
  // cell, 'b' bold, 'r' reverse video, 'R' both.
  std::string attributes() const;
  CursorState cursor() const;
  // The title the program set last (OSC 0 or 2); empty if none.
  const std::string& title() const;
  bool altScreenActive() const;
  // Whether the program switched to the alternate screen at any time.
  bool altScreenEverEntered() const;

  // Every byte the program wrote to the terminal so far, in order.
  const std::string& output() const { return output_; }
  // What the program wrote to its standard error so far; only with
  // captureStandardError, else empty.
  const std::string& standardError() const { return stderr_; }

  // The terminal's modes (termios of the terminal's slave side) as they
  // were before the program started, and as they are now. The session
  // keeps the slave side open, so both can be read after the program ended.
  const termios& modesAtStart() const { return modesAtStart_; }
  termios modesNow() const;
  // Sets the terminal's modes from outside the program, as `stty` on the
  // same terminal does (a shell's job control does it too).
  void setModes(const termios& modes);

  // For measuring. The moment just before the program's process was made
  // (fork), and the kernel's accounting of the ended program as wait4 gave
  // it (ru_maxrss: its peak resident memory in kilobytes); empty until the
  // session has seen the program end. The peak is the larger of the
  // program's own and the resident anonymous memory of this process at the
  // fork, which the child starts with.
  Clock::time_point startedAt() const { return startedAt_; }
  const std::optional<rusage>& resourceUsage() const { return usage_; }

 private:
  bool pumpOnce(Clock::time_point deadline);
  // Reads output until `done()` holds, the program has ended or the
  // timeout has passed; returns done().
  template <typename Done>
  bool readUntil(Done done);
  void readAvailable();
  void reapIfEnded();
  std::string describeState() const;

  SessionOptions options_;
  pid_t pid_ = -1;
  detail::PseudoTerminal pty_;
  detail::OwnedDescriptor stderrPipe_;
  detail::OwnedDescriptor pidfd_;
  std::optional<ExitStatus> ended_;
  std::optional<rusage> usage_;
  Clock::time_point startedAt_;
  std::unique_ptr<detail::VtScreen> vt_;
  std::string output_;
  std::string stderr_;
  termios modesAtStart_{};
};

}  // namespace terminal_harness
