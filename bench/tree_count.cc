// The exact size of an --all run's search tree, for the estimates to be measured against:
// every first word's tree walked whole by the probes' own walk (tree_estimate.h), so the
// figures are the ones the estimate estimates.
//   tree_count --dic FILE --size N [--double] [--count] [--shard I/M] [--threads T]
// prints KEY<TAB>VALUE lines: nodes, steps, squares and the seconds taken.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dictionary/dic.h"
#include "search/bulk_search.h"
#include "search/tree_estimate.h"

int main(int argc, char** argv) {
  std::string dic_file;
  int size = 0;
  tessellon::search::BulkOptions options;
  tessellon::search::EstimateOptions estimate{.whole = true};
  estimate.measure = std::chrono::milliseconds(0);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dic" && i + 1 < argc) {
      dic_file = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      size = std::atoi(argv[++i]);
    } else if (arg == "--double") {
      options.double_squares = true;
    } else if (arg == "--count") {
      options.format = tessellon::search::OutputFormat::kCount;
    } else if (arg == "--threads" && i + 1 < argc) {
      estimate.threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--shard" && i + 1 < argc) {
      unsigned long long index = 0;
      unsigned long long count = 1;
      if (std::sscanf(argv[++i], "%llu/%llu", &index, &count) != 2 || count == 0) return 2;
      options.shard_index = index;
      options.shard_count = count;
    } else {
      std::fprintf(stderr, "tree_count: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (dic_file.empty() || size < 1 || size > 255) {
    std::fprintf(stderr,
                 "usage: tree_count --dic FILE --size N [--double] [--count] [--shard I/M] "
                 "[--threads T]\n");
    return 2;
  }
  tessellon::dictionary::TDic dic;
  dic.LoadDicFile(dic_file);
  const auto start = std::chrono::steady_clock::now();
  const tessellon::search::BulkContext context(&dic, nullptr);
  const tessellon::search::BulkEstimate result =
      tessellon::search::EstimateAll(context, size, options, estimate);
  if (!result.taken) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("nodes\t%.0f\nsteps\t%.0f\nsquares\t%.0f\nseconds\t%.3f\n",
              result.estimate.nodes.mean, result.estimate.steps.mean, result.estimate.squares.mean,
              seconds);
  return 0;
}
