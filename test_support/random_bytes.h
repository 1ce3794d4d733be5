// The one source of random bytes in the tests: seeded, so that every run
// of the suite sees the same bytes and a failure can be run again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace quimbrel_testing {

// `size` bytes drawn from `random`.
std::string randomBytes(std::mt19937& random, std::size_t size);
// `size` bytes that depend on `seed` alone.
std::string randomBytes(std::size_t size, uint32_t seed);

}  // namespace quimbrel_testing
