#include "cleaner/command_line.h"

#include <getopt.h>

#include <cctype>
#include <map>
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
  option definition;           // name, has_arg, flag, val: a short name's letter, or LongOnly
  std::string_view valueName;  // for an option that takes a value; "[=N]" for an optional one
  std::string_view description;
};

// The options and their lines in --help.
const DocumentedOption kOptions[] = {
    {{"directory", required_argument, nullptr, 'C'},
     "=DIR",
     "change into DIR first, before anything else"},
    {{"show", no_argument, nullptr, kShow}, "", "print the four lists and exit"},
    {{"backup", optional_argument, nullptr, kBackup},
     "[=N]",
     "with --show: list backup N (1, the newest) instead"},
    {{"clean", optional_argument, nullptr, kClean},
     "[=LIST]",
     "clean the LISTs, save once, and exit"},
    {{"quiet", no_argument, nullptr, 'q'}, "", "with --clean, --undo: print failures only"},
    {{"dry-run", no_argument, nullptr, 'n'},
     "",
     "with --clean: say what would change, write nothing"},
    {{"no-backup", no_argument, nullptr, kNoBackup},
     "",
     "keep no backup this time (with the menu, --clean)"},
    {{"undo", optional_argument, nullptr, kUndo},
     "[=N]",
     "swap quimbrel.dat and backup N (1), and exit"},
    {{"format", required_argument, nullptr, kFormat},
     "=FORMAT",
     "with --show, --clean, --undo: text or json"},
    {{"help", no_argument, nullptr, 'h'}, "", "show this help and exit"},
    {{"version", no_argument, nullptr, kVersion}, "", "show the version and the licence and exit"},
};

// For getopt_long: the leading '-' returns operands in place, as option 1,
// whatever POSIXLY_CORRECT says (the options do not look at the
// environment); ':' tells a missing value from an unknown option.
constexpr const char* kShortOptions = "-:C:hnq";

std::vector<option> longOptions() {
  std::vector<option> options;
  for (const DocumentedOption& documented : kOptions) options.push_back(documented.definition);
  // getopt_long finds the end of the array by this entry of zeros.
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// Gives null for a value that no option has. That includes 0, which getopt_long leaves in optopt
// for a long name it does not know or finds ambiguous.
const DocumentedOption* optionWithValue(int value) {
  for (const DocumentedOption& documented : kOptions) {
    if (documented.definition.val == value) return &documented;
  }
  return nullptr;
}

std::string optionLine(const DocumentedOption& documented) {
  const int value = documented.definition.val;
  std::string names = value < kShow ? std::string("-") + char(value) + ", " : std::string("    ");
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
  // A known long option that lacks no value can only have been refused for a value it does not
  // take, as in --help=x.
  if (known != nullptr) {
    return "option '--" + std::string(known->definition.name) + "' doesn't allow an argument";
  }
  // Cuts off the dashes and any value: in "--un=3" the '=' is at 4, which leaves two characters,
  // "un". Without a '=', npos - 2 is still longer than any argument, and the whole rest is taken.
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::string possibilities;
  for (const DocumentedOption& documented : kOptions) {
    if (std::string_view(documented.definition.name).starts_with(name)) {
      possibilities += " '--" + std::string(documented.definition.name) + "'";
    }
  }
  // Each possibility begins with a blank, so a blank after the first character means at least two
  // of them: "--d" fits both --directory and --dry-run. An empty name, as in "--=3", is a prefix
  // of every option and is called unrecognized instead.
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
  // Two characters at most, so the number cannot overflow below; no leading zero, so "0" and "01"
  // are both refused.
  if (text.empty() || text.size() > 2 || text.front() == '0') return std::nullopt;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "10" the number goes from 1 to 1 * 10 + 0 = 10.
    number = number * 10 + (c - '0');
  }
  if (number > kMostBackupNumber) return std::nullopt;
  return number;
}

