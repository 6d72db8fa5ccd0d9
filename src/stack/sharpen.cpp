#include "stack/sharpen.h"

#include <opencv2/imgproc.hpp>

namespace pel {

namespace {

void unsharpPass(cv::Mat& image, cv::Size kernel, double sigma) {
    cv::Mat blurred;
    cv::GaussianBlur(image, blurred, kernel, sigma, sigma);  // BORDER_REFLECT_101
    cv::addWeighted(image, 1.5, blurred, -0.5, 0.0, image);
}

}  // namespace

cv::Mat sharpenImage(const cv::Mat& image, int level) {
    cv::Mat out = image.clone();
    for (int i = 0; i < level; ++i) {
        unsharpPass(out, cv::Size(9, 9), 10.0);
        // The narrow pass only sharpens the finest detail; twice is enough before it raises noise.
        if (i < 2) unsharpPass(out, cv::Size(3, 3), 8.0);
    }
    return out;
}

cv::Mat make_eclipse_effect(const cv::Mat& image, int diameter, int dx, int dy) {
    if (diameter > std::min(image.cols, image.rows) || diameter < 0)
        throw EclipseError("Le diamètre du disque doit être inférieur ou égal à la plus petite dimension de l'image.");
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8U);
    cv::circle(mask, cv::Point(dx, dy), diameter / 2, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    cv::Mat out = image.clone();
    out.setTo(cv::Scalar::all(0), mask == 255);
    return out;
}

}  // namespace pel
