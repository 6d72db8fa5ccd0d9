#pragma once
// Finishing operations on solar images: the program's one sharpening (an unsharp mask repeated
// by level) and the eclipse effect that blacks out the disk to show the prominences.

#include <opencv2/core.hpp>
#include <stdexcept>
#include <string>

namespace pel {

// Sharpening levels offered by the tools.
constexpr int kSharpLow = 1;
constexpr int kSharpMedium = 2;
constexpr int kSharpHigh = 3;

// No pixel is sharpened below this fraction of its value before sharpening.
constexpr double kUndershootFloor = 0.5;

// Unsharp mask repeated `level` times. Round i (from 0): a wide pass (Gaussian 9 x 9, sigma 10)
// then, in the first two rounds only, a narrow pass (3 x 3, sigma 8); each pass replaces the
// image by 1.5 x image - 0.5 x blurred (OpenCV addWeighted: rounded and clamped to the range of
// 8- and 16-bit types; float images are not clamped), then raises every pixel to at least
// kUndershootFloor times its value before the first pass (rounded; floating pixels at or below 0
// have no floor), so that the dark undershoot beside the limb does not wipe out the faint
// prominences there. Blurs reflect the border without repeating the edge pixel. Takes 8-bit, 16-bit, 32- or 64-bit float images of any number of planes, each
// plane treated alike; returns a new image of the same size and type (the input is untouched).
// Level 0 or less returns a copy.
cv::Mat sharpenImage(const cv::Mat& image, int level);

// The disk is too large for the image.
class EclipseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A copy of `image` (any type and planes) with the solar disk blacked out: a disk of `diameter`
// pixels centred on column dx, row dy (from the top) is drawn anti-aliased on an 8-bit mask, and
// the pixels where the mask is fully set become 0; the soft edge ring keeps its values. The disk
// may reach past the image when its centre is near an edge.
// Throws EclipseError when the diameter exceeds the smaller image dimension (or is negative).
cv::Mat make_eclipse_effect(const cv::Mat& image, int diameter, int dx, int dy);
// The same on `image` itself.
void black_out_disk(cv::Mat& image, int diameter, int dx, int dy);

}  // namespace pel
