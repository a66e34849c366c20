#ifndef TESSELLON_SEARCH_TASK_PLAN_H_
#define TESSELLON_SEARCH_TASK_PLAN_H_

// How a bulk run cuts its work into the numbered tasks of the ordered writer (ordered_run.h):
// each first word in turn, each in the same number of pieces; a piece takes its share of the
// word's fillings of its first rows (the prefixes the engine lists), consecutive and in
// order, so that the tasks' outputs one after the other are the output of one search. Task t
// is piece t % pieces of first word t / pieces.

#include <cstddef>

namespace tessellon::search {

struct TaskPlan {
  std::size_t words = 0;
  std::size_t pieces = 1;  // per first word, at least 1

  std::size_t Tasks() const { return words * pieces; }
  std::size_t Word(std::size_t task) const { return task / pieces; }
  std::size_t Piece(std::size_t task) const { return task % pieces; }
  bool LastPiece(std::size_t task) const { return Piece(task) == pieces - 1; }
};

// The fillings [begin, end) of `piece` of `pieces` among `fillings`: the pieces split them
// in order into shares that differ by at most one (so with fewer fillings than pieces some
// pieces are empty).
struct FillingRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};
FillingRange PieceFillings(std::size_t piece, std::size_t pieces, std::size_t fillings);

// The pieces of one first word's search on `threads` threads with `fillings` listed: enough
// to share the work out, few enough (at most `per_thread` a thread, and never more than the
// fillings) that handing them over costs nothing.
std::size_t PiecesToShare(std::size_t fillings, int threads, std::size_t per_thread);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_TASK_PLAN_H_
