#include "grid/img_rotate.h"

#include <opencv2/imgproc.hpp>
#include <cmath>
#include <stdexcept>

#include "core/image_io.h"
#include "core/print.h"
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

cv::Mat turn_by_p(const cv::Mat& image, const FitsHeader& hdr, const std::string& angleText, const Mirror& mirror) {
    const double angle = p_from_field(angleText);
    const auto centre = centre_from_header(hdr, image.rows);
    if (!centre) throw GridError(tr(kMissingKeywords));
    // The centre in the picture as it stands, as pixel indices (a pixel's centre lies at +0.5).
    const cv::Point2d c = mirror.apply(*centre, image.size()) - cv::Point2d(0.5, 0.5);
    return img_rotate(image, mirror.sense() * angle, c.x, c.y);
}

}  // namespace pel::grid
