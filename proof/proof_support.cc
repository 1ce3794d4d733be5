/*
 * Turns a test name and shard into repeatable seeds and runs a check under each, so that a random
 * failure can be replayed from its message. The remaining helpers build the random input files,
 * empty the directory between runs and recognise leftover temporary names. No state is kept here
 * between calls; what varies comes from the arguments, the environment and the caller's generator.
 */
#include "proof/proof_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>

#include "e2e/quimbrel_fixture.h"
#include "test_support/file_image.h"
#include "test_support/random_bytes.h"

namespace quimbrel_proof {

std::vector<uint32_t> runSeeds(std::string_view test, int shard, int count) {
  if (const char* given = std::getenv("QUIMBREL_PROOF_SEED"); given != nullptr && *given != '\0') {
    // Shard and count no longer matter here: each shard runs this one seed once.
    return {static_cast<uint32_t>(std::strtoul(given, nullptr, 10))};
  }
  uint32_t name = 2166136261u;  // FNV-1a: the same on every platform
  for (char c : test) name = (name ^ static_cast<uint8_t>(c)) * 16777619u;
  // The generated values depend on how many are asked for, so changing `count` changes the whole
  // list instead of extending it.
  std::seed_seq sequence{name, static_cast<uint32_t>(shard), 20240611u};
  std::vector<uint32_t> seeds(static_cast<std::size_t>(count));
  sequence.generate(seeds.begin(), seeds.end());
  return seeds;
}

std::string seedNote(uint32_t seed) {
  return "seed " + std::to_string(seed) +
         " (run it alone with QUIMBREL_PROOF_SEED=" + std::to_string(seed) + ")";
}

void forEachSeed(std::string_view test, int shard, int count,
                 const std::function<void(uint32_t)>& check) {
  for (uint32_t seed : runSeeds(test, shard, count)) {
    SCOPED_TRACE(seedNote(seed));
    // The harness throws when the terminal fails it; said here, the
    // failure still names the seed.
    try {
      check(seed);
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
    // Non-fatal EXPECT failures count too, so the files of the failing seed are not overwritten by
    // a next one.
    if (::testing::Test::HasFailure()) return;
  }
}

std::string randomDataFile(std::mt19937& random, std::size_t size) {
  std::string file = quimbrel_testing::randomBytes(random, size);
  std::uniform_int_distribution<int> longName(21, 255);
  for (int list = 1; list <= 4; ++list) {
    for (int entry = 1; entry <= 12; ++entry) {
      // Lengths above 127 may turn negative as char, so readers must cast back to unsigned char.
      // `size` must reach past the last entry's length byte.
      file[quimbrel_testing::entryOffset(list, entry) + 2] = static_cast<char>(longName(random));
    }
  }
  return file;
}

bool isTemporaryName(const std::string& name) {
  std::vector<std::string> prefixes = {".quimbrel.dat.", ".quimbrel.dat~."};
  for (int number = 2; number <= 10; ++number) {
    prefixes.push_back(".quimbrel.dat.~" + std::to_string(number) + "~.");
  }
  for (const std::string& prefix : prefixes) {
    // The exact length keeps prefixes apart: ".quimbrel.dat." has 14 characters, so its names have
    // 26, while those of ".quimbrel.dat.~2~." have 30.
    if (name.size() == prefix.size() + 12 && name.starts_with(prefix) &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      return true;
    }
  }
  return false;
}

void emptyDirectory(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::remove_all(entry.path());
  }
}

std::string inactiveTitle() {
  return quimbrel_e2e::inactiveTitle(quimbrel_e2e::programPath());
}

std::string inactiveNotice() {
  return quimbrel_e2e::inactiveNotice(quimbrel_e2e::programPath());
}

}  // namespace quimbrel_proof
