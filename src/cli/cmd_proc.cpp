// Processing of one image: colourisation by spectral line, helium line correction, disk
// flattening and centred crop, as the processing tab does them.

#include <opencv2/core.hpp>

#include "cli/cli.h"
#include "core/file_names.h"
#include "core/print.h"
#include "proc/colorise.h"
#include "proc/helium.h"
#include "proc/line_flatten.h"
#include "proc/proc_image.h"

namespace {

using pel::cli::Args;
using pel::cli::UsageError;

// The image IN as the processing tab reads it; nullopt (reason printed) for another extension.
std::optional<cv::Mat> readInput(const std::string& path, pel::FitsHeader* header = nullptr) {
    // Only png, fits or tif are read; the header, when asked for, is filled for saving the result
    // alongside it.
    auto img = pel::proc::read_proc_image(path, header);
    if (!img) pel::print("cannot process", path + ": the extension must be png, fits or tif");
    return img;
}

// Arguments are LINE IN OUT. The line is checked before the image is read, so a wrong name costs
// no decoding.
int runColorise(const Args& args) {
    args.expectPositional(3, 3);
    const auto& p = args.positional();
    if (!pel::proc::is_colour_choice(p[0]))
        throw UsageError("unknown line '" + p[0] + "'");
    // Checked before reading, so the input cannot be the file overwritten.
    pel::check_output_not_input(p[2], {p[1]});
    pel::FitsHeader header;
    auto img = readInput(p[1], &header);
    if (!img) return 1;
    const cv::Mat rgb = pel::proc::Colorise_Image(p[0], *img);
    // An empty result means colourisation failed; nothing is saved.
    if (rgb.empty()) return 1;
    pel::proc::save_proc_image(p[2], rgb, header);
    return 0;
}

int runHelium(const Args& args) {
    args.expectPositional(2, 2);
    const auto& p = args.positional();
    pel::check_output_not_input(p[1], {p[0]});
    pel::FitsHeader header;
    auto img = readInput(p[0], &header);
    if (!img) return 1;
    std::string dir = pel::get_dirpath(p[0]);
    // The working folder defaults to the input's folder, or "." when the input path has no folder
    // part.
    dir = args.value("workdir", dir.empty() ? "." : dir);
    auto out = pel::proc::helium_action(*img, p[0], dir, args.flag("continuum"), args.flag("limb"));
    if (!out) return 1;
    pel::proc::save_proc_image(p[1], *out, header);
    return 0;
}

int runFlatten(const Args& args) {
    args.expectPositional(2, 2);
    const auto& p = args.positional();
    pel::check_output_not_input(p[1], {p[0]});
    pel::FitsHeader header;
    auto img = readInput(p[0], &header);
    if (!img) return 1;
    // The result is empty on failure, and then nothing is written.
    auto out = pel::proc::flatten_disk(*img, args.flag("limb"));
    if (!out) return 1;
    pel::proc::save_proc_image(p[1], *out, header);
    return 0;
}

int runCrop(const Args& args) {
    // Arguments are W H IN OUT.
    args.expectPositional(4, 4);
    const auto& p = args.positional();
    // The sizes are part of the command line: a word or a size not above 0 is a usage error.
    const long width = Args::toInteger(p[0], "W"), height = Args::toInteger(p[1], "H");
    if (width <= 0 || height <= 0) throw UsageError("W and H must be above 0, not " + p[0] + " x " + p[1]);
    pel::check_output_not_input(p[3], {p[2]});
    pel::FitsHeader header;
    auto img = readInput(p[2], &header);
    if (!img) return 1;
    // A box larger than the image is a failure of the work (status 1), since the sizes are only
    // known to be wrong once the image is read.
    if (width > img->cols || height > img->rows) {
        pel::print("cannot crop", p[2] + ":", p[0], "x", p[1], "is larger than the image (" + std::to_string(img->cols) +
                   " x " + std::to_string(img->rows) + ")");
        return 1;
    }
    // The box is built from the sizes as typed, after they were checked above.
    auto box = pel::proc::crop_box(p[0], p[1], img->cols, img->rows);
    if (!box) return 1;
    // The header is adjusted to the box before the cropped image is saved with it.
    pel::proc::crop_header(header, *box, img->rows);
    pel::proc::save_proc_image(p[3], pel::proc::crop_image(*img, *box), header);
    return 0;
}

pel::cli::Runner colorise{"colorise", runColorise};

pel::cli::Runner helium{"helium", runHelium};

pel::cli::Runner flatten{"flatten", runFlatten};

pel::cli::Runner crop{"crop", runCrop};

}  // namespace
