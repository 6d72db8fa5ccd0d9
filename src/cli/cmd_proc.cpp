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
    auto img = pel::proc::read_proc_image(path, header);
    if (!img) pel::print("cannot process", path + ": the extension must be png, fits or tif");
    return img;
}

int runColorise(const Args& args) {
    args.expectPositional(3, 3);
    const auto& p = args.positional();
    if (!pel::proc::is_colour_choice(p[0]))
        throw UsageError("unknown line '" + p[0] + "'");
    pel::check_output_not_input(p[2], {p[1]});
    pel::FitsHeader header;
    auto img = readInput(p[1], &header);
    if (!img) return 1;
    const cv::Mat rgb = pel::proc::Colorise_Image(p[0], *img);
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
    auto out = pel::proc::flatten_disk(*img, args.flag("limb"));
    if (!out) return 1;
    pel::proc::save_proc_image(p[1], *out, header);
    return 0;
}

int runCrop(const Args& args) {
    args.expectPositional(4, 4);
    const auto& p = args.positional();
    // The sizes are part of the command line: a word or a size not above 0 is a usage error.
    const long width = Args::toInteger(p[0], "W"), height = Args::toInteger(p[1], "H");
    if (width <= 0 || height <= 0) throw UsageError("W and H must be above 0, not " + p[0] + " x " + p[1]);
    pel::check_output_not_input(p[3], {p[2]});
    pel::FitsHeader header;
    auto img = readInput(p[2], &header);
    if (!img) return 1;
    if (width > img->cols || height > img->rows) {
        pel::print("cannot crop", p[2] + ":", p[0], "x", p[1], "is larger than the image (" + std::to_string(img->cols) +
                   " x " + std::to_string(img->rows) + ")");
        return 1;
    }
    auto box = pel::proc::crop_box(p[0], p[1], img->cols, img->rows);
    if (!box) return 1;
    pel::proc::crop_header(header, *box, img->rows);
    pel::proc::save_proc_image(p[3], pel::proc::crop_image(*img, *box), header);
    return 0;
}

pel::cli::Registrar colorise{{"colorise", "colour a monochrome image after its spectral line", "LINE IN OUT",
    "Colours IN (png, fits or tif, one plane, 8 or 16 bit) with the tint of a spectral line and writes an\n"
    "8-bit colour image to OUT (format from its extension; .fits writes a FITS file).\n"
    "LINE: H-alpha, Calcium, \"H Beta\" (or \"H Béta\"), Pale, Sodium, Helium, Magnesium, or\n"
    "\"on\" to choose calcium, H-alpha or pale from the brightness of the disk.",
    {},
    runColorise}};

pel::cli::Registrar helium{{"helium", "even out a helium-line disk row by row", "IN OUT",
    "Stretches IN (FITS data only), divides every row of the disk by its median, normalises the disk's\n"
    "level to the top of the range and blends the corrected disk into the stretched image with a\n"
    "15-pixel soft edge beyond the limb.\n"
    "Writes a 16-bit image to OUT. The disk radius comes from SOLAR_R (FITS) or ORVA's log in the\n"
    "working directory (PNG); the disk is taken as centred in the image.",
    {{"continuum", "", "add 0.8 of ORVA's continuum sum <base>_sum.fits, looked for in DIR/Complements, then in DIR"},
     {"limb", "", "also divide the disk by its own radial profile (limb darkening): flat in every direction"},
     {"workdir", "DIR", "working directory (default: the folder of IN)"}},
    runHelium}};

pel::cli::Registrar flatten{{"flatten", "flatten the disk column by column", "IN OUT",
    "Finds the disk of IN by Otsu's threshold, divides every column of the disk by its median and\n"
    "writes the 16-bit result to OUT; pixels outside the disk keep their values.",
    {{"limb", "", "also divide the disk by its own radial profile (limb darkening): flat in every direction"}},
    runFlatten}};

pel::cli::Registrar crop{{"crop", "crop an image to a centred rectangle", "W H IN OUT",
    "Keeps the W x H rectangle centred in IN (png, fits or tif) and writes it\n"
    "to OUT, the format from OUT's extension: .fits gives a 16-bit FITS file; .png and .tif a PNG or\n"
    "TIFF of the samples as read (8 or 16 bit from a PNG or TIFF, 16 bit from a FITS file); .jpg an\n"
    "8-bit JPEG (16-bit data scaled).",
    {},
    runCrop}};

}  // namespace
