/*
 * Goes through the arguments once, left to right, and turns each into an operand or into options
 * looked up in the caller's table. An option that takes a value may use up the next argument by
 * moving the loop index on. The first argument that does not parse sets the problem text and
 * returns at once, with the earlier results kept. Results point into the caller's table, so the
 * table must outlive them.
 */
#include "cleaner/option_parser.h"

#include <algorithm>
#include <initializer_list>

#include "cleaner/visible_text.h"

namespace quimbrel {
namespace {

// The match is exact, without abbreviations. The check for an empty longName matters for an
// argument such as "--=x", whose name is empty and would otherwise match an option that has no
// long name.
const OptionDefinition* findLong(std::span<const OptionDefinition> options, std::string_view name) {
  auto found = std::ranges::find_if(options, [&](const OptionDefinition& definition) {
    return !definition.longName.empty() && definition.longName == name;
  });
  return found == options.end() ? nullptr : &*found;
}

// '\0' marks a missing short name, so a NUL character inside an argument must not match it.
const OptionDefinition* findShort(std::span<const OptionDefinition> options, char name) {
  auto found = std::ranges::find_if(options, [&](const OptionDefinition& definition) {
    return definition.shortName != '\0' && definition.shortName == name;
  });
  return found == options.end() ? nullptr : &*found;
}

// The parts one after another. (Built by appending: GCC 12 at -O3 takes
// "literal" + std::string for an overlapping copy and warns.)
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (std::string_view part : parts) result += part;
  return result;
}

}  // namespace

ParsedArguments parseOptions(std::span<const std::string_view> arguments,
                             std::span<const OptionDefinition> options) {
  ParsedArguments parsed;
  // Set by the first "--" and not cleared again, so a second "--" becomes an operand.
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool hasNext = i + 1 < arguments.size();
    // The size test comes before argument[0], which an empty argument does not have. It also makes
    // a lone "-" an operand.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      parsed.arguments.push_back({nullptr, std::string(argument)});
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      // The first '=' splits name from value, so "--directory=a=b" gives the value "a=b". Without
      // one, equals is npos and the substr below takes the whole body as the name.
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      const OptionDefinition* definition = findLong(options, name);
      if (definition == nullptr) {
        parsed.problem = joined({"unrecognized option '", visibleText(argument), "'"});
        return parsed;
      }
      const std::string shown = joined({"--", name});
      if (!definition->takesValue) {
        // Tests for the '=' itself, not for a value, so "--flag=" is refused too.
        if (equals != std::string_view::npos) {
          parsed.problem = joined({"option '", shown, "' doesn't allow an argument"});
          return parsed;
        }
        parsed.arguments.push_back({definition, ""});
      } else if (equals != std::string_view::npos) {
        parsed.arguments.push_back({definition, std::string(body.substr(equals + 1))});
      } else if (hasNext) {
        // The next argument is taken whatever it looks like, even "--flag" or "--". Advancing i
        // keeps the outer loop from parsing it again.
        parsed.arguments.push_back({definition, std::string(arguments[++i])});
      } else {
        parsed.problem = joined({"option '", shown, "' requires an argument"});
        return parsed;
      }
    } else {
      // One or more short options bundled; one that takes a value takes the
      // rest of the argument, or the next argument.
      for (std::size_t at = 1; at < argument.size(); ++at) {
        const char name = argument[at];
        const OptionDefinition* definition = findShort(options, name);
        if (definition == nullptr) {
          // Flags before the bad letter are already stored and stay: "-fx" yields f and then this
          // problem.
          parsed.problem =
              joined({"invalid option -- '", visibleText(std::string_view(&name, 1)), "'"});
          return parsed;
        }
        if (!definition->takesValue) {
          parsed.arguments.push_back({definition, ""});
          continue;
        }
        if (at + 1 < argument.size()) {
          // For "-fCdir", f is stored first, then C at index 2 takes "dir" from index 3 on.
          parsed.arguments.push_back({definition, std::string(argument.substr(at + 1))});
        } else if (hasNext) {
          parsed.arguments.push_back({definition, std::string(arguments[++i])});
        } else {
          parsed.problem =
              joined({"option requires an argument -- '", std::string_view(&name, 1), "'"});
          return parsed;
        }
        // The rest of the argument, if there was any, is now the value. Going on would read its
        // letters as options.
        break;
      }
    }
  }
  return parsed;
}

}  // namespace quimbrel
