/*
 * Turns a series of images into animation frames. Images are read and flattened to one 16-bit
 * plane, frame_plan picks for each frame the two images to blend and their weight,
 * equalise_factors gives each frame a brightness factor from its median over a region,
 * blend_frame_u16 makes the stored frame and video_frame reduces it to 8 bits at the video size.
 * The plan's indices point into the vector read_anim_series returns, so plan and factors must be
 * made from that same series in that order.
 */
#include "anim/anim_frames.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "anim/anim_image.h"
#include "anim/anim_timing.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "core/stop.h"

namespace pel {

namespace {

// 8-bit samples on the 16-bit scale: 257 = 65535 / 255 spreads the 8-bit scale over the whole
// 16-bit range, exactly. 16-bit samples as they are.
cv::Mat sixteenBits(const cv::Mat& m) {
    // A 16-bit input comes back as the same header sharing its data; only 8-bit input is
    // converted.
    if (m.depth() == CV_16U) return m;
    cv::Mat out;
    // For example, 128 becomes 32896 and 255 becomes 65535; the channel count is kept.
    m.convertTo(out, CV_MAKETYPE(CV_16U, m.channels()), 257.0);
    return out;
}

}  // namespace

cv::Mat anim_grey16(const cv::Mat& stored) {
    if (stored.depth() != CV_8U && stored.depth() != CV_16U)
        throw IoError("unsupported sample type (8 or 16 bit images only)");
    cv::Mat grey;
    switch (stored.channels()) {
        case 1: grey = stored; break;
        case 3: cv::cvtColor(stored, grey, cv::COLOR_BGR2GRAY); break;
        case 4: cv::cvtColor(stored, grey, cv::COLOR_BGRA2GRAY); break;
        default: throw IoError("unsupported number of planes: " + std::to_string(stored.channels()));
    }
    return sixteenBits(grey);
}

cv::Mat anim_plane16(const cv::Mat& stored) {
    // One-plane images go through anim_grey16, so grey and colour images get the same depth check.
    if (stored.channels() == 1) return anim_grey16(stored);
    if (stored.depth() != CV_8U && stored.depth() != CV_16U)
        throw IoError("unsupported sample type (8 or 16 bit images only)");
    cv::Mat bgr;
    switch (stored.channels()) {
        case 3: bgr = stored; break;
        case 4: cv::cvtColor(stored, bgr, cv::COLOR_BGRA2BGR); break;
        default: throw IoError("unsupported number of planes: " + std::to_string(stored.channels()));
    }
    return sixteenBits(bgr);
}

std::vector<cv::Mat> read_anim_series(const std::vector<std::string>& files, std::stop_token stop) {
    const int n = static_cast<int>(files.size());
    std::vector<cv::Mat> series(n);
    // Failures are kept per index rather than thrown inside parallel_for_, then rethrown in series
    // order after the batch, so the first failing file is the one named.
    std::vector<std::string> errors(n);
    // Read two at a time so that a stop is seen between images; PNG decoding is the cost here.
    const int batch = std::max(2, cv::getNumThreads());
    for (int start = 0; start < n; start += batch) {
        stop_point(stop);
        const int end = std::min(n, start + batch);
        cv::parallel_for_(cv::Range(start, end), [&](const cv::Range& r) {
            for (int i = r.start; i < r.end; ++i) {
                try {
                    series[i] = anim_grey16(anim_read(files[i]));
                } catch (const std::exception& e) {
                    errors[i] = files[i] + ": " + e.what();
                }
            }
        });
        for (int i = start; i < end; ++i) {
            if (!errors[i].empty()) throw IoError(errors[i]);
            // Index 0 lies in the first batch, so series[0] is set before any comparison; if it
            // failed, its read error is thrown first.
            if (series[i].size() != series[0].size())
                throw IoError(files[i] + " : " + std::to_string(series[i].cols) + " x " +
                              std::to_string(series[i].rows) + ", " + std::to_string(series[0].cols) + " x " +
                              std::to_string(series[0].rows) + " expected (size of " + files[0] + ")");
        }
    }
    return series;
}

std::vector<FrameBlend> frame_plan(const std::vector<std::int64_t>& d_sec, int nbTotal) {
    const int n = static_cast<int>(d_sec.size());
    std::vector<FrameBlend> plan;
    if (n == 0) return plan;
    // With one frame per image the dates are ignored and every weight is 0.
    if (nbTotal == n) {
        for (int i = 0; i < n; ++i) plan.push_back({i, i, 0.0});
        return plan;
    }
    if (d_sec.back() <= 0) return plan;  // a series of one date has no time to resample
    for (const double t : frame_times(d_sec.back(), nbTotal)) {
        // The first image later than t, and the last one at or before it (t < the last time).
        const auto after = std::upper_bound(d_sec.begin(), d_sec.end(), t,
                                            [](double v, std::int64_t d) { return v < double(d); });
        // When t is at or past the last time, upper_bound returns the end, and clamping keeps i1
        // on the last image (u = 1 when t equals the last time).
        const int i1 = std::min(static_cast<int>(after - d_sec.begin()), n - 1);
        const int i0 = std::max(i1 - 1, 0);
        const double span = static_cast<double>(d_sec[i1] - d_sec[i0]);
        // The span is 0 when i0 equals i1 or both images share a date; u = 0 then takes image i0
        // alone and avoids dividing by zero.
        const double u = span > 0 ? (t - static_cast<double>(d_sec[i0])) / span : 0.0;
        plan.push_back({i0, i1, u});
    }
    return plan;
}

cv::Mat blend_frame(const std::vector<cv::Mat>& series, const FrameBlend& b, const cv::Rect& area, double factor) {
    // Views into the two images, not copies; the loop reads one uint16 per pixel, which suits the
    // one-plane images of read_anim_series.
    const cv::Mat a0 = series[b.i0](area), a1 = series[b.i1](area);
    cv::Mat out(area.size(), CV_64F);
    const double w0 = 1.0 - b.u, w1 = b.u;
    for (int y = 0; y < out.rows; ++y) {
        const std::uint16_t* p0 = a0.ptr<std::uint16_t>(y);
        const std::uint16_t* p1 = a1.ptr<std::uint16_t>(y);
        double* d = out.ptr<double>(y);
        // Not clipped, so the median over this area sees the exact blended values.
        for (int x = 0; x < out.cols; ++x) d[x] = (p0[x] * w0 + p1[x] * w1) * factor;
    }
    return out;
}

cv::Mat blend_frame_u16(const std::vector<cv::Mat>& series, const FrameBlend& b, double factor) {
    return blend_frame_u16(series[b.i0], series[b.i1], b.u, factor);
}

cv::Mat blend_frame_u16(const cv::Mat& a0, const cv::Mat& a1, double u, double factor) {
    cv::Mat out;
    blend_frame_u16(a0, a1, u, factor, out);
    return out;
}

void blend_frame_u16(const cv::Mat& a0, const cv::Mat& a1, double u, double factor, cv::Mat& out) {
    // Reallocates only when size or type differ; the type of a0 is kept, so a colour frame stays
    // colour.
    out.create(a0.size(), a0.type());
    const double w0 = 1.0 - u, w1 = u;
    // Channels are interleaved within a row and treated alike: a 100-pixel BGR row has 300
    // samples.
    const int samples = a0.cols * a0.channels();
    cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const std::uint16_t* p0 = a0.ptr<std::uint16_t>(y);
            const std::uint16_t* p1 = a1.ptr<std::uint16_t>(y);
            std::uint16_t* d = out.ptr<std::uint16_t>(y);
            for (int x = 0; x < samples; ++x) {
                const double v = (p0[x] * w0 + p1[x] * w1) * factor;
                // For example, 65535.7 gives 65535, 12.9 gives 12 and any negative value gives 0.
                d[x] = v <= 0 ? 0 : v >= 65535 ? 65535 : static_cast<std::uint16_t>(v);  // truncation
            }
        }
    });
}

