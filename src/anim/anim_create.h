#pragma once
// Creating an animation: the frames "fr<k>.png", the MP4 (H.264) and the animated GIF.
// No widgets here: the animation tab's job and `pelorin-cli animate` both call anim_create().

#include <opencv2/core.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "anim/anim_timing.h"
#include "core/progress.h"

namespace pel {

struct AnimOptions {
    std::string workingDir;         // frames, MP4 and GIF are written here
    std::string baseName;           // the video files are baseName + ".mp4" and ".gif"
    double scale = 1.0;             // video size = trunc(w x scale) by trunc(h x scale)
    std::optional<cv::Rect> roi;    // brightness evened out over this region (see roi_pixels)
    double crf = 18;                // MP4 quality: constant rate factor, 0 lossless .. 51 (18: visually lossless)
    bool registration = false;      // align every image on the first by its disk (register_series)
    bool stamp = false;             // a dated series: each frame's UTC date and time in its lower left corner
};

struct AnimResult {
    enum class Status { Done, Failed };
    Status status = Status::Failed;
    std::vector<std::string> frames;  // the frame files written, in order
    std::string mp4, gif;             // the videos written (full paths), empty unless Done
    std::string error;                // why it failed (the line was printed)
    std::vector<cv::Point2d> shifts;  // with registration: the shift applied to each image, in series order
    std::string shiftsCsv;            // with registration: the file of the shifts, NAME_shifts.csv
};

// Why a base name for the videos cannot be used (empty, a folder in it, "." or ".."), as a line
// for the user; empty when it can.
std::string anim_base_name_fault(const std::string& name);

// The scale factor field: its decimal value, or 1 with "facteur d'échelle : doit être une valeur
// numérique" printed (`text` is then set to "1"). Reads "0.5" whatever the locale.
double anim_parse_scale(std::string& text);

// Makes the animation of a validated series (`timing` from anim_time_sample_validate, ready()),
// printing the console's lines: n " fichiers", "Datations : " times, F " trames", "ROI :
// uniformisation des intensités", "create video", "Animation : " path.
// Reads the series in time order, only the images the frames being made need (8-bit on the
// 16-bit scale; a colour series stays in colour), removes the frame files of an earlier run,
// writes frame k as the 16-bit PNG "fr" + k + ".png" in the working directory (grey or colour,
// values truncated, clipped to 0..65535, the program's usual PNG setting), then the MP4 (`timing.frps` frames per
// second, H.264 4:2:0) and the GIF (1000 / frps ms a frame, looping forever) of the frames' high
// bytes resized to the video size by area averaging. Every core at work: one frame maker a core
// (cv::parallel_for_), the images read ahead and the videos encoded on Qt's global pool.
// With `registration`, each image is first measured against the first one (register_series: by
// its disk, refined by phase correlation, to a fraction of a pixel) and moved by that shift when
// read; each shift is printed, returned and written to baseName + "_shifts.csv" ("file,dx,dy").
// A series whose images differ in size or in colour is refused before anything is written. A
// failure (an unreadable image, a video size below one pixel, an encoder that cannot run) ends
// the creation with the frames written so far on disk and no MP4 or GIF under their names:
// earlier videos of the same name stay as they were. A video that cannot be written (its file
// write-protected) still lets every frame file be made first. A stop ends the creation between
// frames the same way (naming the frames left) and throws Stopped.
// `progress` counts the frames made, then those encoded: twice the number of frames in all.
AnimResult anim_create(const AnimTiming& timing, const AnimOptions& options, const Progress& progress = {},
                       std::stop_token stop = {});

}  // namespace pel
