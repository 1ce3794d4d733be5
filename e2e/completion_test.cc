// The bash completion, as a user meets it: an interactive bash in a
// terminal, with bash-completion and the program's completion loaded,
// completes what is typed when Tab is pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";
constexpr int kColumns = 80;

struct Completion {
  const char* name;
  std::string_view typed;  // then Tab
  // The screen's first rows after it, each without its trailing blanks;
  // the caret is '^', at the end of the last row when none is shown.
  std::string_view rows;

  friend void PrintTo(const Completion& param, std::ostream* out) { *out << param.name; }
};

// The harness's screen block of `rows` at the top of an empty terminal.
std::string screenOf(std::string rows) {
  if (rows.find('^') == std::string::npos) rows += '^';
  std::string block;
  int count = 0;
  for (const std::string& row : linesOf(rows)) {
    block += row + std::string(kColumns - std::min<std::size_t>(row.size(), kColumns), ' ') + "|\n";
    ++count;
  }
  return block + std::string(kColumns, ' ') + "|*" + std::to_string(25 - count) + "\n";
}

class CompletionTest : public QuimbrelTest, public ::testing::WithParamInterface<Completion> {
 protected:
  // Two pupils' game directories. "one" holds its data file and backup 3,
  // and, as its newest backup, a symbolic link, which the program would
  // refuse; "pupil 2" holds backups 1 and 3.
  void SetUp() override {
    QuimbrelTest::SetUp();
    const fs::path one = directory_ / "games" / "one";
    const fs::path two = directory_ / "games" / "pupil 2";
    fs::create_directories(one);
    fs::create_directories(two);
    for (const fs::path& file : {one / "quimbrel.dat", one / "quimbrel.dat.~3~",
                                 two / "quimbrel.dat~", two / "quimbrel.dat.~3~"}) {
      std::ofstream{file};
    }
    fs::create_symlink("quimbrel.dat.~3~", one / "quimbrel.dat~");
  }

  // A bash that reads no file of the user's: the prompt "$ ", no history,
  // a list of the matches at the first Tab where there are several, then
  // bash-completion and the program's completion, as bash-completion loads
  // it once the program is installed.
  SessionOptions bash() {
    const fs::path rc = directory_ / "bashrc";
    std::ofstream(rc) << "PS1='$ '\nunset HISTFILE\nbind 'set bell-style none'\n"
                      << "bind 'set show-all-if-ambiguous on'\n"
                      << "source " << kBashCompletion << "\nsource " << COMPLETION_PATH << "\n";
    SessionOptions options = session();
    options.program = "/bin/bash";
    options.arguments = {"--noprofile", "--rcfile", rc.string(), "-i"};
    options.extraEnvironment = {{"HOME", directory_.string()}};
    return options;
  }
};

