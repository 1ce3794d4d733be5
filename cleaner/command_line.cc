#include "cleaner/command_line.h"

#include <getopt.h>

#include <cctype>
#include <optional>
#include <tuple>
#include <vector>

#include "run_control/own_executable.h"
#include "run_control/safe_text.h"
#include "script_commands/command_output.h"

#if !defined(QUIMBREL_VERSION) || !defined(QUIMBREL_COPYRIGHT)
#error "QUIMBREL_VERSION and QUIMBREL_COPYRIGHT must name the version and the copyright holder"
#endif

namespace quimbrel {
namespace {

// getopt_long's values for the options without a short name; the others
// return their letter.
enum LongOnly : int { kShow = 256, kFormat, kBackup, kClean, kNoBackup, kUndo, kVersion };

struct DocumentedOption {
  option definition;           // name, has_arg, flag, val
  char shortName;              // '\0' when it has none
  std::string_view valueName;  // for an option that takes a value; "[=N]" for an optional one
  std::string_view description;
};

// The options and their lines in --help.
const DocumentedOption kOptions[] = {
    {{"directory", required_argument, nullptr, 'C'},
     'C',
     "=DIR",
     "change into DIR first, before anything else"},
    {{"show", no_argument, nullptr, kShow}, '\0', "", "print the four lists and exit"},
    {{"backup", optional_argument, nullptr, kBackup},
     '\0',
     "[=N]",
     "with --show: list backup N (1, the newest) instead"},
    {{"clean", optional_argument, nullptr, kClean},
     '\0',
     "[=LIST]",
     "clean the LISTs, save once, and exit"},
    {{"quiet", no_argument, nullptr, 'q'}, 'q', "", "with --clean, --undo: print failures only"},
    {{"dry-run", no_argument, nullptr, 'n'},
     'n',
     "",
     "with --clean: say what would change, write nothing"},
    {{"no-backup", no_argument, nullptr, kNoBackup},
     '\0',
     "",
     "keep no backup this time (with the menu, --clean)"},
    {{"undo", optional_argument, nullptr, kUndo},
     '\0',
     "[=N]",
     "swap quimbrel.dat and backup N (1), and exit"},
    {{"format", required_argument, nullptr, kFormat},
     '\0',
     "=FORMAT",
     "with --show, --clean, --undo: text or json"},
    {{"help", no_argument, nullptr, 'h'}, 'h', "", "show this help and exit"},
    {{"version", no_argument, nullptr, kVersion},
     '\0',
     "",
     "show the version and the licence and exit"},
};

// For getopt_long: the leading '-' returns operands in place, as option 1,
// whatever POSIXLY_CORRECT says (the options do not look at the
// environment); ':' tells a missing value from an unknown option.
constexpr const char* kShortOptions = "-:C:hnq";

std::vector<option> longOptions() {
  std::vector<option> options;
  for (const DocumentedOption& documented : kOptions) options.push_back(documented.definition);
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

const DocumentedOption* optionWithValue(int value) {
  for (const DocumentedOption& documented : kOptions) {
    if (documented.definition.val == value) return &documented;
  }
  return nullptr;
}

std::string optionLine(const DocumentedOption& documented) {
  std::string names = documented.shortName != '\0' ? std::string("-") + documented.shortName + ", "
                                                   : std::string("    ");
  names.append("--").append(documented.definition.name).append(documented.valueName);
  constexpr std::size_t kDescriptionColumn = 25;
  std::string line = "  " + names;
  line.append(line.size() < kDescriptionColumn ? kDescriptionColumn - line.size() : 1, ' ');
  return line + std::string(documented.description) + "\n";
}

// What getopt_long refused, in the words glibc's own message uses.
// `argument` is the argument it refused, `optopt` what getopt_long left
// there, `missingValue` whether it returned ':'.
std::string refusedOption(std::string_view argument, int optopt, bool missingValue) {
  const DocumentedOption* known = optionWithValue(optopt);
  const bool isLong = argument.starts_with("--");
  if (missingValue) {
    if (isLong && known != nullptr) {
      return "option '--" + std::string(known->definition.name) + "' requires an argument";
    }
    return "option requires an argument -- '" + visibleText(std::string(1, char(optopt))) + "'";
  }
  if (!isLong) return "invalid option -- '" + visibleText(std::string(1, char(optopt))) + "'";
  if (known != nullptr) {
    return "option '--" + std::string(known->definition.name) + "' doesn't allow an argument";
  }
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::string possibilities;
  for (const DocumentedOption& documented : kOptions) {
    if (std::string_view(documented.definition.name).starts_with(name)) {
      possibilities += " '--" + std::string(documented.definition.name) + "'";
    }
  }
  if (!name.empty() && possibilities.find(' ', 1) != std::string::npos) {
    return "option '--" + visibleText(name) + "' is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option '" + visibleText(argument) + "'";
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A backup's number as --undo=N and --backup=N take it: 1 to 10, in
// decimal digits without a sign.
std::optional<int> backupNumber(std::string_view text) {
  if (text.empty() || text.size() > 2 || text.front() == '0') return std::nullopt;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > kMostBackupNumber) return std::nullopt;
  return number;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  // No arguments: the menu, without getopt_long, whose code would add to
  // the menu's memory.
  if (arguments.empty()) return {};
  // getopt_long wants C strings it may point into: copies that live here.
  std::vector<std::string> copies{std::string(kProgramName)};
  for (const std::string_view argument : arguments) copies.emplace_back(argument);
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const std::vector<option> options = longOptions();

  CommandLine commandLine;
  std::vector<std::string> operands;
  std::vector<std::string> cleanValues;  // the lists of each --clean=LIST
  bool show = false;
  bool clean = false;
  bool undo = false;
  bool listBackup = false;
  bool noBackup = false;
  const char* format = nullptr;       // the last --format's value
  const char* undoValue = nullptr;    // the last --undo=N's N
  const char* backupValue = nullptr;  // the last --backup=N's N
  std::string problem;                // what getopt_long refused first
  const auto fault = [](std::string text) {
    return CommandLine{.action = CommandAction::UsageError, .problem = std::move(text)};
  };

  // Anew for each command line: 0 makes glibc forget the last one.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(copies.size());
  for (;;) {
    const int found = getopt_long(argc, argv.data(), kShortOptions, options.data(), nullptr);
    if (found == -1) break;
    // The argument just read: for a refused one, the one it lies in.
    const std::string_view argument = copies[static_cast<std::size_t>(optind - 1)];
    switch (found) {
      case 1:
        operands.emplace_back(optarg);
        break;
      case 'h':
        return {.action = CommandAction::ShowHelp};
      case kVersion:
        return {.action = CommandAction::ShowVersion};
      case 'C':
        commandLine.directories.emplace_back(optarg);
        break;
      case kShow:
        show = true;
        break;
      case kFormat:
        format = optarg;
        break;
      case kClean:
        clean = true;
        if (optarg != nullptr) cleanValues.emplace_back(optarg);
        break;
      case 'q':
        commandLine.quiet = true;
        break;
      case kBackup:
        listBackup = true;
        backupValue = optarg;
        break;
      case kNoBackup:
        noBackup = true;
        break;
      case kUndo:
        undo = true;
        undoValue = optarg;
        break;
      case 'n':
        commandLine.dryRun = true;
        break;
      default:  // '?' or ':': refused; only --help or --version behind it counts
        if (problem.empty()) problem = refusedOption(argument, optopt, found == ':');
        break;
    }
    if (!problem.empty()) break;
  }
  // What follows "--": operands all.
  for (int at = optind; at < argc; ++at) operands.push_back(copies[static_cast<std::size_t>(at)]);
  // glibc's state may point into the copies: leave it clean for the next caller.
  optind = 0;

  if (!problem.empty()) return fault(problem);
  if (show && clean) return fault("options '--show' and '--clean' cannot be given together");
  if (undo && (show || clean)) {
    return fault(std::string("options '--undo' and '") + (show ? "--show" : "--clean") +
                 "' cannot be given together");
  }
  if (listBackup && !show) return fault("option '--backup' needs '--show'");
  if (commandLine.dryRun && !clean) return fault("option '--dry-run' needs '--clean'");
  if (noBackup && (show || undo)) {
    return fault(std::string("option '--no-backup' cannot be given with '") +
                 (show ? "--show" : "--undo") + "'");
  }
  if (listBackup) commandLine.source = ShowSource::Backup;
  if (noBackup) commandLine.backup = BackupChoice::None;
  for (const auto& [value, name, number] :
       {std::tuple{backupValue, "--backup", &commandLine.backupNumber},
        std::tuple{undoValue, "--undo", &commandLine.undoNumber}}) {
    if (value == nullptr) continue;
    const std::optional<int> taken = backupNumber(value);
    if (!taken) {
      return fault("invalid argument '" + visibleText(value) + "' for '" + name +
                   "' (a whole number from 1 to " + std::to_string(kMostBackupNumber) + ")");
    }
    *number = *taken;
  }
  if (format != nullptr) {
    if (!show && !clean && !undo)
      return fault("option '--format' needs '--show', '--clean' or '--undo'");
    const std::string lower = lowerCase(format);
    if (lower == "json") {
      commandLine.format = ListingFormat::Json;
    } else if (lower != "text") {
      return fault("invalid argument '" + visibleText(format) + "' for '--format' (text or json)");
    }
  }
  if (commandLine.quiet && !clean && !undo) {
    return fault("option '--quiet' needs '--clean' or '--undo'");
  }
  if (clean) {
    // With --clean=LIST the operands are game directories; else, as in
    // 1.1.0, they are the lists.
    std::vector<std::string> lists;
    for (const std::string& value : cleanValues) {
      for (std::size_t start = 0;;) {
        const std::size_t comma = value.find(',', start);
        lists.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    if (cleanValues.empty()) std::swap(lists, operands);
    if (lists.empty()) {
      return fault("option '--clean' needs a list: " + std::string(kCleanTargetWords));
    }
    for (const std::string& list : lists) {
      const std::optional<CleanTarget> target = parseCleanTarget(list);
      if (!target) {
        return fault("unknown list '" + visibleText(list) + "' (" + std::string(kCleanTargetWords) +
                     ")");
      }
      commandLine.targets.push_back(*target);
    }
    commandLine.action = CommandAction::CleanLists;
  } else if (show) {
    commandLine.action = CommandAction::ShowLists;
  } else if (undo) {
    commandLine.action = CommandAction::Undo;
  } else if (operands.size() > 1) {
    return fault("extra operand '" + visibleText(operands[1]) + "'");
  }
  commandLine.operands = std::move(operands);
  return commandLine;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parseCommandLine(arguments);
}

std::string helpText() {
  const std::string name(kProgramName);
  const std::string margin(name.size() + 8, ' ');
  std::string text = "Usage: " + name + " [-C DIR] [DIR|FILE]\n";
  text += "  or:  " + name + " [-C DIR] --show [--backup[=N]] [--format=F] [DIR|FILE]...\n";
  text += "  or:  " + name + " [-C DIR] --clean LIST... [-n|--no-backup] [-q]\n";
  text += margin + "[--format=F]\n";
  text += "  or:  " + name + " [-C DIR] --clean=LIST[,LIST...] [-n|--no-backup] [-q]\n";
  text += margin + "[--format=F] [--] [DIR|FILE]...\n";
  text += "  or:  " + name + " [-C DIR] --undo[=N] [-q] [--format=F] [--] [DIR|FILE]...\n";
  text +=
      "Clean the high-score lists in the Quimbrel data file quimbrel.dat of the\n"
      "game directory DIR (or the current one), from a menu in the terminal: keys\n"
      "1 to 4 clean one list, 5 cleans all four, 9 or Esc leaves. --show, --clean\n"
      "and --undo need no terminal, and work in each DIR in turn, each as a run of\n"
      "its own; a FILE named quimbrel.dat stands for its directory. Each line they\n"
      "print names the file.\n"
      "\n"
      "Options (a long option may be shortened to a prefix that names it alone):\n";
  for (const DocumentedOption& option : kOptions) text += optionLine(option);
  text +=
      "\n"
      "LIST is adding, subtracting, multiplying, dividing or all, in any case,\n"
      "or the menu's key for it, 1 to 5. Each list is cleaned as its key in the\n"
      "menu cleans it, in the order given, and the file is saved once. With\n"
      "--clean=LIST the operands are directories; without, they are the LISTs.\n"
      "With --format=json each file gets one JSON object on one line, a failure\n"
      "too; --clean's and --undo's say which lists changed and, as \"changed\",\n"
      "whether the file did.\n"
      "\n"
      "Each run that changes the file, from the menu or --clean, keeps it as it\n"
      "was loaded as the newest backup, quimbrel.dat~ (unless --no-backup is\n"
      "given); the one before moves to quimbrel.dat.~2~, and so on, ten in all.\n"
      "A run that changes nothing writes nothing. --undo swaps quimbrel.dat and\n"
      "quimbrel.dat~ (--undo=N: backup N), bringing back the lists from before\n"
      "that run; the same command again swaps them back. --show lists the\n"
      "backups and their times.\n"
      "\n"
      "Examples:\n"
      "  " +
      name +
      " --show | less              look before cleaning\n"
      "  " +
      name +
      " -n --clean all             see what cleaning would change\n"
      "  " +
      name +
      " --clean=all /srv/quimbrel/*/   clean every pupil's game\n"
      "  " +
      name +
      " --undo                     take back the last run's cleaning\n"
      "\n"
      "A failure of --show, --clean or --undo is one line on standard error:\n"
      "  quimbrel-clean: FILE: MESSAGE. (I/O code N at PPPP:CCCC)\n"
      "\n"
      "Exit status: 0 when the menu was left with 9 or Esc, or --show, --clean or\n"
      "--undo did their work in every directory; 1 after a failure or a refusal\n"
      "in any (a directory that cannot be entered, no backup to take, or none\n"
      "that can be kept); 2 for a wrong command line, with nothing read; 255\n"
      "after Ctrl+C in the menu. A reader of standard output that quits early\n"
      "ends the run at once and silently, by SIGPIPE.\n"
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

ScriptRun scriptRun(const CommandLine& commandLine) {
  return {.entered = commandLine.directories,
          .operands = commandLine.operands,
          .format = commandLine.format,
          .quiet = commandLine.quiet};
}

std::vector<std::string> menuDirectory(const CommandLine& commandLine) {
  std::vector<std::string> steps = commandLine.directories;
  if (!commandLine.operands.empty()) {
    if (std::optional<std::string> directory = operandDirectory(commandLine.operands.front())) {
      steps.push_back(std::move(*directory));
    }
  }
  return steps;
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
