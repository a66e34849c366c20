#ifndef TESSELLON_SEARCH_TREE_ESTIMATE_H_
#define TESSELLON_SEARCH_TREE_ESTIMATE_H_

// Estimates of a search's size before it runs, by Knuth's estimator: a probe walks from the
// root of the search tree to a leaf, choosing one branch at random at each node, and the
// product of the numbers of branches it saw down to a node, summed over the nodes of its
// path, is an unbiased estimate of the number of nodes in the whole tree; that product at a
// leaf that completes a square is one of the number of squares. A run over many first words
// is one tree whose root has a branch per first word: a probe first draws a first word at
// random (a factor of their number). The mean over many probes, with its standard error, is
// the estimate. Below a level chosen by a pilot run (TreeWalk::whole_from) a probe walks
// every branch instead (partial backtracking, still unbiased), so that the squares, rare
// leaves, are met often enough to be counted.
//
// A node is a letter placed, as the engines count their steps. The probes walk the engines'
// own search (their Walk with a visitor that keeps one branch, BranchingVisitor), so they
// see exactly the tree, pruning included, that the search walks. They come in chunks of
// kProbesPerChunk, chunk c drawing from a generator seeded by the seed and c, and the chunks'
// sums are added in chunk order: the same seed gives the same estimate on any number of
// threads.
//
// The time is the estimated steps of the run's own walk (a count places fewer letters than
// it counts) over a rate measured in the same run: every thread of the run searches first
// words drawn at random for a short while with that walk (squares made and thrown away), and
// the steps they took over the time taken is the rate of this machine on that many threads.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread_pool.h"

namespace tessellon::search {

// Random numbers of the probes: splitmix64, the same sequence with every compiler and library.
class ProbeRandom {
 public:
  explicit ProbeRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1, each as likely (to within 2^-32 n). REQUIRES: 0 < n < 2^32.
  std::uint64_t Below(std::uint64_t n) { return ((Next() >> 32) * n) >> 32; }

 private:
  std::uint64_t state_;
};

// A mean over probes with its standard error.
struct Estimated {
  double mean = 0;
  double standard_error = 0;
  // The 90 % interval of a normal mean (never below 0).
  double Low() const { return std::max(0.0, mean - 1.6449 * standard_error); }
  double High() const { return mean + 1.6449 * standard_error; }
};

struct EstimateOptions {
  static constexpr std::uint64_t kDefaultProbes = std::uint64_t{1} << 18;
  std::uint64_t probes = kDefaultProbes;
  std::uint64_t seed = 1;
  // The threads of the probes and of the measured rate (at least 1).
  int threads = 1;
  // How long the rate is measured for; 0: not at all.
  std::chrono::milliseconds measure{500};
  // Every first word's tree walked whole instead: the exact figures (slow; for tests and
  // benchmarks), with no spread.
  bool whole = false;
};

struct TreeEstimate {
  std::uint64_t roots = 0;  // first words (1 for one grid)
  std::uint64_t probes = 0;
  std::uint64_t square_probes = 0;  // the probes that met a square
  int whole_from = 0;               // the level from which the probes walked whole
  Estimated nodes;
  Estimated squares;
  // The engine's steps in the run's own walk (a count walks fewer than the nodes).
  Estimated steps;
  // Measured, so not the same from run to run: the run's steps per second on `threads`
  // threads (0: not measured), and the seconds spent preparing the words' lists and trees.
  int threads = 0;
  double steps_per_second = 0;
  double prepare_seconds = 0;
  // The dictionary's loading, measured by the caller (the run's own start).
  double load_seconds = 0;

  // The run time: loading and preparing, then the estimated steps at the measured rate.
  Estimated Seconds() const {
    const double fixed = load_seconds + prepare_seconds;
    if (steps_per_second <= 0) return {fixed, 0};
    return {fixed + steps.mean / steps_per_second, steps.standard_error / steps_per_second};
  }
};

// How the tree of one run is walked, for its estimate.
struct TreeWalk {
  // The engine's levels (letters placed on the way to a leaf).
  int levels = 0;
  // From this level on, a probe walks every branch below the node it reached instead of one:
  // the last rows' subtrees are small, and walking them whole makes the squares at their
  // leaves far likelier to be seen (the estimate stays unbiased). EstimateTree moves it up
  // to where a pilot run of probes finds the subtrees still small (kWholeSteps).
  int whole_from = 0;
  // The engine's steps per node of each level in the run's walk (empty: 1 each); a walk that
  // only counts squares skips the last levels' letters.
  std::vector<double> step_cost;
  // The run counts squares only (the engine's count walk, kCountOnly).
  bool count_only = false;
};

// The KEY<TAB>VALUE lines of an estimate: first those that the seed fixes, then the measured
// ones (threads, steps_per_second, seconds and its spread).
std::string EstimateLines(const TreeEstimate& estimate, std::uint64_t seed);

namespace estimate_internal {

// Follows one random branch of the tree down to `walk.whole_from`, and every one below it,
// summing Knuth's products.
class ProbeVisitor {
 public:
  static constexpr bool kCountOnly = false;
  static constexpr bool kShapeAdds = true;