double median_of(const cv::Mat& values) {
    CV_Assert(values.channels() == 1);
    cv::Mat d;
    values.convertTo(d, CV_64F);
    std::vector<double> v;
    v.reserve(d.total());
    for (int y = 0; y < d.rows; ++y) v.insert(v.end(), d.ptr<double>(y), d.ptr<double>(y) + d.cols);
    // An empty array gives 0.
    if (v.empty()) return 0;
    const std::size_t mid = v.size() / 2;
    // nth_element puts the upper middle value at mid with every smaller or equal value before it,
    // so the lower middle is the largest of the first half: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    if (v.size() % 2) return v[mid];
    const double upper = v[mid];
    const double lower = *std::max_element(v.begin(), v.begin() + mid);
    return (lower + upper) / 2;
}

cv::Rect roi_pixels(double left, double top, double width, double height) {
    // Example: (10.7, 5.2, 30.9, 20.1) gives x 11, y 6, width 30, height 20.
    return {static_cast<int>(std::trunc(left)) + 1, static_cast<int>(std::trunc(top)) + 1,
            static_cast<int>(std::trunc(width)), static_cast<int>(std::trunc(height))};
}

std::vector<double> equalise_factors(const std::vector<cv::Mat>& series, const std::vector<FrameBlend>& plan,
                                     const cv::Rect& roi) {
    std::vector<double> factors(plan.size(), 1.0);
    if (series.empty()) return factors;
    // Cut to the first image only; read_anim_series makes every image that size.
    const cv::Rect area = roi & cv::Rect(0, 0, series[0].cols, series[0].rows);
    if (area.empty()) return factors;
    std::vector<double> medians(plan.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(plan.size())), [&](const cv::Range& r) {
        // Each frame's median is independent of the others and written to its own slot, so frames
        // are measured in parallel.
        for (int k = r.start; k < r.end; ++k) medians[k] = median_of(blend_frame(series, plan[k], area));
    });
    const double top = *std::max_element(medians.begin(), medians.end());
    // Example: medians {200, 400, 0} give factors {2, 1, 1}.
    for (std::size_t k = 0; k < plan.size(); ++k)
        if (medians[k] > 0) factors[k] = top / medians[k];
    return factors;
}

