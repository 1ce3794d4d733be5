/*
 * One loop serves both public functions; only a flag decides whether the double quote is escaped.
 */
#include "cleaner/visible_text.h"

namespace quimbrel {

namespace {

std::string shown(std::string_view bytes, bool quoted) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, 0xE9 would be negative and its shift by 4 would index before
    // kHexDigits.
    const auto byte = static_cast<unsigned char>(c);
    // Tested first: both characters are printable and would pass unescaped below.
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

std::string visibleText(std::string_view bytes) {
  return shown(bytes, /*quoted=*/false);
}

std::string quotedVisibleText(std::string_view bytes) {
  return shown(bytes, /*quoted=*/true);
}

}  // namespace quimbrel
