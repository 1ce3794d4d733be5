#include "terminal_harness/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "terminal_harness/child_process.h"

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
  return out << "still running";
}

std::ostream& operator<<(std::ostream& out, const CursorState& cursor) {
  return out << "column " << cursor.column << ", row " << cursor.row << ", "
             << (cursor.visible ? "visible" : "hidden");
}

// Two shortcomings of libvterm 0.1, worked around before it sees the bytes
// (the program's output as recorded stays as it was):
// - An OSC string (the title) that reaches it in two writes is dropped; a
//   program may well send one in pieces. An unfinished one is held back
//   until its end has arrived.
// - REP (CSI n b: repeat the preceding character n times) that ends one
//   column before the right margin makes the next character wrap to the
//   next row instead of filling the last column. Curses sends REP for runs
//   of one character (a box's edge, say) right behind the character, so
//   that character goes in n more times in its place.
class VtInputFilter {
 public:
  std::string feed(std::string_view bytes) {
    std::string data = std::move(pending_);
    pending_.clear();
    data.append(bytes);
    std::string out;
    std::size_t i = 0;
    while (i < data.size()) {
      const char c = data[i];
      if (c != '\x1b') {
        out += c;
        repeatable_ = c >= 0x20 && c < 0x7F ? c : 0;
        ++i;
        continue;
      }
      const std::size_t end = sequenceEnd(data, i);
      if (end == std::string::npos) {  // cut off by the end of a read
        pending_ = data.substr(i);
        break;
      }
      const std::string_view sequence = std::string_view(data).substr(i, end - i);
      if (repeatable_ != 0 && sequence.size() >= 3 && sequence[1] == '[' &&
          sequence.back() == 'b' &&
          sequence.substr(2, sequence.size() - 3).find_first_not_of("0123456789") ==
              std::string_view::npos) {
        const std::string digits(sequence.substr(2, sequence.size() - 3));
        const std::size_t count = digits.empty() ? 1 : std::stoul(digits);
        out.append(std::min(count, kMostRepeats), repeatable_);
      } else {
        out.append(sequence);
      }
      repeatable_ = 0;
      i = end;
    }
    return out;
  }

 private:
  // Where the escape sequence at `at` ends (one past its last byte), or npos
  // when it has not ended yet. CSI ends with its final byte, OSC with BEL or
  // ESC \, and anything else after ESC with the next byte that is not an
  // intermediate (0x20 to 0x2F).
  static std::size_t sequenceEnd(std::string_view data, std::size_t at) {
    std::size_t i = at + 1;
    if (i >= data.size()) return std::string::npos;
    if (data[i] == '[') {
      for (++i; i < data.size(); ++i) {
        if (data[i] >= 0x40 && data[i] <= 0x7E) return i + 1;
      }
      return std::string::npos;
    }
    if (data[i] == ']') {
      for (++i; i < data.size(); ++i) {
        if (data[i] == '\x07') return i + 1;
        if (data[i] == '\x1b' && i + 1 < data.size() && data[i + 1] == '\\') return i + 2;
      }
      return std::string::npos;
    }
    while (i < data.size() && data[i] >= 0x20 && data[i] <= 0x2F) ++i;
    return i < data.size() ? i + 1 : std::string::npos;
  }

  static constexpr std::size_t kMostRepeats = 1000;  // more than any row holds
  std::string pending_;  // the start of an escape sequence that a read cut off
  char repeatable_ = 0;  // the character just passed on, if REP may repeat it
};

struct TerminalSession::Vt {
  VTerm* term = nullptr;
  VtInputFilter input;
  VTermScreen* screen = nullptr;
  std::string title;
  bool altScreen = false;
  bool altScreenEntered = false;
  bool cursorVisible = true;
  int cursorShowings = 0;

