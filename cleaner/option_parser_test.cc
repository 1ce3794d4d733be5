/*
 * Runs parseOptions on tables of arguments and compares the outcome as lists of short texts. The
 * helper parse() flattens options, operands and the problem into one list, so a single comparison
 * covers content, order and the point where parsing stopped. One test holds arguments that parse,
 * the other those that end in a problem.
 */
#include "cleaner/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quimbrel {
namespace {

// These ids only fill the table: parse() tells options apart by their long names.
enum { kFlag, kOther, kDirectory };

// A table with a value option besides the flags, as later options need.
const OptionDefinition kDefinitions[] = {
    {kFlag, 'f', "flag", false},
    {kOther, 'o', "other", false},
    {kDirectory, 'C', "directory", true},
};

// Each parsed argument as text: "flag", "directory=VALUE", or "operand:VALUE";
// then "problem:..." when one is left.
std::vector<std::string> parse(std::vector<std::string_view> arguments) {
  // The result points into kDefinitions, which lives as long as the program, so reading the
  // options below is valid.
  const ParsedArguments parsed = parseOptions(arguments, kDefinitions);
  std::vector<std::string> shown;
  for (const ParsedArgument& argument : parsed.arguments) {
    // Has to come first, because an operand's option is nullptr and the next branch reads through
    // it.
    if (argument.option == nullptr) {
      shown.push_back("operand:" + argument.value);
    } else if (argument.option->takesValue) {
      shown.push_back(std::string(argument.option->longName) + "=" + argument.value);
    } else {
      shown.push_back(std::string(argument.option->longName));
    }
  }
  // Added last, so anything listed before it was parsed before the fault.
  if (!parsed.problem.empty()) shown.push_back("problem:" + parsed.problem);
  return shown;
}

struct Case {
  // The views refer to string literals, which outlive the test.
  std::vector<std::string_view> arguments;
  std::vector<std::string> expected;
};

TEST(ParseOptionsTest, SplitsArgumentsTheGnuWay) {
  // Pairs worth keeping together: "--directory=" gives an empty value without touching the next
  // argument, while "--directory" followed by "--flag" takes "--flag" as its value. In the "--"
  // case the first one vanishes and the later one is kept as an operand.
  const Case cases[] = {
      {{}, {}},
      {{"--flag"}, {"flag"}},
      {{"-f"}, {"flag"}},
      {{"-fo"}, {"flag", "other"}},
      {{"a", "--flag", "b"}, {"operand:a", "flag", "operand:b"}},
      {{"-"}, {"operand:-"}},
      {{""}, {"operand:"}},
      {{"--", "--flag", "-f", "--"}, {"operand:--flag", "operand:-f", "operand:--"}},
      {{"--directory=dir"}, {"directory=dir"}},
      {{"--directory="}, {"directory="}},
      {{"--directory=a=b"}, {"directory=a=b"}},
      {{"--directory", "--flag"}, {"directory=--flag"}},
      {{"-Cdir"}, {"directory=dir"}},
      {{"-C", "dir"}, {"directory=dir"}},
      {{"-fCdir", "-o"}, {"flag", "directory=dir", "other"}},
      {{"-C", "--"}, {"directory=--"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.arguments), c.expected)
        << "arguments: " << testing::PrintToString(c.arguments);
  }
}

// Parsing stops at the first fault; what came before it is kept.
TEST(ParseOptionsTest, NamesTheFirstFaultyArgumentAsGnuProgramsDo) {
  // Expected texts double the backslash because visibleText turns a control byte into visible
  // characters: ESC becomes the four characters \x1B. In the last case the missing "other" shows
  // that -o was not parsed after the fault.
  const Case cases[] = {
      {{"--bogus"}, {"problem:unrecognized option '--bogus'"}},
      {{"--bogus=1"}, {"problem:unrecognized option '--bogus=1'"}},
      {{"--fla"}, {"problem:unrecognized option '--fla'"}},
      {{"--flags"}, {"problem:unrecognized option '--flags'"}},
      {{"---flag"}, {"problem:unrecognized option '---flag'"}},
      {{"--Flag"}, {"problem:unrecognized option '--Flag'"}},
      {{"-x"}, {"problem:invalid option -- 'x'"}},
      // What the user typed is shown, never sent to the terminal raw.
      {{"--\x1b]0;x\a"}, {"problem:unrecognized option '--\\x1B]0;x\\x07'"}},
      {{"-\x1b"}, {"problem:invalid option -- '\\x1B'"}},
      {{"-fx", "--bogus"}, {"flag", "problem:invalid option -- 'x'"}},
      {{"--flag=1"}, {"problem:option '--flag' doesn't allow an argument"}},
      {{"--flag="}, {"problem:option '--flag' doesn't allow an argument"}},
      {{"--directory"}, {"problem:option '--directory' requires an argument"}},
      {{"a", "-C"}, {"operand:a", "problem:option requires an argument -- 'C'"}},
      {{"-f", "--bogus", "-o"}, {"flag", "problem:unrecognized option '--bogus'"}},
  };
  for (const Case& c : cases) {
    // The message names the arguments, since the cases share one loop and the line number alone
    // would not tell them apart.
    EXPECT_EQ(parse(c.arguments), c.expected)
        << "arguments: " << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace quimbrel
