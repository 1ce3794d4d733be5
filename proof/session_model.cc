/*
 * Generates random typing and predicts what a run makes of it. Generator builds two strings side
 * by side: the raw bytes for the terminal, and the characters that should be left once escape
 * sequences are dropped and UTF-8 letters reduced to their lead bytes. RunModel takes only the
 * characters and moves from Waiting to Inactive or Ended, changing the file and the grid on the
 * way. Both strings must stay in step, or the model predicts a different run from the one typed.
 */
#include "proof/session_model.h"

#include <array>

#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

constexpr char kCtrlC = 3;
constexpr char kCtrlD = 4;
constexpr char kEsc = 27;
constexpr char kCtrlBackslash = 28;
constexpr std::size_t kTypeAhead = 64;

bool isCommandOrExit(int byte) {
  return (byte >= '1' && byte <= '5') || byte == '9';
}
// Takes the byte as 0 to 255; a negative char would never match. C0, C1 and F5 to FF start no
// valid UTF-8 letter, so they count as plain bytes.
bool isUtf8Lead(int byte) {
  return byte >= 0xC2 && byte <= 0xF4;
}

// Keys that send escape sequences, as xterm, the Linux console and others
// send them.
constexpr std::array<std::string_view, 28> kKeySequences = {
    "\x1b[A",     "\x1b[B",    "\x1b[C",   "\x1b[D",    "\x1bOA",    "\x1bOD",  "\x1b[H",
    "\x1b[F",     "\x1b[1~",   "\x1b[4~",  "\x1b[2~",   "\x1b[3~",   "\x1b[5~", "\x1b[6~",
    "\x1bOP",     "\x1bOS",    "\x1b[15~", "\x1b[24~",  "\x1b[[A",   "\x1b[[E", "\x1b[1;5C",
    "\x1b[15;2~", "\x1b[3;3~", "\x1b[Z",   "\x1b[200~", "\x1b[201~", "\x1b[I",  "\x1b[O",
};

class Generator {
 public:
  explicit Generator(std::mt19937& random) : random_(random) {}

