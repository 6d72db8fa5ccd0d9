#include "select/quality.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"

namespace pel {

namespace {

// ---- Reading the window of a PNG without decoding the rows below it -------------------------
//
// PNG rows are deflated one after the other, so the rows under the window need not be inflated
// at all: for a square scan that is 40 % of the work. Only the plain layouts ORVA and this
// program write take this path (8 or 16 bit, grey or RGB, not interlaced, no transparency);
// anything else is read whole by OpenCV, which then decides what the samples are.

// OpenCV's own limits on a decoded image; larger files are left to it to refuse.
constexpr png_uint_32 kMaxSide = 1u << 20;
constexpr unsigned long long kMaxPixels = 1ull << 30;

struct PngHandle {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngHandle() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngLayout {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    bool transparency = false;
};

// The two functions below hold only plain data between setjmp and a possible longjmp.
bool readPngHeader(PngHandle& h, PngLayout& l) {
    if (setjmp(png_jmpbuf(h.png))) return false;
    png_init_io(h.png, h.file);
    png_set_sig_bytes(h.png, 8);
    png_read_info(h.png, h.info);
    png_get_IHDR(h.png, h.info, &l.width, &l.height, &l.depth, &l.colour, &l.interlace, nullptr, nullptr);
    l.transparency = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
    return true;
}

bool readPngRows(PngHandle& h, png_bytep row, int lastRow, int firstRow, std::size_t offset, std::size_t bytes,
                 cv::Mat& out) {
    if (setjmp(png_jmpbuf(h.png))) return false;
    png_read_update_info(h.png, h.info);
    for (int y = 0; y <= lastRow; ++y) {
        png_read_row(h.png, row, nullptr);
        if (y >= firstRow) std::memcpy(out.ptr(y - firstRow), row + offset, bytes);
    }
    return true;
}

// The window of a plain PNG, as cv::imread(IMREAD_UNCHANGED) would give it cut; nothing when the
// file is not a plain PNG. Throws IoError when the file cannot be read.
std::optional<cv::Mat> readPngWindow(const std::string& path) {
    PngHandle h;
    h.file = std::fopen(path.c_str(), "rb");
    if (!h.file) throw IoError("cannot open " + path);
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, h.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return std::nullopt;
    // The rows below the window are never read, so a file cut short (an interrupted copy) must
    // be recognised otherwise: it lacks the closing IEND chunk. OpenCV then reads it and fails.
    static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char end[12];
    if (std::fseek(h.file, -12, SEEK_END) != 0 || std::fread(end, 1, 12, h.file) != 12 ||
        std::memcmp(end, kEnd, 12) != 0 || std::fseek(h.file, 8, SEEK_SET) != 0)
        return std::nullopt;
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!h.png) throw IoError("cannot read " + path + ": out of memory");
    h.info = png_create_info_struct(h.png);
    if (!h.info) throw IoError("cannot read " + path + ": out of memory");

    PngLayout l;
    if (!readPngHeader(h, l)) throw IoError("cannot read " + path + ": not a readable image");
    const bool plain = l.interlace == PNG_INTERLACE_NONE && (l.depth == 8 || l.depth == 16) &&
                       (l.colour == PNG_COLOR_TYPE_GRAY || l.colour == PNG_COLOR_TYPE_RGB) && !l.transparency &&
                       l.width > 0 && l.height > 0 && l.width <= kMaxSide && l.height <= kMaxSide &&
                       static_cast<unsigned long long>(l.width) * l.height <= kMaxPixels;
    if (!plain) return std::nullopt;

    const int planes = l.colour == PNG_COLOR_TYPE_RGB ? 3 : 1;
    const int sampleBytes = l.depth / 8;
    const cv::Rect win = quality_window(static_cast<int>(l.height), static_cast<int>(l.width));
    cv::Mat out(win.size(), CV_MAKETYPE(l.depth == 16 ? CV_16U : CV_8U, planes));
    std::vector<png_byte> row(static_cast<std::size_t>(l.width) * planes * sampleBytes);
    const std::size_t pixelBytes = static_cast<std::size_t>(planes) * sampleBytes;
    if (!readPngRows(h, row.data(), win.y + win.height - 1, win.y, win.x * pixelBytes, win.width * pixelBytes, out))
        throw IoError("cannot read " + path + ": not a readable image");

