#include "proof/proof_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_support/file_image.h"

namespace quimbrel_proof {
namespace {

// The random files exist to give every name more characters than its 20:
// each entry's length byte is drawn from 21 to 255.
TEST(RandomDataFile, GivesEveryNameALengthBeyondItsRoom) {
  std::mt19937 random(7);
  const std::string file = randomDataFile(random, 2300);
  ASSERT_EQ(file.size(), 2300u);
  for (int list = 1; list <= 4; ++list) {
    for (int entry = 1; entry <= 12; ++entry) {
      const auto length =
          static_cast<unsigned char>(file[quimbrel_testing::entryOffset(list, entry) + 2]);
      EXPECT_GT(length, 20) << "list " << list << " entry " << entry;
    }
  }
}

}  // namespace
}  // namespace quimbrel_proof