cv::Mat video_frame(const cv::Mat& frame16, const cv::Size& size) {
    cv::Mat out;
    video_frame(frame16, size, out);
    return out;
}

void video_frame(const cv::Mat& frame16, const cv::Size& size, cv::Mat& out) {
    const bool same = size == frame16.size();
    cv::Mat scratch;  // the high bytes before resizing
    // At the video size the high bytes go straight into `out` and no resize is done; otherwise
    // they go to scratch and are resized into `out`.
    cv::Mat& high = same ? out : scratch;
    high.create(frame16.size(), CV_MAKETYPE(CV_8U, frame16.channels()));
    const int samples = frame16.cols * frame16.channels();
    for (int y = 0; y < frame16.rows; ++y) {
        const std::uint16_t* s = frame16.ptr<std::uint16_t>(y);
        std::uint8_t* d = high.ptr<std::uint8_t>(y);
        // The high byte is a truncation, not rounding: 65535 gives 255, 300 gives 1.
        for (int x = 0; x < samples; ++x) d[x] = static_cast<std::uint8_t>(s[x] >> 8);
    }
    if (!same) cv::resize(high, out, size, 0, 0, cv::INTER_AREA);
}

cv::Size video_size(int width, int height, double scale) {
    // Kept within int range: a silly factor gives a size the caller refuses, never an overflow.
    auto side = [&](int v) { return static_cast<int>(std::clamp(std::trunc(v * scale), 0.0, 1e6)); };
    return {side(width), side(height)};
}

}  // namespace pel