  Vt(int rows, int columns) {
    term = vterm_new(rows, columns);
    vterm_set_utf8(term, 1);
    screen = vterm_obtain_screen(term);
    vterm_screen_enable_altscreen(screen, 1);
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &Vt::setTermProp,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Vt() { vterm_free(term); }
  Vt(const Vt&) = delete;
  Vt& operator=(const Vt&) = delete;

  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    Vt& vt = *static_cast<Vt*>(user);
    switch (prop) {
      case VTERM_PROP_TITLE:
        // libvterm 0.1: the whole title as one NUL-terminated string.
        vt.title = value->string != nullptr ? value->string : "";
        break;
      case VTERM_PROP_ALTSCREEN:
        vt.altScreen = value->boolean != 0;
        vt.altScreenEntered = vt.altScreenEntered || vt.altScreen;
        break;
      case VTERM_PROP_CURSORVISIBLE:
        if (value->boolean != 0 && !vt.cursorVisible) ++vt.cursorShowings;
        vt.cursorVisible = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
};

namespace {

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

std::string_view withoutFramingNewlines(std::string_view block) {
  if (block.starts_with('\n')) block.remove_prefix(1);
  if (block.ends_with('\n')) block.remove_suffix(1);
  return block;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("terminal_harness: " + what + ": " + std::strerror(errno));
}

}  // namespace

TerminalSession::TerminalSession(SessionOptions options) : options_(std::move(options)) {
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  if (::tcgetattr(slave_, &modesAtStart_) != 0) fail("tcgetattr");

  int errorPipe[2] = {-1, -1};
  if (options_.captureStandardError && ::pipe2(errorPipe, O_CLOEXEC) != 0) fail("pipe2");

  const detail::ChildSetup child(options_);
  vt_ = std::make_unique<Vt>(options_.rows, options_.columns);

  startedAt_ = Clock::now();
  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::dup2(options_.captureStandardError ? errorPipe[1] : slave_, STDERR_FILENO);
    child.exec();
  }

  if (options_.captureStandardError) {
    ::close(errorPipe[1]);
    stderrPipe_ = errorPipe[0];
    makeNonBlocking(stderrPipe_);
  }
  makeNonBlocking(master_);
  pidfd_ = detail::openProcessDescriptor(pid_);
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {master_, slave_, stderrPipe_, pidfd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void TerminalSession::type(std::string_view bytes) {
  const auto deadline = Clock::now() + options_.timeout;
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail("write to the terminal");
    // The program does not read; keep its output moving meanwhile.
    readAvailable();
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "The program took no more input within " << options_.timeout.count()
                    << " ms; " << bytes.size() << " bytes were not sent.";
      return;
    }
    pollfd writable = {master_, POLLOUT, 0};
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
  while (::wait4(pid_, &status, WUNTRACED, &usage) < 0 && errno == EINTR) {
  }
  if (!WIFSTOPPED(status)) {
    ended_ = detail::statusFromWait(status);
    usage_ = usage;
    type(bytes);
    return;
  }

  int waiting = 0;
  ::ioctl(slave_, FIONREAD, &waiting);
  const int wanted = waiting + static_cast<int>(bytes.size());
  type(bytes);
  // The kernel moves typed bytes into the input queue in the background;
  // that takes microseconds.
  const auto deadline = Clock::now() + options_.timeout;
  while (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting < wanted) {
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "Only " << waiting << " of " << wanted
                    << " typed bytes reached the input queue (is the terminal in raw mode?).";
      break;
    }
    ::sched_yield();
  }
  ::kill(pid_, SIGCONT);
}

void TerminalSession::resize(int columns, int rows) {
  readAvailable();  // what was written for the old size is shown at the old size
  options_.columns = columns;
  options_.rows = rows;
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  vterm_set_size(vt_->term, rows, columns);
  reapIfEnded();
  if (!ended_) ::kill(pid_, SIGWINCH);
}

void TerminalSession::signal(int signal) {
  reapIfEnded();
  if (!ended_) ::kill(pid_, signal);
}

void TerminalSession::setLimit(int resource, rlim_t value) {
  reapIfEnded();
  if (ended_ || detail::setResourceLimit(pid_, resource, value) != 0) {
    ADD_FAILURE() << "cannot set limit " << resource
                  << " of the program: " << (ended_ ? "it has ended" : std::strerror(errno));
  }
}

template <typename Done>
bool TerminalSession::readUntil(Done done) {
  const auto deadline = Clock::now() + options_.timeout;
  for (;;) {
    readAvailable();
    if (done()) return true;
    reapIfEnded();
    if (ended_) {
      readAvailable();  // all it wrote is in the terminal by now
      return done();
    }
    if (!pumpOnce(deadline)) {
      readAvailable();
      return done();
    }
  }
}

::testing::AssertionResult TerminalSession::expectScreen(std::string_view block) {
  const std::string_view want = withoutFramingNewlines(block);
  if (readUntil([&] { return screen() == want; })) return ::testing::AssertionSuccess();

  const std::string actual = screen();
  const std::vector<std::string_view> wantRows = splitLines(want);
  const std::vector<std::string_view> actualRows = splitLines(actual);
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
    const bool same = i < wantRows.size() && wantRows[i] == actualRows[i];
    message << (same ? "  " : "> ") << actualRows[i] << "\n";
  }
  if (wantRows.size() > actualRows.size()) {
    message << "> (expected " << wantRows.size() << " rows, the terminal has " << actualRows.size()
            << ")\n";
  }
  message << describeState();
  return ::testing::AssertionFailure() << message.str();
}

