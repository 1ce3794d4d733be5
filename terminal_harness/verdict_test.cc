#include "terminal_harness/verdict.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace terminal_harness {
namespace {

// A failed check must say why inside the test's failure, not only that it
// was false; a check that held must pass.
TEST(VerdictTest, ATestFailsWithTheDescriptionOfAFailedCheck) {
  // The check stands in a variable, so the words can come only from it.
  static const Verdict differs = Verdict::failed("row 3 differs");
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(differs), "row 3 differs");
  EXPECT_FATAL_FAILURE(ASSERT_TRUE(differs), "row 3 differs");
  EXPECT_TRUE(Verdict::held());
  EXPECT_FALSE(Verdict::failed("expected"));
}

TEST(VerdictTest, TellsWhetherItHeldAndWhyNot) {
  const Verdict held = Verdict::held();
  const Verdict failed = Verdict::failed("the cursor is hidden");
  EXPECT_TRUE(static_cast<bool>(held));
  EXPECT_EQ(held.why(), "");
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(failed.why(), "the cursor is hidden");
}

}  // namespace
}  // namespace terminal_harness
