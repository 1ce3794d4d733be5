/*
 * Makes bytes fit to show in two ways. The escaping form builds a new, possibly longer string; the
 * terminal-safe form overwrites bytes in place, and the string and title versions are copies
 * passed through it. Its UTF-8 check decides which bytes from 0x80 up may stay.
 */
#include "run_control/safe_text.h"

#include <cstdint>

namespace quimbrel {
namespace {

std::string escaped(std::string_view bytes, bool quoted) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Unsigned, because a negative char would break the range tests and the digit lookup below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || (quoted && byte == '"')) {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      text += c;
    } else {
      text += "\\x";
      // The high half comes first: 0xE9 gives 'E', then '9'.
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xF];
    }
  }
  return text;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto lead = static_cast<uint8_t>(s[i]);
  std::size_t length;
  uint32_t point;
  // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    point = (point << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool invalid = point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF);
  const bool c1 = point >= 0x80 && point <= 0x9F;
  return overlong || invalid || c1 ? 0 : length;
}

}  // namespace

void makeTerminalSafe(char* text, std::size_t length) {
  const std::string_view source(text, length);
  for (std::size_t i = 0; i < length;) {
    const auto byte = static_cast<uint8_t>(source[i]);
    std::size_t run = 0;
    if (byte >= 0x20 && byte < 0x7F) {
      run = 1;
    } else if (byte >= 0x80) {
      run = utf8Length(source, i);
    }
    if (run == 0) {
      // Only the current byte is replaced, and the scan resumes at the next one, so a valid
      // character after a broken sequence survives: C3 41 becomes "?A". The source view shares
      // this memory, but bytes ahead of i are still unchanged when they are read.
      text[i++] = '?';
    } else {
      i += run;
    }
  }
}

std::string visibleText(std::string_view bytes) {
  return escaped(bytes, /*quoted=*/false);
}

std::string quotedVisibleText(std::string_view bytes) {
  return escaped(bytes, /*quoted=*/true);
}

std::string terminalSafeText(std::string_view text) {
  std::string safe(text);
  makeTerminalSafe(safe.data(), safe.size());
  return safe;
}

std::string terminalSafeTitle(std::string_view text) {
  return terminalSafeText(text.substr(0, kTitleLength));
}

char gridCharacter(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 0x20 && code < 0x7F ? byte : '?';
}

}  // namespace quimbrel
