// What the proof tests share: reproducible seeds, random data files, the
// directory's contents and the temporary files' names, whether the
// terminal was given back, and the failure report's screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_harness/terminal_session.h"
#include "test_support/file_bytes.h"
#include "test_support/terminal_given_back.h"

namespace quimbrel_proof {

// The seeds of `count` runs of one shard of a random test, the same in
// every run of the suite. With QUIMBREL_PROOF_SEED=<seed> in the
// environment, only the run of that seed, as every failure names it.
std::vector<uint32_t> runSeeds(std::string_view test, int shard, int count);
// For SCOPED_TRACE: the seed and how to run it again.
std::string seedNote(uint32_t seed);
// Runs `check` with each seed of runSeeds(test, shard, count), under a
// trace of seedNote, and stops after the first seed whose check fails.
void forEachSeed(std::string_view test, int shard, int count,
                 const std::function<void(uint32_t)>& check);

// A data file of `size` random bytes in which every name's length byte is
// above 20, so that a name reaches into the bytes behind it.
std::string randomDataFile(std::mt19937& random, std::size_t size);

// Whether `name` is one a save gives its temporary file: ".quimbrel.dat."
// (or, for a backup, ".quimbrel.dat~." and ".quimbrel.dat.~N~.") and
// twelve letters or digits.
bool isTemporaryName(const std::string& name);

// Removes everything in `directory`, keeping the directory.
void emptyDirectory(const std::filesystem::path& directory);

// The title of the inactive console: "(Inactive <the program's path>)".
std::string inactiveTitle();
// The row that tells it, with how to close it.
std::string inactiveNotice();

using quimbrel_testing::directoryEntries;
using quimbrel_testing::terminalGivenBack;
using terminal_harness::exitedWith;
using terminal_harness::killedBy;
using terminal_harness::TerminalSession;

}  // namespace quimbrel_proof
