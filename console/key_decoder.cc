#include "console/key_decoder.h"

namespace quimbrel {
namespace {
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;
}  // namespace

void KeyDecoder::feed(uint8_t byte, std::vector<char>& typed) {
  switch (state_) {
    case State::Ground:
      feedGround(byte, typed);
      return;
    case State::Utf8:
      feedUtf8(byte, typed);
      return;
    case State::Escape:
      feedEscape(byte, typed);
      return;
    case State::Csi:
      feedCsi(byte, typed);
      return;
    case State::Ss3:
      state_ = State::Ground;  // the one byte that ends it
      return;
    case State::String:
      if (byte == kBell) {
        state_ = State::Ground;
      } else if (byte == kEsc) {
        state_ = State::StringEscape;
      }
      return;
    case State::StringEscape:
      state_ = byte == '\\' ? State::Ground : State::String;
      return;
    case State::MouseX10:
      if (--remaining_ == 0) state_ = State::Ground;
      return;
  }
}

void KeyDecoder::feedGround(uint8_t byte, std::vector<char>& typed) {
  if (byte == kEsc) {
    state_ = State::Escape;
    return;
  }
  typed.push_back(static_cast<char>(byte));
  if (byte >= 0xC2 && byte <= 0xF4) {
    // One UTF-8 letter is one typed character, however many bytes.
    remaining_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    state_ = State::Utf8;
  }
}

void KeyDecoder::feedUtf8(uint8_t byte, std::vector<char>& typed) {
  if ((byte & 0xC0) == 0x80) {
    if (--remaining_ == 0) state_ = State::Ground;
    return;
  }
  state_ = State::Ground;
  feedGround(byte, typed);  // not a continuation: a character of its own
}

void KeyDecoder::feedEscape(uint8_t byte, std::vector<char>& typed) {
  switch (byte) {
    case '[':
      state_ = State::Csi;
      return;
    case 'O':
      state_ = State::Ss3;
      return;
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X':
      state_ = State::String;
      return;
    case kEsc:
      // Alt with a key that itself sends ESC: still one key.
      return;
    default:
      state_ = State::Ground;
      if (byte < 0x20 || byte == 0x7F) {
        // No key sends ESC and a control character together: ESC was a
        // key of its own, and so is this one (Ctrl+C must act).
        typed.push_back(static_cast<char>(kEsc));
        feedGround(byte, typed);
      }
      // Otherwise Alt with a key: ESC and the key's byte, consumed together.
      return;
  }
}

void KeyDecoder::feedCsi(uint8_t byte, std::vector<char>& typed) {
  const bool empty = csiEmpty_;
  csiEmpty_ = false;
  if (byte == '[' && empty) {
    // ESC [ [ A to E: the Linux console's F1 to F5.
    state_ = State::Ss3;
    csiEmpty_ = true;
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) return;  // parameters and intermediates
  csiEmpty_ = true;
  state_ = State::Ground;
  if (byte == 'M' && empty) {
    // ESC [ M starts an X10 mouse report only when nothing stands between
    // [ and M; otherwise M is the final byte (delete lines).
    state_ = State::MouseX10;
    remaining_ = 3;
  } else if (byte < 0x40 || byte > 0x7E) {
    // Not part of a sequence: the sequence was cut; start afresh.
    feedGround(byte, typed);
  }
}

void KeyDecoder::expire(std::vector<char>& typed) {
  if (state_ == State::Escape) typed.push_back(static_cast<char>(kEsc));
  state_ = State::Ground;
  csiEmpty_ = true;
  remaining_ = 0;
}

}  // namespace quimbrel
