#include "console/type_ahead.h"

#include <gtest/gtest.h>

#include <string>

namespace quimbrel {
namespace {

std::string drain(TypeAhead& typeAhead) {
  std::string taken;
  while (!typeAhead.empty()) taken += typeAhead.pop();
  return taken;
}

TEST(TypeAheadTest, GivesTheCharactersOldestFirst) {
  TypeAhead typeAhead;
  EXPECT_TRUE(typeAhead.empty());
  for (char c : std::string("1x5")) typeAhead.push(c);
  EXPECT_EQ(typeAhead.pop(), '1');
  typeAhead.push('9');
  EXPECT_EQ(drain(typeAhead), "x59");
}

TEST(TypeAheadTest, HoldsSixtyFourAndDropsWhatComesThen) {
  TypeAhead typeAhead;
  // Around the ring's end, so that the wrap of its indexes shows too.
  for (int i = 0; i < 10; ++i) typeAhead.push('-');
  drain(typeAhead);
  std::string typed;
  for (int i = 0; i < 64; ++i) typed += static_cast<char>('0' + i % 40);
  for (char c : typed) typeAhead.push(c);
  EXPECT_EQ(typeAhead.size(), 64u);
  typeAhead.push('!');
  typeAhead.push('?');
  EXPECT_EQ(drain(typeAhead), typed);

  typeAhead.push('a');  // room again once taken
  EXPECT_EQ(drain(typeAhead), "a");
}

}  // namespace
}  // namespace quimbrel
