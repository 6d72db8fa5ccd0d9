#pragma once
// Pyramids of images that are zero outside a band of rows: a mosaic canvas holds one strip of the
// Sun and zeros above and below it, and so does every level of its pyramids. Only the band (plus
// the few rows the filters spread it by) is stored and computed; the results are those of the
// whole-canvas functions of blend_functions.h, sample for sample.

#include <functional>
#include <vector>

#include "mosaic/blend_functions.h"

namespace pel {

// An image of `rows` x `data.cols()` samples whose rows [first, first + data.rows()) are held in
// `data`; every other row is zero.
template <class T>
struct BandImage {
    int rows = 0;
    int first = 0;
    Image<T> data;
    int cols() const { return data.cols(); }
    int last() const { return first + data.rows(); }  // one past the last stored row
};

// The Laplacian pyramid (`layers` reductions) of a canvas of canvasRows x band.cols() whose only
// non-zero rows are those of `band`; level k is a band image of the level's full row count.
// Equal to laplacian_pyramid(gaussian_pyramid(canvas, layers)) on the whole canvas.
template <class T>
std::vector<BandImage<T>> band_laplacian_pyramid(const Image<T>& band, int first, int canvasRows, int layers);

// The same for the band of canvas rows [first, last) of `cols` single samples, each row written
// by fillRow(canvasRow, dst) straight into the pyramid's first level. The levels of `spare` (the
// pyramid of the strip before, done with) lend their memory where it is large enough: the strips
// of a mosaic have pyramids of about the same size, and fresh memory costs a page fault a page.
template <class T>
std::vector<BandImage<T>> band_laplacian_pyramid(int first, int last, int cols, int canvasRows, int layers,
                                                 const std::function<void(int, T*)>& fillRow,
                                                 std::vector<BandImage<T>> spare = {});

// The joined pyramid of n single-plane band pyramids, built one pyramid at a time so that only the
// joined levels and the pyramid being added are held.
template <class T>
class PyramidJoin {
public:
    // Level sizes of a canvas of rows x cols with `layers` reductions; `mid_point`: the n - 1 seams.
    // Level 0 has room for at least `level0Bytes` bytes.
    PyramidJoin(int rows, int cols, int layers, std::vector<int> mid_point, std::size_t level0Bytes = 0);
    // Adds pyramid k (k = 0, 1, ... n - 1, in this order).
    void add(int k, const std::vector<BandImage<T>>& pyr);
    // Collapses the first `rows` rows of the joined pyramid in place and returns level 0 with its
    // full row count: rows from `rows` on hold no collapsed samples (the caller cuts them off).
    Image<T> collapse(int rows);
    const Pyramid<T>& levels() const { return levels_; }

private:
    std::vector<int> mid_;
    Pyramid<T> levels_;
    int added_ = 0;
};

// How much of the scene the join of band canvases carries on each canvas row. Every canvas is zero
// outside its band, and the coarse levels of the pyramids spread those zeros across the seams:
// joining the pyramids of the band masks (1 on the band's rows, 0 elsewhere; rows `bands[k]` =
// [first, last) of canvas k) the same way and collapsing them gives, row by row, the fraction of
// the scene the joined canvases hold. Dividing the joined canvases by it brings a flat scene back
// to its value at any depth. The masks are constant along the rows, so this runs in one dimension,
// in floating point; the result has `rows` entries.
std::vector<double> joined_band_weight(int rows, const std::vector<std::pair<int, int>>& bands, int layers,
                                       const std::vector<int>& mid_point);

}  // namespace pel
