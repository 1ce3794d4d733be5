// The benchmark's figures side by side: median, quartiles and extremes of
// the program's runs and of the floor's, and the ratio of the medians.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quimbrel_bench {

struct Spread {
  double median, lowQuartile, highQuartile, min, max;
};

// Of at least one value; the quartiles interpolate between neighbours.
Spread spreadOf(std::vector<double> values);

struct FigureRow {
  std::string name;
  std::string unit;
  std::vector<double> program;
  std::vector<double> floor;
};

// Prints one line per row on standard output and writes the same as
// summary.csv into `out`. Throws std::runtime_error when it cannot write.
void report(const std::vector<FigureRow>& rows, const std::filesystem::path& out);

}  // namespace quimbrel_bench
