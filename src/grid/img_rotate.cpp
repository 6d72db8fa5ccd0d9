#include "grid/img_rotate.h"

#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core/image_io.h"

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

}  // namespace pel::grid