// The options as given, before any is weighed against another.
struct GivenOptions {
  std::string refused;  // what getopt_long refused first
  std::vector<std::string> directories;
  std::vector<std::string> operands;
  std::vector<std::string> cleanValues;                  // the lists of each --clean=LIST
  std::map<int, std::optional<std::string>> lastValues;  // each other option given: its last value

  bool has(int option) const { return lastValues.contains(option); }
  std::optional<std::string> value(int option) const {
    return has(option) ? lastValues.at(option) : std::nullopt;
  }
};

// Reads the options in order up to the first --help, --version or option
// refused; what follows "--" is operands all.
GivenOptions readOptions(std::span<const std::string_view> arguments) {
  // getopt_long wants C strings it may point into: copies that live here.
  std::vector<std::string> copies{std::string(kProgramName)};
  for (const std::string_view argument : arguments) copies.emplace_back(argument);
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const std::vector<option> options = longOptions();

  GivenOptions given;
  // Anew for each command line: 0 makes glibc forget the last one.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(copies.size());
  while (given.refused.empty() && !given.has('h') && !given.has(kVersion)) {
    const int found = getopt_long(argc, argv.data(), kShortOptions, options.data(), nullptr);
    if (found == -1) break;
    switch (found) {
      case 1:
        given.operands.emplace_back(optarg);
        break;
      case 'C':
        given.directories.emplace_back(optarg);
        break;
      case '?':
      case ':':  // optind is past the argument the refused option lies in
        given.refused =
            refusedOption(copies[static_cast<std::size_t>(optind - 1)], optopt, found == ':');
        break;
      default:
        given.lastValues[found] =
            optarg != nullptr ? std::optional<std::string>(optarg) : std::nullopt;
        if (found == kClean && optarg != nullptr) given.cleanValues.emplace_back(optarg);
        break;
    }
  }
  given.operands.insert(given.operands.end(), copies.begin() + optind, copies.end());
  // glibc's state may point into the copies: leave it clean for the next caller.
  optind = 0;
  return given;
}

// Two of --show, --clean and --undo, or an option that another of them
// rules out; empty where there is none.
std::string clashBetween(const GivenOptions& given) {
  const bool show = given.has(kShow);
  const bool clean = given.has(kClean);
  const bool undo = given.has(kUndo);
  if (show && clean) return "options '--show' and '--clean' cannot be given together";
  if (undo && (show || clean)) {
    return std::string("options '--undo' and '") + (show ? "--show" : "--clean") +
           "' cannot be given together";
  }
  if (given.has(kBackup) && !show) return "option '--backup' needs '--show'";
  if (given.has('n') && !clean) return "option '--dry-run' needs '--clean'";
  if (given.has(kNoBackup) && (show || undo)) {
    return std::string("option '--no-backup' cannot be given with '") +
           (show ? "--show" : "--undo") + "'";
  }
  return {};
}

// The options' settings into `commandLine`: the directories, the dry run,
// the backup's choice and number, --undo's number, the format and -q.
// Returns the problem with a value, or with --format or -q where no
// command takes it.
std::string takeSettings(const GivenOptions& given, CommandLine& commandLine) {
  commandLine.directories = given.directories;
  commandLine.dryRun = given.has('n');
  if (given.has(kBackup)) commandLine.source = ShowSource::Backup;
  if (given.has(kNoBackup)) commandLine.backup = BackupChoice::None;
  for (const auto& [option, name, number] :
       {std::tuple{kBackup, "--backup", &commandLine.backupNumber},
        std::tuple{kUndo, "--undo", &commandLine.undoNumber}}) {
    const std::optional<std::string> value = given.value(option);
    if (!value) continue;
    const std::optional<int> taken = backupNumber(*value);
    if (!taken) {
      return "invalid argument '" + visibleText(*value) + "' for '" + name +
             "' (a whole number from 1 to " + std::to_string(kMostBackupNumber) + ")";
    }
    *number = *taken;
  }
  const bool command = given.has(kShow) || given.has(kClean) || given.has(kUndo);
  if (const std::optional<std::string> format = given.value(kFormat)) {
    if (!command) return "option '--format' needs '--show', '--clean' or '--undo'";
    const std::string lower = lowerCase(*format);
    if (lower == "json") {
      commandLine.format = ListingFormat::Json;
    } else if (lower != "text") {
      return "invalid argument '" + visibleText(*format) + "' for '--format' (text or json)";
    }
  }
  commandLine.quiet = given.has('q');
  if (commandLine.quiet && !given.has(kClean) && !given.has(kUndo)) {
    return "option '--quiet' needs '--clean' or '--undo'";
  }
  return {};
}

