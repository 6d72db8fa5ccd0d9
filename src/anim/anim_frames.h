#pragma once
// The frames of an animation: the series read as one grey plane on the 16-bit scale, each frame
// blended linearly in time from the two images around its time, and the brightness of the frames
// evened out over a region.

#include <cstdint>
#include <opencv2/core.hpp>
#include <stop_token>
#include <string>
#include <vector>

namespace pel {

// One grey plane of an image: colour pictures (BGR or BGRA as stored) become their BT.601 luma
// (0.299 R + 0.587 G + 0.114 B, rounded); 8-bit images are brought to the 16-bit scale
// (x 257, so 255 becomes 65535). Returns CV_16UC1 (a 16-bit grey image itself, not copied).
// Throws IoError for depths other than 8 and 16 bit.
cv::Mat anim_grey16(const cv::Mat& stored);

// The plane(s) an animation keeps of an image: grey as anim_grey16, colour (BGR or BGRA as stored)
// as 16-bit blue-green-red (8-bit x 257). Throws IoError for other depths or planes.
cv::Mat anim_plane16(const cv::Mat& stored);

// Reads every image of the series as anim_grey16 planes, both cores at work. Throws IoError naming
// the first file that cannot be read or whose size differs from the first image's; a stop between
// images throws Stopped.
std::vector<cv::Mat> read_anim_series(const std::vector<std::string>& files, std::stop_token stop = {});

// Frame k is img[i0] * (1 - u) + img[i1] * u.
struct FrameBlend {
    int i0 = 0, i1 = 0;
    double u = 0;
};

// The frames of a series dated `d_sec` (increasing, from 0) for `nbTotal` requested frames: with as
// many frames as images, the images themselves in series order; else exactly nbTotal frames at
// the times of frame_times (spaced by duration / nbTotal), each blended between the two images
// whose times enclose it (exact at the image times).
std::vector<FrameBlend> frame_plan(const std::vector<std::int64_t>& d_sec, int nbTotal);

// The frame `b` of the series times `factor`, in double precision, over `area` of the image.
cv::Mat blend_frame(const std::vector<cv::Mat>& series, const FrameBlend& b, const cv::Rect& area, double factor = 1.0);

// The same, stored as 16-bit: values truncated toward zero and clipped to 0..65535.
cv::Mat blend_frame_u16(const std::vector<cv::Mat>& series, const FrameBlend& b, double factor = 1.0);
// a0 x (1 - u) + a1 x u times `factor`, as above, for two 16-bit images of one size and planes.
cv::Mat blend_frame_u16(const cv::Mat& a0, const cv::Mat& a1, double u, double factor = 1.0);
// The same into `out` (its memory reused when it has the size and type).
void blend_frame_u16(const cv::Mat& a0, const cv::Mat& a1, double u, double factor, cv::Mat& out);

// Median of the values of a one-plane array (the mean of the two middle values for an even count).
double median_of(const cv::Mat& values);

// The region of interest in whole pixels from a rectangle drawn on the image view (left, top,
// width, height in pixels): left and top truncated plus one, width and height truncated.
cv::Rect roi_pixels(double left, double top, double width, double height);

// The brightness factors that bring every frame to the median of the brightest over `roi`
// (cut at the image's borders): (largest median) / (frame's median). A frame whose median is 0
// keeps factor 1 (it holds no light there to scale). An empty region gives all ones.
std::vector<double> equalise_factors(const std::vector<cv::Mat>& series, const std::vector<FrameBlend>& plan,
                                     const cv::Rect& roi);

// The 8-bit picture of a 16-bit frame (grey or colour) for the video: each sample's high byte,
// resized to `size` by area averaging.
cv::Mat video_frame(const cv::Mat& frame16, const cv::Size& size);
// The same into `out` (its memory reused when it has the size and type).
void video_frame(const cv::Mat& frame16, const cv::Size& size, cv::Mat& out);

// The video size: trunc(w x scale) by trunc(h x scale).
cv::Size video_size(int width, int height, double scale);

}  // namespace pel
