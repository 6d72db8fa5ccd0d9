#pragma once
// The displacement field of a stacking pair on the regular grid of its patch centres.
//
// Patches are measured on a regular grid, but only those wholly on the bright disk, and only
// those whose correlation gave a clear answer, hold a measurement. The field is interpolated over
// the whole grid: the nodes without a measurement (limb, prominences, sky, rejected patches) take
// a smooth extension of the measured ones, so that the limb and what lies beyond it move with the
// disk instead of staying where they were. The grid's triangulation (each cell cut along one
// diagonal) depends only on the grid's shape, and the Clough–Tocher cubic is evaluated through a
// table of its basis at the pixel offsets inside a cell, the same for every cell.

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "stack/clough_tocher.h"
#include "stack/delaunay.h"

namespace pel {

// Nodes (i, j) at (x0 + i * step, y0 + j * step), i < nx, j < ny: the centres of the patches of
// an image of `size` (corners every `step` pixels whose patch fits in the image).
struct PatchGrid {
    int nx = 0, ny = 0, x0 = 0, y0 = 0, step = 1;
    bool operator==(const PatchGrid&) const = default;
    int nodes() const { return nx * ny; }
};

PatchGrid patch_grid(cv::Size size, int patch_size, int step_size);

// The grid's nodes triangulated: cell (i, j) cut along its diagonal from node (i, j) to
// (i + 1, j + 1). Throws TriangulationError for a grid of one row or one column.
Triangulation grid_triangulation(const PatchGrid& grid);

// Fills the nodes of `values` (CV_64F, ny x nx) where `measured` (CV_8U) is 0 from the measured
// ones: each takes the value of its nearest measured node, blended, the further it lies from
// them, into a wide local average, so that the extension is smooth and stays near the edge's
// values. Nodes with a measurement keep theirs. Needs at least one measured node.
void extend_unmeasured(cv::Mat& values, const cv::Mat& measured);

// Clough–Tocher field over a grid, for a series of value sets on one grid shape.
class GridField {
public:
    explicit GridField(const PatchGrid& grid);
    const PatchGrid& grid() const { return grid_; }

    // The node values, one CV_64F ny x nx matrix per set (every node filled). The gradients at
    // the nodes are central differences (one-sided on the grid's edges).
    void setValues(const std::vector<cv::Mat>& nodeValues);

    // Row y of `width` pixels, out[set][x]. Pixels beyond the outer nodes take the value of the
    // nearest point of the grid's rectangle.
    void evaluateRow(int y, int width, double* const* out) const;

private:
    PatchGrid grid_;
    std::unique_ptr<CloughTocher> ct_;
    std::vector<CloughTocher::Basis> table_;  // (step + 1)^2 offsets in a cell, row by row
    std::vector<int> triangleOfOffset_;       // 0: below the diagonal, 1: above
};

}  // namespace pel