TEST_P(CompletionTest, TabCompletesWhatIsTyped) {
  if (!fs::exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
  TerminalSession term(bash());
  ASSERT_TRUE(term.expectScreen(screenOf("$ ")));
  term.type(std::string(GetParam().typed) + "\t");
  EXPECT_TRUE(term.expectScreen(screenOf(std::string(GetParam().rows))));
}

// Ctrl+B moves the caret one character back.
INSTANTIATE_TEST_SUITE_P(
    Lines, CompletionTest,
    ::testing::Values(
        Completion{"PrefixOfAnOption", "quimbrel-clean --sh", "$ quimbrel-clean --show "},
        Completion{"OptionWithAValue", "quimbrel-clean --show --form",
                   "$ quimbrel-clean --show --format="},
        Completion{"Format", "quimbrel-clean --show --format=j",
                   "$ quimbrel-clean --show --format=json "},
        Completion{"FormatInAnyCase", "quimbrel-clean --show --format=J",
                   "$ quimbrel-clean --show --format=json "},
        Completion{"FormatAfterAShortenedOption", "quimbrel-clean --clean 1 --fo t",
                   "$ quimbrel-clean --clean 1 --fo text "},
        Completion{"Quiet", "quimbrel-clean --undo --qu", "$ quimbrel-clean --undo --quiet "},
        Completion{"ListAfterClean", "quimbrel-clean --clean 1 mu",
                   "$ quimbrel-clean --clean 1 multiplying "},
        Completion{"ListAfterCleanShortened", "quimbrel-clean --cl di",
                   "$ quimbrel-clean --cl dividing "},
        Completion{"ListAfterCleanEquals", "quimbrel-clean --clean=su",
                   "$ quimbrel-clean --clean=subtracting "},
        Completion{"ListAfterAComma", "quimbrel-clean --clean=adding,su",
                   "$ quimbrel-clean --clean=adding,subtracting "},
        // Each list named, by name or by key, is not offered again.
        Completion{"OnlyTheListNotNamed", "quimbrel-clean --clean 2 Multiplying dividing ",
                   "$ quimbrel-clean --clean 2 Multiplying dividing adding "},
        Completion{"OnlyTheListNotNamedAfterCommas",
                   "quimbrel-clean --clean=subtracting,3,dividing,",
                   "$ quimbrel-clean --clean=subtracting,3,dividing,adding "},
        Completion{"NoListAfterAll", "quimbrel-clean --clean all a",
                   "$ quimbrel-clean --clean all a"},
        // The options that the modes of the line so far take, and no other.
        Completion{"OptionsOfClean", "quimbrel-clean --clean 1 -",
                   "$ quimbrel-clean --clean 1 -\n"
                   "--directory=  --format=     --quiet       -n\n"
                   "--dry-run     --no-backup   -C            -q\n"
                   "$ quimbrel-clean --clean 1 -"},
        Completion{"OptionsOfShow", "quimbrel-clean --show -",
                   "$ quimbrel-clean --show -\n"
                   "--backup      --backup=     --directory=  --format=     -C\n"
                   "$ quimbrel-clean --show -"},
        Completion{"ModesAfterNoBackup", "quimbrel-clean --no-backup -",
                   "$ quimbrel-clean --no-backup -\n"
                   "--clean       --clean=      --directory=  -C\n"
                   "$ quimbrel-clean --no-backup -"},
        // A directory operand leaves room for --clean=, not for --clean.
        Completion{"CleanWithADirectory", "quimbrel-clean games/one --cl",
                   "$ quimbrel-clean games/one --clean="},
        Completion{"DirectoryAfterC", "quimbrel-clean -C ga", "$ quimbrel-clean -C games/"},
        Completion{"DirectoryAfterDirectory", "quimbrel-clean --directory=games/o",
                   "$ quimbrel-clean --directory=games/one/"},
        Completion{"DirectoryOperand", "quimbrel-clean --clean=all games/p",
                   "$ quimbrel-clean --clean=all games/pupil\\ 2/"},
        // The data file, and not its backups, whose names begin alike.
        Completion{"DataFileOperand", "quimbrel-clean --show games/one/q",
                   "$ quimbrel-clean --show games/one/quimbrel.dat "},
        Completion{"OperandFromTheCDirectory", "quimbrel-clean -C games --undo o",
                   "$ quimbrel-clean -C games --undo one/"},
        // Backup 1 of one is a link, which --undo refuses: only 3 is left.
        Completion{"BackupsThatExist", "quimbrel-clean -C games/one --undo=",
                   "$ quimbrel-clean -C games/one --undo=3 "},
        Completion{"BackupsOfTheDataFileOperand",
                   "quimbrel-clean --show games/one/quimbrel.dat --backup=",
                   "$ quimbrel-clean --show games/one/quimbrel.dat --backup=3 "},
        Completion{"BackupsOfOperandsAfterTheCaret",
                   "quimbrel-clean --undo= -C games "
                   "one\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02",
                   "$ quimbrel-clean --undo=3^-C games one"},
        Completion{"BackupsOfAQuotedOperand", "quimbrel-clean --show 'games/pupil 2' --backup=",
                   "$ quimbrel-clean --show 'games/pupil 2' --backup=\n"
                   "1  3\n"
                   "$ quimbrel-clean --show 'games/pupil 2' --backup="},
        // In every directory of the glob: 1 is not in one.
        Completion{"BackupsInEveryDirectory", "quimbrel-clean --show games/*/ --backup=",
                   "$ quimbrel-clean --show games/*/ --backup=3 "}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
