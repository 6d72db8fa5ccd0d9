#pragma once
// Textured test images for the distortion measurement.

#include <cstdint>
#include <opencv2/imgproc.hpp>

namespace pel::testing {

// A textured 16-bit image, values well above the measuring threshold. With a period of 32 (the
// patch size), every patch of a shifted copy is an exact circular shift of the reference patch.
inline cv::Mat texture(cv::Size size, int period, int seed, int sx = 0, int sy = 0) {
    cv::Mat noise(period > 0 ? cv::Size(period, period) : cv::Size(size.width + 64, size.height + 64), CV_32F);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    if (period > 0) {  // blurred as a tile of the periodic plane
        cv::Mat plane;
        cv::repeat(noise, 3, 3, plane);
        cv::GaussianBlur(plane, plane, cv::Size(), 1.2);
        noise = plane(cv::Rect(period, period, period, period)).clone();
    } else {
        cv::GaussianBlur(noise, noise, cv::Size(), 1.2);
    }
    cv::normalize(noise, noise, 3000, 60000, cv::NORM_MINMAX);
    cv::Mat out(size, CV_16U);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // content at (x, y) of the reference lies at (x + sx, y + sy) here
            const int u = x - sx + (period > 0 ? 0 : 32), v = y - sy + (period > 0 ? 0 : 32);
            out.at<std::uint16_t>(y, x) = cv::saturate_cast<std::uint16_t>(
                period > 0 ? noise.at<float>(((v % period) + period) % period, ((u % period) + period) % period)
                           : noise.at<float>(v, u));
        }
    return out;
}

}  // namespace pel::testing
