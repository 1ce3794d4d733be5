// Splits a command line into options and operands the way GNU programs do:
// long options (--name, --name=value, --name value), short options (-x,
// -xvalue, -x value, bundled flags -xy), "--" ending the options, and
// operands anywhere among the options. Knows nothing of what the options
// mean: the caller's table names them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quimbrel {

struct OptionDefinition {
  int id;                     // the caller's name for the option
  char shortName;             // '\0' when it has none
  std::string_view longName;  // without the leading "--"; empty when it has none
  bool takesValue;
};

struct ParsedArgument {
  const OptionDefinition* option;  // nullptr for an operand
  std::string value;               // the option's value, or the operand itself
};

struct ParsedArguments {
  // In command-line order, up to the first argument that does not parse.
  std::vector<ParsedArgument> arguments;
  // Empty when every argument parsed; otherwise one line saying what is
  // wrong with the first one that did not, without the program's name, as
  // GNU programs put it: "unrecognized option '--bogus'".
  std::string problem;
};

// `arguments` are argv[1] onwards. A lone "-" and an empty argument are
// operands. Long option names must be given in full.
ParsedArguments parseOptions(std::span<const std::string_view> arguments,
                             std::span<const OptionDefinition> options);

}  // namespace quimbrel