  // `levels`, when not null, gathers the nodes of each level of the walk.
  ProbeVisitor(ProbeRandom& random, double root_weight, const TreeWalk& walk,
               double* levels = nullptr)
      : random_(random), weight_(root_weight), walk_(walk), levels_(levels) {}

  std::uint32_t Branch(int level, std::uint32_t options) {
    const int count = std::popcount(options);
    if (count == 0) return 0;
    const double cost =
        static_cast<std::size_t>(level) < walk_.step_cost.size() ? walk_.step_cost[level] : 1.0;
    if (level >= walk_.whole_from) {
      // Every branch, each of the weight of the node it hangs from.
      nodes_ += weight_ * count;
      steps_ += weight_ * count * cost;
      if (levels_ != nullptr && level < walk_.levels) levels_[level] += weight_ * count;
      return options;
    }
    weight_ *= count;
    nodes_ += weight_;
    steps_ += weight_ * cost;
    if (levels_ != nullptr && level < walk_.levels) levels_[level] += weight_;
    for (auto k = random_.Below(static_cast<std::uint64_t>(count)); k > 0; --k) {
      options &= options - 1;
    }
    return options & (~options + 1);
  }
  bool Square(const char*) {
    squares_ += weight_;
    return false;
  }
  void Count(int) {}
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return false; }

  double nodes() const { return nodes_; }
  double squares() const { return squares_; }
  double steps() const { return steps_; }

 private:
  ProbeRandom& random_;
  double weight_;
  const TreeWalk& walk_;
  double* levels_;
  double nodes_ = 0;
  double squares_ = 0;
  double steps_ = 0;
};

// The real search for a while, in the run's walk: its squares made and thrown away.
template <bool kCounting>
class MeasureVisitor {
 public:
  static constexpr bool kCountOnly = kCounting;
  static constexpr bool kShapeAdds = true;
  using Clock = std::chrono::steady_clock;

  explicit MeasureVisitor(Clock::time_point end) : end_(end) {}
  bool Square(const char* grid) { return Keep(grid); }
  void Count(int squares) { squares_ += static_cast<std::uint64_t>(squares); }
  void Prefix(const std::uint8_t*, int) {}
  bool Poll() { return Clock::now() >= end_; }

