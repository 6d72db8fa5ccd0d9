#pragma once
// Timing of an animation: reading the frame count and frame rate fields, dating the series from
// ORVA's logs (or spacing it evenly), the time step between frames and the frame times.
// No widgets here: the animation tab and `pelorin-cli animate` both call these.

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace pel {

// Above these the creation may take very long and the user is asked first.
constexpr int kAnimLargeSide = 1500;    // pixels, width or height
constexpr int kAnimLargeFrames = 500;   // requested frames
constexpr int kAnimMaxFps = 30;         // frame rates above are brought down to it
constexpr std::int64_t kAnimEvenStep = 10;  // seconds between undated images

// The texts of the large-computation question.
constexpr const char* kAnimLargeTitle = "Information";
constexpr const char* kAnimLargeQuestion =
    "Grande dimension d'image : le temps de calcul peut être très long - voulez-vous continuer ?";

// What the fields hold when the timing is validated.
struct AnimFields {
    std::string nbTotal;  // requested number of frames
    std::string fps;      // frames per second
    bool dated = false;   // date the images from their logs
};

// The outcome of a validation. The series is in time order in `files` (dating may reorder it).
struct AnimTiming {
    int n = 0;                       // number of images; 0: an empty series, nothing to do
    int width = 0, height = 0;       // of the first image
    int nbTotal = 10;                // N, the requested number of frames
    int frps = 1;                    // frames per second
    std::string nbTotalText, fpsText;  // what the two fields show afterwards (corrected values)
    bool dated = false;              // the times come from the logs
    bool noLog = false;              // dating failed: the tab unticks its box (flag_nologtxt)
    std::vector<std::string> files;  // the series in time order
    std::vector<std::string> datingFiles;  // the files whose logs dated it, in the same order
    std::vector<std::int64_t> d_sec;  // time of each image from the first, seconds
    std::int64_t start = 0;          // dated: the first image's time as the logs give it (UTC read as civil time)
    std::int64_t duration = 0;       // last entry of d_sec
    double echt = 0;                 // time step between frames, seconds: duration / N
    double filmLength = 0;           // N / frps, seconds: the length of the film written
    bool askLarge = false;           // ask kAnimLargeQuestion before creating
    std::string fault;               // not empty: the creation cannot run (the line was printed)

    bool ready() const { return n > 0 && fault.empty(); }
};

// Validates the fields and dates the series `files` (full paths), printing the messages the
// console shows. With `fields.dated`, each image is dated by the observation time of the log of
// the matching entry of `datingFiles` (the image itself when `datingFiles` is empty; for a series
// of cropped files, their uncropped originals), found beside it through the base-name rule, or,
// for a FITS image without a log, by its DATE-OBS (observation_time). The
// series is then ordered by time; a single image, or a `datingFiles` list that does not match,
// falls back to even spacing with "Pas de fichier _log.txt" and sets `noLog`.
// A log that cannot be read (its line names it) fails the dating the same way: the series is
// spaced evenly rather than animated around a date of 0.
// A series spanning no time while frames must be resampled, or a frame rate of 0, sets `fault`
// with a clear line. Reads the first image for its size: an unreadable first image sets `fault`.
AnimTiming anim_time_sample_validate(const std::vector<std::string>& files, const AnimFields& fields,
                                     const std::vector<std::string>& datingFiles = {});

// The observation time of an image in whole seconds (UTC fields read as civil time): from its
// ORVA log beside it when there is one, else, for a FITS image, from its DATE-OBS keyword. 0 when
// neither gives a time (the log's line is printed).
std::int64_t observation_time(const std::string& image);

// The size of an image (rows, columns) without decoding it all. Throws IoError.
cv::Size anim_image_size(const std::string& path);

// num / den rounded to the nearest whole number, halves to the even one (den > 0, num >= 0).
std::int64_t round_half_even(std::int64_t num, std::int64_t den);

// Even spacing: 0, 10, 20, ... for n images.
std::vector<std::int64_t> even_times(int n);

// The times of `nbTotal` frames spaced by duration / nbTotal: 0, step, 2 step, ... (nbTotal > 0).
std::vector<double> frame_times(std::int64_t duration, int nbTotal);

// The UTC date and time `seconds` after a dated series' start, "2026-06-14 14:03:07 UTC".
std::string utc_stamp(std::int64_t start, double seconds);

// A film length for its label: whole seconds as such, else to a tenth ("33.3").
std::string film_length_text(double seconds);

// Text of the times as the console shows them: "[0, 10, 20]".
std::string times_text(const std::vector<std::int64_t>& times);

}  // namespace pel
