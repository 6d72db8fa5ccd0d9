#pragma once
// Thumbnails of a tab's file list, decoded as the tab's job: the window stays free while fifty
// large scans are read, the rows get their pictures as they come, and Stop ends the reading.
// Files go through the program's own readers, so the pixel limit holds and a file cut short is
// named with the reader's reason.

#include <QImage>
#include <opencv2/core.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pel::app {

class TabJob;

// Thumbnails fit in a square of this side, aspect kept.
constexpr int kThumbnailSide = 100;

struct Thumbnail {
    enum Kind {
        NoPicture,   // an extension without pictures, or a file not looked at (the reading stopped)
        Grey,        // one plane, or planes that are all equal
        Colour,      // planes that differ: shown in colour
        Unreadable,  // `why` says what the reader found
    } kind = NoPicture;
    QImage picture;   // null unless Grey or Colour
    std::string why;  // Unreadable: the reader's reason
};

// The thumbnail of one file (PNG, JPEG, TIFF or FITS by its extension), made on any thread.
Thumbnail make_thumbnail(const std::string& path);
// The thumbnail of an image in memory (Grey or Colour).
Thumbnail thumbnail_of(const cv::Mat& image);

// Reads the thumbnails of `paths` as `job`'s work, a few ahead on Qt's global pool, in list order.
// On the window's thread, `arrived(i, thumbnail)` is called for each as it comes, then
// `done(thumbnails)` once with all of them. When the user stops the reading, "Lecture des vignettes
// arrêtée" is printed and `done` still comes, with the files not looked at as NoPicture. Refused
// (false) while the job runs something else.
using ThumbnailArrived = std::function<void(std::size_t index, const Thumbnail& thumbnail)>;
using ThumbnailsDone = std::function<void(const std::vector<Thumbnail>& thumbnails)>;
bool load_thumbnails(TabJob& job, std::vector<std::string> paths, ThumbnailArrived arrived, ThumbnailsDone done);

}  // namespace pel::app
