#include "script_commands/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace quimbrel {
namespace {

using namespace std::string_literals;

// Valid UTF-8 stays as it is; only the quote, the backslash and what can
// drive a terminal are escaped, each in a way that keeps the value.
TEST(JsonStringTest, KeepsUtf8AndEscapesWhatJsonAndTerminalsNeed) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"pupil 17/quimbrel.dat", R"("pupil 17/quimbrel.dat")"},
      {"Jos\xC3\xA9 M\xC3\xBCller", "\"Jos\xC3\xA9 M\xC3\xBCller\""},
      {"\xE2\x80\xA8\xF0\x9F\x90\xA2", "\"\xE2\x80\xA8\xF0\x9F\x90\xA2\""},  // U+2028, U+1F422
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"a\\\\b", R"("a\\\\b")"},
      {"tab\tline\n\x01"s + '\0', R"("tab\u0009line\u000a\u0001\u0000")"},
      // Escape, DEL and C1's CSI, which could drive a terminal.
      {"\x1b[2J\x7f\xC2\x9B", R"("\u001b[2J\u007f\u009b")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.json;
}

// Bytes that are no UTF-8 cannot stand in a JSON string: the text is
// written made visible, every byte readable back.
TEST(JsonStringTest, WritesTextThatIsNotUtf8MadeVisible) {
  const struct {
    const char* what;
    std::string text;
    std::string json;
  } cases[] = {
      {"Latin-1", "Jos\xE9", R"("Jos\\xE9")"},
      {"an overlong slash", "a\xC0\xAF", R"("a\\xC0\\xAF")"},
      {"a surrogate", "\xED\xA0\x80", R"("\\xED\\xA0\\x80")"},
      {"cut short", "\xE2\x82", R"("\\xE2\\x82")"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"("\\xF4\\x90\\x80\\x80")"},
      {"a quote beside it", "\"\xE9\\", R"("\"\\xE9\\\\")"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(isValidUtf8(c.text)) << c.what;
    EXPECT_EQ(jsonString(c.text), c.json) << c.what;
  }
  EXPECT_TRUE(isValidUtf8("Jos\xC3\xA9"));
}

TEST(JsonObjectTest, WritesItsMembersInOrderOnOneLine) {
  EXPECT_EQ(JsonObject().text(), "{}");
  EXPECT_EQ(JsonObject()
                .addNumber("formatVersion", kJsonFormatVersion)
                .addText("command", "show")
                .addBool("changed", false)
                .add("backup", "null")
                .add("nameBytes", jsonBytes("K\xE9"))
                .addNumber("score", -1)
                .text(),
            R"({"formatVersion":2,"command":"show","changed":false,"backup":null,)"
            R"("nameBytes":[75,233],"score":-1})");
  EXPECT_EQ(jsonBytes(""), "[]");
}

// A path is given as the user gave it; one that is not UTF-8 is marked by
// its bytes beside it.
TEST(JsonObjectTest, APathThatIsNotUtf8ComesWithItsBytes) {
  EXPECT_EQ(JsonObject().addPath("file", "Jos\xC3\xA9/quimbrel.dat").text(),
            "{\"file\":\"Jos\xC3\xA9/quimbrel.dat\"}");
  EXPECT_EQ(JsonObject().addPath("backup", "\xE9/q").text(),
            R"({"backup":"\\xE9/q","backupBytes":[233,47,113]})");
}

}  // namespace
}  // namespace quimbrel
