/*
 * Numbers the cells of symmetric squares, rectangles and symmetric cubes, and lists the lines and
 * written rows over those numbers. Positions that must share a letter share one cell, so symmetry
 * needs no later test. Cell numbers rise along every line, so filling cells in index order extends
 * each word from its front.
 */
#include "search/grid_shape.h"

#include <algorithm>
#include <array>
#include <map>

namespace tessellon::search {

namespace {

// The cell of (row, column) in a symmetric square of size n.
int SymmetricCell(int n, int row, int column) {
  // Mirrored positions fold onto the upper triangle: with n = 4, (2, 1) and (1, 2) both give 4 - 0
  // + 1 = 5.
  const int i = std::min(row, column);
  const int j = std::max(row, column);
  // Rows 0..i-1 hold n, n - 1, ... cells from their diagonal on.
  return i * n - i * (i - 1) / 2 + (j - i);
}

}  // namespace

GridShape SymmetricSquareShape(int n) {
  GridShape shape;
  shape.cells = n * (n + 1) / 2;
  shape.lines.assign(n, std::vector<int>(n));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) shape.lines[r][c] = SymmetricCell(n, r, c);
  }
  shape.layers = {shape.lines};
  return shape;
}

GridShape RectangleShape(int rows, int columns) {
  GridShape shape;
  shape.cells = rows * columns;
  for (int r = 0; r < rows; ++r) {
    std::vector<int> line(columns);
    for (int c = 0; c < columns; ++c) line[c] = r * columns + c;
    shape.lines.push_back(line);
  }
  // Copied before the columns are appended, so the written layer holds rows only.
  shape.layers = {shape.lines};
  for (int c = 0; c < columns; ++c) {
    std::vector<int> line(rows);
    for (int r = 0; r < rows; ++r) line[r] = r * columns + c;
    shape.lines.push_back(line);
  }
  return shape;
}

GridShape CubeShape(int n) {
  GridShape shape;
  // The triples i <= j <= k in lexicographic order.
  std::map<std::array<int, 3>, int> index;
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      for (int k = j; k < n; ++k) index[{i, j, k}] = shape.cells++;
    }
  }
  auto cell = [&](int i, int j, int k) {
    std::array<int, 3> t{i, j, k};
    std::sort(t.begin(), t.end());
    return index.at(t);
  };
  for (int a = 0; a < n; ++a) {
    for (int b = a; b < n; ++b) {
      std::vector<int> line(n);
      // Rises even while k < b: for n = 2, line (0, 1) reads triples 001 and 011, cells 1 and 2.
      for (int k = 0; k < n; ++k) line[k] = cell(a, b, k);
      shape.lines.push_back(line);
    }
  }
  shape.layers.assign(n, std::vector<std::vector<int>>(n, std::vector<int>(n)));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) shape.layers[i][j][k] = cell(i, j, k);
    }
  }
  return shape;
}

}  // namespace tessellon::search
