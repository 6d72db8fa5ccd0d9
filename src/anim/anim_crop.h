#pragma once
// Cropping an animation series to its region of interest: "cr" files in the working directory.

#include <opencv2/core.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "core/progress.h"

namespace pel {

struct AnimCrop {
    std::vector<std::string> files;    // the "cr" files written, full paths, in series order
    std::vector<std::string> names;    // their short names
    std::vector<std::string> sources;  // the file whose log dates each one
};

// Cuts rows roi.y .. roi.y + roi.height - 1 and columns roi.x .. roi.x + roi.width - 1 out of every
// image of `files` (the region cut at each image's borders; see roi_pixels for the region drawn on
// the view) and writes each as a 16-bit grey PNG "cr" + short name in `working_dir`, replacing a
// file of that name. Colour pictures become their BT.601 luma, 8-bit images are brought to the
// 16-bit scale (x 257) so that the cropped series animates like a 16-bit one.
// `dating` (empty, or one per image) names the file whose log dates each image, for a series that
// was itself cropped before; by default each image is its own.
// `progress` counts the images cropped; a stop asked through `stop` ends the cropping before the
// next image by throwing Stopped.
// Throws IoError naming the image when one cannot be read or written, or when the region lies
// wholly outside it; files written before stay.
AnimCrop anim_crop_files(const std::vector<std::string>& files, const cv::Rect& roi, const std::string& working_dir,
                         const std::vector<std::string>& dating = {}, const Progress& progress = {},
                         std::stop_token stop = {});

}  // namespace pel
