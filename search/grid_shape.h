#ifndef TESSELLON_SEARCH_GRID_SHAPE_H_
#define TESSELLON_SEARCH_GRID_SHAPE_H_

// A word grid as cells and the lines (words) through them: which cells there are, which
// cells each line reads in order, and how a grid is written out (layers of rows). The best
// grids' scores read an output grid back into its lines with it.

#include <vector>

namespace tessellon::search {

struct GridShape {
  int cells = 0;
  // The cells each line reads, in reading order.
  std::vector<std::vector<int>> lines;
  // How a grid is written: layers of rows, each row its cells. A square or rectangle is one
  // layer.
  std::vector<std::vector<std::vector<int>>> layers;
};

// n rows of n letters, row k the same word as column k (cells (i, j) with i <= j, by row;
// line k is row k). REQUIRES: n >= 1.
GridShape SymmetricSquareShape(int n);
// `rows` rows of `columns` letters, every row and every column a word (lines: the rows
// from the first, then the columns); rows = columns is the double square.
// REQUIRES: rows >= 1, columns >= 1.
GridShape RectangleShape(int rows, int columns);
// n layers of n x n letters, the letter at (i, j, k) the same under every reordering of
// i, j, k: the cells are the triples i <= j <= k in order, and line (a, b) (a <= b, in order)
// is the line along the third axis at (a, b); every other line of the cube is one of these.
// REQUIRES: n >= 1.
GridShape CubeShape(int n);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_GRID_SHAPE_H_
