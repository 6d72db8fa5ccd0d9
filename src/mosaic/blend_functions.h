#pragma once
// Burt–Adelson multiresolution spline: Gaussian and Laplacian pyramids, their collapse, and the
// joining of several pyramids along horizontal seams, so that strips of the Sun are blended over a
// wide band at low frequencies and a narrow one at fine detail.
//
// Images are `Image<T>` for T = double, std::int64_t (OpenCV has no 64-bit integer matrix) or
// std::int32_t (the same results in half the memory while the samples stay well inside its
// range): rows by columns, with an optional trailing channel axis (samples of a pixel stored side
// by side).
// Every function keeps the element type of its input. The filters compute each output sample in
// double precision and store it converted to the element type, after each of the two
// one-dimensional passes; integer types truncate toward zero. Differences and sums of levels are
// done in the element type. Large levels are filtered on both cores.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace pel {

template <class T>
class Image {
public:
    Image() = default;
    // Samples are left uninitialised. `minBytes`: room for at least that many bytes (a picture
    // later turned into wider samples where it lies).
    Image(int rows, int cols, int channels = 1, std::size_t minBytes = 0)
        : rows_(rows), cols_(cols), channels_(channels) {
        if (rows < 0 || cols < 0 || channels < 1) throw std::invalid_argument("invalid image size");
        const std::size_t bytes = std::max(size() * sizeof(T), minBytes);
        if (bytes) {
            void* p = std::malloc(bytes);
            if (!p) throw std::bad_alloc();
            data_ = Data(static_cast<T*>(p), Free{bytes});
        }
    }
    static Image zeros(int rows, int cols, int channels = 1) {
        Image im(rows, cols, channels);
        im.fill(T(0));
        return im;
    }
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image clone() const {
        Image im(rows_, cols_, channels_);
        if (size()) std::memcpy(im.data_.get(), data_.get(), size() * sizeof(T));
        return im;
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int channels() const { return channels_; }
    bool empty() const { return size() == 0; }
    std::size_t rowSize() const { return std::size_t(cols_) * channels_; }  // samples per row
    std::size_t size() const { return std::size_t(rows_) * rowSize(); }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T* row(int r) { return data_.get() + r * rowSize(); }
    const T* row(int r) const { return data_.get() + r * rowSize(); }
    T& at(int r, int c, int ch = 0) { return row(r)[std::size_t(c) * channels_ + ch]; }
    const T& at(int r, int c, int ch = 0) const { return row(r)[std::size_t(c) * channels_ + ch]; }
    // Bytes allocated from data().
    std::size_t capacity() const { return data_.get_deleter().bytes; }
    // Takes the shape rows x cols x channels over the memory it has, when that is enough (the
    // samples are then left as they are); false, unchanged, when it is not.
    bool reshape(int rows, int cols, int channels = 1) {
        if (rows < 0 || cols < 0 || channels < 1) return false;
        if (std::size_t(rows) * std::size_t(cols) * std::size_t(channels) * sizeof(T) > capacity()) return false;
        rows_ = rows;
        cols_ = cols;
        channels_ = channels;
        return true;
    }
    // Drops the rows from n on (the samples stay allocated).
    void keepRows(int n) { rows_ = std::clamp(n, 0, rows_); }
    void fill(T v) {
        T* p = data();
        for (std::size_t i = 0, n = size(); i < n; ++i) p[i] = v;
    }
    bool sameShape(const Image& o) const { return rows_ == o.rows_ && cols_ == o.cols_ && channels_ == o.channels_; }
    bool operator==(const Image& o) const {
        if (!sameShape(o)) return false;
        for (std::size_t i = 0, n = size(); i < n; ++i)
            if (!(data_[i] == o.data_[i])) return false;
        return true;
    }

private:
    struct Free {
        std::size_t bytes = 0;
        void operator()(T* p) const noexcept { std::free(p); }
    };
    using Data = std::unique_ptr<T[], Free>;
    int rows_ = 0, cols_ = 0, channels_ = 1;
    Data data_;
};

template <class T>
using Pyramid = std::vector<Image<T>>;

// Five-tap reduce with the generating kernel 0.05, 0.25, 0.4, 0.25, 0.05 along the rows, then the
// columns; outside the image the samples are mirrored with the edge sample repeated (row -1 reads
// row 0, row -2 reads row 1); the samples at even rows and columns are kept.
// Result: ceil(rows/2) x ceil(cols/2), same channels.
template <class T>
Image<T> im_reduce(const Image<T>& img);

// Zero-inserting expand to exactly the shape of `templ` (rows, columns; channels of `img`), filtered
// with the kernel 0.1, 0.5, 0.8, 0.5, 0.1 along the rows, then the columns, zeros outside.
// Throws std::invalid_argument unless img is ceil(rows/2) x ceil(cols/2) of the template.
template <class T>
Image<T> im_expand(const Image<T>& img, const Image<T>& templ);

// G0 (a copy of `image`) ... G_layers, each the reduce of the one before.
template <class T>
Pyramid<T> gaussian_pyramid(const Image<T>& image, int layers);

// Λk = Gk - expand(Gk+1) for k < L, ΛL = GL. Works in place on the levels it is given.
template <class T>
Pyramid<T> laplacian_pyramid(Pyramid<T> gauss);

// P = ΛL; P = expand(P, Λk) + Λk down to level 0. Works in place; an unchanged pyramid collapses
// to its input exactly, integers included.
template <class T>
Image<T> laplacian_collapse(Pyramid<T> pyr);

// Joins n >= 2 single-plane Laplacian pyramids of the same depth and level sizes at the n - 1
// increasing seam rows `mid_point` (given at level 0, halved with rounding down at each level):
// above seam k image k, below it image k + 1, and the three rows around the seam cross-faded
// (3/4 R + 1/4 B; (R + B)/2 rounded down; 1/4 R + 3/4 B). A cross-faded row outside the level is
// skipped. Throws std::invalid_argument for fewer than two pyramids, a seam count that does not
// match, or pyramids of different shapes or channel counts above one.
template <class T>
Pyramid<T> laplacian_pyr_join(const std::vector<Pyramid<T>>& lpi, const std::vector<int>& mid_point);

}  // namespace pel
