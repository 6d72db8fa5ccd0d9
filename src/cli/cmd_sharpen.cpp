#include <opencv2/core.hpp>

#include "cli/cli.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "stack/sharpen.h"

namespace {

int runSharpen(const pel::cli::Args& args) {
    args.expectPositional(2, 2);
    const auto given = args.integer("level");
    if (!given) throw pel::cli::UsageError("--level N is needed");
    const long level = *given;
    if (level < 0 || level > 10) throw pel::cli::UsageError("--level must lie between 0 and 10");
    const std::string& in = args.positional()[0];
    const std::string& out = args.positional()[1];
    pel::check_output_not_input(out, {in});

    const bool fitsIn = pel::get_extension(in) == "fits";
    const bool fitsOut = pel::get_extension(out) == "fits";
    pel::FitsHeader header;
    cv::Mat image;
    if (fitsIn) {
        auto f = pel::read_fits_image(in);
        image = f.image;
        header = f.header;
    } else {
        image = pel::read_image(in);
    }
    // The blur takes 8- and 16-bit unsigned and floating samples; FITS integers of other kinds go to float.
    if (image.depth() == CV_16S || image.depth() == CV_32S || image.depth() == CV_8S) image.convertTo(image, CV_32F);
    const cv::Mat sharp = pel::sharpenImage(image, static_cast<int>(level));
    if (fitsOut) {
        // FITS keeps the bottom row first, whatever the input was: every FITS reader then shows
        // the picture the right way up.
        cv::Mat stored;
        cv::flip(sharp, stored, 0);
        const int bits = sharp.depth() == CV_8U ? 8 : sharp.depth() == CV_32F || sharp.depth() == CV_64F ? 32 : 16;
        pel::save_fits_image(out, stored, header, bits);
    } else if (sharp.depth() == CV_8U || sharp.depth() == CV_16U) {
        pel::write_image(out, sharp);
    } else {
        pel::write_image(out, pel::to_u16_scaled(sharp, in));
    }
    pel::print(out, "sharpened, level", level);
    return 0;
}

pel::cli::Runner reg{"sharpen", runSharpen};

}  // namespace
