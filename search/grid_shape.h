#ifndef TESSELLON_SEARCH_GRID_SHAPE_H_
#define TESSELLON_SEARCH_GRID_SHAPE_H_

// A word grid as cells and the lines (words) through them. Every shape the grid engine
// searches is one of these descriptions: which cells there are, which cells each line reads
// in order, and how a grid is written out. The engine fills the cells in their index order,
// so a shape numbers its cells such that every line's cells come in reading order; the grids
// are then found in the dictionary order of the cells' letters in that order.

#include <cstdint>
#include <string>
#include <vector>

namespace tessellon::search {

struct GridShape {
  enum class Kind { kSymmetricSquare, kRectangle, kCube };

  Kind kind = Kind::kRectangle;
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

// The cell of (row, column) in a symmetric square of size n.
int SymmetricCell(int n, int row, int column);

// The text of a grid from its cells' letters: each row's letters, rows joined by `row_end`,
// layers joined by `layer_end`, and a '\n' at the end.
void AppendGridText(const GridShape& shape, const char* cell_letters, char row_end,
                    const std::string& layer_end, std::string& out);

}  // namespace tessellon::search

#endif  // TESSELLON_SEARCH_GRID_SHAPE_H_
