#include "stack/sharpen.h"

#include <limits>
#include <opencv2/imgproc.hpp>

namespace pel {

namespace {

// The least value each pixel may take while sharpening: kUndershootFloor of its value before
// the first pass. Floating pixels at or below 0 have no floor.
cv::Mat undershootFloor(const cv::Mat& image) {
    cv::Mat floor;
    image.convertTo(floor, image.type(), kUndershootFloor);  // integers: rounded
    if (image.depth() == CV_32F || image.depth() == CV_64F) {
        cv::Mat flat = floor.reshape(1);
        flat.setTo(-std::numeric_limits<double>::infinity(), image.reshape(1) <= 0);
    }
    return floor;
}

// `blurred` is the pass's scratch image, kept from pass to pass.
void unsharpPass(cv::Mat& image, const cv::Mat& floor, cv::Size kernel, double sigma, cv::Mat& blurred) {
    cv::GaussianBlur(image, blurred, kernel, sigma, sigma);  // BORDER_REFLECT_101
    cv::addWeighted(image, 1.5, blurred, -0.5, 0.0, image);
    // Beside a bright edge (the limb, a flare) the mask's undershoot would drive the faint pixels
    // to 0 and wipe out what lies there, prominences first: it stops at the floor, which keeps
    // their structure (dimmed at most by the floor's factor).
    cv::max(image, floor, image);
}

}  // namespace

cv::Mat sharpenImage(const cv::Mat& image, int level) {
    cv::Mat out = image.clone();
    if (level <= 0) return out;
    const cv::Mat floor = undershootFloor(image);
    cv::Mat blurred;
    for (int i = 0; i < level; ++i) {
        unsharpPass(out, floor, cv::Size(9, 9), 10.0, blurred);
        // The narrow pass only sharpens the finest detail; twice is enough before it raises noise.
        if (i < 2) unsharpPass(out, floor, cv::Size(3, 3), 8.0, blurred);
    }
    return out;
}

cv::Mat make_eclipse_effect(const cv::Mat& image, int diameter, int dx, int dy) {
    cv::Mat out = image.clone();
    black_out_disk(out, diameter, dx, dy);
    return out;
}

void black_out_disk(cv::Mat& image, int diameter, int dx, int dy) {
    if (diameter > std::min(image.cols, image.rows) || diameter < 0)
        throw EclipseError("Le diamètre du disque doit être inférieur ou égal à la plus petite dimension de l'image.");
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8U);
    cv::circle(mask, cv::Point(dx, dy), diameter / 2, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    cv::threshold(mask, mask, 254, 255, cv::THRESH_BINARY);  // the fully covered pixels only
    image.setTo(cv::Scalar::all(0), mask);
}

}  // namespace pel
