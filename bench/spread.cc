/*
 * Condenses the measured values of each figure and sets program and floor next to each other, in a
 * table on standard output and in summary.csv. report calls spreadOf once for each side of a row;
 * spreadOf sorts, and quantile then works by position alone.
 */
#include "bench/spread.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace quimbrel_bench {
namespace {

// Needs ascending values and at least one of them, since size() - 1 would wrap around at 0. With
// four values and q = 0.25, `at` is 0.75: the result lies three quarters of the way from the first
// value to the second.
double quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  // A single value has no neighbour above it; the limit keeps the index inside the vector.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

}  // namespace

Spread spreadOf(std::vector<double> values) {
  // Sorts the function's own copy, so the caller's values keep their order.
  std::sort(values.begin(), values.end());
  return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.front(),
          values.back()};
}

void report(const std::vector<FigureRow>& rows, const std::filesystem::path& out) {
  std::FILE* csv = std::fopen((out / "summary.csv").c_str(), "w");
  if (csv == nullptr) throw std::runtime_error("cannot write " + (out / "summary.csv").string());
  std::fprintf(csv,
               "figure,unit,runs,program_median,program_q1,program_q3,program_min,program_max,"
               "floor_median,floor_q1,floor_q3,floor_min,floor_max,ratio\n");
  std::printf("\n%-14s %-4s  %-48s  %-48s  %s\n", "figure", "unit",
              "quimbrel-clean median [q1-q3] (min-max)", "floor median [q1-q3] (min-max)", "ratio");
  for (const FigureRow& row : rows) {
    const Spread p = spreadOf(row.program);
    const Spread q = spreadOf(row.floor);
    const double ratio = p.median / q.median;
    char left[96], right[96];
    std::snprintf(left, sizeof left, "%.3f [%.3f-%.3f] (%.3f-%.3f)", p.median, p.lowQuartile,
                  p.highQuartile, p.min, p.max);
    std::snprintf(right, sizeof right, "%.3f [%.3f-%.3f] (%.3f-%.3f)", q.median, q.lowQuartile,
                  q.highQuartile, q.min, q.max);
    std::printf("%-14s %-4s  %-48s  %-48s  %.3f\n", row.name.c_str(), row.unit.c_str(), left, right,
                ratio);
    std::fprintf(csv, "%s,%s,%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n",
                 row.name.c_str(), row.unit.c_str(), row.program.size(), p.median, p.lowQuartile,
                 p.highQuartile, p.min, p.max, q.median, q.lowQuartile, q.highQuartile, q.min,
                 q.max, ratio);
  }
  std::fclose(csv);
}

}  // namespace quimbrel_bench