    if (sampleBytes == 2) {  // PNG stores 16-bit samples big-endian
        for (int y = 0; y < out.rows; ++y) {
            auto* p = out.ptr<uint16_t>(y);
            for (int i = 0, n = out.cols * planes; i < n; ++i) p[i] = static_cast<uint16_t>((p[i] >> 8) | (p[i] << 8));
        }
    }
    if (planes == 3) cv::cvtColor(out, out, cv::COLOR_RGB2BGR);  // OpenCV's plane order
    return out;
}

}  // namespace

cv::Rect quality_window(int rows, int cols) {
    const int half = kQualityWindow / 2;
    const int cx = cols / 2, cy = rows / 2;
    const int x0 = std::max(0, cx - half), x1 = std::min(cols, cx + half);
    const int y0 = std::max(0, cy - half), y1 = std::min(rows, cy + half);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

int quality_of_window(const cv::Mat& window) {
    const int depth = window.depth(), planes = window.channels();
    if (window.empty() || !(depth == CV_8U || depth == CV_16U || depth == CV_32F) ||
        !(planes == 1 || planes == 3 || planes == 4))
        return -1;
    cv::Mat median, laplacian;
    try {
        // A copy, so that the median's borders are the window's own whatever path OpenCV takes.
        cv::medianBlur(window.clone(), median, kQualityMedian);
        cv::Laplacian(median, laplacian, CV_64F);
    } catch (const cv::Exception&) {
        return -1;
    }
    // Two passes over all values of all planes: the mean, then the mean squared deviation.
    const cv::Mat values = laplacian.reshape(1, 1);
    const double* v = values.ptr<double>(0);
    const std::size_t n = values.total();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += v[i];
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) squares += (v[i] - mean) * (v[i] - mean);
    const double sd = std::sqrt(squares / static_cast<double>(n));
    if (!std::isfinite(sd)) return -1;
    if (sd >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(sd);  // truncation: the deviation is never negative
}

int quality_of_image(const cv::Mat& image) {
    if (image.empty()) return -1;
    return quality_of_window(image(quality_window(image.rows, image.cols)));
}

cv::Mat read_quality_window(const std::string& path) {
    const std::string ext = get_extension(path);
    if (ext == "png") {
        if (auto win = readPngWindow(path)) return *win;
    } else if (ext == "fits") {
        const cv::Mat img = read_fits_image(path).image;
        return img(quality_window(img.rows, img.cols));
    } else if (ext != "jpg") {
        throw IoError("cannot read " + path + ": not a png, jpg or fits file");
    }
    const cv::Mat img = read_image(path);
    return img(quality_window(img.rows, img.cols));
}

int img_variance(const std::string& path) {
    try {
        return quality_of_window(read_quality_window(path));
    } catch (...) {
        return -1;
    }
}

std::optional<std::vector<int>> compute_quality_indices(const std::vector<std::string>& paths,
                                                        const QualityProgress& progress, int threads) {
    const std::size_t total = paths.size();
    std::vector<int> result(total, -1);
    if (total == 0) return result;
    std::size_t workers = threads > 0 ? static_cast<std::size_t>(threads)
                                      : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, total);

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;
    auto work = [&] {
        while (!stop) {
            const std::size_t i = next++;
            if (i >= total) return;
            result[i] = img_variance(paths[i]);
            {
                std::lock_guard lock(mutex);
                ++done;
            }
            changed.notify_one();
        }
    };

    bool cancelled = false;
    {
        std::vector<std::jthread> pool;
        // Destroyed before the pool joins: a throwing callback stops the workers at once.
        struct StopOnExit {
            std::atomic<bool>& flag;
            ~StopOnExit() { flag = true; }
        } stopOnExit{stop};
        for (std::size_t t = 0; t < workers; ++t) pool.emplace_back(work);

        std::unique_lock lock(mutex);
        std::size_t reported = static_cast<std::size_t>(-1);
        for (;;) {
            changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return done != reported; });
            const std::size_t now = done;
            if (now == total) break;
            lock.unlock();
            const bool go = !progress || progress(now, total);
            lock.lock();
            reported = now;
            if (!go) {
                cancelled = true;
                break;
            }
        }
    }
    if (cancelled) return std::nullopt;
    if (progress) progress(total, total);
    return result;
}

}  // namespace pel
