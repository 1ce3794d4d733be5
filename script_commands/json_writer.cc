/*
 * Builds JSON by appending to strings. The UTF-8 check and the escaping both walk the text with
 * utf8CharacterAt, one character at a time. JsonObject's adders all end in add, which escapes the
 * key but takes the value as already written JSON.
 */
#include "script_commands/json_writer.h"

#include "run_control/safe_text.h"

namespace quimbrel {

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8CharacterAt(bytes, at).length;
    // Length 0 means that no valid character starts here; without this return the loop would never
    // advance.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string jsonString(std::string_view text) {
  // The second call escapes the backslashes that visibleText wrote: the byte E9 becomes \xE9, and
  // \\xE9 in the JSON.
  if (!isValidUtf8(text)) return jsonString(visibleText(text));
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = utf8CharacterAt(text, at);
    if (character.point == '"' || character.point == '\\') {
      json += '\\';
      json += static_cast<char>(character.point);
    } else if (isControlCharacter(character.point)) {
      json += "\\u00";
      json += kHexDigits[character.point >> 4];
      json += kHexDigits[character.point & 0xF];
    } else {
      json.append(text.substr(at, character.length));
    }
    at += character.length;
  }
  return json + "\"";
}

std::string jsonBytes(std::string_view bytes) {
  std::string json = "[";
  for (const char byte : bytes) {
    if (json.size() > 1) json += ',';
    json += std::to_string(static_cast<unsigned char>(byte));
  }
  return json + "]";
}

JsonObject& JsonObject::add(std::string_view key, std::string_view json) {
  // members_ starts as the opening brace alone, so a size over 1 means that a member is already
  // there.
  if (members_.size() > 1) members_ += ',';
  members_.append(jsonString(key)).append(":").append(json);
  return *this;
}

JsonObject& JsonObject::addText(std::string_view key, std::string_view text) {
  return add(key, jsonString(text));
}

JsonObject& JsonObject::addNumber(std::string_view key, int64_t number) {
  return add(key, std::to_string(number));
}

JsonObject& JsonObject::addBool(std::string_view key, bool value) {
  return add(key, value ? "true" : "false");
}

JsonObject& JsonObject::addPath(std::string_view key, std::string_view path) {
  addText(key, path);
  if (!isValidUtf8(path)) add(std::string(key) + "Bytes", jsonBytes(path));
  return *this;
}

}  // namespace quimbrel
