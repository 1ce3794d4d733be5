#include "cleaner/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cleaner/command_output.h"
#include "cleaner/option_parser.h"
#include "cleaner/visible_text.h"

#if !defined(QUIMBREL_VERSION) || !defined(QUIMBREL_COPYRIGHT)
#error "QUIMBREL_VERSION and QUIMBREL_COPYRIGHT must name the version and the copyright holder"
#endif

namespace quimbrel {
namespace {

enum OptionId { kDirectory, kShow, kFormat, kBackup, kClean, kNoBackup, kUndo, kHelp, kVersion };

struct DocumentedOption {
  OptionDefinition definition;
  std::string_view valueName;  // for an option that takes a value
  std::string_view description;
};

// The options and their lines in --help.
constexpr DocumentedOption kOptions[] = {
    {{kDirectory, 'C', "directory", true}, "DIR", "change into DIR first, before anything else"},
    {{kShow, '\0', "show", false}, "", "print the four lists to standard output and exit"},
    {{kFormat, '\0', "format", true}, "FORMAT", "with --show: text (the default) or json"},
    {{kBackup, '\0', "backup", false}, "", "with --show: list the backup quimbrel.dat~ instead"},
    {{kClean, '\0', "clean", false}, "", "clean the LISTs, save once, and exit"},
    {{kNoBackup, '\0', "no-backup", false}, "", "make no backup quimbrel.dat~ before cleaning"},
    {{kUndo, '\0', "undo", false}, "", "swap quimbrel.dat and its backup, and exit"},
    {{kHelp, 'h', "help", false}, "", "show this help and exit"},
    {{kVersion, '\0', "version", false}, "", "show the version and the licence and exit"},
};

constexpr std::string_view kProgramName = "quimbrel-clean";

std::vector<OptionDefinition> optionDefinitions() {
  std::vector<OptionDefinition> definitions;
  for (const DocumentedOption& option : kOptions) definitions.push_back(option.definition);
  return definitions;
}

std::string optionLine(const DocumentedOption& option) {
  std::string names = option.definition.shortName != '\0'
                          ? std::string("-") + option.definition.shortName + ", "
                          : std::string("    ");
  names.append("--").append(option.definition.longName);
  if (!option.valueName.empty()) names.append("=").append(option.valueName);
  constexpr std::size_t kDescriptionColumn = 25;
  std::string line = "  " + names;
  line.append(line.size() < kDescriptionColumn ? kDescriptionColumn - line.size() : 1, ' ');
  return line + std::string(option.description) + "\n";
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  const std::vector<OptionDefinition> definitions = optionDefinitions();
  const ParsedArguments parsed = parseOptions(arguments, definitions);
  CommandLine commandLine;
  std::vector<std::string> operands;
  bool show = false;
  bool clean = false;
  bool undo = false;
  bool listBackup = false;
  bool noBackup = false;
  const std::string* format = nullptr;  // the last --format's value
  for (const ParsedArgument& argument : parsed.arguments) {
    if (argument.option == nullptr) {
      operands.push_back(argument.value);
      continue;
    }
    switch (argument.option->id) {
      case kHelp:
        return {.action = CommandAction::ShowHelp};
      case kVersion:
        return {.action = CommandAction::ShowVersion};
      case kDirectory:
        commandLine.directories.push_back(argument.value);
        break;
      case kShow:
        show = true;
        break;
      case kFormat:
        format = &argument.value;
        break;
      case kClean:
        clean = true;
        break;
      case kBackup:
        listBackup = true;
        break;
      case kNoBackup:
        noBackup = true;
        break;
      case kUndo:
        undo = true;
        break;
    }
  }
  const auto fault = [](std::string problem) {
    return CommandLine{.action = CommandAction::UsageError, .problem = std::move(problem)};
  };
  if (!parsed.problem.empty()) return fault(parsed.problem);
  if (show && clean) return fault("options '--show' and '--clean' cannot be given together");
  if (undo && (show || clean)) {
    return fault(std::string("options '--undo' and '") + (show ? "--show" : "--clean") +
                 "' cannot be given together");
  }
  if (listBackup && !show) return fault("option '--backup' needs '--show'");
  if (noBackup && (show || undo)) {
    return fault(std::string("option '--no-backup' cannot be given with '") +
                 (show ? "--show" : "--undo") + "'");
  }
  if (listBackup) commandLine.source = ShowSource::Backup;
  if (noBackup) commandLine.backup = BackupChoice::None;
  if (format != nullptr) {
    if (!show) return fault("option '--format' needs '--show'");
    if (*format == "json") {
      commandLine.format = ListingFormat::Json;
    } else if (*format != "text") {
      return fault("invalid argument '" + visibleText(*format) + "' for '--format' (text or json)");
    }
  }
  if (clean) {
    if (operands.empty()) {
      return fault("option '--clean' needs a list: " + std::string(kCleanTargetWords));
    }
    for (const std::string& operand : operands) {
      const std::optional<CleanTarget> target = parseCleanTarget(operand);
      if (!target) {
        return fault("unknown list '" + visibleText(operand) + "' (" +
                     std::string(kCleanTargetWords) + ")");
      }
      commandLine.targets.push_back(*target);
    }
    commandLine.action = CommandAction::CleanLists;
    return commandLine;
  }
  if (!operands.empty()) return fault("extra operand '" + visibleText(operands.front()) + "'");
  if (show) commandLine.action = CommandAction::ShowLists;
  if (undo) commandLine.action = CommandAction::Undo;
  return commandLine;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parseCommandLine(arguments);
}

std::string helpText() {
  const std::string name(kProgramName);
  std::string text = "Usage: " + name + " [-C DIR]\n";
  text += "  or:  " + name + " [-C DIR] --show [--format=json]\n";
  text += "  or:  " + name + " [-C DIR] --show --backup [--format=json]\n";
  text += "  or:  " + name + " [-C DIR] [--no-backup] --clean LIST...\n";
  text += "  or:  " + name + " [-C DIR] --undo\n";
  text +=
      "Clean the high-score lists in the Quimbrel data file quimbrel.dat in the\n"
      "current directory, from a menu in the terminal: keys 1 to 4 clean one\n"
      "list, 5 cleans all four, 9 or Esc leaves. --show, --clean and --undo\n"
      "need no terminal.\n"
      "\n"
      "Options:\n";
  for (const DocumentedOption& option : kOptions) text += optionLine(option);
  text +=
      "\n"
      "LIST is adding, subtracting, multiplying, dividing or all, or the menu's\n"
      "key for it, 1 to 5. Each list is cleaned as its key in the menu cleans it,\n"
      "in the order given, and the file is saved once.\n"
      "\n"
      "Before the first save of a run, from the menu or --clean, the file as it\n"
      "was loaded is kept in quimbrel.dat~ beside it (unless --no-backup is\n"
      "given); later saves of the run leave it alone. --undo swaps quimbrel.dat\n"
      "and quimbrel.dat~, bringing back the lists from before that run; a second\n"
      "--undo swaps them back. --show says whether there is a backup and from\n"
      "when.\n"
      "\n"
      "Examples:\n"
      "  " +
      name +
      " --show | less              look before cleaning\n"
      "  for d in /srv/quimbrel/*/; do " +
      name +
      " -C \"$d\" --clean all; done\n"
      "  " +
      name +
      " --undo                     take back the last run's cleaning\n"
      "\n"
      "Exit status: 0 when the menu was left with 9 or Esc, or --show, --clean or\n"
      "--undo did their work, 1 after a failure report or with no backup to take,\n"
      "2 for a wrong command line, 255 after Ctrl+C.\n"
      "\n"
      "Full documentation: man quimbrel-clean\n";
  return text;
}

std::string versionText() {
  return std::string(kProgramName) + " " + QUIMBREL_VERSION +
         "\n"
         "Copyright (c) " QUIMBREL_COPYRIGHT
         "\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string usageErrorText(std::string_view problem) {
  return std::string(kProgramName) + ": " + std::string(problem) + "\nTry '" +
         std::string(kProgramName) + " --help' for more information.\n";
}

std::string enterDirectories(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    if (::chdir(directory.c_str()) != 0) {
      return "cannot change to '" + visibleText(directory) + "': " + std::strerror(errno);
    }
  }
  return "";
}

int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
  switch (commandLine.action) {
    case CommandAction::ShowHelp:
    case CommandAction::ShowVersion: {
      const std::string text =
          commandLine.action == CommandAction::ShowHelp ? helpText() : versionText();
      return writeResult(out, err, text) ? 0 : 1;
    }
    case CommandAction::UsageError:
      writeReport(err, usageErrorText(commandLine.problem));
      return kUsageErrorExitCode;
    case CommandAction::RunMenu:
    case CommandAction::ShowLists:
    case CommandAction::CleanLists:
    case CommandAction::Undo:
      break;
  }
  return 0;
}

}  // namespace quimbrel
