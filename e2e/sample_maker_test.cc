// The sample maker's command line: --help answers, and a name that starts
// with '-' is a usage error, so a mistyped option never becomes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

constexpr std::string_view kUsageStart = "Usage: make_sample_file PATH\n";

struct SampleMakerCall {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  bool usageOnStandardOutput;  // else on standard error
};

const SampleMakerCall kCalls[] = {
    {"help", {"--help"}, 0, true},
    {"short_help", {"-h"}, 0, true},
    {"an_option", {"--force"}, 2, false},
    {"a_dash", {"-"}, 2, false},
    {"a_name_after_a_dash", {"-quimbrel.dat"}, 2, false},
    {"no_path", {}, 2, false},
    {"two_paths", {"a.dat", "b.dat"}, 2, false},
};

class SampleMakerTest : public QuimbrelTest,
                        public ::testing::WithParamInterface<SampleMakerCall> {};

TEST_P(SampleMakerTest, AnswersWithItsUsageAndWritesNoFile) {
  SessionOptions options = session();
  options.program = sampleMakerPath();
  options.arguments = GetParam().arguments;
  const PlainRun run = terminal_harness::runWithoutTerminal(options);
  EXPECT_EQ(run.status, exitedWith(GetParam().exitCode)) << run.standardError;
  const std::string& usage =
      GetParam().usageOnStandardOutput ? run.standardOutput : run.standardError;
  EXPECT_NE(usage.find(kUsageStart), std::string::npos) << usage;
  EXPECT_EQ(GetParam().usageOnStandardOutput ? run.standardError : run.standardOutput, "");
  EXPECT_TRUE(fs::is_empty(directory_)) << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(Calls, SampleMakerTest, ::testing::ValuesIn(kCalls), caseName);

// The way to name such a file: the usage's ./-name.
using SampleMakerPathTest = QuimbrelTest;
TEST_F(SampleMakerPathTest, TakesANameThatStartsWithADashGivenWithItsDirectory) {
  SessionOptions options = session();
  options.program = sampleMakerPath();
  options.arguments = {"./-quimbrel.dat"};
  const PlainRun run = terminal_harness::runWithoutTerminal(options);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(fs::file_size(directory_ / "-quimbrel.dat"), kRecordSize);
}

}  // namespace
}  // namespace quimbrel_e2e