::testing::AssertionResult TerminalSession::expectTitle(std::string_view title) {
  if (readUntil([&] { return vt_->title == title; })) return ::testing::AssertionSuccess();
  std::ostringstream message;
  message << "The title did not become \"" << title << "\""
          << (ended_ ? " before the program ended" : " within the timeout") << "; it is \""
          << vt_->title << "\". The screen:\n"
          << screen() << "\n"
          << describeState();
  return ::testing::AssertionFailure() << message.str();
}

int TerminalSession::cursorShowings() const {
  return vt_->cursorShowings;
}

::testing::AssertionResult TerminalSession::waitForCursorShowings(int count) {
  if (readUntil([&] { return vt_->cursorShowings >= count; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "The cursor was shown " << vt_->cursorShowings
                                       << " times, not " << count << ". The screen:\n"
                                       << screen() << "\n"
                                       << describeState();
}

ExitStatus TerminalSession::waitExit() {
  const auto deadline = Clock::now() + options_.timeout;
  for (;;) {
    readAvailable();
    reapIfEnded();
    if (ended_) break;
    if (!pumpOnce(deadline)) {
      ADD_FAILURE() << "The program did not end within " << options_.timeout.count()
                    << " ms. Its screen:\n"
                    << screen() << "\n"
                    << describeState();
      return {};
    }
  }
  readAvailable();
  // The program has closed its end of the error pipe; read up to the end.
  while (stderrPipe_ >= 0 && Clock::now() < deadline) {
    pollfd readable = {stderrPipe_, POLLIN, 0};
    ::poll(&readable, 1, 100);
    readAvailable();
  }
  return *ended_;
}

bool TerminalSession::pumpOnce(Clock::time_point deadline) {
  std::vector<pollfd> fds = {{master_, POLLIN, 0}};
  if (stderrPipe_ >= 0) fds.push_back({stderrPipe_, POLLIN, 0});
  if (pidfd_ >= 0) fds.push_back({pidfd_, POLLIN, 0});
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  // Without a process descriptor the end of the program is noticed by
  // looking now and then.
  const int timeout = static_cast<int>(pidfd_ >= 0 ? left : std::min<long>(left, 20));
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready < 0 && errno != EINTR) fail("poll");
  return ready != 0 || pidfd_ < 0;
}

void TerminalSession::readAvailable() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more for now
    output_.append(buffer, static_cast<std::size_t>(n));
    const std::string shown = vt_->input.feed({buffer, static_cast<std::size_t>(n)});
    vterm_input_write(vt_->term, shown.data(), shown.size());
  }
  while (stderrPipe_ >= 0) {
    const ssize_t n = ::read(stderrPipe_, buffer, sizeof buffer);
    if (n > 0) {
      stderr_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      ::close(stderrPipe_);
      stderrPipe_ = -1;
    } else {
      break;
    }
  }
}