  int upTo(int last) { return std::uniform_int_distribution<int>(0, last)(random_); }
  int between(int first, int last) {
    return std::uniform_int_distribution<int>(first, last)(random_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  // A byte that is a character of its own and none of the keys that the
  // menu or the interrupt act on.
  char plainByte() {
    // Draws again until a byte passes: 60 of the 256 values are refused. Ctrl+D is not among them,
    // so it can turn up here and close an inactive console.
    for (;;) {
      const int byte = upTo(255);
      if (byte == kCtrlC || byte == kEsc || byte == kCtrlBackslash || isCommandOrExit(byte) ||
          isUtf8Lead(byte)) {
        continue;
      }
      return static_cast<char>(byte);
    }
  }

  void utf8Letter(Typing& typing, bool cutOff) {
    uint32_t point;
    int length;
    switch (upTo(2)) {
      case 0:
        point = static_cast<uint32_t>(between(0xA0, 0x7FF));
        length = 2;
        break;
      case 1:
        // Surrogates are not characters and have no valid UTF-8 form, so they are drawn again.
        do {
          point = static_cast<uint32_t>(between(0x800, 0xFFFF));
        } while (point >= 0xD800 && point <= 0xDFFF);
        length = 3;
        break;
      default:
        point = static_cast<uint32_t>(between(0x10000, 0x10FFFF));
        length = 4;
        break;
    }
    std::string bytes;
    static constexpr uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // The lead byte takes the bits above the continuation bytes' six each. Point 0xE9 with length
    // 2 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    bytes += static_cast<char>(kLead[length] | (point >> (6 * (length - 1))));
    for (int i = length - 2; i >= 0; --i) {
      bytes += static_cast<char>(0x80 | ((point >> (6 * i)) & 0x3F));
    }
    typing.characters += bytes[0];
    if (cutOff) {
      // Fewer continuation bytes than the lead byte announces, then a
      // printable ASCII byte, which is a character of its own.
      bytes.resize(static_cast<std::size_t>(upTo(length - 2)) + 1);
      // This can be a digit that acts as a command, so it must go into the characters too.
      const char next = static_cast<char>(between(0x20, 0x7E));
      bytes += next;
      typing.characters += next;
    }
    typing.bytes += bytes;
  }

  // The result goes into the bytes only. No sequence here contains Ctrl+C or Ctrl+backslash, so
  // interrupts come from typing's own branch alone.
  std::string escapeSequence() {
    std::string s = "\x1b";
    switch (upTo(7)) {
      case 0:
      case 1:
        return std::string(kKeySequences[static_cast<std::size_t>(upTo(kKeySequences.size() - 1))]);
      case 2: {  // any CSI: parameters, maybe an intermediate, a final byte
        static constexpr std::string_view kPrefix = "?<>=";
        static constexpr std::string_view kParameters = "0123456789;";
        // M is not among the final bytes: ESC [ M opens the mouse report of case 4, which would
        // take the next three bytes with it.
        static constexpr std::string_view kFinal = "ABCDEFGHJKPQRSTZ@`cfhlmnqrstu~";
        s += '[';
        if (chance(0.2)) s += kPrefix[static_cast<std::size_t>(upTo(kPrefix.size() - 1))];
        for (int i = upTo(8); i > 0; --i) {
          s += kParameters[static_cast<std::size_t>(upTo(kParameters.size() - 1))];
        }
        if (chance(0.1)) s += static_cast<char>(between(0x20, 0x2F));
        s += kFinal[static_cast<std::size_t>(upTo(kFinal.size() - 1))];
        return s;
      }
      case 3:  // SS3 with any letter
        s += 'O';
        s += static_cast<char>(chance(0.5) ? between('A', 'Z') : between('a', 'z'));
        return s;
      case 4:  // X10 mouse report: three bytes of any value from 32 up
        s += "[M";
        for (int i = 0; i < 3; ++i) s += static_cast<char>(between(0x20, 0xFF));
        return s;
      case 5:  // SGR mouse report
        return s + "[<" + std::to_string(upTo(66)) + ";" + std::to_string(between(1, 80)) + ";" +
               std::to_string(between(1, 25)) + (chance(0.5) ? "M" : "m");
      case 6:  // terminal replies: colour (OSC) and a status string (DCS)
        if (chance(0.5)) {
          return s + "]11;rgb:" + std::to_string(between(1000, 9999)) + "/1a1a/2b2b" +
                 (chance(0.5) ? "\x07" : "\x1b\\");
        }
        return s + "P1$r0;" + std::to_string(upTo(99)) + "m\x1b\\";
      default: {  // Alt with a key: ESC and a printable byte, digits included
        char key;
        do {
          key = static_cast<char>(between(0x20, 0x7E));
        } while (std::string_view("[O]P_^X").find(key) != std::string_view::npos);
        return s + key;
      }
    }
  }

  Typing typing(int keys, const TypingChances& chances) {
    Typing typing;
    for (int i = 0; i < keys; ++i) {
      // Each chance applies only where those before it failed: with the defaults, exit comes up in
      // 0.94 x 0.003 of the keys. What is left splits into 50% plain bytes, 20% letters and 30%
      // escape sequences.
      if (chance(chances.command)) {
        add(typing, static_cast<char>(between('1', '5')));
      } else if (chance(chances.exit)) {
        add(typing, '9');
      } else if (chance(chances.interrupt)) {
        add(typing, chance(0.5) ? kCtrlC : kCtrlBackslash);
      } else if (const int kind = upTo(9); kind < 5) {
        add(typing, plainByte());
      } else if (kind < 7) {
        utf8Letter(typing, /*cutOff=*/kind == 6 && chance(0.3));
      } else {
        typing.bytes += escapeSequence();
      }
    }
    if (chance(chances.loneEscapeAtEnd)) add(typing, kEsc);
    return typing;
  }

 private:
  static void add(Typing& typing, char c) {
    typing.bytes += c;
    typing.characters += c;
  }

  // A reference, so that drawing advances the caller's engine and its next burst differs.
  std::mt19937& random_;
};

}  // namespace

Typing randomTyping(std::mt19937& random, int keys, const TypingChances& chances) {
  return Generator(random).typing(keys, chances);
}

void RunModel::receive(std::string_view characters) {
  waitedAgain_ = false;
  if (state_ == State::Ended) return;
  if (state_ == State::Waiting) {
    // The whole burst is searched, not just its first 64 characters, and before any command runs:
    // "1", Ctrl+C, Ctrl+D changes no file and ends with 255.
    const std::size_t interrupt = characters.find_first_of(std::string{kCtrlC, kCtrlBackslash});
    if (interrupt != std::string_view::npos) {
      state_ = State::Inactive;
      exitCode_ = 255;
      characters.remove_prefix(interrupt + 1);
    } else {
      // A 9 in 65th place is lost, and the run goes on waiting.
      for (char c : characters.substr(0, kTypeAhead)) {
        if (c == '9' || c == kEsc) {
          state_ = State::Ended;
          exitCode_ = 0;
          return;
        }
        if (c >= '1' && c <= '5') {
          const std::string before = file_;
          quimbrel_testing::applyKeys(file_, std::string(1, c));
          // Cleaning a list that is clean already changes nothing and counts as no save, yet the
          // grid still shows its message.
          if (file_ != before) ++saves_;
          grid_.command(c);
        }
      }
      // A burst of nothing but escape sequences has no characters, so no new wait is expected
      // after it.
      waitedAgain_ = !characters.empty();
      return;
    }
  }
  // Reached when the console was inactive before the burst or became so in it; in the second case
  // only what followed the interrupt is left to search. The exit code stays 255.
  if (characters.find(kCtrlD) != std::string_view::npos) state_ = State::Ended;
}

void RunModel::endedBySignal() {
  // A run that has already ended keeps its exit code, such as 0 after a 9.
  if (state_ == State::Ended) return;
  state_ = State::Ended;
  exitCode_ = 255;
}

}  // namespace quimbrel_proof