// The lists --clean names: those of each --clean=LIST, split at commas,
// the operands staying game directories; where no --clean has a value, as
// in 1.1.0, the operands, which it takes.
std::vector<std::string> listsToClean(GivenOptions& given) {
  std::vector<std::string> lists;
  for (const std::string& value : given.cleanValues) {
    for (std::size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1) {
      comma = value.find(',', start);
      lists.push_back(value.substr(start, comma - start));
    }
  }
  if (given.cleanValues.empty()) std::swap(lists, given.operands);
  return lists;
}

// The action, with --clean's lists and the operands, into `commandLine`.
// Returns the problem with a list, or with a second operand for the menu.
std::string takeAction(GivenOptions& given, CommandLine& commandLine) {
  if (given.has(kClean)) {
    for (const std::string& list : listsToClean(given)) {
      const std::optional<CleanTarget> target = parseCleanTarget(list);
      if (!target) {
        return "unknown list '" + visibleText(list) + "' (" + std::string(kCleanTargetWords) + ")";
      }
      commandLine.targets.push_back(*target);
    }
    if (commandLine.targets.empty()) {
      return "option '--clean' needs a list: " + std::string(kCleanTargetWords);
    }
    commandLine.action = CommandAction::CleanLists;
  } else if (given.has(kShow)) {
    commandLine.action = CommandAction::ShowLists;
  } else if (given.has(kUndo)) {
    commandLine.action = CommandAction::Undo;
  } else if (given.operands.size() > 1) {
    return "extra operand '" + visibleText(given.operands[1]) + "'";
  }
  commandLine.operands = std::move(given.operands);
  return {};
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  // No arguments: the menu, without getopt_long, whose code would add to
  // the menu's memory.
  if (arguments.empty()) return {};
  GivenOptions given = readOptions(arguments);
  if (given.has('h')) return {.action = CommandAction::ShowHelp};
  if (given.has(kVersion)) return {.action = CommandAction::ShowVersion};
  CommandLine commandLine;
  std::string problem = given.refused;
  if (problem.empty()) problem = clashBetween(given);
  if (problem.empty()) problem = takeSettings(given, commandLine);
  if (problem.empty()) problem = takeAction(given, commandLine);
  if (!problem.empty()) return {.action = CommandAction::UsageError, .problem = std::move(problem)};
  return commandLine;
}

// Leaves out argv[0], the program's own name; the other overload puts kProgramName in its place.
// An argc of 0 gives an empty list.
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
      "Examples:\n";
  text += "  " + name + " --show | less              look before cleaning\n";
  text += "  " + name + " -n --clean all             see what cleaning would change\n";
  text += "  " + name + " --clean=all /srv/quimbrel/*/   clean every pupil's game\n";
  text += "  " + name + " --undo                     take back the last run's cleaning\n";
  text +=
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

// QUIMBREL_COPYRIGHT is joined to the literals around it by the compiler, so it has to be a string
// literal itself.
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
  if (commandLine.action == CommandAction::UsageError) {
    writeReport(err, usageErrorText(commandLine.problem));
    return kUsageErrorExitCode;
  }
  const bool help = commandLine.action == CommandAction::ShowHelp;
  if (!help && commandLine.action != CommandAction::ShowVersion) return 0;
  return writeResult(out, err, help ? helpText() : versionText()) ? 0 : 1;
}

}  // namespace quimbrel
