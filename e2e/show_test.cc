// --show: the lists as text and as JSON on standard output, with no
// terminal, and the file left alone. The JSON is read back with jq and
// compared with the file's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/quimbrel_fixture.h"

namespace quimbrel_e2e {
namespace {

using namespace std::string_view_literals;

std::size_t entryAt(int list, int rank) {
  return 1031 + 300 * static_cast<std::size_t>(list - 1) + 25 * static_cast<std::size_t>(rank - 1);
}

unsigned sixteenBits(const std::string& image, std::size_t at) {
  return static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8;
}

// Entry fields put into a file image byte by byte.
void putEntry(std::string& image, int list, int rank, unsigned score, uint8_t length,
              std::string_view chars, unsigned extra) {
  const std::size_t at = entryAt(list, rank);
  image[at] = static_cast<char>(score & 0xFF);
  image[at + 1] = static_cast<char>(score >> 8);
  image[at + 2] = static_cast<char>(length);
  image.replace(at + 3, chars.size(), chars);
  image[at + 23] = static_cast<char>(extra & 0xFF);
  image[at + 24] = static_cast<char>(extra >> 8);
}

// The sample with odd entries: length bytes 0, 20, 21 and 255, names with
// a NUL, an escape sequence, DEL and a Latin-1 letter, a backslash and a
// quote, and scores and extras with the high byte set.
std::string oddImage(std::string image) {
  putEntry(image, 1, 1, 0, 0, "", 1);
  putEntry(image, 1, 2, 20, 20, "Twenty characters!!!", 20);
  putEntry(image, 1, 3, 21, 21, "", 21);  // behind "Cato": the sample's leftovers
  putEntry(image, 1, 4, 255, 255, "", 255);
  putEntry(image, 2, 1, 0xFF01, 8, "\x00\x1b[2J\x7f\xe9!"sv, 0x8000);
  putEntry(image, 3, 5, 0x0100, 5, "C:\\\"x", 0xFFFF);
  return image;
}

// What --show prints for the odd file's first two lists, worked out by hand.
constexpr std::string_view kOddAddingAndSubtractingStart = R"(Adding
Rank  Score  Extra  Name
   1      0      1  ""
   2     20     20  "Twenty characters!!!"
   3     21     21  "Catoover-letters-xyz" (length byte 21, more than the 20 of the field)
   4    255    255  "Dirk-Jan-letters-xyz" (length byte 255, more than the 20 of the field)
   5    800    304  "Evi"
   6    750    305  "Femke"
   7    700    306  "Gijs"
   8    650    307  "Hanna"
   9    600    308  "Ivo"
  10    550    309  "Joost"
  11    500    310  "Kim"
  12    450    311  "Lotte"

Subtracting
Rank  Score  Extra  Name
   1  65281  32768  "\x00\x1B[2J\x7F\xE9!"
)";

// The listing's escapes undone: "\\", "\"" and "\xHH" back to their bytes.
std::string bytesOfVisible(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (text.substr(i, 2) == "\\\\" || text.substr(i, 2) == "\\\"") {
      bytes += text[i + 1];
      ++i;
    } else {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    }
  }
  return bytes;
}

