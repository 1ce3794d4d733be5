/*
 * Checks the two path functions on plain strings; no file or directory has to exist, since both
 * only join and cut text.
 */
#include "script_commands/shown_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quimbrel {
namespace {

TEST(ShownPathTest, JoinsTheDirectoriesAsTheyAreEnteredThenTheFile) {
  const struct {
    std::vector<std::string> directories;
    const char* shown;
  } cases[] = {
      {{}, "quimbrel.dat"},
      {{"pupil 17"}, "pupil 17/quimbrel.dat"},
      {{"/srv/quimbrel/anna/"}, "/srv/quimbrel/anna/quimbrel.dat"},
      {{"games", "one"}, "games/one/quimbrel.dat"},
      // An absolute directory starts afresh, as chdir does.
      {{"games", "/srv/q", "anna"}, "/srv/q/anna/quimbrel.dat"},
      {{".", "../b"}, "./../b/quimbrel.dat"},
      {{"/"}, "/quimbrel.dat"},
      {{"pupil01/"}, "pupil01/quimbrel.dat"},
      // Its bytes as they are: a line shows them visible.
      {{"\x1b[2J\xe9"}, "\x1b[2J\xe9/quimbrel.dat"},
  };
  // For games, /srv/q, anna: the absolute second step replaces games, anna makes /srv/q/anna, and
  // the file name goes on last like one more step.
  for (const auto& c : cases) {
    EXPECT_EQ(joinedPath(c.directories, "quimbrel.dat"), c.shown)
        << testing::PrintToString(c.directories);
  }
  // An empty file name adds no step, and no slash either.
  const std::vector<std::string> games = {"games", "one"};
  EXPECT_EQ(joinedPath(games, ""), "games/one");
}

TEST(ShownPathTest, NamesAFileBesideTheShownOne) {
  EXPECT_EQ(pathBeside("pupil 17/quimbrel.dat", "quimbrel.dat~"), "pupil 17/quimbrel.dat~");
  // The only slash is at position 0 and the cut keeps it; without a slash the directory part is
  // empty.
  EXPECT_EQ(pathBeside("/quimbrel.dat", "quimbrel.dat~"), "/quimbrel.dat~");
  EXPECT_EQ(pathBeside("quimbrel.dat", "quimbrel.dat.~2~"), "quimbrel.dat.~2~");
}

}  // namespace
}  // namespace quimbrel
