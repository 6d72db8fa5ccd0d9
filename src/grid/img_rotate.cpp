#include "grid/img_rotate.h"

#include <opencv2/imgproc.hpp>
#include <cmath>
#include <stdexcept>

#include "core/image_io.h"
#include "grid/grid_geometry.h"
#include "grid/solar_angles.h"

namespace pel::grid {

cv::Mat img_rotate(const cv::Mat& image, double angle, double cx, double cy) {
    if (image.empty()) throw std::invalid_argument("img_rotate: empty image");
    const cv::Mat u16 = to_u16(image);
    // OpenCV turns counter-clockwise for a positive angle with y downward; ours is clockwise.
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)), -angle, 1.0);
    cv::Mat out;
    cv::warpAffine(u16, out, m, u16.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return out;
}

std::optional<cv::Mat> turn_by_p(const cv::Mat& image, const FitsHeader& hdr, const std::string& angleText) {
    const auto first = angleText.find_first_not_of(" \t");
    if (first == std::string::npos || image.empty()) return std::nullopt;
    std::string text = angleText.substr(first, angleText.find_last_not_of(" \t") - first + 1);
    if (text.front() == '+') text.erase(0, 1);
    double angle = 0;
    try {
        angle = angle_value(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    const auto centre = centre_from_header(hdr, image.rows);
    if (!centre || !std::isfinite(angle)) return std::nullopt;
    return img_rotate(image, angle, centre->x, centre->y);
}

}  // namespace pel::grid
