/*
 * Fills strings from a generator that the caller passes and that moves on with each byte, or from
 * one newly seeded per call.
 */
#include "test_support/random_bytes.h"

namespace quimbrel_testing {

std::string randomBytes(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

std::string randomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  return randomBytes(random, size);
}

}  // namespace quimbrel_testing