 private:
  bool Keep(const char* grid) {
    // Something of what a written square costs: a letter of it kept.
    if (held_.size() > 4096) held_.clear();
    held_.push_back(grid[0]);
    ++squares_;
    return false;
  }
  Clock::time_point end_;
  std::string held_;
  std::uint64_t squares_ = 0;
};

struct Sums {
  double sum = 0;
  double squared = 0;
  void Add(double x) {
    sum += x;
    squared += x * x;
  }
};
struct ChunkSums {
  Sums nodes, squares, steps;
  std::uint64_t square_probes = 0;
  std::vector<double> levels;  // the nodes of each level (a pilot's)
};

inline constexpr std::uint64_t kProbesPerChunk = 256;
// The probes of the pilot run.
inline constexpr std::uint64_t kPilotProbes = 16384;

// The seed of chunk c.
inline std::uint64_t ChunkSeed(std::uint64_t seed, std::uint64_t chunk) {
  ProbeRandom mix(seed ^ (chunk * 0xD1B54A32D192ED03ull));
  return mix.Next();
}

Estimated MeanOf(const Sums& sums, std::uint64_t count);

// The sums of the chunks, in their order.
ChunkSums AddUp(const std::vector<ChunkSums>& sums);

// The steps a probe may take, on average, in the subtrees it walks whole.
inline constexpr double kWholeSteps = 400;

// The earliest level from which the subtrees below a node, by the nodes of each level
// (summed over probes that started with `roots_weight` each), hold at most kWholeSteps
// nodes on average; never later than `latest`.
int WholeFrom(const std::vector<double>& levels, double roots_weight, int latest);

// The probes of chunks [0, chunks) of `probes`, on the engines' threads, each chunk's sums
// apart (with `levels`, the nodes of each level too).
template <class Engine, class SetUp>
std::vector<ChunkSums> RunProbes(std::vector<Engine>& engines, std::uint64_t roots,
                                 const SetUp& set_up, const TreeWalk& walk, std::uint64_t probes,
                                 std::uint64_t seed, bool levels) {
  const std::uint64_t chunks = (probes + kProbesPerChunk - 1) / kProbesPerChunk;
  std::vector<ChunkSums> sums(static_cast<std::size_t>(chunks));
  std::atomic<std::uint64_t> next_chunk{0};
  platform::ThreadPool::Shared().Run(
      engines.size(),
      [&](std::size_t index) {
        Engine& engine = engines[index];
        std::uint64_t engine_root = roots;  // none yet
        bool viable = false;
        for (;;) {
          const std::uint64_t chunk = next_chunk.fetch_add(1);
          if (chunk >= chunks) return;
          ProbeRandom random(ChunkSeed(seed, chunk));
          const std::uint64_t first = chunk * kProbesPerChunk;
          const std::uint64_t last = std::min(probes, first + kProbesPerChunk);
          ChunkSums& sum = sums[static_cast<std::size_t>(chunk)];
          if (levels) sum.levels.assign(static_cast<std::size_t>(walk.levels), 0.0);
          for (std::uint64_t p = first; p < last; ++p) {
            const std::uint64_t root = random.Below(roots);
            if (root != engine_root) {
              viable = set_up(engine, root);
              engine_root = root;
            }
            if (!viable) {
              sum.nodes.Add(0);
              sum.squares.Add(0);
              sum.steps.Add(0);
              continue;
            }
            ProbeVisitor probe(random, static_cast<double>(roots), walk,
                               levels ? sum.levels.data() : nullptr);
            engine.Search(probe);
            sum.nodes.Add(probe.nodes());
            sum.squares.Add(probe.squares());
            sum.steps.Add(probe.steps());
            if (probe.squares() > 0) ++sum.square_probes;
          }
        }
      },
      static_cast<int>(engines.size()));
  return sums;
}

// Every root's tree walked whole, once: the exact sums.
template <class Engine, class SetUp>
ChunkSums WalkWhole(std::vector<Engine>& engines, std::uint64_t roots, const SetUp& set_up,
                    TreeWalk walk) {
  walk.whole_from = 0;
  std::vector<ChunkSums> sums(engines.size());
  std::atomic<std::uint64_t> next{0};
  platform::ThreadPool::Shared().Run(
      engines.size(),
      [&](std::size_t index) {
        Engine& engine = engines[index];
        ProbeRandom unused(0);
        for (std::uint64_t root; (root = next.fetch_add(1)) < roots;) {
          if (!set_up(engine, root)) continue;
          ProbeVisitor probe(unused, 1.0, walk);
          engine.Search(probe);
          sums[index].nodes.sum += probe.nodes();
          sums[index].squares.sum += probe.squares();
          sums[index].steps.sum += probe.steps();
          if (probe.squares() > 0) ++sums[index].square_probes;
        }
      },
      static_cast<int>(engines.size()));
  return AddUp(sums);
}

// The run's steps per second: every thread searches first words drawn at random until
// `measure` has passed.
template <class Engine, class SetUp, bool kCounting>
double MeasureSteps(std::vector<Engine>& engines, std::uint64_t roots, const SetUp& set_up,
                    const EstimateOptions& options) {
  using Clock = std::chrono::steady_clock;
  std::atomic<std::uint64_t> placed{0};
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + options.measure;
  platform::ThreadPool::Shared().Run(
      engines.size(),
      [&](std::size_t index) {
        Engine& engine = engines[index];
        ProbeRandom random(options.seed + 0x5851F42D4C957F2Dull * (index + 1));
        std::uint64_t steps = 0;
        while (Clock::now() < end) {
          if (!set_up(engine, random.Below(roots))) continue;
          MeasureVisitor<kCounting> visitor(end);
          engine.Search(visitor);
          steps += engine.Steps();
        }
        placed += steps;
      },
      static_cast<int>(engines.size()));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return seconds > 0 ? static_cast<double>(placed.load()) / seconds : 0;
}

}  // namespace estimate_internal

