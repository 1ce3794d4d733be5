/*
 * Makes bytes fit to show in two ways. The escaping functions share one loop and may lengthen the
 * text; the terminal-safe ones overwrite single bytes of a buffer, decoding UTF-8 to tell whole
 * letters from stray or control bytes.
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
    // Unsigned, so that 0xE9 is not negative where char is signed and its halves index the digits
    // 'E' and '9'.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || (quoted && byte == '"')) {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      text += c;
    } else {
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xF];
    }
  }
  return text;
}

}  // namespace

Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  std::size_t length;
  char32_t point;
  if (lead < 0x80) {
    return {lead, 1};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return {0, 0};
  }
  if (at + length > text.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    // For C3 A9, 3 shifted left by 6 and joined with 0x29 gives U+00E9.
    point = (point << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool invalid = point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF);
  if (overlong || invalid) return {0, 0};
  return {point, length};
}

bool isControlCharacter(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

void makeTerminalSafe(char* text, std::size_t length) {
  const std::string_view source(text, length);
  for (std::size_t i = 0; i < length;) {
    const Utf8Character character = utf8CharacterAt(source, i);
    // A two-byte control character goes one byte at a time: once C2 of C2 9B is '?', 9B stands
    // alone and fails to decode. `source` views the buffer being changed, but only bytes behind
    // `i` have changed.
    const std::size_t run = isControlCharacter(character.point) ? 0 : character.length;
    if (run == 0) {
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
  // The cut comes first: made afterwards, it could leave half a letter.
  return terminalSafeText(text.substr(0, kTitleLength));
}

char gridCharacter(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 0x20 && code < 0x7F ? byte : '?';
}

}  // namespace quimbrel
