#include "cleaner/command_line.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "cleaner/option_parser.h"

#ifndef QUIMBREL_VERSION
#error "QUIMBREL_VERSION must name the program's version"
#endif

namespace quimbrel {
namespace {

enum OptionId { kHelp, kVersion };

struct DocumentedOption {
  OptionSpec spec;
  std::string_view description;
};

// The options and their lines in --help.
constexpr DocumentedOption kOptions[] = {
    {{kHelp, 'h', "help", false}, "show this help and exit"},
    {{kVersion, '\0', "version", false}, "show the version and the licence and exit"},
};

constexpr std::string_view kProgramName = "quimbrel-clean";

std::vector<OptionSpec> optionSpecs() {
  std::vector<OptionSpec> specs;
  for (const DocumentedOption& option : kOptions) specs.push_back(option.spec);
  return specs;
}

std::string optionLine(const DocumentedOption& option) {
  std::string names = option.spec.shortName != '\0'
                          ? std::string("-") + option.spec.shortName + ", "
                          : std::string("    ");
  names += "--" + std::string(option.spec.longName);
  constexpr std::size_t kDescriptionColumn = 20;
  std::string line = "  " + names;
  line.append(line.size() < kDescriptionColumn ? kDescriptionColumn - line.size() : 1, ' ');
  return line + std::string(option.description) + "\n";
}

bool writeAll(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  const std::vector<OptionSpec> specs = optionSpecs();
  const ParsedArguments parsed = parseOptions(arguments, specs);
  std::string firstOperand;
  bool anyOperand = false;
  for (const ParsedArgument& argument : parsed.arguments) {
    if (argument.option == nullptr) {
      if (!anyOperand) firstOperand = argument.value;
      anyOperand = true;
      continue;
    }
    switch (argument.option->id) {
      case kHelp:
        return {CommandAction::ShowHelp, ""};
      case kVersion:
        return {CommandAction::ShowVersion, ""};
    }
  }
  if (!parsed.problem.empty()) return {CommandAction::UsageError, parsed.problem};
  if (anyOperand) return {CommandAction::UsageError, "extra operand '" + firstOperand + "'"};
  return {};
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parseCommandLine(arguments);
}

std::string helpText() {
  std::string text = "Usage: " + std::string(kProgramName) + " [OPTION]\n";
  text +=
      "Clean the high-score lists in the Quimbrel data file quimbrel.dat in the\n"
      "current directory, from a menu in the terminal: keys 1 to 4 clean one\n"
      "list, 5 cleans all four, 9 or Esc leaves.\n"
      "\n"
      "Options:\n";
  for (const DocumentedOption& option : kOptions) text += optionLine(option);
  text +=
      "\n"
      "Exit status: 0 when the menu was left with 9 or Esc, 1 after a failure\n"
      "report, 2 for a wrong command line, 255 after Ctrl+C.\n"
      "\n"
      "Full documentation: man quimbrel-clean\n";
  return text;
}

std::string versionText() {
  return std::string(kProgramName) + " " + QUIMBREL_VERSION +
         "\n"
         "Copyright (c) 2026 The quimbrel-clean authors\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string usageErrorText(std::string_view problem) {
  return std::string(kProgramName) + ": " + std::string(problem) + "\nTry '" +
         std::string(kProgramName) + " --help' for more information.\n";
}

int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
  switch (commandLine.action) {
    case CommandAction::ShowHelp:
    case CommandAction::ShowVersion: {
      const std::string text =
          commandLine.action == CommandAction::ShowHelp ? helpText() : versionText();
      if (writeAll(out, text)) return 0;
      const int error = errno;
      writeAll(err, std::string(kProgramName) + ": write error: " + std::strerror(error) + "\n");
      return 1;
    }
    case CommandAction::UsageError:
      writeAll(err, usageErrorText(commandLine.problem));
      return kUsageErrorExitCode;
    case CommandAction::RunMenu:
      break;
  }
  return 0;
}

}  // namespace quimbrel
