/*
 * Computes the sharpness index of scans: quality_window picks the centre square,
 * read_quality_window loads it from a file, and quality_of_window turns it into the spread of the
 * median-filtered Laplacian over the mean brightness. img_variance turns any failure into -1 with
 * a reason. compute_quality_indices runs img_variance over many paths on several threads, each
 * result in its own slot and progress reported under one lock.
 */
#include "select/quality.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <exception>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/stop.h"

namespace pel {

// Example: 1000 rows by 1200 columns gives cx 600 and cy 500, so Rect(400, 300, 400, 400); 300
// columns give x0 0 and x1 300, the whole width; a 0 x 0 image gives an empty rectangle.
cv::Rect quality_window(int rows, int cols) {
    const int half = kQualityWindow / 2;
    const int cx = cols / 2, cy = rows / 2;
    const int x0 = std::max(0, cx - half), x1 = std::min(cols, cx + half);
    const int y0 = std::max(0, cy - half), y1 = std::min(rows, cy + half);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

double quality_of_window(const cv::Mat& window) {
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
    // Example: a spread of 2.5 over a brightness of 100 (the mean of all median values) gives 1000
    // * 2.5 / 100 = 25.
    const double brightness = cv::mean(median.reshape(1))[0];
    if (!std::isfinite(sd) || !std::isfinite(brightness)) return -1;
    if (brightness <= 0) return 0;  // a black window holds no structure
    const double q = 1000 * sd / brightness;
    return std::isfinite(q) ? q : -1;
}

std::string quality_text(double index) {
    if (index < 0) return "-1";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", index);
    return text;
}

double quality_of_image(const cv::Mat& image) {
    if (image.empty()) return -1;
    return quality_of_window(image(quality_window(image.rows, image.cols)));
}

cv::Mat read_quality_window(const std::string& path) {
    const std::string ext = get_extension(path);
    // Extensions compare as written, so "PNG" or "jpeg" fall through to the IoError below.
    if (ext == "png" || ext == "jpg" || ext == "tif" || ext == "tiff") return read_image_region(path, quality_window);
    if (ext == "fits") {
        const cv::Mat img = read_fits_image(path).image;
        return img(quality_window(img.rows, img.cols));
    }
    throw IoError("cannot read " + path + ": not a png, jpg, tif or fits file");
}

double img_variance(const std::string& path, std::string* why) {
    try {
        const double q = quality_of_window(read_quality_window(path));
        if (q < 0 && why) *why = "cannot measure " + path + ": the index cannot be computed on these samples";
        return q;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return -1;
    } catch (...) {
        if (why) *why = "cannot measure " + path;
        return -1;
    }
}

std::vector<double> compute_quality_indices(const std::vector<std::string>& paths, const Progress& progress,
                                            std::stop_token stop, int threads, std::vector<std::string>* reasons) {
    const std::size_t total = paths.size();
    std::vector<double> result(total, -1);
    if (reasons) reasons->assign(total, std::string());
    if (total == 0) return result;
    // Each worker takes the next image not yet taken: the files are decoded on every core at
    // once, each worker reading its next file while the others compute.
    const int available = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    // Example: 3 paths with 8 pool threads give 3 workers; there are never more workers than
    // images.
    const int workers = static_cast<int>(std::min<std::size_t>(total, threads > 0 ? threads : available));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;  // one progress call at a time, the count going up
    std::size_t done = 0;
    std::exception_ptr failure;
    auto work = [&] {
        for (;;) {
            if (stop.stop_requested() || failed) return;
            // The atomic post-increment hands each index to exactly one worker, so each slot of
            // result and reasons has a single writer and needs no lock.
            const std::size_t i = next++;
            if (i >= total) return;
            result[i] = img_variance(paths[i], reasons ? &(*reasons)[i] : nullptr);
            std::lock_guard lock(mutex);
            ++done;
            try {
                report(progress, static_cast<int>(done), static_cast<int>(total));
            } catch (...) {
                // Only the first exception from progress is kept; setting failed makes each worker
                // quit before taking another image.
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<QFuture<void>> helpers;
    // The caller's thread is the first worker, so only workers - 1 are started on the pool.
    for (int k = 1; k < workers; ++k) helpers.push_back(QtConcurrent::run(work));
    work();
    for (auto& h : helpers) h.waitForFinished();
    // Rethrown only after every helper is joined, since the workers use these locals by reference.
    if (failure) std::rethrow_exception(failure);
    // done falling short of total with no failure means a stop came before every image was taken;
    // a stop asked after the last image returns the full result.
    if (done < total) stop_point(stop);
    return result;
}

}  // namespace pel
