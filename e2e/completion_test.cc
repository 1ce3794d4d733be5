// The bash completion, as a user meets it: an interactive bash in a
// terminal, with bash-completion and the program's completion loaded,
// completes what is typed when Tab is pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

struct Completion {
  const char* name;
  std::string_view typed;  // then Tab
  std::string_view line;   // the command line after it, the caret at its end

  friend void PrintTo(const Completion& param, std::ostream* out) { *out << param.name; }
};

class CompletionTest : public QuimbrelTest, public ::testing::WithParamInterface<Completion> {
 protected:
  // A bash that reads no file of the user's: the prompt "$ ", no history,
  // then bash-completion and the program's completion, as bash-completion
  // loads it once the program is installed.
  SessionOptions bash() {
    const fs::path rc = directory_ / "bashrc";
    std::ofstream(rc) << "PS1='$ '\nunset HISTFILE\nbind 'set bell-style none'\n"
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
  fs::create_directories(directory_ / "games" / "one");
  TerminalSession term(bash());
  const std::string blank(80, ' ');
  ASSERT_TRUE(term.expectScreen("$ ^" + blank.substr(3) + "|\n" + blank + "|*24\n"));
  term.type(std::string(GetParam().typed) + "\t");
  const std::string line = "$ " + std::string(GetParam().line) + "^";
  EXPECT_TRUE(term.expectScreen(line + blank.substr(line.size()) + "|\n" + blank + "|*24\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CompletionTest,
    ::testing::Values(
        Completion{"PrefixOfAnOption", "quimbrel-clean --sh", "quimbrel-clean --show "},
        Completion{"OptionWithAValue", "quimbrel-clean --form", "quimbrel-clean --format="},
        Completion{"Format", "quimbrel-clean --show --format=j",
                   "quimbrel-clean --show --format=json "},
        Completion{"FormatAfterAShortenedOption", "quimbrel-clean --clean 1 --fo t",
                   "quimbrel-clean --clean 1 --fo text "},
        Completion{"ListAfterClean", "quimbrel-clean --clean 1 mu",
                   "quimbrel-clean --clean 1 multiplying "},
        Completion{"ListAfterCleanShortened", "quimbrel-clean --cl di",
                   "quimbrel-clean --cl dividing "},
        Completion{"ListAfterCleanEquals", "quimbrel-clean --clean=su",
                   "quimbrel-clean --clean=subtracting "},
        Completion{"DirectoryAfterC", "quimbrel-clean -C ga", "quimbrel-clean -C games/"},
        Completion{"DirectoryAfterDirectory", "quimbrel-clean --directory=games/o",
                   "quimbrel-clean --directory=games/one/"}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
