#include "proof/proof_support.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "e2e/quimbrel_fixture.h"
#include "e2e/score_file_model.h"

namespace quimbrel_proof {

std::vector<uint32_t> runSeeds(std::string_view test, int shard, int count) {
  if (const char* given = std::getenv("QUIMBREL_PROOF_SEED"); given != nullptr && *given != '\0') {
    return {static_cast<uint32_t>(std::strtoul(given, nullptr, 10))};
  }
  uint32_t name = 2166136261u;  // FNV-1a: the same on every platform
  for (char c : test) name = (name ^ static_cast<uint8_t>(c)) * 16777619u;
  std::seed_seq sequence{name, static_cast<uint32_t>(shard), 20240611u};
  std::vector<uint32_t> seeds(static_cast<std::size_t>(count));
  sequence.generate(seeds.begin(), seeds.end());
  return seeds;
}

std::string seedNote(uint32_t seed) {
  return "seed " + std::to_string(seed) +
         " (run it alone with QUIMBREL_PROOF_SEED=" + std::to_string(seed) + ")";
}

std::string randomDataFile(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> longName(21, 255);
  std::string file(size, '\0');
  for (char& c : file) c = static_cast<char>(byte(random));
  for (std::size_t list = 0; list < 4; ++list) {
    for (std::size_t entry = 0; entry < 12; ++entry) {
      file[1031 + 300 * list + 25 * entry + 2] = static_cast<char>(longName(random));
    }
  }
  return file;
}

std::vector<std::string> directoryEntries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void emptyDirectory(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::remove_all(entry.path());
  }
}

std::string inactiveTitle() {
  std::error_code error;
  const auto path = std::filesystem::canonical(quimbrel_e2e::programPath(), error);
  return "(Inactive " + (error ? quimbrel_e2e::programPath() : path.string()) + ")";
}

std::string inactiveNotice() {
  return inactiveTitle() + "  Press Ctrl+D to close.";
}

namespace {

// The title stack operations and title settings in the program's output,
// in order: '+' a push (CSI 22 ... t), '-' a pop (CSI 23 ... t), 'T' a title
// set (OSC 0 or 2).
std::string titleOperations(std::string_view output) {
  std::string operations;
  for (std::size_t i = 0; i + 1 < output.size(); ++i) {
    if (output[i] != '\x1b') continue;
    if (output[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < output.size() && output[end] >= 0x20 && output[end] <= 0x3F) ++end;
      if (end == output.size()) break;
      const std::string_view parameters = output.substr(i + 2, end - i - 2);
      if (output[end] == 't' && parameters.starts_with("22")) operations += '+';
      if (output[end] == 't' && parameters.starts_with("23")) operations += '-';
    } else if (output[i + 1] == ']') {
      if (output.substr(i + 2).starts_with("0;") || output.substr(i + 2).starts_with("2;")) {
        operations += 'T';
      }
    }
  }
  return operations;
}

}  // namespace

::testing::AssertionResult terminalGivenBack(const terminal_harness::TerminalSession& term) {
  std::ostringstream faults;
  const std::string now = terminal_harness::describeModes(term.modesNow());
  const std::string before = terminal_harness::describeModes(term.modesAtStart());
  if (now != before)
    faults << "terminal modes\n  now:    " << now << "\n  before: " << before << "\n";
  if (term.altScreenActive()) faults << "the alternate screen is still active\n";
  if (!term.cursor().visible) faults << "the cursor is hidden\n";
  const std::string operations = titleOperations(term.output());
  int depth = 0;
  bool titleOutsidePush = false;
  for (char op : operations) {
    if (op == '+') ++depth;
    if (op == '-') --depth;
    if (op == 'T' && depth <= 0) titleOutsidePush = true;
  }
  if (depth != 0 || titleOutsidePush) {
    faults << "the user's title is not back: pushes (+), pops (-) and title sets (T) in order: \""
           << operations << "\"\n";
  }
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults.str();
}

}  // namespace quimbrel_proof