// The estimate of the tree of `roots` first words (REQUIRES: 0 < roots < 2^32). Each thread
// has its own Engine; set_up(engine, root) sets it up for first word `root` and returns
// false when that word's search has nothing to walk (it is called again only for another
// root).
template <class Engine, class SetUp>
TreeEstimate EstimateTree(std::uint64_t roots, const SetUp& set_up, const TreeWalk& walk,
                          const EstimateOptions& options) {
  using namespace estimate_internal;
  TreeEstimate estimate;
  estimate.roots = roots;
  estimate.probes = options.probes;
  estimate.threads = std::max(1, options.threads);
  const auto threads = static_cast<std::size_t>(estimate.threads);
  std::vector<Engine> engines(threads);
  if (options.whole) {
    const ChunkSums total = WalkWhole(engines, roots, set_up, walk);
    estimate.probes = 0;
    estimate.nodes.mean = total.nodes.sum;
    estimate.squares.mean = total.squares.sum;
    estimate.steps.mean = total.steps.sum;
    estimate.square_probes = total.square_probes;
    return estimate;
  }
  // A pilot finds how far up the probes can walk the subtrees whole.
  TreeWalk chosen = walk;
  const std::uint64_t pilot = std::min<std::uint64_t>(options.probes, kPilotProbes);
  const ChunkSums first = AddUp(RunProbes(engines, roots, set_up, walk, pilot,
                                          ChunkSeed(options.seed, ~std::uint64_t{0}), true));
  chosen.whole_from = WholeFrom(
      first.levels, static_cast<double>(roots) * static_cast<double>(pilot), walk.whole_from);
  estimate.whole_from = chosen.whole_from;
  const ChunkSums total =
      AddUp(RunProbes(engines, roots, set_up, chosen, options.probes, options.seed, false));
  estimate.nodes = MeanOf(total.nodes, options.probes);
  estimate.squares = MeanOf(total.squares, options.probes);
  estimate.steps = MeanOf(total.steps, options.probes);
  estimate.square_probes = total.square_probes;
  if (options.measure.count() > 0) {
    estimate.steps_per_second =
        walk.count_only ? MeasureSteps<Engine, SetUp, true>(engines, roots, set_up, options)
                        : MeasureSteps<Engine, SetUp, false>(engines, roots, set_up, options);
  }
  return estimate;
}

// The estimated steps of each first word's tree from `per_root` probes of each (on up to
// `threads` threads; the same seed, the same figures), for weighing the work done in a run;
// -1 for the first words not reached by `deadline` (the last ones), if it passes first.
template <class Engine, class SetUp>
std::vector<double> EstimateEachRoot(
    std::uint64_t roots, const SetUp& set_up, const TreeWalk& walk, int per_root, int threads,
    std::uint64_t seed,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) {
  using namespace estimate_internal;
  std::vector<double> nodes(static_cast<std::size_t>(roots), -1.0);
  const auto workers = static_cast<std::size_t>(std::max(1, threads));
  std::vector<Engine> engines(workers);
  std::atomic<std::uint64_t> next{0};
  constexpr std::uint64_t kRootsPerChunk = 64;
  platform::ThreadPool::Shared().Run(
      workers,
      [&](std::size_t index) {
        Engine& engine = engines[index];
        for (;;) {
          const std::uint64_t first = next.fetch_add(kRootsPerChunk);
          if (first >= roots || std::chrono::steady_clock::now() >= deadline) return;
          for (std::uint64_t root = first; root < std::min(roots, first + kRootsPerChunk); ++root) {
            if (!set_up(engine, root)) {
              nodes[static_cast<std::size_t>(root)] = 0;
              continue;
            }
            ProbeRandom random(ChunkSeed(seed, root));
            double sum = 0;
            for (int p = 0; p < per_root; ++p) {
              ProbeVisitor probe(random, 1.0, walk);
              engine.Search(probe);
              sum += probe.steps();
            }
            nodes[static_cast<std::size_t>(root)] = sum / per_root;
          }
        }
      },
      static_cast<int>(workers));
  return nodes;
}

// The probes of each first word that weigh a run's progress: about 2^14 in all, 1 to 8 each,
// and the most time they may take (the first words not reached by then weigh the mean).
inline int ProbesPerRoot(std::size_t roots) {
  return static_cast<int>(std::clamp<std::size_t>((std::size_t{1} << 14) / (roots + 1), 1, 8));
}
inline constexpr std::chrono::milliseconds kWeighingTime{250};

// The work of a run's first words weighed by their estimated trees (EstimateEachRoot), for
// the time left of its progress: a first word that holds most of the work counts for that.
// Done and Share may be called from any thread.
class WorkWeights {
 public:
  WorkWeights() = default;
  // The estimated steps of each first word (below 0: not known, taken as the mean of those
  // known); `floor` is added to each (what setting a first word up costs, in steps).
  WorkWeights(const std::vector<double>& steps, double floor);

  bool empty() const { return scaled_.empty(); }
  // `part` (0 to 1) of first word w's work is done.
  void Done(std::size_t w, double part);
  // The share of the whole work done, 0 to 1.
  double Share() const;

 private:
  static constexpr double kWhole = 4503599627370496.0;  // 2^52: all the work
  std::vector<double> scaled_;                          // each word's share of kWhole
  std::atomic<std::uint64_t> done_{0};
};

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_TREE_ESTIMATE_H_
