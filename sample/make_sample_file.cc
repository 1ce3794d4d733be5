// Writes a sample data file of 2231 bytes for trying the cleaner: a game
// head that reads "QUIMBREL GAME DATA" in a hex dump, and four filled
// lists whose name fields carry leftover letters behind each name, so that
// a dump shows which bytes a reset writes and which it keeps.
//
//   make_sample_file <path>
//   make_sample_file --help
// A path that starts with '-' is refused as a usage error (exit code 2), so
// that a mistyped option never becomes a file of that name.
#include <cstdio>
#include <cstring>
#include <string>

#include "score_file/score_record.h"

namespace {

constexpr const char* kUsage =
    "Usage: make_sample_file PATH\n"
    "Writes a sample Quimbrel data file of 2231 bytes at PATH, for trying\n"
    "quimbrel-clean on. A PATH that starts with '-' is given as ./-name.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace quimbrel;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2) std::fprintf(stderr, "make_sample_file: not a path: '%s'\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  ScoreRecord record;
  const std::string head = "QUIMBREL GAME DATA ";
  for (std::size_t i = 0; i < kGameDataSize; ++i) {
    record.gameData[i] =
        i % 64 < head.size() ? static_cast<uint8_t>(head[i % 64]) : static_cast<uint8_t>(i % 251);
  }
  static const char* const kPlayers[] = {"Annabel Rosewood",
                                         "Bram",
                                         "Cato",
                                         "Dirk-Jan",
                                         "Evi",
                                         "Femke",
                                         "Gijs",
                                         "Hanna",
                                         "Ivo",
                                         "Joost",
                                         "Kim",
                                         "Lotte"};
  for (ListKind kind : kAllListKinds) {
    for (std::size_t n = 0; n < kEntriesPerList; ++n) {
      ScoreEntry& entry = record.list(kind).entries[n];
      entry.score.set(static_cast<uint16_t>(1000 * listNumber(kind) - 50 * n));
      entry.name.chars.fill('.');
      assignName(entry, "leftover-letters-xyz");
      assignName(entry, kPlayers[n]);
      entry.extra.set(static_cast<uint16_t>(300 + n));
    }
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(&record, 1, sizeof record, file) != sizeof record ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
