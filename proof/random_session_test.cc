// Random sessions against a model: random bursts of keys typed into the
// real program, and after each burst and at the end the data file, the
// screen, the title and the exit code that the model says.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>

#include "e2e/quimbrel_fixture.h"
#include "proof/proof_support.h"
#include "proof/session_model.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

constexpr int kShards = 10;
constexpr int kSessionsPerShard = 30;

class RandomSessionTest : public quimbrel_e2e::QuimbrelTest,
                          public ::testing::WithParamInterface<int> {
 protected:
  // Checks the screen (and the title) that the model shows after a burst.
  // `showings` counts the program's waits at the prompt.
  void expectLikeModel(TerminalSession& term, const RunModel& model, int& showings) {
    switch (model.state()) {
      case RunModel::State::Waiting:
        if (model.waitedAgain()) {
          ASSERT_TRUE(term.waitForCursorShowings(++showings));
        }
        ASSERT_TRUE(term.expectScreen(model.screen(inactiveNotice())));
        break;
      case RunModel::State::Inactive:
        ASSERT_TRUE(term.expectScreen(model.screen(inactiveNotice())));
        ASSERT_TRUE(term.expectTitle(inactiveTitle()));
        break;
      case RunModel::State::Ended:
        break;
    }
  }

  void runSession(uint32_t seed) {
    std::mt19937 random(seed);
    auto between = [&](int first, int last) {
      return std::uniform_int_distribution<int>(first, last)(random);
    };
    emptyDirectory(directory_);
    const auto size = static_cast<std::size_t>(between(0, 2) == 0 ? quimbrel_testing::kRecordSize
                                                                  : between(2231, 4096));
    const std::string original = randomDataFile(random, size);
    writeDataFile(original);
    RunModel model(original);

    auto options = session();
    options.timeout = std::chrono::seconds(20);
    TerminalSession term(options);
    ASSERT_TRUE(term.expectScreen(model.screen(inactiveNotice())));
    int showings = term.cursorShowings();
    std::string typed;  // every burst, for the failure messages

    for (int bursts = between(1, 3); bursts > 0 && model.state() != RunModel::State::Ended;
         --bursts) {
      Typing typing = randomTyping(random, between(1, 110));
      // A lone ESC waits the escape delay for more. The inactive console
      // shows nothing when the delay is over, so no ESC goes last to it:
      // the next key could come within the delay and make Alt with it.
      if (typing.bytes.ends_with('\x1b') &&
          (model.state() == RunModel::State::Inactive ||
           typing.characters.find_first_of("\x03\x1c") != std::string::npos)) {
        typing.bytes.pop_back();
        typing.characters.pop_back();
      }
      typed += "\n  burst " + ::testing::PrintToString(typing.bytes);
      SCOPED_TRACE("typed:" + typed);
      term.typeWhileStopped(typing.bytes);
      model.receive(typing.characters);
      ASSERT_NO_FATAL_FAILURE(expectLikeModel(term, model, showings));
    }

    // The end, unless the keys already made one.
    if (model.state() == RunModel::State::Waiting) {
      switch (between(0, 4)) {
        case 0:
          term.type("9");
          model.receive("9");
          break;
        case 1:
          term.type("\x1b");
          model.receive("\x1b");
          break;
        case 2:
          term.type(between(0, 1) == 0 ? "\x03" : "\x1c");
          model.receive("\x03");
          ASSERT_NO_FATAL_FAILURE(expectLikeModel(term, model, showings));
          break;
        default:
          term.signal(between(0, 1) == 0 ? SIGTERM : SIGHUP);
          model.endedBySignal();
          break;
      }
    }
    if (model.state() == RunModel::State::Inactive) {
      if (between(0, 1) == 0) {
        term.type("\x04");
        model.receive("\x04");
      } else {
        term.signal(SIGHUP);
        model.endedBySignal();
      }
    }

    SCOPED_TRACE("typed:" + typed);
    ASSERT_EQ(term.waitExit(), exitedWith(model.exitCode()));
    EXPECT_TRUE(quimbrel_testing::sameFileBytes(model.file(), readDataFile()));
    EXPECT_TRUE(terminalGivenBack(term));
    // The backup, kept at the first save, is the file as loaded.
    if (model.saves() == 0) {
      EXPECT_EQ(directoryEntries(directory_), std::vector<std::string>{"quimbrel.dat"});
    } else {
      EXPECT_EQ(directoryEntries(directory_),
                (std::vector<std::string>{"quimbrel.dat", "quimbrel.dat~"}));
      EXPECT_TRUE(quimbrel_testing::sameFileBytes(original, readBackupFile()));
    }
  }
};

TEST_P(RandomSessionTest, FileScreenAndExitCodeFollowTheModel) {
  forEachSeed("RandomSession", GetParam(), kSessionsPerShard,
              [this](uint32_t seed) { runSession(seed); });
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomSessionTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace quimbrel_proof
