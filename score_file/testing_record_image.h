// For tests: a record as its raw 2231-byte image, so that expectations can
// be worked out on bytes and offsets rather than through the record's types.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

#include "score_file/score_record.h"

namespace quimbrel {

using Image = std::array<uint8_t, kRecordSize>;

inline Image randomImage(uint32_t seed) {
  std::mt19937 random(seed);
  Image image;
  for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
  return image;
}

inline ScoreRecord recordOf(const Image& image) {
  ScoreRecord record;
  std::memcpy(&record, image.data(), image.size());
  return record;
}

inline Image imageOf(const ScoreRecord& record) {
  Image image;
  std::memcpy(image.data(), &record, image.size());
  return image;
}

// Compares two record images, naming the first byte that differs.
inline ::testing::AssertionResult sameImage(const Image& actual, const Image& expected) {
  for (std::size_t at = 0; at < actual.size(); ++at) {
    if (actual[at] != expected[at]) {
      return ::testing::AssertionFailure()
             << "byte " << at << " is " << int{actual[at]} << ", expected " << int{expected[at]};
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quimbrel
