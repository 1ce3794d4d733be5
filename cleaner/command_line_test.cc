/*
 * Checks how a command line is read and how help, version and usage errors are answered. The
 * parsing tests are tables: a loop hands each row's arguments to parseCommandLine and compares the
 * fields of the CommandLine that comes back, so a new case is usually one more row. The text tests
 * compare the printed texts with fixed wording, and one of them holds the option names in the help
 * against the manual and the README on disk. The last tests run answerCommandLine on streams in
 * memory, through the helper answer, or on a device that refuses writes.
 */
#include "cleaner/command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/file_bytes.h"

namespace quimbrel {
namespace {

// One row for tests that look at the action and the message alone. `problem` is compared in full,
// so it must be the exact wording, and it is empty where the command line is accepted.
struct Case {
  std::vector<std::string_view> arguments;
  CommandAction action;
  std::string problem;
};

// Each expected message is worded by refusedOption or takeAction. For "--d=x" the name is cut at
// the '=', which leaves "d"; both "directory" and "dry-run" start with it, so two possibilities
// are listed. For "--bogus=1" no option matches, and the whole argument is quoted with its value.
// "--h=1" is not ambiguous, as "help" alone starts with "h", and it fails only for the value it
// brings.
TEST(ParseCommandLineTest, DecidesWhatTheCommandLineAsksFor) {
  using enum CommandAction;
  // Operands are returned in place, which is why "--help" behind "a-file" still counts, while
  // behind "--" it is an operand and the menu runs. The rows with "\x1b" hold the rule that a
  // control character from the command line reaches the message only as visible text.
  const Case cases[] = {
      {{}, RunMenu, ""},
      {{"--help"}, ShowHelp, ""},
      {{"-h"}, ShowHelp, ""},
      {{"--version"}, ShowVersion, ""},
      // The first of help and version wins, even over a fault behind it.
      {{"--version", "--help"}, ShowVersion, ""},
      {{"-h", "--version"}, ShowHelp, ""},
      {{"--help", "--bogus"}, ShowHelp, ""},
      {{"a-file", "--help"}, ShowHelp, ""},
      {{"--bogus", "--help"}, UsageError, "unrecognized option '--bogus'"},
      {{"--bogus"}, UsageError, "unrecognized option '--bogus'"},
      {{"-x"}, UsageError, "invalid option -- 'x'"},
      {{"-V"}, UsageError, "invalid option -- 'V'"},
      {{"--help=1"}, UsageError, "option '--help' doesn't allow an argument"},
      {{"--bogus=1"}, UsageError, "unrecognized option '--bogus=1'"},
      {{"-\x1b"}, UsageError, "invalid option -- '\\x1B'"},
      // A prefix that names one option alone is that option, as in GNU programs.
      {{"--hel"}, ShowHelp, ""},
      {{"--h=1"}, UsageError, "option '--help' doesn't allow an argument"},
      {{"--vers"}, ShowVersion, ""},
      {{"--d"}, UsageError, "option '--d' is ambiguous; possibilities: '--directory' '--dry-run'"},
      {{"--d=x"},
       UsageError,
       "option '--d' is ambiguous; possibilities: '--directory' '--dry-run'"},
      {{"--versions"}, UsageError, "unrecognized option '--versions'"},
      // The menu takes one game directory, or its data file.
      {{"a-dir"}, RunMenu, ""},
      {{"quimbrel.dat"}, RunMenu, ""},
      {{"quimbrel.dat", "b"}, UsageError, "extra operand 'b'"},
      {{"a", "b", "c"}, UsageError, "extra operand 'b'"},
      {{"a", "\x1b"}, UsageError, "extra operand '\\x1B'"},
      {{"-"}, RunMenu, ""},
      {{"--", "--help"}, RunMenu, ""},
      {{"--"}, RunMenu, ""},
  };
  for (const Case& c : cases) {
    const CommandLine decided = parseCommandLine(c.arguments);
    // The arguments are printed with a failure because the rows share these two lines, and the
    // line number alone would not tell which row failed.
    EXPECT_EQ(decided.action, c.action) << testing::PrintToString(c.arguments);
    EXPECT_EQ(decided.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

// A row for command lines that are accepted. It has no field for the problem; the loop prints the
// problem only to explain an unexpected action.
struct ScriptCase {
  std::vector<std::string_view> arguments;
  CommandAction action;
  std::vector<std::string> directories;
  ListingFormat format;
  std::vector<CleanTarget> targets;
  // Defaulted so that a row without operands can end at its targets.
  std::vector<std::string> operands = {};
};

// What becomes of the operands depends on whether some --clean has a value. In "--clean=1 x
// --clean --clean=all -- -y" the values are "1" and "all", the bare --clean adds nothing, and "x"
// and "-y" stay directories. In "all --clean 1" there is no value, so both operands become lists,
// in the order given, and none are left over. A list named twice is kept twice, as "1,DIVIDING,1"
// shows.
TEST(ParseCommandLineTest, TakesShowCleanAndDirectories) {
  using enum CommandAction;
  using T = CleanTarget;
  constexpr ListingFormat kText = ListingFormat::Text;
  constexpr ListingFormat kJson = ListingFormat::Json;
  // An optional value counts only when joined by '=': "--undo 2" is --undo with an operand "2",
  // not backup 2. For a required value both forms work, as "--format json" and "-Cc" show. Of
  // several formats the last one holds, whereas every -C is kept, since each is a further step.
  const ScriptCase cases[] = {
      {{"--show"}, ShowLists, {}, kText, {}},
      {{"--show", "--format=json"}, ShowLists, {}, kJson, {}},
      {{"--format", "json", "--show"}, ShowLists, {}, kJson, {}},
      {{"--show", "--format=json", "--format=text"}, ShowLists, {}, kText, {}},
      {{"--clean", "adding"}, CleanLists, {}, kText, {T::Adding}},
      {{"--clean", "2", "4"}, CleanLists, {}, kText, {T::Subtracting, T::Dividing}},
      {{"all", "--clean", "1"}, CleanLists, {}, kText, {T::All, T::Adding}},
      {{"--clean", "--", "5"}, CleanLists, {}, kText, {T::All}},
      // The names as --show prints them, in any case.
      {{"--clean", "Adding", "ALL"}, CleanLists, {}, kText, {T::Adding, T::All}},
      // With --clean=LIST, one or several joined by commas, the operands
      // are game directories.
      {{"--clean=all"}, CleanLists, {}, kText, {T::All}},
      {{"--clean=Dividing", "3"}, CleanLists, {}, kText, {T::Dividing}, {"3"}},
      {{"--clean=1,DIVIDING,1", "a", "b/quimbrel.dat"},
       CleanLists,
       {},
       kText,
       {T::Adding, T::Dividing, T::Adding},
       {"a", "b/quimbrel.dat"}},
      {{"--clean=1", "x", "--clean", "--clean=all", "--", "-y"},
       CleanLists,
       {},
       kText,
       {T::Adding, T::All},
       {"x", "-y"}},
      {{"--cl", "1", "--form", "json"}, CleanLists, {}, kJson, {T::Adding}},
      {{"--sh", "--f=json"}, ShowLists, {}, kJson, {}},
      // The format in any case.
      {{"--show", "--format=JSON"}, ShowLists, {}, kJson, {}},
      {{"--show", "--format=jSoN", "--format=Text"}, ShowLists, {}, kText, {}},
      {{"--show", "pupil01", "pupil02/", "pupil03/quimbrel.dat"},
       ShowLists,
       {},
       kText,
       {},
       {"pupil01", "pupil02/", "pupil03/quimbrel.dat"}},
      {{"--undo", "--format=json"}, Undo, {}, kJson, {}},
      {{"--undo", "2"}, Undo, {}, kText, {}, {"2"}},
      {{"-C", "a", "--directory=b", "-Cc", "--directory", "d"},
       RunMenu,
       {"a", "b", "c", "d"},
       kText,
       {}},
      {{"-C", "games", "anna"}, RunMenu, {"games"}, kText, {}, {"anna"}},
      {{"-C", "games", "--show", "anna", "-C", "bram"},
       ShowLists,
       {"games", "bram"},
       kText,
       {},
       {"anna"}},
      {{"--clean", "dividing", "--directory=games"}, CleanLists, {"games"}, kText, {T::Dividing}},
  };
  for (const ScriptCase& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    const CommandLine decided = parseCommandLine(c.arguments);
    // The problem is added here because an accepted row that goes wrong most likely comes back as
    // a UsageError, whose message tells why.
    EXPECT_EQ(decided.action, c.action) << shown << ": " << decided.problem;
    EXPECT_EQ(decided.directories, c.directories) << shown;
    EXPECT_EQ(decided.format, c.format) << shown;
    EXPECT_EQ(decided.targets, c.targets) << shown;
    EXPECT_EQ(decided.operands, c.operands) << shown;
  }
}

// Which of the script commands print failures only.
TEST(ParseCommandLineTest, TakesQuietWithCleanAndUndo) {
  using enum CommandAction;
  // "-qn" is two short options in one argument, which works because neither takes a value. "--qu"
  // is a prefix that only "--quiet" has.
  const Case quiet[] = {
      {{"-q", "--clean", "1"}, CleanLists, ""},
      {{"--clean=1", "--quiet", "a"}, CleanLists, ""},
      {{"--undo", "--qu"}, Undo, ""},
      {{"-qn", "--clean", "all"}, CleanLists, ""},
  };
  for (const Case& c : quiet) {
    const CommandLine decided = parseCommandLine(c.arguments);
    EXPECT_EQ(decided.action, c.action) << testing::PrintToString(c.arguments) << decided.problem;
    EXPECT_TRUE(decided.quiet) << testing::PrintToString(c.arguments);
  }
  // Without the option the flag keeps its default, so the checks above cannot pass by a flag that
  // is always set.
  EXPECT_FALSE(parseCommandLine(std::vector<std::string_view>{"--undo"}).quiet);
  // The first element spells out its type because the loop's list deduces its element type from
  // it; the braces that follow are then converted to the same type.
  for (const std::vector<std::string_view>& refused :
       {std::vector<std::string_view>{"-q"}, {"--show", "--quiet"}, {"a", "-q"}}) {
    const CommandLine decided = parseCommandLine(refused);
    EXPECT_EQ(decided.action, UsageError) << testing::PrintToString(refused);
    // The long name stands in the message even where "-q" was typed, since the text is fixed and
    // not taken from the argument.
    EXPECT_EQ(decided.problem, "option '--quiet' needs '--clean' or '--undo'");
  }
}

// Where each script command runs, and the menu: -C's first, then each
// operand from there, a data file standing for its directory.
TEST(ParseCommandLineTest, NamesTheDirectoriesToRunIn) {
  // The vector is a temporary that is gone after this statement. That does no harm, as CommandLine
  // keeps its directories and operands as strings of its own.
  const CommandLine menu = parseCommandLine(
      std::vector<std::string_view>{"-C", "games", "--no-backup", "anna/quimbrel.dat"});
  // The step from -C comes first and the operand's is taken from there: "anna/quimbrel.dat" loses
  // the file's name and leaves "anna/".
  EXPECT_EQ(menuDirectory(menu), (std::vector<std::string>{"games", "anna/"}));
  // A bare data file name stands for the directory the run is in already, so there is no step to
  // take and the list is empty.
  EXPECT_EQ(menuDirectory(parseCommandLine(std::vector<std::string_view>{"quimbrel.dat"})),
            std::vector<std::string>{});
  EXPECT_EQ(menuDirectory(parseCommandLine(std::vector<std::string_view>{"-C", "g"})),
            std::vector<std::string>{"g"});

  // Unlike menuDirectory, scriptRun hands the operands on as they were typed and leaves -C's
  // directories in a field apart, so "a" and "b" must not be joined to "g" here.
  const ScriptRun run = scriptRun(parseCommandLine(
      std::vector<std::string_view>{"-C", "g", "--undo", "-q", "--format=json", "a", "b"}));
  EXPECT_EQ(run.entered, std::vector<std::string>{"g"});
  EXPECT_EQ(run.operands, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(run.format, ListingFormat::Json);
  EXPECT_TRUE(run.quiet);
}

// The backup is made unless --no-backup says otherwise, for the menu and
// --clean alike; --show lists it with --backup.
TEST(ParseCommandLineTest, TakesTheBackupsOptions) {
  // Holds the two settings that the backup options change, next to the action, so that a row shows
  // both even where only one of them was asked for.
  struct BackupCase {
    std::vector<std::string_view> arguments;
    CommandAction action;
    BackupChoice backup;
    ShowSource source;
  };
  using enum CommandAction;
  // For --show and --undo the choice stays at its default, Make, since --no-backup is refused with
  // them. "--backup" may stand before "--show": whether options fit together is judged only after
  // the whole line has been read.
  const BackupCase cases[] = {
      {{}, RunMenu, BackupChoice::Make, ShowSource::DataFile},
      {{"--no-backup"}, RunMenu, BackupChoice::None, ShowSource::DataFile},
      {{"--clean", "all"}, CleanLists, BackupChoice::Make, ShowSource::DataFile},
      {{"--no-backup", "--clean", "all"}, CleanLists, BackupChoice::None, ShowSource::DataFile},
      {{"--show"}, ShowLists, BackupChoice::Make, ShowSource::DataFile},
      {{"--backup", "--show", "--format=json"}, ShowLists, BackupChoice::Make, ShowSource::Backup},
      {{"--undo"}, Undo, BackupChoice::Make, ShowSource::DataFile},
      {{"-C", "games", "--undo"}, Undo, BackupChoice::Make, ShowSource::DataFile},
  };
  for (const BackupCase& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    const CommandLine decided = parseCommandLine(c.arguments);
    EXPECT_EQ(decided.action, c.action) << shown << ": " << decided.problem;
    EXPECT_EQ(decided.backup, c.backup) << shown;
    EXPECT_EQ(decided.source, c.source) << shown;
  }
}

// The numbers of the backups --undo and --show --backup take, and the dry
// run of a cleaning.
TEST(ParseCommandLineTest, TakesBackupNumbersAndTheDryRun) {
  // Both numbers are in each row, so that a value given to one option and stored under the other
  // would be noticed; the one not asked for must still be 1.
  struct NumberCase {
    std::vector<std::string_view> arguments;
    CommandAction action;
    int undoNumber;
    int backupNumber;
    bool dryRun;
  };
  using enum CommandAction;
  // For "--undo=3 --undo" the later option replaces the stored "3" with no value at all, so
  // nothing overwrites the default 1. In "-nC games" the letter C ends the group and takes the
  // next argument as its directory, and "1" is left as the list.
  const NumberCase cases[] = {
      {{"--undo"}, Undo, 1, 1, false},
      {{"--undo=1"}, Undo, 1, 1, false},
      {{"--undo=10"}, Undo, 10, 1, false},
      {{"--un=3"}, Undo, 3, 1, false},
      // The last of each counts, one without a number being 1.
      {{"--undo=3", "--undo"}, Undo, 1, 1, false},
      {{"--show", "--backup", "--backup=4"}, ShowLists, 1, 4, false},
      {{"--show", "--backup"}, ShowLists, 1, 1, false},
      {{"--show", "--backup=7"}, ShowLists, 1, 7, false},
      {{"--clean", "all", "--dry-run"}, CleanLists, 1, 1, true},
      {{"-n", "--clean", "1"}, CleanLists, 1, 1, true},
      {{"-nC", "games", "--clean", "1"}, CleanLists, 1, 1, true},
      {{"--clean", "1"}, CleanLists, 1, 1, false},
  };
  for (const NumberCase& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    const CommandLine decided = parseCommandLine(c.arguments);
    EXPECT_EQ(decided.action, c.action) << shown << ": " << decided.problem;
    EXPECT_EQ(decided.undoNumber, c.undoNumber) << shown;
    EXPECT_EQ(decided.backupNumber, c.backupNumber) << shown;
    EXPECT_EQ(decided.dryRun, c.dryRun) << shown;
  }
}

// Covers refusals in the order parseCommandLine looks for them: what getopt_long refused, then
// clashes between options, then bad values, then the action and its lists. Only the first problem
// is kept, so a row with two faults also fixes which of them is told. A change to that order
// breaks the rows near the end of the table, even if each check still works alone.
TEST(ParseCommandLineTest, RefusesWhatTheScriptCommandsCannotDo) {
  // Lists are split at each comma, so "1,,2" gives "1", "" and "2", and the empty piece is
  // refused; "--clean=" gives one empty piece and is not the same as a bare "--clean", which has
  // no list at all. Backup numbers fail in different places: "01" and "0" for the leading zero,
  // "+2" for a character that is no digit, "11" for exceeding 10. A refused format is quoted as
  // typed, "JSONL", though it was compared in lower case.
  const Case cases[] = {
      {{"--clean"},
       CommandAction::UsageError,
       "option '--clean' needs a list: adding, subtracting, multiplying, dividing, all, or 1 to 5"},
      {{"--clean", "1", "Add"},
       CommandAction::UsageError,
       "unknown list 'Add' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"},
      {{"--clean="},
       CommandAction::UsageError,
       "unknown list '' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"},
      {{"--clean=1,,2", "a"},
       CommandAction::UsageError,
       "unknown list '' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"},
      {{"--clean=1,add", "adding"},
       CommandAction::UsageError,
       "unknown list 'add' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"},
      {{"--clean", "--", "pupil01"},
       CommandAction::UsageError,
       "unknown list 'pupil01' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"},
      {{"--clean", "9"},
       CommandAction::UsageError,
       "unknown list '9' (adding, subtracting, multiplying, dividing, all, or 1 to 5)"},
      {{"--clean", "\x1b]0;x\x07"},
       CommandAction::UsageError,
       "unknown list '\\x1B]0;x\\x07' (adding, subtracting, multiplying, dividing, all, or 1 "
       "to 5)"},
      {{"--show=1"}, CommandAction::UsageError, "option '--show' doesn't allow an argument"},
      {{"--show", "--clean", "1"},
       CommandAction::UsageError,
       "options '--show' and '--clean' cannot be given together"},
      {{"--format=json"},
       CommandAction::UsageError,
       "option '--format' needs '--show', '--clean' or '--undo'"},
      {{"--no-backup", "--format=text"},
       CommandAction::UsageError,
       "option '--format' needs '--show', '--clean' or '--undo'"},
      {{"--dry-run"}, CommandAction::UsageError, "option '--dry-run' needs '--clean'"},
      {{"--show", "-n"}, CommandAction::UsageError, "option '--dry-run' needs '--clean'"},
      {{"--undo", "--dry-run"}, CommandAction::UsageError, "option '--dry-run' needs '--clean'"},
      {{"--show", "--format=JSONL"},
       CommandAction::UsageError,
       "invalid argument 'JSONL' for '--format' (text or json)"},
      {{"--show", "--format="},
       CommandAction::UsageError,
       "invalid argument '' for '--format' (text or json)"},
      {{"--show", "--format"}, CommandAction::UsageError, "option '--format' requires an argument"},
      {{"-C"}, CommandAction::UsageError, "option requires an argument -- 'C'"},
      {{"--directory"}, CommandAction::UsageError, "option '--directory' requires an argument"},
      {{"--undo", "--show"},
       CommandAction::UsageError,
       "options '--undo' and '--show' cannot be given together"},
      {{"--clean", "1", "--undo"},
       CommandAction::UsageError,
       "options '--undo' and '--clean' cannot be given together"},
      {{"--undo=0"},
       CommandAction::UsageError,
       "invalid argument '0' for '--undo' (a whole number from 1 to 10)"},
      {{"--undo=11"},
       CommandAction::UsageError,
       "invalid argument '11' for '--undo' (a whole number from 1 to 10)"},
      {{"--undo=01"},
       CommandAction::UsageError,
       "invalid argument '01' for '--undo' (a whole number from 1 to 10)"},
      {{"--undo=+2"},
       CommandAction::UsageError,
       "invalid argument '+2' for '--undo' (a whole number from 1 to 10)"},
      {{"--undo="},
       CommandAction::UsageError,
       "invalid argument '' for '--undo' (a whole number from 1 to 10)"},
      {{"--show", "--backup=x\x1b"},
       CommandAction::UsageError,
       "invalid argument 'x\\x1B' for '--backup' (a whole number from 1 to 10)"},
      {{"--backup"}, CommandAction::UsageError, "option '--backup' needs '--show'"},
      {{"--clean", "1", "--backup"}, CommandAction::UsageError, "option '--backup' needs '--show'"},
      {{"--show", "--no-backup"},
       CommandAction::UsageError,
       "option '--no-backup' cannot be given with '--show'"},
      {{"--undo", "--no-backup"},
       CommandAction::UsageError,
       "option '--no-backup' cannot be given with '--undo'"},
      // The first fault is told: a refused option, then two options that
      // clash, then a value, then --quiet without its command.
      {{"--show", "--clean", "1", "--bogus"},
       CommandAction::UsageError,
       "unrecognized option '--bogus'"},
      {{"--undo", "--show", "--clean", "1"},
       CommandAction::UsageError,
       "options '--show' and '--clean' cannot be given together"},
      {{"--undo=0", "--dry-run"}, CommandAction::UsageError, "option '--dry-run' needs '--clean'"},
      {{"--show", "--backup=0", "-q"},
       CommandAction::UsageError,
       "invalid argument '0' for '--backup' (a whole number from 1 to 10)"},
      {{"--show", "-q", "--format=xml"},
       CommandAction::UsageError,
       "invalid argument 'xml' for '--format' (text or json)"},
      {{"-q", "--format=json"},
       CommandAction::UsageError,
       "option '--format' needs '--show', '--clean' or '--undo'"},
      // Help still wins over every fault.
      {{"--clean", "--help"}, CommandAction::ShowHelp, ""},
  };
  for (const Case& c : cases) {
    const CommandLine decided = parseCommandLine(c.arguments);
    EXPECT_EQ(decided.action, c.action) << testing::PrintToString(c.arguments);
    // Compared for the help row too, where the problem must be empty although --clean has no list.
    EXPECT_EQ(decided.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

TEST(ParseCommandLineTest, TakesMainsArgumentsFromTheSecondOn) {
  // The first entry is an option on purpose: if the program's name were read as an argument,
  // "--help" would win and the action would be ShowHelp.
  const char* const argv[] = {"--help", "--version", nullptr};
  EXPECT_EQ(parseCommandLine(2, argv).action, CommandAction::ShowVersion);
  // With a count of 1 there is nothing behind the name. "--version" still stands in the array, so
  // this also shows that the count is obeyed and not the closing null.
  EXPECT_EQ(parseCommandLine(1, argv).action, CommandAction::RunMenu);
}

// Compares the beginning, the option lines and the end of the help word for word, so a change of
// wording in command_line.cc has to be made here as well.
TEST(CommandLineTextTest, HelpListsEveryOptionAndPointsToTheManual) {
  const std::string help = helpText();
  // The continued lines are indented by the length of the program's name plus 8, here 14 + 8 = 22
  // blanks, which puts them below the first bracket.
  EXPECT_TRUE(help.starts_with(
      "Usage: quimbrel-clean [-C DIR] [DIR|FILE]\n"
      "  or:  quimbrel-clean [-C DIR] --show [--backup[=N]] [--format=F] [DIR|FILE]...\n"
      "  or:  quimbrel-clean [-C DIR] --clean LIST... [-n|--no-backup] [-q]\n"
      "                      [--format=F]\n"
      "  or:  quimbrel-clean [-C DIR] --clean=LIST[,LIST...] [-n|--no-backup] [-q]\n"
      "                      [--format=F] [--] [DIR|FILE]...\n"
      "  or:  quimbrel-clean [-C DIR] --undo[=N] [-q] [--format=F] [--] [DIR|FILE]...\n"))
      << help;
  // Descriptions start at column 25: "  -C, --directory=DIR" is 21 characters long and gets 4
  // blanks. An option without a letter has 4 blanks in its place, so that the long names line up.
  for (const char* line : {
           "  -C, --directory=DIR    change into DIR first, before anything else",
           "      --show             print the four lists and exit",
           "      --backup[=N]       with --show: list backup N (1, the newest) instead",
           "      --clean[=LIST]     clean the LISTs, save once, and exit",
           "  -q, --quiet            with --clean, --undo: print failures only",
           "  -n, --dry-run          with --clean: say what would change, write nothing",
           "      --no-backup        keep no backup this time (with the menu, --clean)",
           "      --undo[=N]         swap quimbrel.dat and backup N (1), and exit",
           "      --format=FORMAT    with --show, --clean, --undo: text or json",
           "  -h, --help             show this help and exit",
           "      --version          show the version and the licence and exit",
       }) {
    // The line breaks on both sides make this a match of the whole line; a description with
    // something added at its end would not be found.
    EXPECT_NE(help.find("\n" + std::string(line) + "\n"), std::string::npos) << line << "\n"
                                                                             << help;
  }
  EXPECT_NE(help.find("quimbrel-clean: FILE: MESSAGE. (I/O code N at PPPP:CCCC)\n"),
            std::string::npos)
      << help;
  // An example each: a look before cleaning, and a loop over game directories.
  EXPECT_NE(help.find("  quimbrel-clean --show | less "), std::string::npos) << help;
  EXPECT_NE(help.find("  quimbrel-clean --clean=all /srv/quimbrel/*/ "), std::string::npos) << help;
  EXPECT_NE(help.find("2 for a wrong command line, with nothing read"), std::string::npos) << help;
  EXPECT_TRUE(help.ends_with("Full documentation: man quimbrel-clean\n")) << help;
  // `end` is the line break itself, so the length compared leaves it out, and a line of 79
  // characters still passes. Text behind the last line break would not be measured, but the check
  // above has shown that the help ends with one.
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

TEST(CommandLineTextTest, VersionNamesTheProgramItsVersionAndTheLicence) {
  const std::string version = versionText();
  // The version is joined to the literals by the compiler, so QUIMBREL_VERSION must be defined as
  // a string literal for this test too, with the value that command_line.cc was built with.
  EXPECT_TRUE(version.starts_with("quimbrel-clean " QUIMBREL_VERSION "\n")) << version;
  EXPECT_NE(version.find("\nLicense MIT: <https://opensource.org/licenses/MIT>\n"),
            std::string::npos)
      << version;
}

TEST(CommandLineTextTest, UsageErrorIsTheProblemAndAHintToHelp) {
  // The problem is passed without the program's name and without a line break, as
  // CommandLine::problem holds it; both are added by usageErrorText.
  EXPECT_EQ(usageErrorText("extra operand 'x'"),
            "quimbrel-clean: extra operand 'x'\n"
            "Try 'quimbrel-clean --help' for more information.\n");
}

// The option names that --help lists ("-h", "--help", ...).
std::vector<std::string> optionsInHelp() {
  // Names are collected in the order of the help's lines, a letter before its long name, and the
  // test below compares them in that order.
  std::vector<std::string> names;
  std::istringstream help(helpText());
  for (std::string line; std::getline(help, line);) {
    // An option's line starts with two blanks and a letter's dash, or with six blanks and a long
    // name. The usage lines and the examples start otherwise: an example has the program's name
    // behind its two blanks.
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    std::istringstream words(line);
    // Stops at the first word without a dash, where the description begins. From "  -C,
    // --directory=DIR    change into DIR" it takes "-C," and "--directory=DIR" and ends at
    // "change"; an option mentioned later in a description is therefore not taken.
    for (std::string word; words >> word && word.starts_with("-");) {
      if (word.ends_with(",")) word.pop_back();
      // Cuts off the value's part: "--directory=DIR" becomes "--directory" and "--backup[=N]"
      // becomes "--backup". A name with neither sign is kept whole.
      names.push_back(word.substr(0, word.find_first_of("=[")));
    }
  }
  return names;
}

// Whether `word` stands in `text` between blanks, quotes, backquotes or
// line ends; an option's name may be followed by '=' and its value.
bool hasWord(const std::string& text, const std::string& word) {
  // A dash is not a boundary, and must not become one: "-n" would then be found inside
  // "--no-backup", and a missing entry would go unnoticed.
  auto boundary = [](char c) {
    return c == ' ' || c == '\n' || c == '"' || c == ',' || c == '`' || c == '=';
  };
  // Goes on from one character behind a match that failed, since the first place found may lie
  // inside a longer name while the word itself comes later.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    // The start and the end of the text count as boundaries; testing for them first also keeps the
    // index within the text.
    if ((at == 0 || boundary(text[at - 1])) && (end == text.size() || boundary(text[end])))
      return true;
  }
  return false;
}

// Each option of --help has its entry in the manual's OPTIONS (where a
// dash is written "\-") and in the README's table of command lines.
TEST(CommandLineTextTest, EveryOptionIsInTheManualAndTheReadme) {
  const std::string manual = quimbrel_testing::fileBytes(MANUAL_PATH);
  const std::size_t start = manual.find("\n.SH OPTIONS\n");
  // Has to end the test here, because substr throws when it is given npos as its start.
  ASSERT_NE(start, std::string::npos) << "no OPTIONS in " << MANUAL_PATH;
  // The search for the next section starts one character further on, or it would find the OPTIONS
  // heading again and leave nothing. Where OPTIONS is the last section the length is far too
  // large, and substr stops at the end of the text.
  const std::string options = manual.substr(start, manual.find("\n.SH ", start + 1) - start);
  const std::string readme = quimbrel_testing::fileBytes(README_PATH);
  const std::vector<std::string> names = optionsInHelp();
  // The full list is written out so that the loop below cannot pass over names that optionsInHelp
  // failed to read. An option added to the help has to be added here too.
  ASSERT_EQ(names, (std::vector<std::string>{"-C", "--directory", "--show", "--backup", "--clean",
                                             "-q", "--quiet", "-n", "--dry-run", "--no-backup",
                                             "--undo", "--format", "-h", "--help", "--version"}));
  for (const std::string& name : names) {
    std::string escaped;
    // Puts a backslash before each dash, inner ones included: "--dry-run" becomes "\-\-dry\-run".
    // The README is searched for the plain name instead.
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(hasWord(options, escaped)) << "the manual's OPTIONS lack " << name;
    EXPECT_TRUE(hasWord(readme, name)) << "the README lacks " << name;
  }
}

// The streams' contents after answerCommandLine, and its exit code.
struct Answer {
  int exitCode;
  // Stays empty when the caller gave answer() a stream of its own.
  std::string out;
  std::string err;
};

// Runs answerCommandLine on streams in memory and returns what was written. With `out` given, that
// stream is used in place of the one in memory, and closing it remains the caller's task.
Answer answer(const CommandLine& commandLine, std::FILE* out = nullptr) {
  char* errText = nullptr;
  std::size_t errSize = 0;
  // open_memstream allocates the buffer itself and stores its address and size in the two
  // variables, which may be read only after a flush or a close.
  std::FILE* err = open_memstream(&errText, &errSize);
  char* outText = nullptr;
  std::size_t outSize = 0;
  std::FILE* ownOut = out == nullptr ? open_memstream(&outText, &outSize) : nullptr;
  Answer result{answerCommandLine(commandLine, out == nullptr ? ownOut : out, err), "", ""};
  // Closed before the text is copied, so that address and size are final. Closing does not release
  // the buffer, which has to be freed apart, after the copy.
  std::fclose(err);
  result.err.assign(errText, errSize);
  std::free(errText);
  if (ownOut != nullptr) {
    std::fclose(ownOut);
    result.out.assign(outText, outSize);
    std::free(outText);
  }
  return result;
}

TEST(AnswerCommandLineTest, HelpAndVersionGoToStandardOutputWithCode0) {
  // Only the action and the problem are given; the other fields take their defaults, which do not
  // matter for this action.
  Answer help = answer({CommandAction::ShowHelp, ""});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, helpText());
  EXPECT_EQ(help.err, "");

  Answer version = answer({CommandAction::ShowVersion, ""});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, versionText());
  EXPECT_EQ(version.err, "");
}

TEST(AnswerCommandLineTest, UsageErrorGoesToStandardErrorWithCode2) {
  Answer error = answer({CommandAction::UsageError, "unrecognized option '--bogus'"});
  EXPECT_EQ(error.exitCode, 2);
  // Standard output must stay empty, so that a script reading it never takes the message for a
  // result.
  EXPECT_EQ(error.out, "");
  EXPECT_EQ(error.err, usageErrorText("unrecognized option '--bogus'"));
}

// `--help > /dev/full` must not end as if the help had been printed.
TEST(AnswerCommandLineTest, FailedWriteOfTheHelpIsReportedWithCode1) {
  std::FILE* full = std::fopen("/dev/full", "w");
  // A null stream must not get further: answer() would take it as "none given" and write to
  // memory, where the write succeeds.
  ASSERT_NE(full, nullptr);
  // The device can be opened, but writing to it fails for lack of space. As a stream may hold the
  // text back in its buffer, the failure has to be brought out before answerCommandLine returns,
  // not when the stream is closed below.
  Answer help = answer({CommandAction::ShowHelp, ""}, full);
  std::fclose(full);
  EXPECT_EQ(help.exitCode, 1);
  EXPECT_EQ(help.err, "quimbrel-clean: write error: No space left on device\n");
}

}  // namespace
}  // namespace quimbrel
