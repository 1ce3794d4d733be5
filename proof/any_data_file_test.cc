// Any data file loads: random files of 2231 to 4096 bytes, every name's
// length byte above 20, any game data. A reset writes only its own bytes;
// a run without one leaves the file untouched, longer files included.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"
#include "proof/proof_support.h"
#include "terminal_harness/terminal_session.h"
#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

constexpr int kShards = 2;
constexpr int kFilesPerShard = 20;

class AnyDataFileTest : public quimbrel_e2e::QuimbrelTest,
                        public ::testing::WithParamInterface<int> {
 protected:
  // Starts the program, types `keys` in one go once the menu waits, and
  // waits for the end they make.
  void run(const std::string& keys) {
    TerminalSession term(session());
    ASSERT_TRUE(term.expectScreen(quimbrel_e2e::kMenu));
    term.typeWhileStopped(keys);
    ASSERT_EQ(term.waitExit(), exitedWith(0));
  }

  struct stat fileStatus() const {
    struct stat status = {};
    ::stat(dataFile_.c_str(), &status);
    return status;
  }

  void checkFile(uint32_t seed) {
    std::mt19937 random(seed);
    auto between = [&](int first, int last) {
      return std::uniform_int_distribution<int>(first, last)(random);
    };
    const std::string original =
        randomDataFile(random, static_cast<std::size_t>(between(2231, 4096)));
    writeDataFile(original);

    // No reset: keys outside the menu, then 9 or ESC. The file is not even
    // written: the same bytes, the same file, the same time of change.
    const struct stat before = fileStatus();
    ASSERT_NO_FATAL_FAILURE(
        run(std::string("0678a \r\x1b[A\x04") + (between(0, 1) ? "9" : "\x1b")));
    const struct stat after = fileStatus();
    EXPECT_TRUE(quimbrel_testing::sameFileBytes(original, readDataFile()));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // One to three resets: each writes its list's scores, extras, name
    // lengths and name characters, and nothing else; the save cuts the
    // file to the record.
    std::string keys;
    for (int i = between(1, 3); i > 0; --i) keys += static_cast<char>(between('1', '5'));
    SCOPED_TRACE("keys " + keys);
    ASSERT_NO_FATAL_FAILURE(run(keys + "9"));
    EXPECT_TRUE(quimbrel_testing::sameFileBytes(quimbrel_testing::afterKeys(original, keys),
                                                readDataFile()));
  }
};

TEST_P(AnyDataFileTest, ResetsWriteOnlyTheirOwnBytes) {
  forEachSeed("AnyDataFile", GetParam(), kFilesPerShard,
              [this](uint32_t seed) { checkFile(seed); });
}

INSTANTIATE_TEST_SUITE_P(Shards, AnyDataFileTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace quimbrel_proof
