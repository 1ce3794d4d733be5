// For tests: a record as its raw 2231-byte image, so that expectations can
// be worked out on bytes and offsets rather than through the record's types.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "score_file/score_record.h"
#include "test_support/file_image.h"
#include "test_support/random_bytes.h"

namespace quimbrel {

using Image = std::array<uint8_t, kRecordSize>;

inline Image randomImage(uint32_t seed) {
  const std::string bytes = quimbrel_testing::randomBytes(kRecordSize, seed);
  Image image;
  std::memcpy(image.data(), bytes.data(), image.size());
  return image;
}

inline ScoreRecord recordOf(const Image& image) {
  ScoreRecord record;
  std::memcpy(&record, image.data(), image.size());
  return record;
}

// The bytes of an image, or of a record, as the file holds them.
inline std::string bytesOf(const Image& image) {
  return {image.begin(), image.end()};
}
inline std::string bytesOf(const ScoreRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

inline Image imageOf(const ScoreRecord& record) {
  Image image;
  std::memcpy(image.data(), &record, image.size());
  return image;
}

// Compares two record images, naming the bytes that differ by their field.
inline ::testing::AssertionResult sameImage(const Image& actual, const Image& expected) {
  return quimbrel_testing::sameFileBytes(bytesOf(expected), bytesOf(actual));
}

}  // namespace quimbrel
