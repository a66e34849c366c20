#include "search/task_plan.h"

#include <algorithm>

namespace tessellon::search {

FillingRange PieceFillings(std::size_t piece, std::size_t pieces, std::size_t fillings) {
  // fillings * pieces fits: fillings are held in memory, pieces a few thousand at most.
  return {piece * fillings / pieces, (piece + 1) * fillings / pieces};
}

std::size_t PiecesToShare(std::size_t fillings, int threads, std::size_t per_thread) {
  const std::size_t most = per_thread * static_cast<std::size_t>(std::max(1, threads));
  const std::size_t per_piece = std::max<std::size_t>(1, (fillings + most - 1) / most);
  return std::max<std::size_t>(1, (fillings + per_piece - 1) / per_piece);
}

}  // namespace tessellon::search
