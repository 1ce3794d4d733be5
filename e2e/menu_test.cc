// The menu, the cleaning commands as the user sees them and as the data
// file keeps them, the title, and the normal end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

class MenuTest : public SampleFileTest {};

TEST_F(MenuTest, DrawsTheMenuAndWaitsWithTheCaretAtColumn8Row20) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  EXPECT_EQ(term.cursor(), (CursorState{8, 20, true}));
  EXPECT_TRUE(term.altScreenActive());
}

struct Commands {
  const char* name;
  std::string_view keys;
  std::string_view screen;

  friend void PrintTo(const Commands& param, std::ostream* out) { *out << param.name; }
};

class CommandTest : public MenuTest, public ::testing::WithParamInterface<Commands> {};

// The keys go in one write; the screen is compared once the caret is back
// at the prompt, which the program shows only after the last save. The file
// is compared after 9 has ended the run, so every save is done by then.
TEST_P(CommandTest, ShowsTheCleanListsAndSavesThem) {
  TerminalSession term(session());
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, GetParam().keys, GetParam().screen));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, GetParam().keys), readDataFile()));
}

INSTANTIATE_TEST_SUITE_P(Keys, CommandTest,
                         ::testing::Values(Commands{"Adding", "1", kAfter1},
                                           Commands{"Subtracting", "2", kAfter2},
                                           Commands{"Multiplying", "3", kAfter3},
                                           Commands{"Dividing", "4", kAfter4},
                                           // The second save writes the same bytes as the first.
                                           Commands{"AddingTwice", "11", kAfter1},
                                           // All four lists, the subtracting one a second time.
                                           Commands{"SubtractingThenAll", "25", kAfter5},
                                           // Row 16 gets the shorter line of key 1 over the longer
                                           // one of key 5; its columns 54 to 58 stay blank.
                                           Commands{"AllThenAdding", "51", kAfter5}),
                         caseName);

// A file longer than the record keeps its tail until the first save, which
// leaves exactly the record.
TEST_F(MenuTest, FirstSaveCutsALongerFileToTheRecord) {
  const std::string longer = randomBytes(3000, 10);
  writeDataFile(longer);
  TerminalSession term(session());
  ASSERT_NO_FATAL_FAILURE(cleanThenLeave(term, "1", kAfter1));
  EXPECT_TRUE(sameFileBytes(afterKeys(longer, "1"), readDataFile()));
}

TEST_F(MenuTest, TitleIsTheProgramsOwnPathBetweenThePushAndPopOfTheUsersTitle) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  const std::string path = titleFor(programPath());
  EXPECT_EQ(term.title(), path);
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));

  // Push the user's title, set ours, and once the menu is gone pop theirs.
  const std::string& out = term.output();
  const std::string_view push = "\x1b[22;0t";
  const std::string_view pop = "\x1b[23;0t";
  const std::size_t pushAt = out.find(push);
  const std::size_t titleAt = std::min(out.find("\x1b]0;" + path), out.find("\x1b]2;" + path));
  const std::size_t popAt = out.find(pop);
  const std::size_t menuGoneAt = out.rfind("\x1b[?1049l");
  ASSERT_NE(pushAt, std::string::npos) << "no title push in the output";
  ASSERT_NE(titleAt, std::string::npos) << "the title is never set to " << path;
  ASSERT_NE(popAt, std::string::npos) << "no title pop in the output";
  ASSERT_NE(menuGoneAt, std::string::npos) << "the alternate screen is never left";
  EXPECT_LT(pushAt, titleAt);
  EXPECT_LT(menuGoneAt, popAt);
  EXPECT_EQ(out.find(push, pushAt + 1), std::string::npos) << "pushed twice";
  EXPECT_EQ(out.find(pop, popAt + 1), std::string::npos) << "popped twice";
}

// The title holds at most 79 characters of the path.
TEST_F(MenuTest, TitleIsCutTo79Characters) {
  const auto deep = directory_ / std::string(60, 'd');
  fs::create_directory(deep);
  const auto copy = deep / "quimbrel-clean";
  fs::copy_file(programPath(), copy);
  auto options = session();
  options.program = copy.string();
  TerminalSession term(options);
  ASSERT_TRUE(term.expectScreen(kMenu));
  const std::string path = fs::canonical(copy).string();
  ASSERT_GT(path.size(), 79u);
  EXPECT_EQ(term.title(), path.substr(0, 79));
}

enum class Change { Deleted, Overwritten };

struct ChangeOnDisk {
  const char* name;
  Change change;

  friend void PrintTo(const ChangeOnDisk& param, std::ostream* out) { *out << param.name; }
};

class ChangeOnDiskTest : public MenuTest, public ::testing::WithParamInterface<ChangeOnDisk> {};

// The file is read once, at the start: a save writes the record as loaded
// then, changed only by this run's commands, whatever happened to the file
// in between. A deleted file is made anew, with the default permissions.
TEST_P(ChangeOnDiskTest, SaveWritesTheRecordAsLoadedAtTheStart) {
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  if (GetParam().change == Change::Deleted) {
    fs::remove(dataFile_);
  } else {
    writeDataFile(randomBytes(kRecordSize, 11));
  }
  term.type("1");
  ASSERT_TRUE(term.expectScreen(kAfter1));
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));

  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), readDataFile()));
  if (GetParam().change == Change::Deleted) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const auto status = fs::status(dataFile_);
    EXPECT_EQ(status.type(), fs::file_type::regular);
    EXPECT_EQ(static_cast<mode_t>(status.permissions()), 0666 & ~mask);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ChangeOnDiskTest,
                         ::testing::Values(ChangeOnDisk{"Deleted", Change::Deleted},
                                           ChangeOnDisk{"Overwritten", Change::Overwritten}),
                         caseName);

class EndKeyTest : public MenuTest, public ::testing::WithParamInterface<NamedKey> {};

// A file longer than the record, so that any write would show. ESC goes
// alone: the program tells it from an escape sequence by the 50 ms of
// silence behind it, which waitExit waits through.
TEST_P(EndKeyTest, EndsWithCode0LeavingFileAndTerminalAsTheyWere) {
  const std::string longer = randomBytes(3000, 12);
  writeDataFile(longer);
  TerminalSession term(session());
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type(GetParam().bytes);
  ASSERT_EQ(term.waitExit(), exitedWith(0));

  EXPECT_TRUE(sameFileBytes(longer, readDataFile()));
  EXPECT_FALSE(term.altScreenActive());
  EXPECT_TRUE(term.cursor().visible);
  EXPECT_EQ(describeModes(term.modesNow()), describeModes(term.modesAtStart()));
}

INSTANTIATE_TEST_SUITE_P(Keys, EndKeyTest,
                         ::testing::Values(NamedKey{"Nine", "9"}, NamedKey{"Escape", "\x1b"}),
                         caseName);

}  // namespace
}  // namespace quimbrel_e2e
