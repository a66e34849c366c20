/*
 * Turns the sums collected by probes into means with errors, picks the level from which probes
 * walk whole subtrees, tracks a run's weighted progress and prints an estimate as text. AddUp
 * merges the chunks first; MeanOf then works on the merged totals, and WholeFrom on the merged
 * level counts of a pilot. WorkWeights stands apart: its constructor fixes the weights, and
 * afterwards Done changes just an atomic total that Share reads.
 */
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
    // Values 2 and 4 give sum 6, squares 20 and mean 3, so the variance is (20 - 18) / 1 = 2 and
    // the error 1. Rounding can push the difference just below 0, which the square root could not
    // take.
    const double variance = std::max(0.0, (sums.squared - sums.sum * result.mean) / (n - 1));
    result.standard_error = std::sqrt(variance / n);
  }
  return result;
}

ChunkSums AddUp(const std::vector<ChunkSums>& sums) {
  ChunkSums total;
  for (const ChunkSums& sum : sums) {
    for (auto [all, one] :
         {std::pair{&total.nodes, &sum.nodes}, std::pair{&total.squares, &sum.squares},
          std::pair{&total.steps, &sum.steps}}) {
      all->sum += one->sum;
      all->squared += one->squared;
    }
    total.square_probes += sum.square_probes;
    // Chunks that gathered no levels have an empty vector and add nothing here.
    if (total.levels.size() < sum.levels.size()) total.levels.resize(sum.levels.size(), 0.0);
    for (std::size_t t = 0; t < sum.levels.size(); ++t) total.levels[t] += sum.levels[t];
  }
  return total;
}

int WholeFrom(const std::vector<double>& levels, double roots_weight, int latest) {
  const int count = static_cast<int>(levels.size());
  int from = std::min(latest, count);
  double below = 0;  // the nodes of the levels from d on
  for (int d = count - 1; d >= 0; --d) {
    below += levels[d];
    const double above = d == 0 ? roots_weight : levels[d - 1];
    // (Levels the pilot never reached cost nothing.)
    if (below > kWholeSteps * above) break;
    from = std::min(from, d);
  }
  return from;
}

}  // namespace estimate_internal

WorkWeights::WorkWeights(const std::vector<double>& steps, double floor) {
  double known = 0;
  std::size_t count = 0;
  for (const double x : steps) {
    if (x >= 0) {
      known += x;
      ++count;
    }
  }
  const double unknown = count > 0 ? known / static_cast<double>(count) : 0;
  // Steps 30, -1, 10 with floor 5 weigh 35, 25 and 15: the unknown one takes the mean, 20.
  const auto weight = [&](double x) { return (x >= 0 ? x : unknown) + floor; };
  double total = 0;
  for (const double x : steps) total += weight(x);
  // With no weight to share out, scaled_ stays empty, Done adds nothing and Share stays 0.
  if (total <= 0) return;
  scaled_.reserve(steps.size());
  for (const double x : steps) scaled_.push_back(weight(x) / total * kWhole);
}

void WorkWeights::Done(std::size_t w, double part) {
  // Parts of one word add up, so its calls should total 1. Whole units in an atomic let threads
  // add without a lock.
  if (w < scaled_.size()) done_ += static_cast<std::uint64_t>(std::llround(scaled_[w] * part));
}

double WorkWeights::Share() const {
  // Rounding in Done can carry the total slightly past kWhole.
  return std::min(1.0, static_cast<double>(done_.load()) / kWhole);
}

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
  Line(out, "whole_from_level", static_cast<std::uint64_t>(estimate.whole_from));
  Counts(out, "steps", estimate.steps);
  Line(out, "threads", static_cast<std::uint64_t>(estimate.threads));
  Line(out, "steps_per_second", "%.0f", estimate.steps_per_second);
  Line(out, "load_seconds", "%.3f", estimate.load_seconds);
  Line(out, "prepare_seconds", "%.3f", estimate.prepare_seconds);
  // With no measured rate this is the loading and preparing time alone, with no spread.
  const Estimated seconds = estimate.Seconds();
  Line(out, "seconds", "%.3f", seconds.mean);
  Line(out, "seconds_error", "%.3f", seconds.standard_error);
  // Low() stops at 0, but loading and preparing are spent anyway: 2 fixed seconds with mean 3 and
  // error 1 give 2, not 1.355.
  Line(out, "seconds_low", "%.3f",
       std::max(estimate.load_seconds + estimate.prepare_seconds, seconds.Low()));
  Line(out, "seconds_high", "%.3f", seconds.High());
  return out;
}

}  // namespace tessellon::search
