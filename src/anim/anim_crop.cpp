/*
 * Crops each image of a series to one region and writes it as a 16-bit grey PNG, one image at a
 * time: read by anim_read, flattened by anim_grey16, cut, written, then recorded at the same index
 * in all three vectors of AnimCrop.
 */
#include "anim/anim_crop.h"

#include "anim/anim_frames.h"
#include "anim/anim_image.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/stop.h"

namespace pel {

AnimCrop anim_crop_files(const std::vector<std::string>& files, const cv::Rect& roi, const std::string& working_dir,
                         const std::vector<std::string>& dating, const Progress& progress, std::stop_token stop) {
    AnimCrop out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Checked before each image, so a stop leaves every crop already written on disk.
        stop_point(stop);
        const std::string& f = files[i];
        const cv::Mat grey = anim_grey16(anim_read(f));
        // The region is cut to this image's bounds: roi (90, 0, 20, 10) on a 100-pixel-wide image
        // gives (90, 0, 10, 10).
        const cv::Rect area = roi & cv::Rect(0, 0, grey.cols, grey.rows);
        if (area.empty()) throw IoError(f + ": the region lies outside the image");
        // A FITS image's crop is a PNG like the others, under the same name otherwise.
        std::string name = "cr" + short_name(f);
        if (anim_is_fits(f)) name = name.substr(0, name.find_last_of('.')) + ".png";
        const std::string path = join_path(working_dir, name);
        write_image(path, to_u16(grey(area)));
        out.files.push_back(path);
        out.names.push_back(name);
        // `dating` is used only when it holds exactly one entry per file; any other length makes
        // each image date itself.
        out.sources.push_back(dating.size() == files.size() ? dating[i] : f);
        report(progress, static_cast<int>(i + 1), static_cast<int>(files.size()));
    }
    return out;
}

}  // namespace pel