void TerminalSession::reapIfEnded() {
  if (ended_ || pid_ <= 0) return;
  int status = 0;
  rusage usage = {};
  if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    ended_ = detail::statusFromWait(status);
    usage_ = usage;
  }
}

std::string TerminalSession::screen() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_->term, &rows, &columns);
  const CursorState at = cursor();
  std::string text;
  for (int row = 0; row < rows; ++row) {
    if (row > 0) text += '\n';
    for (int column = 0; column < columns; ++column) {
      if (at.visible && at.row == row + 1 && at.column == column + 1) {
        text += '^';
        continue;
      }
      VTermScreenCell cell = {};
      vterm_screen_get_cell(vt_->screen, VTermPos{row, column}, &cell);
      if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide one
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        appendUtf8(text, cell.chars[i]);
      }
    }
    text += '|';
  }
  return text;
}

CursorState TerminalSession::cursor() const {
  VTermPos pos = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_->term), &pos);
  return {pos.col + 1, pos.row + 1, vt_->cursorVisible};
}

const std::string& TerminalSession::title() const {
  return vt_->title;
}
bool TerminalSession::altScreenActive() const {
  return vt_->altScreen;
}
bool TerminalSession::altScreenEverEntered() const {
  return vt_->altScreenEntered;
}

void TerminalSession::setModes(const termios& modes) {
  if (::tcsetattr(slave_, TCSANOW, &modes) != 0) fail("tcsetattr");
}

termios TerminalSession::modesNow() const {
  termios modes = {};
  if (::tcgetattr(slave_, &modes) != 0) fail("tcgetattr");
  return modes;
}

std::string TerminalSession::describeState() const {
  std::ostringstream out;
  out << "cursor: " << cursor()
      << "; alternate screen: " << (altScreenActive() ? "active" : "not active") << "; program: ";
  if (ended_) {
    out << "ended, " << *ended_;
  } else {
    out << "running";
  }
  out << "\n";
  if (!stderr_.empty()) out << "standard error so far:\n" << stderr_;
  return out.str();
}

std::string describeModes(const termios& modes) {
  std::ostringstream out;
  out << std::hex << "iflag=0x" << modes.c_iflag << " oflag=0x" << modes.c_oflag << " cflag=0x"
      << modes.c_cflag << " lflag=0x" << modes.c_lflag << std::dec;
  struct Named {
    tcflag_t flag;
    const char* name;
  };
  static const Named kLocal[] = {{ICANON, "ICANON"},  {ECHO, "ECHO"},   {ISIG, "ISIG"},
                                 {IEXTEN, "IEXTEN"},  {ECHOE, "ECHOE"}, {ECHOK, "ECHOK"},
                                 {ECHOCTL, "ECHOCTL"}};
  static const Named kInput[] = {{ICRNL, "ICRNL"}, {IXON, "IXON"}, {BRKINT, "BRKINT"}};
  static const Named kOutput[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}};
  out << " [";
  for (const Named& named : kLocal) {
    if ((modes.c_lflag & named.flag) != 0) out << " " << named.name;
  }
  for (const Named& named : kInput) {
    if ((modes.c_iflag & named.flag) != 0) out << " " << named.name;
  }
  for (const Named& named : kOutput) {
    if ((modes.c_oflag & named.flag) != 0) out << " " << named.name;
  }
  out << " ] cc=";
  for (std::size_t i = 0; i < NCCS; ++i) out << (i > 0 ? "," : "") << int{modes.c_cc[i]};
  out << " speed=" << cfgetispeed(&modes) << "/" << cfgetospeed(&modes);
  return out.str();
}

}  // namespace terminal_harness