class ShowTest : public QuimbrelTest {
 protected:
  // Every entry as jq reads it out of the JSON: list, rank, score, extra,
  // length byte, the name's bytes, and the name last.
  std::vector<std::string> readBack(const std::string& json) {
    const fs::path file = directory_ / "listing.json";
    std::ofstream(file) << json;
    SessionOptions options = session();
    options.program = "/usr/bin/jq";
    const PlainRun run = runCommandLine({"-r",
                                         R"jq(.lists[] as $l | $l.entries[] |
           "\($l.list) \(.rank) \(.score) \(.extra) \(.lengthByte) \(.nameBytes) \(.name)")jq",
                                         file.string()},
                                        options);
    fs::remove(file);
    EXPECT_EQ(run.status, exitedWith(0)) << "jq cannot read it: " << run.standardError << json;
    return linesOf(run.standardOutput);
  }

  // The same, worked out from the file's bytes; the name as it reads back.
  static std::vector<std::string> entriesOf(const std::string& image) {
    const char* lists[] = {"Adding", "Subtracting", "Multiplying", "Dividing"};
    std::vector<std::string> lines;
    for (int list = 1; list <= 4; ++list) {
      for (int rank = 1; rank <= 12; ++rank) {
        const std::size_t at = entryAt(list, rank);
        const auto length = static_cast<unsigned char>(image[at + 2]);
        const std::string name = image.substr(at + 3, length > 20 ? 20 : length);
        std::string numbers = "[";
        for (const char c : name) {
          if (numbers.size() > 1) numbers += ",";
          numbers += std::to_string(static_cast<unsigned char>(c));
        }
        lines.push_back(std::string(lists[list - 1]) + " " + std::to_string(rank) + " " +
                        std::to_string(sixteenBits(image, at)) + " " +
                        std::to_string(sixteenBits(image, at + 23)) + " " + std::to_string(length) +
                        " " + numbers + "] " + name);
      }
    }
    return lines;
  }

  // jq's lines with each name read back from its escapes.
  static std::vector<std::string> withNamesReadBack(std::vector<std::string> lines) {
    for (std::string& line : lines) {
      const std::size_t name = line.find("] ") + 2;
      line = line.substr(0, name) + bytesOfVisible(line.substr(name));
    }
    return lines;
  }

  void expectFileUntouched(const std::string& image, const struct stat& before) {
    struct stat after {};
    ASSERT_EQ(::stat(dataFile_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_TRUE(sameFileBytes(image, readDataFile()));
    EXPECT_EQ(temporaryFilesIn(directory_), std::vector<std::string>{});
  }
};

TEST_F(ShowTest, ListsTheSampleAsText) {
  writeSampleFile();
  const std::string image = readDataFile();
  struct stat before {};
  ASSERT_EQ(::stat(dataFile_.c_str(), &before), 0);

  const PlainRun run = runCommandLine({"--show"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  const std::vector<std::string> lines = linesOf(run.standardOutput);
  ASSERT_EQ(lines.size(), 61u) << run.standardOutput;
  EXPECT_EQ(lines[0], "Adding");
  EXPECT_EQ(lines[1], "Rank  Score  Extra  Name");
  EXPECT_EQ(lines[2], "   1   1000    300  \"Annabel Rosewood\"");
  EXPECT_EQ(lines[13], "  12    450    311  \"Lotte\"");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "Subtracting");
  EXPECT_EQ(lines[30], "Multiplying");
  EXPECT_EQ(lines[45], "Dividing");
  EXPECT_EQ(lines[58], "  12   3450    311  \"Lotte\"");
  EXPECT_EQ(lines[59], "");
  EXPECT_EQ(lines[60], "Backup: none (quimbrel.dat~ does not exist)");
  expectFileUntouched(image, before);
}

TEST_F(ShowTest, ListsOddNamesWithEscapesAndSaysWhenTheLengthByteIsTooLarge) {
  writeSampleFile();
  const std::string image = oddImage(readDataFile());
  writeDataFile(image);

  const PlainRun run = runCommandLine({"--show"});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(run.standardOutput.starts_with(kOddAddingAndSubtractingStart)) << run.standardOutput;
  // The quote is escaped as the backslash is, so the closing quote ends the name.
  EXPECT_NE(run.standardOutput.find("\n   5    256  65535  \"C:\\\\\\\"x\"\n"), std::string::npos)
      << run.standardOutput;
  for (const char c : run.standardOutput) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << "byte " << int{c} << " printed raw";
  }
}

TEST_F(ShowTest, JsonReadsBackAsTheFilesBytes) {
  writeSampleFile();
  const std::string sample = readDataFile();
  for (const std::string& image : {sample, oddImage(sample)}) {
    writeDataFile(image);
    const PlainRun run = runCommandLine({"--show", "--format=json"});
    ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    const std::vector<std::string> entries = readBack(run.standardOutput);
    EXPECT_EQ(withNamesReadBack(entries), entriesOf(image));
  }
}

TEST_F(ShowTest, TakesNoTerminalAndLetsNoNameDriveIt) {
  writeSampleFile();
  writeDataFile(oddImage(readDataFile()));
  auto options = session();
  options.arguments = {"--show"};
  options.captureStandardError = true;
  TerminalSession term(options);
  ASSERT_EQ(term.waitExit(), exitedWith(0));
  EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << "an escape reached the terminal";
  EXPECT_FALSE(term.altScreenEverEntered());
  EXPECT_EQ(term.title(), "");
  EXPECT_EQ(describeModes(term.modesNow()), describeModes(term.modesAtStart()));
  EXPECT_NE(term.screen().find("  12   3450    311  \"Lotte\""), std::string::npos)
      << term.screen();
}

struct ShowCase {
  const char* name;
  DataFileFault setup;
  const char* programName;  // a copy of the program under this name, or the build's
  int exitCode;
  std::string report;  // standard error
};

class ShowFileTest : public ShowTest, public ::testing::WithParamInterface<ShowCase> {};

// The failure of the menu's own load, in one line, but for a file that may
// only be read, which --show needs no more than.
TEST_P(ShowFileTest, ReportsWhatKeepsItFromReadingTheFile) {
  auto options = session();
  setUpFault(GetParam().setup, options);
  if (GetParam().programName != nullptr) runCopyNamed(options, GetParam().programName);
  if (HasFatalFailure()) return;
  const std::string before = dataFileState();
  for (const char* format : {"--format=text", "--format=json"}) {
    const PlainRun run = runCommandLine({"--show", format}, options);
    EXPECT_EQ(run.status, exitedWith(GetParam().exitCode)) << format << run.standardError;
    EXPECT_EQ(run.standardError, GetParam().report) << format;
    if (GetParam().exitCode != 0) {
      // In JSON the failure is an object of its own as well, on one line.
      if (format[9] == 'j') {
        EXPECT_TRUE(run.standardOutput.starts_with(
            R"({"formatVersion":2,"command":"show","file":"quimbrel.dat","changed":false,)"
            R"("error":{"message":)"))
            << run.standardOutput;
        EXPECT_EQ(run.standardOutput.find('\n'), run.standardOutput.size() - 1);
      } else {
        EXPECT_EQ(run.standardOutput, "");
      }
    } else {
      EXPECT_TRUE(run.standardOutput.starts_with(format[9] == 'j' ? "{" : "Adding\n")) << format;
    }
  }
  EXPECT_TRUE(sameFileBytes(before, dataFileState()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShowFileTest,
    ::testing::Values(ShowCase{"Missing", DataFileFault::Missing, nullptr, 1,
                               ioFailureLine(2, "0001:0001", "File not found.")},
                      ShowCase{"OneByteShort", DataFileFault::OneByteShort, nullptr, 1,
                               ioFailureLine(100, "0001:0002", "Read beyond end of file.")},
                      ShowCase{"Directory", DataFileFault::Directory, nullptr, 1,
                               ioFailureLine(5, "0001:0001", "File access denied.")},
                      ShowCase{"Unreadable", DataFileFault::Unreadable, nullptr, 1,
                               ioFailureLine(5, "0001:0001", "File access denied.")},
                      ShowCase{"ReadOnlyIsEnough", DataFileFault::ReadOnly, nullptr, 0, ""},
                      ShowCase{"ProgramNamedWithEscapes", DataFileFault::Missing,
                               "quimbrel\x1b]0;owned\x07-clean", 1,
                               ioFailureLine(2, "0001:0001", "File not found.")}),
    caseName);

}  // namespace
}  // namespace quimbrel_e2e
