#include "search/tree_estimate.h"

#include <cinttypes>
#include <cstdio>

namespace tessellon::search {

namespace estimate_internal {

Estimated MeanOf(const Sums& sums, std::uint64_t count) {
  Estimated result;
  if (count == 0) return result;
  const auto n = static_cast<double>(count);
  result.mean = sums.sum / n;
  if (count > 1) {
    const double variance = std::max(0.0, (sums.squared - sums.sum * result.mean) / (n - 1));
    result.standard_error = std::sqrt(variance / n);
  }
  return result;
}

}  // namespace estimate_internal

namespace {

void Line(std::string& out, const char* key, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  out.append(key).push_back('\t');
  out.append(text).push_back('\n');
}

void Line(std::string& out, const char* key, std::uint64_t value) {
  out.append(key).push_back('\t');
  out.append(std::to_string(value)).push_back('\n');
}

// A count and its spread, as whole numbers.
void Counts(std::string& out, const std::string& key, const Estimated& value) {
  Line(out, key.c_str(), "%.0f", value.mean);
  Line(out, (key + "_error").c_str(), "%.0f", value.standard_error);
  Line(out, (key + "_low").c_str(), "%.0f", value.Low());
  Line(out, (key + "_high").c_str(), "%.0f", value.High());
}

}  // namespace

std::string EstimateLines(const TreeEstimate& estimate, std::uint64_t seed) {
  std::string out;
  Line(out, "first_words", estimate.roots);
  Line(out, "probes", estimate.probes);
  Line(out, "seed", seed);
  Counts(out, "nodes", estimate.nodes);
  Counts(out, "squares", estimate.squares);
  Line(out, "square_probes", estimate.square_probes);
  Counts(out, "steps", estimate.steps);
  Line(out, "threads", static_cast<std::uint64_t>(estimate.threads));
  Line(out, "steps_per_second", "%.0f", estimate.steps_per_second);
  Line(out, "prepare_seconds", "%.3f", estimate.prepare_seconds);
  const Estimated seconds = estimate.Seconds();
  Line(out, "seconds", "%.3f", seconds.mean);
  Line(out, "seconds_error", "%.3f", seconds.standard_error);
  Line(out, "seconds_low", "%.3f", std::max(estimate.prepare_seconds, seconds.Low()));
  Line(out, "seconds_high", "%.3f", seconds.High());
  return out;
}

}  // namespace tessellon::search
